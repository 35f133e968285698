// CKolvarDlg, second half: the core selection flows (automatic choice, size
// stepping, a pick in the core or series list, the winding order) and the
// return to a stored design's core, on the design session's flows; the
// handlers that keep input fields within their limits, the radio buttons,
// the spins of the "Оптимизация" group, and saving and loading designs.
#include <string>

#include "KolvarDlg.h"
#include "MainLayout.h"
#include "app/FileDialogs.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "engine/Flows.h"
#include "engine/Physics.h"

namespace kolvar {

namespace {

// Controls addressed here.
constexpr int kIdcSeries = layout::kListSeries;
constexpr int kIdcOrder = layout::kListOrder;
constexpr int kIdcCore = layout::kListCore;
constexpr int kIdcRds = layout::kEditRds;
constexpr int kIdcUnas = layout::kEditUnas;

constexpr int kSpinTurns = layout::kSpinTurns;
constexpr int kSpinD11 = layout::kSpinWire[0];
constexpr int kSpinD23 = layout::kSpinWire[3];
constexpr int kSpinN11 = layout::kSpinWireCount[0];
constexpr int kSpinN23 = layout::kSpinWireCount[3];


}  // namespace

// ---------------------------------------------------------------------------
// The runs on the selected core and the core selection flows: the
// session's (which tells the window as its view), with the window's focus
// after them.

int CKolvarDlg::RunAutomatic(ERetry retry) { return CDesignSession::RunAutomatic(*this, retry); }

void CKolvarDlg::RunOptimisation() { CDesignSession::RunOptimisation(*this); }

void CKolvarDlg::AutoSelectCore() {
  if (!w_) return;
  CDesignSession::AutoSelectCore(*this);
}

void CKolvarDlg::RunAutoAndReport() { CDesignSession::RunAutoAndReport(*this); }

void CKolvarDlg::DrawLimitWarnings() { CDesignSession::DrawLimitWarnings(*this); }

void CKolvarDlg::OnAutoSelect() {
  AutoSelectCore();
  FocusStart();
}

void CKolvarDlg::OnNextSize() {
  StepSize(NextSize(selectedCore, series.lastCore));
}

void CKolvarDlg::OnPrevSize() {
  StepSize(PreviousSize(selectedCore, series.lastCore));
}

void CKolvarDlg::StepSize(const CSizeStep& step) {
  CDesignSession::StepSize(step, *this);
  FocusStart();
}

void CKolvarDlg::OnSelchangeCore() {
  if (!w_) return;
  int index = w_->ListSelected(kIdcCore);
  if (index < 0) return;
  PickCore(index, *this);
}

void CKolvarDlg::OnSelchangeSeries() {
  if (!w_) return;
  int index = w_->ListSelected(kIdcSeries);
  if (index < 0) return;
  PickSeries(index, *this);
  FocusStart();
}

void CKolvarDlg::OnSelchangeOrder() {
  if (!w_) return;
  int index = w_->ListSelected(kIdcOrder);
  if (index < 0) return;
  PickOrder(index, *this);
  FocusStart();
}

void CKolvarDlg::SelectLoadedCore() {
  if (!w_) return;
  CDesignSession::SelectLoadedCore(*this);
}

// ---------------------------------------------------------------------------
// Input handlers: the limits upheld while the user types. None starts a
// calculation.

void CKolvarDlg::OnChangeF() {
  ReadControls();
  ClampF(inputs, series.LastFrequency());
  WriteControls();
}

void CKolvarDlg::OnChangeKi() {
  ReadControls();
  ClampKi(inputs);
  WriteControls();
}

void CKolvarDlg::OnChangeKo() {
  ReadControls();
  ClampKo(inputs);
  WriteControls();
}

void CKolvarDlg::OnChangeTdmax() {
  ReadControls();
  ClampTdmax(inputs, series.tmax);
  WriteControls();
}

void CKolvarDlg::OnRadioRds() {
  if (!w_) return;
  w_->Enable(kIdcUnas, false);
  w_->Enable(kIdcRds, true);
}

void CKolvarDlg::OnRadioUnas() {
  if (!w_) return;
  w_->Enable(kIdcUnas, true);
  w_->Enable(kIdcRds, false);
}

void CKolvarDlg::OnRadioDc() {
  // Only a change from AC (as last read) converts the mains voltages into
  // the rectified DC voltages.
  if (inputs.setevoe != 1) return;
  ReadControls();
  for (std::string* u : {&inputs.Umin, &inputs.Unom, &inputs.Umax})
    *u = Format("%.0f", CAtof(*u) * physics::kRectified);
  WriteControls();
}

void CKolvarDlg::OnRadioAc() {
  ReadControls();
  inputs.Umin = "205";
  inputs.Unom = "230";
  inputs.Umax = "255";
  WriteControls();
}

void CKolvarDlg::OnVScroll(int spin, int code, int pos) {
  if (code >= ui::kSpinEndScroll) return;
  if (spin == kSpinTurns || (spin >= kSpinN11 && spin <= kSpinN23)) {
    RunOptimisation();
    return;
  }
  if (spin < kSpinD11 || spin > kSpinD23 || pos < 0 || pos >= kWireCount) return;

  // A wire-diameter spin: the standard wire at the new position, and the
  // parallel wires that carry the last run's current at its density.
  StepWire(spin - kSpinD11, pos, *this);
}

// ---------------------------------------------------------------------------
// Saving and loading designs.

void CKolvarDlg::OnSave() {
  ReadControls();
  CSaveFileDlg dlg;
  dlg.onHelp = [this] { OnHelp(); };
  dlg.fileName = SuggestDesignName(inputs);
  if (dlg.DoModal(factory_) != ui::IDOK) {
    FocusStart();
    return;
  }
  std::string name = dlg.fileName;
  if (name.find(".sav") == std::string::npos) name += ".sav";
  const Status written = WriteDesign(inputs, name);
  if (!written.ok()) {
    // The save is abandoned: the focus stays where it was.
    ShowMessage(msg::SaveFailed(name, written.message()), Text(TextId::MsgCaptionError));
    return;
  }
  FocusStart();
}

void CKolvarDlg::OnLoad() {
  if (!w_) return;
  COpenFileDlg dlg;
  dlg.onHelp = [this] { OnHelp(); };
  if (dlg.DoModal(factory_) != ui::IDOK) {
    FocusStart();
    return;
  }
  // A file that cannot be read changes nothing; one that is too large or no
  // saved design is refused with a message.
  const Status loaded = LoadDesign(dlg.fileName);
  if (!loaded.ok()) {
    if (!loaded.message().empty()) ShowMessage(loaded.message(), Text(TextId::MsgCaptionWarning));
    return;
  }
  SelectLoadedCore();
  FocusStart();
}

Status CKolvarDlg::LoadDesign(const std::string& path) {
  if (!w_) return Status::NotFound(path);
  return CDesignSession::LoadDesign(path, *this);
}

}  // namespace kolvar
