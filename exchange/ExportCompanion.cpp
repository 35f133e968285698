#include "ExportCompanion.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "DesignExport.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"

namespace kolvar::exchange {

namespace {

const char* const kCaptionWarning = "Внимание!";

}  // namespace

CExportCompanion::CExportCompanion(int firstCommand) : first_(firstCommand) {}

std::vector<ui::MenuCommandDef> CExportCompanion::MenuCommands() const {
  return {{first_, "Экспорт SPICE-модели…"}, {first_ + 1, "Экспорт в MAS (JSON)…"}};
}

void CExportCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  if (command != first_ && command != first_ + 1) return;
  QWidget* parent = QApplication::activeWindow();
  const bool spice = command == first_;
  CExportDesign d{design.inputs, design.series, design.selectedCore, design.outcome, {}};
  if (Status why = CheckExportable(d); !why.ok()) {
    QMessageBox::warning(parent, QString::fromUtf8(kCaptionWarning),
                         QString::fromStdString("Экспорт невозможен: " + why.message() + "."));
    return;
  }
  const QString model = QStringLiteral("Модель SPICE (*.lib)");
  const QString bench = QStringLiteral("Схема для ngspice с моделью (*.cir)");
  QString filter;
  QString path =
      spice ? QFileDialog::getSaveFileName(parent, QStringLiteral("Экспорт SPICE-модели"),
                                           QStringLiteral("Трансформатор.lib"),
                                           model + QStringLiteral(";;") + bench, &filter)
            : QFileDialog::getSaveFileName(parent, QStringLiteral("Экспорт в MAS (JSON)"),
                                           QStringLiteral("Трансформатор.json"),
                                           QStringLiteral("Документ MAS (*.json)"), &filter);
  if (path.isEmpty()) return;
  const bool testbench = spice && filter == bench;
  if (QFileInfo(path).suffix().isEmpty())
    path += !spice ? QStringLiteral(".json") : testbench ? QStringLiteral(".cir")
                                                         : QStringLiteral(".lib");
  d.name = QFileInfo(path).completeBaseName().toStdString();
  std::string text;
  Status made = Status::OK();
  if (!spice) {
    text = MasDocument(d);
  } else if (testbench) {
    made = SpiceTestbench(d, text);
    text = DiskText(text);
  } else {
    text = DiskText(SpiceModel(d));
  }
  if (!made.ok()) {
    QMessageBox::warning(parent, QString::fromUtf8(kCaptionWarning),
                         QString::fromStdString("Экспорт невозможен: " + made.message() + "."));
    return;
  }
  const Status written = WriteFileAtomic(path.toStdString(), text);
  if (!written.ok()) {
    QMessageBox::warning(
        parent, QString::fromUtf8(kCaptionWarning),
        QString::fromStdString(
            msg::WriteFailed(QFileInfo(path).fileName().toStdString(), written.message())));
  }
}

}  // namespace kolvar::exchange
