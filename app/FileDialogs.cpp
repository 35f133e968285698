/*
 * Runs the modal file-name dialogs from a shared handler and two templates. DoModal passes the
 * handler to the window factory. OnInitDialog then stores the window in w_, shows the preset name
 * and fills the list, and later events move the name between fileName and its control until
 * EndDialog closes the window. The derived classes differ in their template, their name control
 * and what the accept button does.
 */
#include "FileDialogs.h"

#include "catalogue/Messages.h"
#include "text/Text.h"

namespace kolvar {

using ui::ControlDef;
using ui::ControlKind;

namespace {

// The controls both dialogs share: the two buttons and the list.
ui::DialogTemplate BaseTemplate(int id, const char* caption, const char* acceptText) {
  // The list ends at y = 7 + 145 = 152 and the buttons start at 187, so each dialog has the strip
  // between them for its label and name control.
  ui::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.width = 400;
  t.height = 210;
  t.controls = {
      ControlDef{ui::IDOK, ControlKind::Button, acceptText, 100, 187, 50, 16, ui::kDefault},
      ControlDef{ui::IDCANCEL, ControlKind::Button, Text(TextId::ButtonCancel), 250, 187, 50, 16},
      ControlDef{kIdcFileList, ControlKind::ListBox, "", 7, 7, 385, 145,
                 ui::kSorted | ui::kVScroll},
  };
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------

int CFileListDlg::DoModal(ui::IWindowFactory& factory) {
  int result = factory.RunModal(tmpl_, *this);
  // The window pointer is valid only while the dialog runs; clearing it makes the w_ checks in the
  // handlers turn late calls into no-ops.
  w_ = nullptr;
  return result;
}

void CFileListDlg::OnInitDialog(ui::IWindow& w) {
  w_ = &w;
  ShowName();
  w.ListClear(kIdcFileList);
  for (const std::string& name : ListSavedDesigns(".")) w.ListAppend(kIdcFileList, name);
}

void CFileListDlg::OnCommand(int id) {
  if (!w_) return;
  if (id == ui::IDOK)
    OnAccept();
  else if (id == ui::IDCANCEL)
    w_->EndDialog(ui::IDCANCEL);
  else if (id == ui::kCmdHelp && onHelp)
    onHelp();
}

void CFileListDlg::OnListPick(int id) {
  if (!w_ || id != kIdcFileList) return;
  int sel = w_->ListSelected(kIdcFileList);
  // A negative index means no selection: fileName then keeps its value and is simply shown again.
  if (sel >= 0) fileName = w_->ListText(kIdcFileList, sel);
  ShowName();
}

void CFileListDlg::OnListDoubleClick(int id) {
  if (id == kIdcFileList) AcceptSelected();
}

void CFileListDlg::ShowName() {
  if (w_) w_->SetText(nameControl_, fileName);
}

void CFileListDlg::TakeName() {
  if (w_) fileName = w_->GetText(nameControl_);
}

void CFileListDlg::AcceptSelected() {
  if (!w_) return;
  int sel = w_->ListSelected(kIdcFileList);
  if (sel < 0) return;
  fileName = w_->ListText(kIdcFileList, sel);
  // The control shows the entry before the member is taken back from it, so
  // the name accepted is the one clicked.
  ShowName();
  TakeName();
  w_->EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------------------

const ui::DialogTemplate& COpenFileDlg::Template() {
  // Built on the first call and kept from then on, because the base class holds only a reference
  // to the template.
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d =
        BaseTemplate(kOpenFileDlgId, Text(TextId::OpenFileCaption), Text(TextId::OpenFileButton));
    d.controls.push_back(
        ControlDef{-1, ControlKind::Label, Text(TextId::OpenFileLabel), 20, 160, 54, 8});
    d.controls.push_back(ControlDef{kIdcOpenFileName, ControlKind::Label, "", 7, 170, 385, 10});
    // The name is a label here, so it takes no place in the tab order.
    d.tabOrder = {kIdcFileList, ui::IDOK, ui::IDCANCEL};
    return d;
  }();
  return t;
}

const ui::DialogTemplate& CSaveFileDlg::Template() {
  static const ui::DialogTemplate t = [] {
    ui::DialogTemplate d =
        BaseTemplate(kSaveFileDlgId, Text(TextId::SaveAsCaption), Text(TextId::SaveButton));
    d.controls.push_back(
        ControlDef{-1, ControlKind::Label, Text(TextId::SaveAsLabel), 20, 160, 100, 8});
    d.controls.push_back(
        ControlDef{kIdcSaveFileName, ControlKind::Edit, "", 7, 170, 386, 12, ui::kAutoHScroll});
    // The name edit comes first in the tab order, ahead of the list.
    d.tabOrder = {kIdcSaveFileName, kIdcFileList, ui::IDOK, ui::IDCANCEL};
    return d;
  }();
  return t;
}

void CSaveFileDlg::OnAccept() {
  if (!w_) return;
  TakeName();
  int count = w_->ListCount(kIdcFileList);
  for (int i = 0; i < count; ++i) {
    std::string entry = w_->ListText(kIdcFileList, i);
    if (entry != fileName) continue;
    int answer =
        w_->MessageBox(msg::ReplaceFile(entry), Text(TextId::MsgCaptionWarning), ui::MsgButtons::OkCancel);
    // Declining leaves the dialog open with the typed name still in the edit.
    if (answer != ui::IDOK) return;
    break;
  }
  // Read again after the question, so fileName matches the edit at the moment of closing.
  TakeName();
  w_->EndDialog(ui::IDOK);
}

}  // namespace kolvar
