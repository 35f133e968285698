// The two small windows of the menu bar: CHelpDlg shows the help text of
// "ReadMe.txt" (dialog 140), CAboutDlg the program's title, version and
// release date (dialog 100). Both are run modally by the main window and
// close with their button, Enter, Esc or the close box.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/Window.h"

namespace kolvar {

// F1 in either window opens (another) help window: the window hands the
// command to `onHelp`, which the main window sets to its own OnHelp.
using HelpCommand = std::function<void()>;

class CHelpDlg : public ui::IDialogHandler {
 public:
  static constexpr int kTemplateId = 140;

  explicit CHelpDlg(HelpCommand onHelp = {}) : onHelp_(std::move(onHelp)) {}
  static constexpr int kTextEdit = 1003;

  static const ui::DialogTemplate& Template();

  // Reads "ReadMe.txt" from the program's folder each time the window
  // opens and shows it up to its first zero byte; when the file cannot be
  // read, tells the user and closes the window as cancelled.
  void OnInitDialog(ui::IWindow& w) override;
  void OnCommand(int id) override;

  // The text shown (UTF-8), empty before the window has read the file.
  const std::string& Text() const { return text_; }

 private:
  HelpCommand onHelp_;
  ui::IWindow* w_ = nullptr;
  std::string text_;
};

class CAboutDlg : public ui::IDialogHandler {
 public:
  static constexpr int kTemplateId = 100;

  explicit CAboutDlg(HelpCommand onHelp = {}) : onHelp_(std::move(onHelp)) {}

  static const ui::DialogTemplate& Template();

  void OnInitDialog(ui::IWindow& w) override { w_ = &w; }
  void OnCommand(int id) override;

 private:
  HelpCommand onHelp_;
  ui::IWindow* w_ = nullptr;
};

}  // namespace kolvar
