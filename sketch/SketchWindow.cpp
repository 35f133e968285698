// The sketch window and the sheet command.
#include "SketchWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "SheetDialog.h"
#include "SheetPainter.h"
#include "SketchPainter.h"
#include "catalogue/Messages.h"
#include "text/Text.h"

namespace kolvar::sketch {

CSketchCanvas::CSketchCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sketchCanvas"));
  // Qt no longer clears the background before a paint, so paintEvent must fill the whole widget
  // itself or old pixels would stay.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Gives the canvas something to say if it is painted before the first SetSketch.
  sketch_.emptyReason = Text(TextId::SketchNoRun);
}

void CSketchCanvas::SetSketch(const CSketch& s) {
  // A run that left the figures as they were repaints nothing.
  if (s == sketch_) return;
  sketch_ = s;
  // Counts only sketches that differ from the one shown, since equal ones have returned above.
  ++changes_;
  update();
}

QSize CSketchCanvas::sizeHint() const { return SketchImageSize(); }

void CSketchCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // Laid out anew from the current widget size at each paint, so the drawing follows a resize.
  PaintSketch(p, sketch_, QRectF(rect()));
}

// Qt::Window makes this a window of its own even when it has a parent.
CSketchWindow::CSketchWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("sketchWindow"));
  setWindowTitle(QString::fromUtf8(Text(TextId::SketchWindowTitle)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  menu_ = new QMenuBar(this);
  menu_->setObjectName(QStringLiteral("sketchMenu"));
  QAction* save = menu_->addAction(QString::fromUtf8(Text(TextId::SketchSaveAs)));
  save->setObjectName(QStringLiteral("saveAs"));
  connect(save, &QAction::triggered, this, [this] { OnSaveAs(); });
  layout->setMenuBar(menu_);
  canvas_ = new CSketchCanvas(this);
  layout->addWidget(canvas_);
  // The menu bar's height is added so that the canvas itself starts at SketchImageSize().
  resize(SketchImageSize() + QSize(0, menu_->sizeHint().height()));
}

// Saves the sketch on the canvas as it is now; the format follows from the suffix of `path`. A
// failure is shown to the user here, so the caller need not report it.
bool CSketchWindow::SaveTo(const QString& path) {
  QString error;
  if (WriteSketchImage(path, canvas_->Sketch(), error)) return true;
  QMessageBox::warning(this, QString::fromUtf8(Text(TextId::CaptionAttention)), error);
  return false;
}

void CSketchWindow::OnSaveAs() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(
      this, QString::fromUtf8(Text(TextId::SketchSaveCaption)), QString::fromUtf8(Text(TextId::SketchSaveName)),
      QString::fromUtf8(Text(TextId::SketchSaveFilter)), &filter);
  if (path.isEmpty()) return;
  // The chosen filter decides only for a name without a suffix: "ring" becomes "ring.png" or
  // "ring.svg". A typed suffix stands, so "ring.svg" is written as SVG under either filter.
  const bool png = filter.contains(QStringLiteral("png"));
  if (QFileInfo(path).suffix().isEmpty())
    path += png ? QStringLiteral(".png") : QStringLiteral(".svg");
  SaveTo(path);
}

CSketchCompanion::CSketchCompanion(int firstCommand) : first_(firstCommand) {}
CSketchCompanion::~CSketchCompanion() { delete window_.data(); }

std::vector<CMenuCommand> CSketchCompanion::MenuCommands() const {
  // OnMenuCommand tests for these same offsets from `first_`, so the two must change together:
  // with a first command of 100, the sketch is 100 and the sheet 101.
  return {{first_, Text(TextId::SketchTitle)}, {first_ + 1, Text(TextId::SketchMenuSheet)}};
}

// Keeps what Drawing() and Sheet() work from; it has to run before either, or they would show the
// previous design.
void CSketchCompanion::Take(const CDesignSnapshot& design) {
  inputs_ = design.inputs;
  results_ = design.results;
  outcome_ = design.outcome;
  limits_ = LimitsOf(design.inputs.v, design.series);
  series_ = design.series;
  selectedCore_ = design.selectedCore;
  const CCoreRecord* core = SelectedCore(design.series, design.selectedCore);
  haveCore_ = core != nullptr;
  // Without a selected core `core_` keeps its former record, so it may be read only when
  // `haveCore_` is true, as Sheet() does.
  if (haveCore_) core_ = *core;
}

CSketch CSketchCompanion::Drawing() const { return SketchFromOutcome(outcome_, inputs_, results_); }

void CSketchCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  Take(design);
  if (command == first_) {
    // The main window, whose menu the user just used, is its parent.
    if (!window_) {
      // A modal widget is preferred to the active window; when there is neither, the window is
      // made without a parent.
      QWidget* main = QApplication::activeModalWidget();
      window_ = new CSketchWindow(main != nullptr ? main : QApplication::activeWindow());
    }
    // The sketch is set before the window is shown, so its first paint already has the current
    // design.
    window_->SetSketch(Drawing());
    window_->show();
    // For a window already open, show() changes nothing; these calls bring it to the front.
    window_->raise();
    window_->activateWindow();
  } else if (command == first_ + 1) {
    OnSheet();
  }
}

void CSketchCompanion::DesignChanged(const CDesignSnapshot& design) {
  Take(design);
  // A window not opened yet is not created here; the menu command will draw it from the design
  // then current.
  if (window_) window_->SetSketch(Drawing());
}

CWindingSheet CSketchCompanion::Sheet(const std::string& designName) const {
  // Reads the state file at each call. OnSheet passes the state it holds instead, so edits that
  // could not be saved still reach the sheet.
  return Sheet(designName, LoadSheetState(kSheetStateFile));
}

CWindingSheet CSketchCompanion::Sheet(const std::string& designName,
                                      const CSheetState& state) const {
  CWindingSheet sheet =
      BuildSheet(inputs_, results_, LimitChecks(outcome_, limits_), Drawing(), designName,
                 TodayText(), state,
                 CoreOrderOf(haveCore_ ? &core_ : nullptr,
                             CoreCommentsInFolder(inputs_.series, inputs_.core)));
  // Needs the finished sheet, so it follows BuildSheet.
  AddRefinedChecks(sheet, inputs_, RefinedOfRun(outcome_, inputs_, series_, selectedCore_));
  return sheet;
}

void CSketchCompanion::OnSheet() {
  // Taken before any dialog opens; later the active window could be one of the dialogs below.
  QWidget* parent = QApplication::activeWindow();
  QMessageBox ask(QMessageBox::Question, QString::fromUtf8(Text(TextId::SheetAskCaption)),
                  QString::fromUtf8(Text(TextId::SheetAskText)),
                  QMessageBox::NoButton, parent);
  QPushButton* pdf = ask.addButton(QString::fromUtf8(Text(TextId::SheetAskPdf)), QMessageBox::AcceptRole);
  QPushButton* print = ask.addButton(QString::fromUtf8(Text(TextId::SheetAskPrint)), QMessageBox::AcceptRole);
  QPushButton* params =
      ask.addButton(QString::fromUtf8(Text(TextId::SheetAskParameters)), QMessageBox::ActionRole);
  ask.addButton(QMessageBox::Cancel);
  // The parameters are edited, and kept, before the question is asked
  // again; a state that could not be written still makes this sheet.
  CSheetState state = LoadSheetState(kSheetStateFile);
  // Each pass shows the question once. PDF, print and cancel leave the loop; only the parameters
  // button leads round again, at most 100 times.
  for (int asked = 0; asked < 100; ++asked) {
    ask.exec();
    if (ask.clickedButton() != params) break;
    CSheetDialog dialog(state, inputs_.core, TodayText(), parent);
    // A cancelled dialog leaves `state` as it was and goes back to the question.
    if (dialog.exec() != QDialog::Accepted) continue;
    state = dialog.State();
    const Status saved = SaveSheetState(kSheetStateFile, state);
    if (!saved.ok()) {
      QMessageBox::warning(
          parent, QString::fromUtf8(Text(TextId::CaptionAttention)),
          QString::fromStdString(msg::WriteFailed(kSheetStateFile, saved.message())));
    }
  }
  // After cancel, neither this test nor the print test matches, and nothing is made.
  if (ask.clickedButton() == pdf) {
    QString path = QFileDialog::getSaveFileName(parent, QString::fromUtf8(Text(TextId::SheetSaveCaption)),
                                                QString::fromUtf8(Text(TextId::SheetSaveName)),
                                                QString::fromUtf8(Text(TextId::SheetSaveFilter)));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    QString error;
    // The design name passed on is the chosen file's name less its last suffix: "ring.v2.pdf"
    // gives "ring.v2".
    if (!WriteSheetPdf(path, Sheet(QFileInfo(path).completeBaseName().toStdString(), state),
                       error)) {
      QMessageBox::warning(parent, QString::fromUtf8(Text(TextId::CaptionAttention)), error);
    }
  } else if (ask.clickedButton() == print) {
    // No file is named when printing, so the core's name stands in as the design name.
    PrintSheet(parent, Sheet(inputs_.core, state));
  }
}

}  // namespace kolvar::sketch
