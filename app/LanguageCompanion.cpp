/*
 * Puts one command on the menu and answers it with a chain of modal boxes: a question, then either
 * a warning that the choice could not be written or a note on when it takes effect. The command
 * number is the only state kept between calls; the choice itself goes to the settings file through
 * WriteLanguageSetting.
 */
#include "app/LanguageCompanion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "app/Settings.h"
#include "text/Text.h"

namespace kolvar {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CLanguageCompanion::CLanguageCompanion(int command) : command_(command) {}

std::vector<CMenuCommand> CLanguageCompanion::MenuCommands() const {
  return {{command_, Text(TextId::LanguageMenu)}};
}

void CLanguageCompanion::OnMenuCommand(int command, const CDesignSnapshot&) {
  if (command != command_) return;
  QWidget* parent = QApplication::activeWindow();
  QMessageBox ask(QMessageBox::Question, Q(Text(TextId::LanguageCaption)),
                  Q(Text(TextId::LanguageQuestion)), QMessageBox::NoButton, parent);
  // Each language by its own name, so that either reader finds his.
  QPushButton* russian =
      ask.addButton(Q(TextIn(Language::Russian, TextId::LanguageRussian)), QMessageBox::AcceptRole);
  QPushButton* english =
      ask.addButton(Q(TextIn(Language::English, TextId::LanguageEnglish)), QMessageBox::AcceptRole);
  ask.addButton(QMessageBox::Cancel);
  // Enter confirms the language now in use, so a hasty key press does not switch it.
  ask.setDefaultButton(CurrentLanguage() == Language::English ? english : russian);
  ask.exec();
  const QAbstractButton* picked = ask.clickedButton();
  // Cancel or Esc matches neither pointer, so the settings file is left untouched.
  if (picked != russian && picked != english) return;
  const Language chosen = picked == english ? Language::English : Language::Russian;
  if (const Status written = WriteLanguageSetting(kSettingsFile, chosen); !written.ok()) {
    QMessageBox::warning(parent, Q(Text(TextId::CaptionAttention)),
                         QString::fromStdString(TextF(TextId::LanguageNotSaved, {written.message()})));
    return;
  }
  // Told in the language chosen; the variable, when set, still wins.
  const char* variable = std::getenv(kLanguageVariable);
  // A variable that is set but does not parse as a language name does not count; the user then
  // gets the next-start text.
  const bool envWins = variable != nullptr && ParseLanguageName(variable).has_value();
  QMessageBox::information(parent, Q(TextIn(chosen, TextId::LanguageCaption)),
                           Q(TextIn(chosen, envWins ? TextId::LanguageEnvWins : TextId::LanguageNextStart)));
}

}  // namespace kolvar
