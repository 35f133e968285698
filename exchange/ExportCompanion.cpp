/*
 * Turns a menu command into a saved export file. The handler checks that the run can be exported
 * before it opens a dialog, then takes a path, builds the text for the chosen format and hands it
 * to the safe write. The path has to come before the text, because the chosen file name becomes
 * the design's name inside it. A refusal or a failed write ends in a warning box; a cancelled
 * dialog ends silently.
 */
#include "ExportCompanion.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "DesignExport.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "text/Text.h"

namespace kolvar::exchange {

namespace {

QString Q(TextId id) { return QString::fromUtf8(Text(id)); }

}  // namespace

CExportCompanion::CExportCompanion(int firstCommand) : first_(firstCommand) {}

std::vector<CMenuCommand> CExportCompanion::MenuCommands() const {
  return {{first_, Text(TextId::ExportMenuSpice)}, {first_ + 1, Text(TextId::ExportMenuMas)}};
}

void CExportCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  if (command != first_ && command != first_ + 1) return;
  QWidget* parent = QApplication::activeWindow();
  const bool spice = command == first_;
  CExportDesign d{design.inputs, design.series, design.selectedCore, design.outcome, {}};
  if (Status why = CheckExportable(d); !why.ok()) {
    QMessageBox::warning(parent, Q(TextId::ExportCaptionWarning),
                         QString::fromStdString(TextF(TextId::ExportImpossible, {why.message()})));
    return;
  }
  const QString model = Q(TextId::ExportFilterSpiceModel);
  const QString bench = Q(TextId::ExportFilterSpiceBench);
  QString filter;
  QString path =
      spice ? QFileDialog::getSaveFileName(parent, Q(TextId::ExportDialogSpice),
                                           Q(TextId::ExportDefaultName) + QStringLiteral(".lib"),
                                           model + QStringLiteral(";;") + bench, &filter)
            : QFileDialog::getSaveFileName(parent, Q(TextId::ExportDialogMas),
                                           Q(TextId::ExportDefaultName) + QStringLiteral(".json"),
                                           Q(TextId::ExportFilterMas), &filter);
  if (path.isEmpty()) return;
  // The dialog reports the choice only as the filter's text, so the two SPICE filter texts must
  // differ in every language.
  const bool testbench = spice && filter == bench;
  if (QFileInfo(path).suffix().isEmpty())
    path += !spice ? QStringLiteral(".json") : testbench ? QStringLiteral(".cir")
                                                         : QStringLiteral(".lib");
  // Only the last suffix is dropped: "psu.v2.lib" names the design "psu.v2".
  d.name = QFileInfo(path).completeBaseName().toStdString();
  std::string text;
  Status made = Status::OK();
  if (!spice) {
    text = MasDocument(d);
  } else if (testbench) {
    made = SpiceTestbench(d, text);
    // Converted even after a refusal, which does no harm: the status is checked before anything is
    // written. The MAS text skips DiskText and stays UTF-8 with LF.
    text = DiskText(text);
  } else {
    text = DiskText(SpiceModel(d));
  }
  if (!made.ok()) {
    QMessageBox::warning(parent, Q(TextId::ExportCaptionWarning),
                         QString::fromStdString(TextF(TextId::ExportImpossible, {made.message()})));
    return;
  }
  const Status written = WriteFileAtomic(path.toStdString(), text);
  if (!written.ok()) {
    QMessageBox::warning(
        parent, Q(TextId::ExportCaptionWarning),
        QString::fromStdString(
            msg::WriteFailed(QFileInfo(path).fileName().toStdString(), written.message())));
  }
}

}  // namespace kolvar::exchange
