/*
 * Builds the templates of the help and About windows and handles their events. On opening, the
 * help window picks a file by interface language, reads it up to a size cap, cuts it at the first
 * zero byte and converts it from code page 1251 to UTF-8 for its read-only edit. Both windows pass
 * the help command to a callback and close with the id of the button pressed.
 */
#include "app/HelpDlg.h"

#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar {
namespace {

// The button is centred: 175 + 50 / 2 = 200, half the width of 400.
ui::DialogTemplate BuildHelpTemplate() {
  ui::DialogTemplate t;
  t.id = CHelpDlg::kTemplateId;
  t.caption = Text(TextId::HelpCaption);
  t.width = 400;
  t.height = 275;
  t.controls = {
      ui::ControlDef{CHelpDlg::kTextEdit, ui::ControlKind::Edit, "", 7, 7, 386, 240,
                     ui::kMultiLine | ui::kReadOnly | ui::kVScroll},
      ui::ControlDef{ui::IDOK, ui::ControlKind::Button, Text(TextId::ButtonOk), 175, 254, 50, 14,
                     ui::kDefault},
  };
  t.tabOrder = {CHelpDlg::kTextEdit, ui::IDOK};
  return t;
}

ui::DialogTemplate BuildAboutTemplate() {
  ui::DialogTemplate t;
  t.id = CAboutDlg::kTemplateId;
  t.caption = Text(TextId::AboutCaption);
  t.width = 270;
  t.height = 126;
  t.controls = {
      ui::ControlDef{-1, ui::ControlKind::Icon, "", 11, 17, 20, 20, ui::kNone},
      ui::ControlDef{-2, ui::ControlKind::Label, Text(TextId::AboutTitle), 40, 10, 190, 24,
                     ui::kCenter | ui::kWrap},
      ui::ControlDef{-3, ui::ControlKind::Label, Text(TextId::AboutVersion), 110, 40, 50, 8,
                     ui::kCenter},
      ui::ControlDef{-4, ui::ControlKind::Label, "22.12.2026", 115, 55, 40, 8, ui::kCenter},
      ui::ControlDef{ui::IDOK, ui::ControlKind::Button, "OK", 110, 103, 50, 16, ui::kDefault},
  };
  t.tabOrder = {ui::IDOK};
  return t;
}

}  // namespace

const ui::DialogTemplate& CHelpDlg::Template() {
  // Built once on the first call; later calls return the same object.
  static const ui::DialogTemplate t = BuildHelpTemplate();
  return t;
}

void CHelpDlg::OnInitDialog(ui::IWindow& w) {
  w_ = &w;
  std::string bytes;
  // The help file of the interface's language.
  const std::string file = CurrentLanguage() == Language::English ? "ReadMe.en.txt" : "ReadMe.txt";
  const Status read = ReadFileBytes(file, bytes, kTextFileCap);
  // A file over the cap gets a message naming it and the limit; every other failure shares one
  // text. The window then closes as cancelled and text_ stays empty.
  if (!read.ok()) {
    // The help window names its file in quotes.
    const std::string why = read.IsTooLarge() ? TooLargeMessage("\"" + file + "\"", kTextFileCap)
                                              : std::string(kolvar::Text(TextId::MsgNoHelpFile));
    // The qualified kolvar::Text is needed because the member Text() hides the free function
    // inside this class.
    w.MessageBox(msg::HelpNotLoaded(why), kolvar::Text(TextId::MsgCaptionError), ui::MsgButtons::Ok);
    w.EndDialog(ui::IDCANCEL);
    return;
  }
  // The whole file; its first zero byte ends the text.
  CutAtNul(bytes);
  text_ = Cp1251ToUtf8(bytes);
  w.SetText(kTextEdit, text_);
}

void CHelpDlg::OnCommand(int id) {
  if (id == ui::kCmdHelp && onHelp_) onHelp_();
  // The id becomes the modal result. w_ is null until OnInitDialog has run, so an earlier command
  // closes nothing.
  if (w_ != nullptr && (id == ui::IDOK || id == ui::IDCANCEL)) w_->EndDialog(id);
}

const ui::DialogTemplate& CAboutDlg::Template() {
  static const ui::DialogTemplate t = BuildAboutTemplate();
  return t;
}

void CAboutDlg::OnCommand(int id) {
  if (id == ui::kCmdHelp && onHelp_) onHelp_();
  if (w_ != nullptr && (id == ui::IDOK || id == ui::IDCANCEL)) w_->EndDialog(id);
}

}  // namespace kolvar
