// The window "Уточнённый расчёт" and its companion.
#include "RefinedWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/MainLayout.h"
#include "catalogue/TextRules.h"
#include "engine/LimitMarks.h"
#include "ui/QtWindow.h"

namespace kolvar::refinedwin {

namespace {

const QColor kOverColour(200, 0, 0);

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The main window's turns spin with its edit and range.
const layout::SpinBinding& TurnsSpin() {
  for (const layout::SpinBinding& b : layout::kSpinBindings)
    if (b.spin == layout::kSpinTurns) return b;
  return layout::kSpinBindings[0];  // not reached: the layout has the turns spin
}

}  // namespace

CRefinedDesign RefinedDesign(const CDesignSnapshot& s) {
  return {s.inputs, std::make_shared<const CCoreSeries>(s.series), s.selectedCore, s.outcome};
}

CRefinedWindow::CRefinedWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("refinedWindow"));
  setWindowTitle(QStringLiteral("Уточнённый расчёт - KolvarQDV"));
  auto* layout = new QVBoxLayout(this);
  verdict_ = new QLabel(this);
  verdict_->setObjectName(QStringLiteral("verdict"));
  verdict_->setWordWrap(true);
  layout->addWidget(verdict_);
  table_ = new QTableWidget(0, 6, this);
  table_->setObjectName(QStringLiteral("refinedTable"));
  QStringList heads;
  for (const char* h : kColumnNames) heads << QString::fromUtf8(h);
  table_->setHorizontalHeaderLabels(heads);
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(table_, 1);
  search_ = new QLabel(this);
  search_->setObjectName(QStringLiteral("turnsSearch"));
  layout->addWidget(search_);
  turns_ = new QPushButton(QStringLiteral("Установить витки наименьших потерь"), this);
  turns_->setObjectName(QStringLiteral("applyTurns"));
  turns_->setEnabled(false);
  connect(turns_, &QPushButton::clicked, this, [this] { ApplyTurns(); });
  layout->addWidget(turns_);
  resize(900, 640);
}

CRefinedWindow::~CRefinedWindow() { Cancel(); }

void CRefinedWindow::SetMainWindow(ui::QtWindow* main) { main_ = main; }

void CRefinedWindow::Cancel() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
}

void CRefinedWindow::hideEvent(QHideEvent* e) {
  Cancel();
  ++generation_;  // a result already on its way is dropped
  searching_ = false;
  QWidget::hideEvent(e);
}

void CRefinedWindow::SetDesign(CRefinedDesign design) {
  Cancel();
  design_ = std::move(design);
  ++generation_;
  CWireTable wires;
  wires.FillCopperAreas();
  const bool haveCore = design_.core >= 0 && design_.core <= design_.series->lastCore;
  refined_ = haveCore ? EvaluateRefined(design_.outcome, design_.inputs, *design_.series,
                                        design_.core, wires, false)
                      : CRefinedOutcome{};
  view_ = BuildView(design_.outcome, refined_, LimitsOf(design_.outcome.values, *design_.series));
  Show();
  turns_->setEnabled(false);
  turns_->setText(QStringLiteral("Установить витки наименьших потерь"));
  if (!refined_.computed) {
    searching_ = false;
    search_->setText(QString());
    return;
  }
  searching_ = true;
  search_->setText(QStringLiteral("Поиск витков первичной обмотки наименьших потерь…"));
  const unsigned generation = generation_;
  auto job = std::make_shared<const CRefinedDesign>(design_);
  worker_ = std::thread([this, job, generation] {
    CWireTable table;
    table.FillCopperAreas();
    double turns = 0, Ptot = 0;
    bool found = false;
    try {
      found = BestPrimaryTurns(job->outcome, job->inputs, *job->series, job->core, table, turns,
                               Ptot, &cancel_);
    } catch (...) {
      found = false;  // out of memory in a run: no turns to offer
    }
    if (cancel_) return;
    QMetaObject::invokeMethod(
        this, [this, generation, found, turns, Ptot] { OnTurns(generation, found, turns, Ptot); },
        Qt::QueuedConnection);
  });
}

void CRefinedWindow::Show() {
  verdict_->setText(Q(view_.verdict));
  QPalette palette = verdict_->palette();
  palette.setColor(QPalette::WindowText, view_.withinLimits ? palette.color(QPalette::Text) : kOverColour);
  verdict_->setPalette(palette);
  table_->setRowCount(static_cast<int>(view_.rows.size()));
  for (size_t i = 0; i < view_.rows.size(); ++i) {
    const CRow& row = view_.rows[i];
    const CCell cells[6] = {{row.name, false}, row.specified, row.min, row.max, row.refined,
                            {row.limit, false}};
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[c].text));
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (cells[c].over) {
        item->setForeground(kOverColour);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      table_->setItem(static_cast<int>(i), c, item);
    }
  }
}

void CRefinedWindow::OnTurns(unsigned generation, bool found, double turns, double Ptot) {
  if (generation != generation_) return;  // the search of an earlier design
  if (worker_.joinable()) worker_.join();
  searching_ = false;
  refined_.w11best = found ? turns : 0;
  refined_.PtotBest = found ? Ptot : 0;
  if (!found) {
    search_->setText(QStringLiteral("Витки наименьших потерь не найдены."));
    return;
  }
  view_ = BuildView(design_.outcome, refined_, LimitsOf(design_.outcome.values, *design_.series));
  Show();
  const int best = static_cast<int>(turns);
  const int current = static_cast<int>(std::lround(design_.outcome.values.w11));
  search_->setText(Q(Format("Витки первичной обмотки наименьших потерь: %i (полные потери %.3f Вт).",
                            best, Ptot)));
  const bool inSpin = best >= TurnsSpin().lo && best <= TurnsSpin().hi;
  turns_->setText(Q(Format("Установить витки первичной обмотки: %i", best)));
  turns_->setEnabled(inSpin && best != current && main_ != nullptr);
}

void CRefinedWindow::ApplyTurns() {
  if (main_ == nullptr || refined_.w11best <= 0) return;
  const int best = static_cast<int>(refined_.w11best);
  // The spin steps from the number in its edit: one step onto the best
  // turns, as the user who typed the number next to it and clicked.
  const bool up = best > TurnsSpin().lo;
  main_->SetText(TurnsSpin().edit, Format("%i", up ? best - 1 : best + 1));
  if (auto* arrow = qobject_cast<QAbstractButton*>(main_->SpinArrow(layout::kSpinTurns, up)))
    arrow->click();
}

CRefinedCompanion::CRefinedCompanion(int command) : command_(command) {}

CRefinedCompanion::~CRefinedCompanion() { delete window_.data(); }

std::vector<ui::MenuCommandDef> CRefinedCompanion::MenuCommands() const {
  return {{command_, "Уточнённый расчёт"}};
}

void CRefinedCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  if (command != command_) return;
  if (!window_) {
    // A window of its own that belongs to the main window, which runs
    // modally and closes its windows when it goes.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    window_ = new CRefinedWindow(owner);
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
