// The open and save dialogs of saved designs, driven through the headless
// window back end in a folder of their own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/design/TempDir.h"
#include "app/FileDialogs.h"
#include "ui/Headless.h"

namespace kolvar {
namespace {

using testing::TempDir;
using ui::ControlKind;
using ui::HeadlessWindow;

// Returns the texts in the order the list shows them, so a comparison with a fixed vector checks
// both the filter and the sorting.
std::vector<std::string> Entries(const HeadlessWindow& w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.ListCount(kIdcFileList); ++i) out.push_back(w.ListText(kIdcFileList, i));
  return out;
}

// Gives the first row whose text equals the name exactly, or -1 when there is none. The tests look
// rows up by name, so they don't depend on a file's position in the list.
int IndexOf(const HeadlessWindow& w, const std::string& name) {
  for (int i = 0; i < w.ListCount(kIdcFileList); ++i)
    if (w.ListText(kIdcFileList, i) == name) return i;
  return -1;
}

// The program's folder with three designs and files that are not listed: a
// hidden one, a read-only one, a text file and a folder named like a design.
class FileDialogs : public ::testing::Test {
 protected:
  // Entering the folder comes first: the chmod and create_directory calls below use relative names
  // and must land in the temporary folder.
  FileDialogs() : dir_(/*enter=*/true) {
    // The names are written out of alphabetical order, so the alphabetical list the tests expect
    // doesn't simply repeat the order of creation.
    for (const char* name : {"beta.sav", "alpha.sav", "gamma.sav", ".hidden.sav", "locked.sav", "notes.txt"})
      dir_.Write(name, "[INI_DATA]\r\n");
    ::chmod("locked.sav", 0444);
    // A directory with a matching extension shows whether the listing checks the file type as well
    // as the name.
    std::filesystem::create_directory("x.sav");
  }

  TempDir dir_;
  // Scripts, answers and shown messages collect here. Google Test builds a new fixture for each
  // test, so nothing carries over between tests, but it does between several dialogs run inside
  // one test.
  ui::HeadlessFactory factory_;
};

// Compares both templates with literal numbers rather than the named constants, so a changed
// control number, position or caption shows up here.
TEST_F(FileDialogs, TemplatesHoldTheirControls) {
  struct Control {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, w, h;
  };
  struct Case {
    const ui::DialogTemplate& t;
    int id;
    const char* caption;
    std::vector<Control> controls;
  } cases[] = {
      {COpenFileDlg::Template(), 141, "Открыть файл...",
       {{1, ControlKind::Button, "Открыть", 100, 187, 50, 16},
        {2, ControlKind::Button, "Отмена", 250, 187, 50, 16},
        {1035, ControlKind::ListBox, "", 7, 7, 385, 145},
        {-1, ControlKind::Label, "Открыть файл:", 20, 160, 54, 8},
        {1040, ControlKind::Label, "", 7, 170, 385, 10}}},
      {CSaveFileDlg::Template(), 142, "Сохранить как...",
       {{1, ControlKind::Button, "Сохранить", 100, 187, 50, 16},
        {2, ControlKind::Button, "Отмена", 250, 187, 50, 16},
        {1035, ControlKind::ListBox, "", 7, 7, 385, 145},
        {-1, ControlKind::Label, "Имя файла для сохранения:", 20, 160, 100, 8},
        {1004, ControlKind::Edit, "", 7, 170, 386, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.t.id, c.id);
    EXPECT_EQ(c.t.caption, c.caption);
    EXPECT_EQ(c.t.width, 400);
    EXPECT_EQ(c.t.height, 210);
    EXPECT_EQ(c.t.fontFace, "MS Shell Dlg");
    EXPECT_EQ(c.t.fontPoints, 8);
    // A fatal check, because the loop below indexes both vectors by the expected size and would
    // read past a shorter template.
    ASSERT_EQ(c.t.controls.size(), c.controls.size());
    for (size_t i = 0; i < c.controls.size(); ++i) {
      const ui::ControlDef& d = c.t.controls[i];
      const Control& e = c.controls[i];
      SCOPED_TRACE(e.id);
      EXPECT_EQ(d.id, e.id);
      EXPECT_EQ(d.kind, e.kind);
      EXPECT_EQ(d.text, e.text);
      // Comparing the four numbers as one vector makes a failure print the whole rectangle.
      EXPECT_EQ((std::vector<int>{d.x, d.y, d.w, d.h}), (std::vector<int>{e.x, e.y, e.w, e.h}));
    }
    // These style checks go by position: in both tables entry 0 is the accepting button and entry
    // 2 the file list. Reordering the controls means changing the indexes too.
    EXPECT_NE(c.t.controls[0].style & ui::kDefault, 0u);
    EXPECT_NE(c.t.controls[2].style & ui::kSorted, 0u);
  }
  EXPECT_NE(CSaveFileDlg::Template().controls[4].style & ui::kAutoHScroll, 0u);
}

TEST_F(FileDialogs, OpenListsTheDesignsAndNeedsASelection) {
  COpenFileDlg dlg;
  // A dialog that never ran its script could also end as cancelled with an empty name. The flag
  // proves that the checks inside the script took place.
  bool ran = false;
  factory_.Script(kOpenFileDlgId, [&](HeadlessWindow& w) {
    ran = true;
    // Seven entries are in the folder and three remain: the hidden file, the read-only file, the
    // text file and the directory are left out.
    EXPECT_EQ(Entries(w), (std::vector<std::string>{"alpha.sav", "beta.sav", "gamma.sav"}));
    EXPECT_EQ(w.GetText(kIdcOpenFileName), "");
    // Button 1 without a selection does nothing: the dialog stays open.
    w.Click(ui::IDOK);
    EXPECT_FALSE(w.Ended());
    w.PressEnter();
    EXPECT_FALSE(w.Ended());
  });
  // The script ends with the dialog open, which cancels it.
  EXPECT_EQ(dlg.DoModal(factory_), ui::IDCANCEL);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dlg.fileName, "");
}

TEST_F(FileDialogs, OpenAcceptsThePickedOrDoubleClickedDesign) {
  {
    COpenFileDlg dlg;
    factory_.Script(kOpenFileDlgId, [](HeadlessWindow& w) {
      w.Pick(kIdcFileList, IndexOf(w, "gamma.sav"));
      EXPECT_EQ(w.GetText(kIdcOpenFileName), "gamma.sav");
      // The second pick must replace the first, both in the label and in the name returned after
      // OK.
      w.Pick(kIdcFileList, IndexOf(w, "beta.sav"));
      EXPECT_EQ(w.GetText(kIdcOpenFileName), "beta.sav");
      w.Click(ui::IDOK);
      EXPECT_TRUE(w.Ended());
    });
    EXPECT_EQ(dlg.DoModal(factory_), ui::IDOK);
    EXPECT_EQ(dlg.fileName, "beta.sav");
  }
  {
    // A double click accepts the clicked entry, not the one picked before.
    COpenFileDlg dlg;
    factory_.Script(kOpenFileDlgId, [](HeadlessWindow& w) {
      w.Pick(kIdcFileList, IndexOf(w, "beta.sav"));
      w.DoubleClick(kIdcFileList, IndexOf(w, "alpha.sav"));
    });
    EXPECT_EQ(dlg.DoModal(factory_), ui::IDOK);
    EXPECT_EQ(dlg.fileName, "alpha.sav");
  }
  {
    COpenFileDlg dlg;
    factory_.Script(kOpenFileDlgId, [](HeadlessWindow& w) {
      // Row 0 is alpha.sav in the sorted list. A selection exists, yet Cancel must still win over
      // it.
      w.Pick(kIdcFileList, 0);
      w.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(factory_), ui::IDCANCEL);
  }
  // Covers all three dialogs above, since they share one factory and its messages are not cleared
  // in between.
  EXPECT_TRUE(factory_.Messages().empty());
}

TEST_F(FileDialogs, SaveShowsTheSuggestionAndPicksReplaceIt) {
  CSaveFileDlg dlg;
  // The suggestion is set before DoModal because the dialog has to show it when the script starts.
  dlg.fileName = "QDVN-16A-TH 100kHz.sav";
  factory_.Script(kSaveFileDlgId, [](HeadlessWindow& w) {
    EXPECT_EQ(w.GetText(kIdcSaveFileName), "QDVN-16A-TH 100kHz.sav");
    EXPECT_EQ(Entries(w), (std::vector<std::string>{"alpha.sav", "beta.sav", "gamma.sav"}));
    w.Pick(kIdcFileList, IndexOf(w, "gamma.sav"));
    EXPECT_EQ(w.GetText(kIdcSaveFileName), "gamma.sav");
    EXPECT_FALSE(w.Ended());
  });
  EXPECT_EQ(dlg.DoModal(factory_), ui::IDCANCEL);
  EXPECT_TRUE(factory_.Messages().empty());
}

TEST_F(FileDialogs, SaveDoubleClickAcceptsWithoutAsking) {
  CSaveFileDlg dlg;
  dlg.fileName = "suggested.sav";
  // beta.sav is a listed file, for which the OK button would ask about replacement; the double
  // click must end the dialog with no message.
  factory_.Script(kSaveFileDlgId, [](HeadlessWindow& w) { w.DoubleClick(kIdcFileList, IndexOf(w, "beta.sav")); });
  EXPECT_EQ(dlg.DoModal(factory_), ui::IDOK);
  EXPECT_EQ(dlg.fileName, "beta.sav");
  EXPECT_TRUE(factory_.Messages().empty());
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingAListedFile) {
  CSaveFileDlg dlg;
  // Answers are queued before DoModal, which runs the whole script, and are used in order: the
  // first click on OK gets Cancel, the second gets OK.
  factory_.Answer(ui::IDCANCEL);  // the first question is declined, the second accepted
  factory_.Answer(ui::IDOK);
  factory_.Script(kSaveFileDlgId, [](HeadlessWindow& w) {
    w.Type(kIdcSaveFileName, "alpha.sav");
    w.Click(ui::IDOK);
    EXPECT_FALSE(w.Ended());  // Cancel keeps the dialog open
    w.Click(ui::IDOK);
    EXPECT_TRUE(w.Ended());
  });
  EXPECT_EQ(dlg.DoModal(factory_), ui::IDOK);
  EXPECT_EQ(dlg.fileName, "alpha.sav");
  // Two messages show that the second click asks again instead of remembering the refused
  // question.
  ASSERT_EQ(factory_.Messages().size(), 2u);
  for (const ui::ShownMessage& m : factory_.Messages()) {
    EXPECT_EQ(m.text, "Заменить файл alpha.sav ?");
    EXPECT_EQ(m.caption, "Внимание!");
    EXPECT_EQ(m.buttons, ui::MsgButtons::OkCancel);
  }
}

TEST_F(FileDialogs, SaveAcceptsUnlistedNamesAtOnce) {
  // Names that only resemble a listed entry, and names of files that are
  // not listed (read-only, hidden), are accepted without a question.
  for (const char* typed : {"alpha", "Alpha.sav", "alpha.sav ", "locked.sav", ".hidden.sav", "new design.sav"}) {
    SCOPED_TRACE(typed);
    // The factory outlives each pass of the loop, so a question raised for one name would
    // otherwise also fail the names after it.
    factory_.ClearMessages();
    CSaveFileDlg dlg;
    dlg.fileName = "suggested.sav";
    factory_.Script(kSaveFileDlgId, [typed](HeadlessWindow& w) {
      w.Type(kIdcSaveFileName, typed);
      w.Click(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(factory_), ui::IDOK);
    // The name comes back exactly as typed, including the trailing space and the letter case, and
    // replaces the suggestion.
    EXPECT_EQ(dlg.fileName, typed);
    EXPECT_TRUE(factory_.Messages().empty());
  }
}

// Uses plain TEST because the fixture would fill the folder with designs.
TEST(FileDialogsEmptyFolder, EmptyListStillAcceptsATypedName) {
  TempDir dir(/*enter=*/true);
  ui::HeadlessFactory factory;
  COpenFileDlg open;
  factory.Script(kOpenFileDlgId, [](HeadlessWindow& w) {
    EXPECT_EQ(w.ListCount(kIdcFileList), 0);
    w.Click(ui::IDOK);
    EXPECT_FALSE(w.Ended());
  });
  EXPECT_EQ(open.DoModal(factory), ui::IDCANCEL);

  CSaveFileDlg save;
  save.fileName = "suggested.sav";
  // Scripts are registered by dialog number, so one factory can serve the open dialog and then the
  // save dialog.
  factory.Script(kSaveFileDlgId, [](HeadlessWindow& w) {
    EXPECT_EQ(w.ListCount(kIdcFileList), 0);
    w.Type(kIdcSaveFileName, "design");
    w.PressEnter();
  });
  EXPECT_EQ(save.DoModal(factory), ui::IDOK);
  // No extension is added at this stage: the dialog returns "design", and the main window's save
  // flow writes such a name as design.sav.
  EXPECT_EQ(save.fileName, "design");
  EXPECT_TRUE(factory.Messages().empty());
}

}  // namespace
}  // namespace kolvar
