// The dialog of the sheet's parameters.
#include "SheetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/TextRules.h"

namespace kolvar::sketch {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CSheetDialog::CSheetDialog(const CSheetState& st, const std::string& designName,
                           const std::string& today, QWidget* parent)
    : QDialog(parent), base_(st) {
  setObjectName(QStringLiteral("sheetDialog"));
  setWindowTitle(QStringLiteral("Параметры паспорта"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const CBuildSettings& s = st.settings;
  const struct {
    const char* key;
    const char* label;
    std::string value, placeholder;
  } rows[] = {
      {"name", "Наименование:", st.title.designName, designName},
      {"number", "Обозначение (номер чертежа):", st.title.drawingNumber, ""},
      {"revision", "Изменение:", st.title.revision, ""},
      {"date", "Дата:", st.title.date, today},
      {"designer", "Разработал:", st.title.designer, ""},
      {"checker", "Проверил:", st.title.checker, ""},
      {"tape", "Толщина ленты, мм:", Format("%.3g", s.tapeMm), ""},
      {"wraps", "Слоев ленты после каждой обмотки:", Format("%i", s.wrapsBetween), ""},
      {"core_wraps", "Слоев ленты на магнитопровод:", Format("%i", s.wrapsOverCore), ""},
      {"lead", "Длина вывода с каждого конца, мм:", Format("%.0f", s.leadMm), ""},
      {"grade", "Марка провода:", s.grade, ""},
  };
  for (const auto& r : rows) {
    auto* edit = new QLineEdit(Q(r.value), this);
    edit->setObjectName(QString::fromLatin1(r.key));
    edit->setPlaceholderText(Q(r.placeholder));
    form->addRow(QString::fromUtf8(r.label), edit);
    fields_.push_back({r.key, edit});
  }
  partial_ = new QComboBox(this);
  partial_->setObjectName(QStringLiteral("partial"));
  partial_->addItems({QStringLiteral("равномерно по окружности"), QStringLiteral("одним сектором")});
  partial_->setCurrentIndex(s.sectorPartial ? 1 : 0);
  form->addRow(QStringLiteral("Неполный слой:"), partial_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CSheetState CSheetDialog::State() const {
  CSheetState st = base_;
  for (const CField& f : fields_) SetSheetKey(st, f.key, f.edit->text().toStdString());
  st.settings.sectorPartial = partial_->currentIndex() == 1;
  return st;
}

}  // namespace kolvar::sketch
