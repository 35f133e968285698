// The window "Уточнённый расчёт" (Refined calculation) and its companion.
#include "RefinedWindow.h"

#include <QAbstractButton>
#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/MainLayout.h"
#include "catalogue/TextRules.h"
#include "engine/LimitMarks.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

namespace kolvar::refinedwin {

namespace {

const QColor kOverColour(200, 0, 0);
// The pause after a run before the search of the turns starts, ms.
constexpr int kSearchDelayMs = 250;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The main window's turns spin with its edit and range.
const layout::SpinBinding& TurnsSpin() {
  for (const layout::SpinBinding& b : layout::kSpinBindings)
    if (b.spin == layout::kSpinTurns) return b;
  return layout::kSpinBindings[0];  // not reached: the layout has the turns spin
}

}  // namespace

// Copies the series once into a shared constant object. Later copies of the design, such as the
// one handed to the search thread, share it instead of copying the series again.
CRefinedDesign RefinedDesign(const CDesignSnapshot& s) {
  return {s.inputs, std::make_shared<const CCoreSeries>(s.series), s.selectedCore, s.outcome};
}

CRefinedGrid::CRefinedGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("refinedGrid"));
  // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
  // dirty area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QFontMetrics metrics(font());
  QFont headFont = font();
  headFont.setBold(true);  // the headings are painted bold
  const QFontMetrics bold(headFont);
  rowHeight_ = metrics.height() + 6;
  // Column widths fixed once, for the longest name and the headings.
  widths_[0] = metrics.horizontalAdvance(QString::fromStdString(LongestName())) + 16;
  // The widths allow for the widest texts expected besides the heading: the two limit phrases with
  // a sample number and the runaway word. The 16 pixels cover the 6 pixel margin on either side
  // that paintEvent leaves.
  for (int c = 1; c < 6; ++c)
    widths_[static_cast<size_t>(c)] =
        std::max({bold.horizontalAdvance(QString::fromUtf8(ColumnName(c))),
                  metrics.horizontalAdvance(Q(TextF(TextId::RefinedSaturation, {"0.000"}))),
                  metrics.horizontalAdvance(Q(TextF(TextId::RefinedResetLimit, {"0.000"}))),
                  metrics.horizontalAdvance(Q(Text(TextId::RefinedRunaway)))}) + 16;
}

// Works out the wanted cells first, then changes the shown ones where they differ. An empty list
// keeps the present row names and blanks their figures, so the table does not collapse when a run
// has no refined result.
void CRefinedGrid::SetRows(const std::vector<CRow>& rows) {
  std::vector<std::array<CCell, 6>> next;
  if (rows.empty()) {
    for (const auto& old : cells_) next.push_back({old[0].cell, {}, {}, {}, {}, {}});
  } else {
    for (const CRow& r : rows)
      next.push_back({CCell{r.name, false}, r.specified, r.min, r.max, r.refined,
                      CCell{r.limit, false}});
  }
  // A changed row count, as when the best turns row appears, resets the cells to blank. The loop
  // below then finds each non-empty cell different and fills it.
  if (next.size() != cells_.size()) {
    cells_.assign(next.size(), {});
    updateGeometry();
    update();
  }
  // Only the cells whose text or marking changed are laid out and repainted.
  for (size_t i = 0; i < next.size(); ++i) {
    for (size_t c = 0; c < 6; ++c) {
      CShown& shown = cells_[i][c];
      if (next[i][c].text == shown.cell.text && next[i][c].over == shown.cell.over) continue;
      shown.cell = next[i][c];
      // The text is handed to the QStaticText here and not while painting, so an unchanged cell
      // keeps its prepared layout.
      shown.text.setText(QString::fromStdString(shown.cell.text));
      // Row 0 of CellRect is the heading, hence the shift by one.
      update(CellRect(static_cast<int>(i) + 1, static_cast<int>(c)));
    }
  }
}

// Finds the first row by its displayed name, which depends on the current language; -1 when there
// is none.
int CRefinedGrid::RowOf(const std::string& name) const {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i][0].cell.text == name) return static_cast<int>(i);
  return -1;
}

// `row` counts from 0 without the heading, unlike in CellRect. An index out of range, negative
// ones included, throws std::out_of_range.
const CCell& CRefinedGrid::Cell(int row, int column) const {
  return cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)).cell;
}

QRect CRefinedGrid::CellRect(int row, int column) const {
  int x = 0;
  for (int c = 0; c < column; ++c) x += widths_[static_cast<size_t>(c)];
  return {x, row * rowHeight_, widths_[static_cast<size_t>(column)], rowHeight_};
}

QSize CRefinedGrid::sizeHint() const {
  int width = 0;
  for (int w : widths_) width += w;
  return {width, rowHeight_ * (RowCount() + 1)};
}

// Draws just the headings and cells that meet the dirty rectangle, so the single-cell updates from
// SetRows stay cheap. Column 0 is aligned left, the others right.
void CRefinedGrid::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect dirty = e->rect();
  p.fillRect(dirty, palette().color(QPalette::Base));
  const QColor text = palette().color(QPalette::Text);
  QFont bold = font();
  bold.setBold(true);
  auto draw = [&](const QStaticText& t, const QRect& box, bool right) {
    const QSizeF size = t.size();
    const double x = right ? box.right() - 6 - size.width() : box.left() + 6;
    p.drawStaticText(QPointF(x, box.top() + (box.height() - size.height()) / 2), t);
  };
  for (int c = 0; c < 6; ++c) {
    const QRect head = CellRect(0, c);
    if (head.intersects(dirty)) {
      // The heading texts are set at the first paint that needs them and kept from then on.
      if (heads_[static_cast<size_t>(c)].text().isEmpty())
        heads_[static_cast<size_t>(c)].setText(QString::fromUtf8(ColumnName(c)));
      p.setFont(bold);
      p.setPen(text);
      draw(heads_[static_cast<size_t>(c)], head, c > 0);
    }
    for (size_t r = 0; r < cells_.size(); ++r) {
      const CShown& shown = cells_[r][static_cast<size_t>(c)];
      const QRect box = CellRect(static_cast<int>(r) + 1, c);
      if (shown.cell.text.empty() || !box.intersects(dirty)) continue;
      p.setFont(shown.cell.over ? bold : font());
      p.setPen(shown.cell.over ? kOverColour : text);
      draw(shown.text, box, c > 0);
    }
  }
  p.setPen(palette().color(QPalette::Mid));
  const int width = sizeHint().width();
  // One line on the last pixel row of the heading and of each data row: with a row height of 20
  // they lie at y = 19, 39, 59.
  for (int r = 1; r <= RowCount() + 1; ++r) p.drawLine(0, r * rowHeight_ - 1, width, r * rowHeight_ - 1);
}

CRefinedWindow::CRefinedWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("refinedWindow"));
  setWindowTitle(Q(Text(TextId::RefinedWindowTitle)));
  auto* layout = new QVBoxLayout(this);
  verdict_ = new QLabel(this);
  verdict_->setObjectName(QStringLiteral("verdict"));
  verdict_->setWordWrap(true);
  layout->addWidget(verdict_);
  grid_ = new CRefinedGrid;
  auto* scroll = new QScrollArea(this);
  // The scroll area takes ownership of the grid, which is why it was created without a parent.
  scroll->setWidget(grid_);
  scroll->setWidgetResizable(true);
  scroll->setBackgroundRole(QPalette::Base);
  layout->addWidget(scroll, 1);
  search_ = new QLabel(this);
  search_->setObjectName(QStringLiteral("turnsSearch"));
  layout->addWidget(search_);
  turns_ = new QPushButton(Q(Text(TextId::RefinedSetBestTurns)), this);
  turns_->setObjectName(QStringLiteral("applyTurns"));
  turns_->setEnabled(false);
  connect(turns_, &QPushButton::clicked, this, [this] { ApplyTurns(); });
  searchDelay_ = new QTimer(this);
  // Single shot, so one SetDesign leads to at most one StartSearch.
  searchDelay_->setSingleShot(true);
  searchDelay_->setInterval(kSearchDelayMs);
  connect(searchDelay_, &QTimer::timeout, this, [this] { StartSearch(); });
  layout->addWidget(turns_);
  resize(std::min(1200, grid_->sizeHint().width() + 40), 680);
}

// The worker uses `this`, and destroying a std::thread that is still joinable ends the program, so
// the search must be joined first.
CRefinedWindow::~CRefinedWindow() { Cancel(); }

void CRefinedWindow::SetMainWindow(ui::QtWindow* main) { main_ = main; }

// Asks the search to stop and blocks until its thread has ended. The flag is lowered only after
// the join: earlier, the worker could miss it; left raised, the next search would stop at once.
void CRefinedWindow::Cancel() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
}

// Hiding ends both the waiting and the running search. With searching_ false, StartSearch would do
// nothing even if it were called.
void CRefinedWindow::hideEvent(QHideEvent* e) {
  searchDelay_->stop();
  Cancel();
  ++generation_;  // a result already on its way is dropped
  searching_ = false;
  QWidget::hideEvent(e);
}

// Shows the refined figures at once and leaves the slower search of the turns to the timer. The
// old search is joined before the design is replaced, and the new generation number makes OnTurns
// ignore a result that search had already queued.
void CRefinedWindow::SetDesign(CRefinedDesign design) {
  searchDelay_->stop();
  Cancel();
  design_ = std::move(design);
  ++generation_;
  ++evaluations_;
  CWireTable wires;
  wires.FillCopperAreas();
  // A core index outside 0..lastCore is not evaluated; refined_ is then a default outcome.
  const bool haveCore = design_.core >= 0 && design_.core <= design_.series->lastCore;
  refined_ = haveCore ? EvaluateRefined(design_.outcome, design_.inputs, *design_.series,
                                        design_.core, wires, false)
                      : CRefinedOutcome{};
  view_ = BuildView(design_.outcome, refined_, LimitsOf(design_.outcome.values, *design_.series));
  Show();
  // The button is disabled until a search for this very design has delivered its turns.
  turns_->setEnabled(false);
  turns_->setText(Q(Text(TextId::RefinedSetBestTurns)));
  if (!refined_.computed) {
    searching_ = false;
    search_->setText(QString());
    return;
  }
  searching_ = true;
  search_->setText(Q(Text(TextId::RefinedSearching)));
  // The search starts once the user pauses: a run that follows at once
  // only restarts the wait.
  searchDelay_->start();
}

// Runs the search on its own thread with its own copy of the design and its own wire table, so the
// window stays responsive. worker_ must not be joinable here, since assigning over such a thread
// ends the program; SetDesign joins it before starting the timer.
void CRefinedWindow::StartSearch() {
  if (!searching_) return;
  const unsigned generation = generation_;
  auto job = std::make_shared<const CRefinedDesign>(design_);
  worker_ = std::thread([this, job, generation] {
    CWireTable table;
    table.FillCopperAreas();
    double turns = 0, Ptot = 0;
    bool found = false;
    // An exception leaving a thread function would end the program, so it is turned into "nothing
    // found".
    try {
      found = BestPrimaryTurns(job->outcome, job->inputs, *job->series, job->core, table, turns,
                               Ptot, &cancel_);
    } catch (...) {
      found = false;  // out of memory in a run: no turns to offer
    }
    // After a cancel the thread posts nothing; Cancel is waiting for it to end.
    if (cancel_) return;
    // Widgets may be touched only on the GUI thread, so the result goes there through the event
    // queue. It carries its generation because the design can change before it is handled.
    QMetaObject::invokeMethod(
        this, [this, generation, found, turns, Ptot] { OnTurns(generation, found, turns, Ptot); },
        Qt::QueuedConnection);
  });
}

void CRefinedWindow::Show() {
  // Only what changed is written, so that a run repaints only the cells
  // whose figures it moved.
  const QString verdict = Q(view_.verdict);
  if (verdict_->text() != verdict) verdict_->setText(verdict);
  const QColor colour = view_.withinLimits ? palette().color(QPalette::WindowText) : kOverColour;
  if (verdict_->palette().color(QPalette::WindowText) != colour) {
    QPalette p = verdict_->palette();
    p.setColor(QPalette::WindowText, colour);
    verdict_->setPalette(p);
  }
  grid_->SetRows(view_.rows);
}

// Takes over a search result on the window's thread. The view is built again because w11best adds
// a row, and the button is offered if the turns can be set.
void CRefinedWindow::OnTurns(unsigned generation, bool found, double turns, double Ptot) {
  if (generation != generation_) return;  // the search of an earlier design
  // Posting the result was the worker's last step, so this join is short; it leaves worker_ free
  // for the next search.
  if (worker_.joinable()) worker_.join();
  searching_ = false;
  refined_.w11best = found ? turns : 0;
  refined_.PtotBest = found ? Ptot : 0;
  if (!found) {
    search_->setText(Q(Text(TextId::RefinedNoBestTurns)));
    return;
  }
  view_ = BuildView(design_.outcome, refined_, LimitsOf(design_.outcome.values, *design_.series));
  Show();
  const int best = static_cast<int>(turns);
  const int current = static_cast<int>(std::lround(design_.outcome.values.w11));
  search_->setText(
      Q(TextF(TextId::RefinedBestTurns, {Format("%i", best), Format("%.3f", Ptot)})));
  // For a spin range of 1 to 200, a best of 250 is still shown in the text and on the button, but
  // the button stays disabled.
  const bool inSpin = best >= TurnsSpin().lo && best <= TurnsSpin().hi;
  turns_->setText(Q(TextF(TextId::RefinedSetTurns, {Format("%i", best)})));
  turns_->setEnabled(inSpin && best != current && main_ != nullptr);
}

// Sets the turns through the main window's own spin, so that they take the same path as a user's
// click.
void CRefinedWindow::ApplyTurns() {
  if (main_ == nullptr || refined_.w11best <= 0) return;
  const int best = static_cast<int>(refined_.w11best);
  // The spin steps from the number in its edit: one step onto the best
  // turns, as the user who typed the number next to it and clicked.
  const bool up = best > TurnsSpin().lo;
  // Best turns of 12 write 11 and click up. If 12 is the lower end of the range, 13 is written and
  // the down arrow clicked, so the number typed does not fall below the range.
  main_->SetText(TurnsSpin().edit, Format("%i", up ? best - 1 : best + 1));
  // The cast gives null when there is no such button, and then no click follows.
  if (auto* arrow = qobject_cast<QAbstractButton*>(main_->SpinArrow(layout::kSpinTurns, up)))
    arrow->click();
}

CRefinedCompanion::CRefinedCompanion(int command) : command_(command) {}

// Deleting is harmless when the window was never opened, as the pointer is then null.
CRefinedCompanion::~CRefinedCompanion() { delete window_.data(); }

std::vector<CMenuCommand> CRefinedCompanion::MenuCommands() const {
  return {{command_, Text(TextId::RefinedMenu)}};
}

// Creates the window at the first use and reuses it afterwards. The design is set before show, so
// the window first appears with its figures in place.
void CRefinedCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  if (command != command_) return;
  if (!window_) {
    // A window of its own that belongs to the main window, which runs
    // modally and closes its windows when it goes.
    QWidget* owner = QApplication::activeModalWidget();
    // The active window serves as owner when no modal one is open.
    if (owner == nullptr) owner = QApplication::activeWindow();
    window_ = new CRefinedWindow(owner);
    // If the owner is not a QtWindow the cast gives null, and the button for the turns then stays
    // disabled.
    window_->SetMainWindow(qobject_cast<ui::QtWindow*>(owner));
  }
  window_->SetDesign(RefinedDesign(design));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void CRefinedCompanion::DesignChanged(const CDesignSnapshot& design) {
  // A hidden window is brought up to date when it is opened again.
  if (window_ && window_->isVisible()) window_->SetDesign(RefinedDesign(design));
}

}  // namespace kolvar::refinedwin
