// The dialog "Параметры паспорта": the texts of the sheet's title block
// (name, drawing number, revision, date, designer, checker) and the
// winder's settings (tape thickness, wraps between the windings and over
// the core, lead length, wire grade, how a partial layer is laid). Opened
// from the sheet's own question before the sheet is saved or printed; what
// the user accepts is kept in the sheet's state file.
#pragma once

#include <QDialog>

#include "SheetState.h"

class QComboBox;
class QLineEdit;

namespace kolvar::sketch {

class CSheetDialog : public QDialog {
 public:
  // Shows `st`; an empty name or date shows what the sheet prints in their
  // place (`designName`, `today`) greyed.
  CSheetDialog(const CSheetState& st, const std::string& designName, const std::string& today,
               QWidget* parent = nullptr);
  // The state with the fields as the user left them (each figure held to
  // its range).
  CSheetState State() const;

 private:
  struct CField {
    const char* key;
    QLineEdit* edit;
  };
  std::vector<CField> fields_;
  QComboBox* partial_ = nullptr;
  CSheetState base_;
};

}  // namespace kolvar::sketch
