// What the user keeps does not depend on the interface language: one
// session of the main window (headless back end, shipped catalogue) run in
// Russian and again in English saves the same design file and leaves the
// same state file, byte for byte, numbers with their decimal points. The
// help command shows the help file of the language.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/FileDialogs.h"
#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "app/Settings.h"
#include "catalogue/FileIO.h"
#include "text/Text.h"
#include "ui/Headless.h"

namespace kolvar {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

struct Kept {
  std::string design, state;
};

// One session in `language`, in a fresh folder `dir` holding the shipped
// catalogue: the first run, a few typed values (decimal commas), Save
// under "design", Exit.
Kept RunSession(Language language, const fs::path& dir) {
  SetLanguage(language);
  fs::create_directory(dir);
  for (const fs::directory_entry& e : fs::directory_iterator(KOLVAR_DATA_DIR))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  Kept kept;
  {
    ui::HeadlessFactory factory;
    CKolvarDlg dlg(factory);
    std::unique_ptr<ui::HeadlessWindow> win = factory.Open(dlg.WindowTemplate(), dlg);
    EXPECT_TRUE(win->FireTimer(1));
    const std::map<int, std::string> typed = {
        {layout::kEditF, "90,5"}, {layout::kEditKi, "0,45"}, {layout::kEditKo, "0,3"}};
    for (const auto& [id, text] : typed) win->Type(id, text);
    win->Click(layout::kBtnStart);
    factory.Script(kSaveFileDlgId, [](ui::HeadlessWindow& d) {
      d.Type(kIdcSaveFileName, "design");
      d.Click(ui::IDOK);
    });
    win->Click(layout::kBtnSave);
    win->Click(layout::kBtnExit);
    EXPECT_TRUE(win->Ended());
    for (const ui::ShownMessage& m : factory.Messages()) ADD_FAILURE() << m.text;
  }
  EXPECT_TRUE(ReadFileBytes("design.sav", kept.design).ok());
  EXPECT_TRUE(ReadFileBytes("KolvarQDV.ini", kept.state).ok());
  fs::current_path(old);
  SetLanguage(Language::Russian);
  return kept;
}

TEST(LanguageSaveTest, DesignAndStateFilesAreTheSameInEitherLanguage) {
  std::string templ = (fs::temp_directory_path() / "kolvar-language-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path root = templ;
  const Kept russian = RunSession(Language::Russian, root / "ru");
  const Kept english = RunSession(Language::English, root / "en");
  std::error_code ec;
  fs::remove_all(root, ec);
  ASSERT_FALSE(russian.design.empty());
  EXPECT_NE(russian.design.find("F\t= 90.5\r\n"), std::string::npos) << russian.design;
  EXPECT_EQ(english.design, russian.design);
  ASSERT_FALSE(russian.state.empty());
  EXPECT_EQ(english.state, russian.state);
}

TEST(LanguageSaveTest, HelpShowsTheFileOfTheLanguage) {
  std::string templ = (fs::temp_directory_path() / "kolvar-language-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;
  for (const fs::directory_entry& e : fs::directory_iterator(KOLVAR_DATA_DIR))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  for (const Language language : {Language::Russian, Language::English}) {
    SCOPED_TRACE(LanguageName(language));
    SetLanguage(language);
    ui::HeadlessFactory factory;
    CKolvarDlg dlg(factory);
    std::unique_ptr<ui::HeadlessWindow> win = factory.Open(dlg.WindowTemplate(), dlg);
    std::string shown;
    factory.Script(140, [&](ui::HeadlessWindow& h) {
      shown = h.GetText(1003);
      h.Click(ui::IDOK);
    });
    win->PressF1();
    std::string file;
    ASSERT_TRUE(ReadTextFile(language == Language::English ? "ReadMe.en.txt" : "ReadMe.txt", file).ok());
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(shown, file);
    for (const ui::ShownMessage& m : factory.Messages()) ADD_FAILURE() << m.text;
  }
  SetLanguage(Language::Russian);
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace kolvar
