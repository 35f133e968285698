// The winding sketch beside the main window: the companion that adds
// "Эскиз намотки" (a modeless window with the drawing of the last run,
// kept up to date after every run, "Сохранить как…" to SVG or PNG) and
// "Паспорт намотки…" (the two-page A4 sheet, saved as PDF or printed, its
// parameters edited in "Параметры паспорта") to the main window's menu bar.
#pragma once

#include <QPointer>
#include <QWidget>

#include "WindingSheet.h"
#include "presentation/Companions.h"

class QMenuBar;

namespace kolvar::sketch {

// The drawing itself, repainted from the sketch it holds.
class CSketchCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit CSketchCanvas(QWidget* parent = nullptr);
  // Shows `s`; the same figures again repaint nothing.
  void SetSketch(const CSketch& s);
  const CSketch& Sketch() const { return sketch_; }
  // How often the drawing changed (SetSketch with other figures).
  unsigned Changes() const { return changes_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  CSketch sketch_;
  unsigned changes_ = 0;
};

// The modeless window "Эскиз намотки".
class CSketchWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CSketchWindow(QWidget* parent = nullptr);
  void SetSketch(const CSketch& s) { canvas_->SetSketch(s); }
  const CSketch& Sketch() const { return canvas_->Sketch(); }
  CSketchCanvas* Canvas() const { return canvas_; }
  // Writes the drawing to `path` (SVG by the suffix ".svg", else PNG);
  // shows the reason in a message box when it fails.
  bool SaveTo(const QString& path);

 private:
  void OnSaveAs();
  CSketchCanvas* canvas_;
  QMenuBar* menu_;
};

class CSketchCompanion : public ICompanionWindow {
 public:
  // The companion's two commands are `firstCommand` and the next number.
  explicit CSketchCompanion(int firstCommand = kFirstCompanionCommand);
  ~CSketchCompanion() override;

  std::vector<CMenuCommand> MenuCommands() const override;
  void OnMenuCommand(int command, const CDesignSnapshot& design) override;
  void DesignChanged(const CDesignSnapshot& design) override;

  // The sketch window, null until the user first opened it (and again
  // once the main window that it stands beside has gone).
  CSketchWindow* Window() const { return window_.data(); }
  // The sheet of the design as last told, with today's date, the sheet's
  // state of the working folder (or `state`) and the core's part
  // references from its series file.
  CWindingSheet Sheet(const std::string& designName) const;
  CWindingSheet Sheet(const std::string& designName, const CSheetState& state) const;
  // Asks for a PDF file or the printer and produces the sheet there; the
  // question's "Параметры паспорта…" edits the sheet's state first.
  void OnSheet();

 private:
  void Take(const CDesignSnapshot& design);
  int first_;
  // A window of its own that belongs to the main window, so that the main
  // window, which runs modally, leaves it the user's input.
  QPointer<CSketchWindow> window_;
  // Copies of the design as the main window last showed it.
  CDesignInputs inputs_;
  CDesignResults results_;
  CRunOutcome outcome_;
  CLimits limits_;  // the limits of the design's figures on its series
  CCoreSeries series_;  // for the refined checks of the sheet
  int selectedCore_ = -1;
  CCoreRecord core_;  // the selected core, when `haveCore_`
  bool haveCore_ = false;
  // The drawing of the design as last told.
  CSketch Drawing() const;
};

}  // namespace kolvar::sketch
