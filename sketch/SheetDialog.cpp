// The dialog of the sheet's parameters.
#include "SheetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "WindingSheet.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {
// Turns a CSheetState into a form and the edited form back into a state. The constructor makes a
// line edit for each text key and a combo box for the partial layer, and keeps the incoming state
// in base_. State() copies base_ and writes the fields over it through SetSheetKey, so the row
// keys tie the two halves together and have to be keys that function accepts.
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CSheetDialog::CSheetDialog(const CSheetState& st, const std::string& designName,
                           const std::string& today, QWidget* parent)
    : QDialog(parent), base_(st) {
  setObjectName(QStringLiteral("sheetDialog"));
  setWindowTitle(QString::fromUtf8(Text(TextId::SheetDialogTitle)));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const CBuildSettings& s = st.settings;
  // The figures are shown rounded and State() reads the shown text back, so a lead of 12.6 appears
  // as 13 and is handed on as 13 even if the user leaves it alone.
  const struct {
    const char* key;
    const char* label;
    std::string value, placeholder;
  } rows[] = {
      {"name", Text(TextId::SheetFieldName), st.title.designName, designName},
      {"number", Text(TextId::SheetFieldNumber), st.title.drawingNumber, ""},
      {"revision", Text(TextId::SheetFieldRevision), st.title.revision, ""},
      {"date", Text(TextId::SheetFieldDate), st.title.date, today},
      {"designer", Text(TextId::SheetFieldDesigner), st.title.designer, ""},
      {"checker", Text(TextId::SheetFieldChecker), st.title.checker, ""},
      {"tape", Text(TextId::SheetFieldTape), Format("%.3g", s.tapeMm), ""},
      {"wraps", Text(TextId::SheetFieldWraps), Format("%i", s.wrapsBetween), ""},
      {"core_wraps", Text(TextId::SheetFieldCoreWraps), Format("%i", s.wrapsOverCore), ""},
      {"lead", Text(TextId::SheetFieldLead), Format("%.0f", s.leadMm), ""},
      {"grade", Text(TextId::SheetFieldGrade), GradeShown(s.grade), ""},
  };
  for (const auto& r : rows) {
    auto* edit = new QLineEdit(Q(r.value), this);
    edit->setObjectName(QString::fromLatin1(r.key));
    edit->setPlaceholderText(Q(r.placeholder));
    form->addRow(QString::fromUtf8(r.label), edit);
    // The key is a string literal, so the pointer stays valid after rows is gone. The edit belongs
    // to the dialog, which deletes it.
    fields_.push_back({r.key, edit});
  }
  partial_ = new QComboBox(this);
  partial_->setObjectName(QStringLiteral("partial"));
  partial_->addItems({QString::fromUtf8(Text(TextId::SheetFieldEven)), QString::fromUtf8(Text(TextId::SheetFieldSector))});
  // Index 1 means the sector way, and State() compares with the same index: the order of the two
  // items above must not change alone.
  partial_->setCurrentIndex(s.sectorPartial ? 1 : 0);
  form->addRow(QString::fromUtf8(Text(TextId::SheetFieldPartial)), partial_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(Text(TextId::ButtonCancel)));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CSheetState CSheetDialog::State() const {
  // Starting from the copy keeps whatever the dialog has no field for.
  CSheetState st = base_;
  for (const CField& f : fields_) {
    std::string value = f.edit->text().toStdString();
    // The default grade shown in the current language is stored as the
    // state file has always held it.
    if (std::string(f.key) == "grade" && value == Text(TextId::SheetGradeDefault)) {
      value = TextIn(Language::Russian, TextId::SheetGradeDefault);
    }
    SetSheetKey(st, f.key, value);
  }
  st.settings.sectorPartial = partial_->currentIndex() == 1;
  return st;
}

}  // namespace kolvar::sketch
