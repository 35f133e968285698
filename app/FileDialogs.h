// The two list dialogs in which the user picks a saved design: the open
// dialog (Load) and the save dialog (Save). Each lists the ".sav" files of
// the current directory, the program's folder, and returns one file name to
// its caller in `fileName`; neither opens, reads or writes a file itself.
// The save dialog only asks before a listed file would be replaced. (The
// listing itself is design/SavedDesigns.h.)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/SavedDesigns.h"
#include "ui/Window.h"

namespace kolvar {

// Dialog and control numbers of the two dialogs.
constexpr int kOpenFileDlgId = 141;
constexpr int kSaveFileDlgId = 142;
constexpr int kIdcFileList = 1035;      // list box of the saved designs (both dialogs)
constexpr int kIdcOpenFileName = 1040;  // open dialog: static text showing the name
constexpr int kIdcSaveFileName = 1004;  // save dialog: edit of the name

// What both dialogs share: the file name member, exchanged with one control
// of the dialog, and the list of saved designs.
class CFileListDlg : public ui::IDialogHandler {
 public:
  // The name returned to the caller: empty when the dialog is created; the
  // caller of the save dialog presets it with the suggested name.
  std::string fileName;
  // Opens the program's help window: F1 in the dialog (none: F1 does nothing).
  std::function<void()> onHelp;

  // Runs the dialog modally; returns ui::IDOK (fileName holds the chosen
  // name) or ui::IDCANCEL.
  int DoModal(ui::IWindowFactory& factory);

  void OnInitDialog(ui::IWindow& w) override;
  void OnCommand(int id) override;
  void OnListPick(int id) override;
  void OnListDoubleClick(int id) override;

 protected:
  CFileListDlg(const ui::DialogTemplate& t, int nameControl) : tmpl_(t), nameControl_(nameControl) {}

  // Button 1 of the dialog.
  virtual void OnAccept() = 0;

  // Data exchange of the member with its control: "show" copies the member
  // into the control, "take" copies the control's text into the member.
  void ShowName();
  void TakeName();
  // Copies the selected entry into the member, shows it, takes it back and
  // closes with accept; with no entry selected does nothing.
  void AcceptSelected();

  ui::IWindow* w_ = nullptr;

 private:
  const ui::DialogTemplate& tmpl_;
  int nameControl_;
};

// The open dialog, resource 141 "Открыть файл...": button 1 "Открыть" takes
// the selected design, as a double click does.
class COpenFileDlg : public CFileListDlg {
 public:
  COpenFileDlg() : CFileListDlg(Template(), kIdcOpenFileName) {}
  static const ui::DialogTemplate& Template();

 protected:
  void OnAccept() override { AcceptSelected(); }
};

// The save dialog, resource 142 "Сохранить как...": button 1 "Сохранить"
// accepts the typed name, after asking "Заменить файл <name> ?" when the
// name equals a listed entry exactly.
class CSaveFileDlg : public CFileListDlg {
 public:
  CSaveFileDlg() : CFileListDlg(Template(), kIdcSaveFileName) {}
  static const ui::DialogTemplate& Template();

 protected:
  void OnAccept() override;
};

}  // namespace kolvar
