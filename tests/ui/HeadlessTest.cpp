// The headless window: program writes stay silent, user actions raise the
// events a real dialog would, and modal runs follow their scripts.
#include "ui/Headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kolvar::ui {
namespace {

// Opens windows from one small template through a HeadlessFactory, acts on them as the program or
// as the user, and compares the event lines that a Recorder collects with the expected ones. Most
// tests share a fixture that opens a fresh window before each of them, while the modal tests queue
// scripts on a factory of their own and let RunModal open the dialog. The recorder's log keeps
// growing until a test clears it, so each clear marks the start of the part being checked.
constexpr int kDlg = 500;

// A small dialog with one control of every kind the program addresses.
DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.id = kDlg;
  t.caption = "Проба";
  t.width = 300;
  t.height = 200;
  // The columns are number, kind, text, left, top, width, height, style and, for a spin, the
  // number of its edit. The order of the radio buttons matters: kGroup starts a group that runs up
  // to the next kGroup, so 1036 and 1037 form one, 1038 and 1039 the next.
  t.controls = {
      {7, ControlKind::Button, "Старт оптимизации", 200, 150, 80, 16, kDefault},
      {1, ControlKind::Button, "Авто", 10, 150, 50, 16},
      {2, ControlKind::Button, "Выход", 100, 150, 50, 16},
      {0, ControlKind::Label, "Частота", 10, 10, 60, 8},
      {1005, ControlKind::Edit, "100", 80, 10, 28, 12, kCenter},
      {1012, ControlKind::Edit, "1", 80, 26, 28, 12, kCenter | kDigits},
      {1030, ControlKind::Edit, "", 80, 42, 25, 12, kDigits},
      {1098, ControlKind::Spin, "", 105, 42, 11, 12, kSpinWrites, 1030},
      {1024, ControlKind::Edit, "0.250", 80, 58, 25, 12},
      {1099, ControlKind::Spin, "", 105, 58, 11, 12, kNone, 1024},
      {1036, ControlKind::Radio, "Uнас.", 150, 10, 45, 10, kGroup},
      {1037, ControlKind::Radio, "Rds(on)", 150, 20, 45, 10},
      {1038, ControlKind::Radio, "DC", 150, 30, 25, 10, kGroup},
      {-1, ControlKind::Label, "между", 175, 30, 20, 10},
      {1039, ControlKind::Radio, "AC", 200, 30, 25, 10},
      {1109, ControlKind::Radio, "Есть", 150, 40, 30, 10, kGroup},
      {1110, ControlKind::Radio, "Нет", 200, 40, 30, 10},
      {1000, ControlKind::DropList, "", 150, 60, 75, 12},
      {1035, ControlKind::ListBox, "", 10, 80, 120, 60, kSorted},
      {1083, ControlKind::Result, "", 150, 80, 20, 8},
      {1082, ControlKind::Result, "мГн", 175, 80, 17, 8, kLeft},
  };
  // Button 7 is both first here and the default button, and the tests expect the focus on it once
  // the window is open.
  t.tabOrder = {7, 1, 2, 1005, 1012, 1030, 1024};
  return t;
}

// Records every event as a line; can run an action on a command.
class Recorder : public IDialogHandler {
 public:
  // The window is stored before onInit runs, because the other callbacks read texts and selections
  // through this pointer.
  void OnInitDialog(IWindow& w) override {
    window = &w;
    if (onInit) onInit(w);
  }
  // The line is logged before the action runs, so a command that ends the dialog still appears in
  // the log.
  void OnCommand(int id) override {
    events.push_back("command " + std::to_string(id));
    if (onCommand) onCommand(*window, id);
  }
  // The text is read back while the event is being delivered, so the line proves the edit already
  // held the new text. An emptied edit leaves a line ending in a space.
  void OnEditChange(int id) override {
    events.push_back("change " + std::to_string(id) + " " + window->GetText(id));
  }
  void OnListPick(int id) override {
    events.push_back("pick " + std::to_string(id) + " " + std::to_string(window->ListSelected(id)));
  }
  void OnListDoubleClick(int id) override {
    events.push_back("double " + std::to_string(id) + " " + std::to_string(window->ListSelected(id)));
  }
  // The line ends with the text of edit 1030 whichever spin moved. For spin 1098 this shows that
  // the edit was written before the event; for 1099 it adds just a space while 1030 is empty.
  void OnSpin(int spin, int code, int pos) override {
    events.push_back("spin " + std::to_string(spin) + " " + std::to_string(code) + " " +
                     std::to_string(pos) + " " + window->GetText(1030));
  }
  void OnTimer(int timer) override { events.push_back("timer " + std::to_string(timer)); }

  // Not owned, and null until OnInitDialog; the callbacks use it without a check.
  IWindow* window = nullptr;
  std::vector<std::string> events;
  std::function<void(IWindow&)> onInit;
  std::function<void(IWindow&, int)> onCommand;
};

using Events = std::vector<std::string>;

class HeadlessTest : public ::testing::Test {
 protected:
  // Open has already called OnInitDialog when it returns, so an onInit set in a test body would
  // come too late; onCommand can still be set there.
  void SetUp() override { w = factory.Open(TestTemplate(), rec); }

  HeadlessFactory factory;
  Recorder rec;
  // Declared last so that it is destroyed first, while the recorder it reports to and the factory
  // still exist.
  std::unique_ptr<HeadlessWindow> w;
};

TEST_F(HeadlessTest, OpensWithTemplateTextsAndCallsInit) {
  EXPECT_EQ(rec.window, w.get());
  EXPECT_EQ(w->GetText(1005), "100");
  EXPECT_EQ(w->GetText(1082), "мГн");
  EXPECT_EQ(w->GetText(7), "Старт оптимизации");
  EXPECT_EQ(w->GetText(0), "");  // labels without a number are not addressed
  EXPECT_TRUE(w->IsEnabled(1005));
  EXPECT_TRUE(w->IsEnabled(1098));
  EXPECT_EQ(w->Focus(), 7);
  EXPECT_FALSE(w->Ended());
}

TEST_F(HeadlessTest, ProgramWritesRaiseNoEvents) {
  w->SetText(1005, "50");
  w->SetText(1005, "50");
  w->SetText(1083, "85");
  w->ListAppend(1000, "QDV");
  w->ListSelect(1000, 0);
  w->SetCheck(1037, true);
  // The range is set before the position, so that 12 lies within the bounds when it is written.
  w->SpinSetRange(1098, 1, 1000);
  w->SpinSetPos(1098, 12);
  // The template has no control 1007: a call for an unknown number is accepted and raises nothing.
  w->Enable(1007, false);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(w->GetText(1005), "50");
  EXPECT_EQ(w->GetText(1083), "85");
  EXPECT_EQ(w->SpinPos(1098), 12);
  EXPECT_EQ(w->GetText(1030), "");  // SpinSetPos never writes the edit
}

TEST_F(HeadlessTest, TypingRaisesOneChangePerCharacter) {
  struct Case {
    const char* name;
    int id;
    std::string before;
    std::string typed;
    // When true, the first accepted character replaces the whole text and the later ones are
    // appended; when false, all are appended.
    bool replace;
    std::string after;
    Events events;
  };
  // In the case that types "2a3" over "4", the 2 replaces the 4, the letter is refused without an
  // event and the 3 is appended, giving "23" and two events.
  const Case cases[] = {
      {"replace then append", 1005, "100", "0,7", true, "0,7",
       {"change 1005 0", "change 1005 0,", "change 1005 0,7"}},
      {"append to the text", 1005, "12", "5", false, "125", {"change 1005 125"}},
      {"Cyrillic characters one by one", 1005, "", "Ёж", false, "Ёж",
       {"change 1005 Ё", "change 1005 Ёж"}},
      {"digits-only refuses letters", 1012, "4", "2a3", true, "23", {"change 1012 2", "change 1012 23"}},
      {"digits-only refuses Cyrillic and the point", 1012, "4", "б.", true, "4", {}},
      {"refused first key keeps the replacing", 1012, "77", "x5", true, "5", {"change 1012 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->SetText(c.id, c.before);
    // Drops the lines of the previous case, since all cases run on the same window.
    rec.events.clear();
    w->Type(c.id, c.typed, c.replace);
    EXPECT_EQ(w->GetText(c.id), c.after);
    EXPECT_EQ(rec.events, c.events);
  }
}

TEST_F(HeadlessTest, PasteAndBackspace) {
  // A paste replaces the whole text "100" and raises one event, however many characters it brings.
  w->Paste(1005, "0,45");
  EXPECT_EQ(rec.events, (Events{"change 1005 0,45"}));
  rec.events.clear();
  w->Paste(1012, "12a");  // a digits-only edit refuses the whole paste
  EXPECT_EQ(w->GetText(1012), "1");
  w->Paste(1012, "250");
  // One line for two pastes: the refused one raised no event.
  EXPECT_EQ(rec.events, (Events{"change 1012 250"}));

  rec.events.clear();
  w->SetText(1005, "дж");
  w->Backspace(1005);  // removes the two bytes of "ж"
  w->Backspace(1005);
  w->Backspace(1005);  // empty: nothing to delete, no event
  EXPECT_EQ(rec.events, (Events{"change 1005 д", "change 1005 "}));
}

TEST_F(HeadlessTest, RadioGroups) {
  // The window opens with no radio button checked in any of its groups.
  for (int id : {1036, 1037, 1038, 1039, 1109, 1110}) EXPECT_FALSE(w->IsChecked(id)) << id;

  w->SetCheck(1036, true);
  w->SetCheck(1037, true);
  EXPECT_FALSE(w->IsChecked(1036));
  EXPECT_TRUE(w->IsChecked(1037));

  // A label between 1038 and 1039 does not split their group.
  w->SetCheck(1038, true);
  w->SetCheck(1039, true);
  EXPECT_FALSE(w->IsChecked(1038));
  EXPECT_TRUE(w->IsChecked(1039));
  EXPECT_TRUE(w->IsChecked(1037));  // the other group keeps its button

  // The group 1109/1110 has no button checked and stays so.
  EXPECT_FALSE(w->IsChecked(1109));
  EXPECT_FALSE(w->IsChecked(1110));

  w->SetCheck(1039, false);  // unchecks only that one: no button of the group is checked
  EXPECT_FALSE(w->IsChecked(1038));
  EXPECT_FALSE(w->IsChecked(1039));
  EXPECT_TRUE(rec.events.empty());

  // The user's click checks the button and then sends its command.
  w->SetCheck(1036, true);
  // The check sits inside the callback because the state after Click would be the same if the
  // command came first.
  rec.onCommand = [](IWindow& win, int id) {
    if (id == 1037) {
      EXPECT_TRUE(win.IsChecked(1037));  // checked before its command arrives
    }
  };
  w->Click(1037);
  EXPECT_TRUE(w->IsChecked(1037));
  EXPECT_FALSE(w->IsChecked(1036));
  EXPECT_EQ(rec.events, (Events{"command 1037"}));
}

// List 1000 has no kSorted style, so the indices below are those of insertion.
TEST_F(HeadlessTest, DropListKeepsOrderAndFindsPrefixesIgnoringCase) {
  for (const char* s : {"QDV", "Ёлка", "alpha", "Кольцо", "кольцо 2"}) w->ListAppend(1000, s);
  ASSERT_EQ(w->ListCount(1000), 5);
  EXPECT_EQ(w->ListText(1000, 1), "Ёлка");
  // Index 5 is one past the last entry and gives an empty text.
  EXPECT_EQ(w->ListText(1000, 5), "");

  struct Case {
    std::string prefix;
    int index;
  };
  // The first match wins: "коль" fits entries 3 and 4 and gives 3. "КОЛЬЦО 2" is longer than entry
  // 3 and so gives 4, while "Кольцо 3" fits neither and gives -1.
  const Case cases[] = {
      {"qdv", 0}, {"QD", 0}, {"ALPHA", 2}, {"ёл", 1}, {"ЁЛКА", 1},
      {"кОЛЬ", 3}, {"КОЛЬЦО 2", 4}, {"коль", 3}, {"beta", -1}, {"Кольцо 3", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(w->ListFindPrefix(1000, c.prefix), c.index);
  }
}

TEST_F(HeadlessTest, ListSelection) {
  for (const char* s : {"a", "b", "c"}) w->ListAppend(1000, s);
  EXPECT_EQ(w->ListSelected(1000), -1);
  EXPECT_EQ(w->GetText(1000), "");
  w->ListSelect(1000, 2);
  EXPECT_EQ(w->ListSelected(1000), 2);
  EXPECT_EQ(w->GetText(1000), "c");
  // With three entries, 3 is just past the end. An index outside the list clears the selection
  // instead of leaving it as it was.
  for (int outside : {3, -1, -7}) {
    SCOPED_TRACE(outside);
    // Selects an entry first, as otherwise the -1 expected below could be left over from the
    // previous round.
    w->ListSelect(1000, 1);
    w->ListSelect(1000, outside);
    EXPECT_EQ(w->ListSelected(1000), -1);
    EXPECT_EQ(w->GetText(1000), "");
  }
  w->ListSelect(1000, 0);
  w->ListClear(1000);
  EXPECT_EQ(w->ListCount(1000), 0);
  EXPECT_EQ(w->ListSelected(1000), -1);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(HeadlessTest, SortedListBoxAndUserPicks) {
  for (const char* s : {"проба.sav", "Beta.sav", "alpha.sav", "Альфа.sav", "gamma.sav"}) w->ListAppend(1035, s);
  // Letter case is ignored: by byte values "Beta.sav" would come before "alpha.sav", because
  // capitals have the lower codes. The Latin names come before the Cyrillic ones.
  const std::vector<std::string> expected = {"alpha.sav", "Beta.sav", "gamma.sav", "Альфа.sav", "проба.sav"};
  ASSERT_EQ(w->ListCount(1035), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w->ListText(1035, i), expected[static_cast<size_t>(i)]) << i;

  w->Pick(1035, 1);
  w->Pick(1035, 5);  // no such entry: nothing
  w->DoubleClick(1035, 3);
  w->DoubleClick(1035, -1);
  EXPECT_EQ(rec.events, (Events{"pick 1035 1", "double 1035 3"}));
  // The double click selected entry 3 as well, and the one outside the list did not disturb that
  // selection.
  EXPECT_EQ(w->GetText(1035), "Альфа.sav");
}

TEST_F(HeadlessTest, SpinArrows) {
  // A diameter spin steps its own position and leaves its edit alone.
  w->SpinSetRange(1099, 0, 48);
  w->SpinSetPos(1099, 17);
  w->SpinArrow(1099, true);
  EXPECT_EQ(w->SpinPos(1099), 18);
  EXPECT_EQ(w->GetText(1024), "0.250");
  // One press of the arrow raises two events with the same new position, code 4 for the step and
  // then code 8 for the end of the scroll.
  EXPECT_EQ(rec.events, (Events{"spin 1099 4 18 ", "spin 1099 8 18 "}));

  // At an end of the range nothing moves and nothing is raised.
  rec.events.clear();
  w->SpinSetPos(1099, 48);
  w->SpinArrow(1099, true);
  w->SpinSetPos(1099, 0);
  w->SpinArrow(1099, false);
  EXPECT_EQ(w->SpinPos(1099), 0);
  EXPECT_TRUE(rec.events.empty());

  // A writing spin starts from the number typed into its edit and writes
  // the new position before its event, without a change event.
  w->SpinSetRange(1098, 1, 1000);
  // Position 40 differs from the typed 7 on purpose: the step must give 8, where one from the
  // stored position would give 41.
  w->SpinSetPos(1098, 40);
  w->Type(1030, "7");
  // Drops the change event of the typing, so that a change event raised by the spin's own write
  // would show.
  rec.events.clear();
  w->SpinArrow(1098, true);
  EXPECT_EQ(rec.events, (Events{"spin 1098 4 8 8", "spin 1098 8 8 8"}));
  EXPECT_EQ(w->SpinPos(1098), 8);

  struct Case {
    const char* name;
    std::string edit;
    bool up;
    std::string after;  // the edit's text afterwards
    bool moved;
  };
  // The range is 1 to 1000. Going down, "5000" is clamped to 1000 and becomes 999; going up, it
  // cannot move from 1000, so the edit keeps "5000" unwritten. An empty edit counts as 1 and goes
  // up to 2.
  const Case cases[] = {
      {"down from the typed number", "12", false, "11", true},
      {"above the range is clamped first", "5000", false, "999", true},
      {"above the range cannot go up", "5000", true, "5000", false},
      {"no number counts as the bottom", "", true, "2", true},
      {"at the bottom cannot go down", "1", false, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->SetText(1030, c.edit);
    rec.events.clear();
    w->SpinArrow(1098, c.up);
    EXPECT_EQ(w->GetText(1030), c.after);
    // A move gives the step and end-of-scroll pair; a blocked one gives nothing.
    EXPECT_EQ(rec.events.size(), c.moved ? 2u : 0u);
  }
}

TEST_F(HeadlessTest, KeysAndDefaultButton) {
  w->PressEnter();
  w->PressEsc();
  w->CloseBox();
  w->PressF1();
  // Esc and the close box both arrive as command 2, and neither closes the dialog by itself, so
  // the F1 after them is still delivered.
  EXPECT_EQ(rec.events, (Events{"command 7", "command 2", "command 2", "command 57670"}));

  // A button that gets the focus becomes the default one; it stays the
  // default when the focus moves on to an edit.
  rec.events.clear();
  w->SetFocus(1);
  w->PressEnter();
  w->SetFocus(1005);
  w->PressEnter();
  w->SetFocus(7);
  w->PressEnter();
  // The second "command 1" is the Enter pressed in edit 1005, where button 1 was still the
  // default.
  EXPECT_EQ(rec.events, (Events{"command 1", "command 1", "command 7"}));
  EXPECT_EQ(w->Focus(), 7);
}

TEST_F(HeadlessTest, DisabledControlsIgnoreTheUser) {
  // The list and the range are filled first, so that the pick and the arrow below would have an
  // effect if the controls were enabled.
  for (const char* s : {"a", "b"}) w->ListAppend(1000, s);
  w->SpinSetRange(1099, 0, 48);
  for (int id : {1, 1005, 1037, 1000, 1099, 7}) w->Enable(id, false);
  EXPECT_FALSE(w->IsEnabled(1005));
  w->Click(1);
  w->Type(1005, "5");
  w->Paste(1005, "5");
  w->Backspace(1005);
  w->Click(1037);
  w->Pick(1000, 1);
  w->SpinArrow(1099, true);
  w->PressEnter();  // the default button 7 is disabled
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(w->GetText(1005), "100");
  EXPECT_FALSE(w->IsChecked(1037));
  EXPECT_EQ(w->ListSelected(1000), -1);
  EXPECT_EQ(w->SpinPos(1099), 0);
}

TEST_F(HeadlessTest, Tooltips) {
  w->AddControlTool(1005, "Частота");
  w->AddControlTool(1012, "");                             // empty: shows nothing
  // A rectangle is left, top, right, bottom. A rectangle tool's number is just its key and needs
  // no control: the template has no 1050 or 1051.
  w->AddRectTool(1083, Rect{140, 78, 172, 90}, "Число слоев ");
  w->AddRectTool(1050, Rect{140, 78, 200, 100}, "");       // empty, under the one above
  w->AddRectTool(1051, Rect{160, 95, 200, 100}, "Ряд");

  // The corner follows from the template: 80 + 28 = 108 and 10 + 12 = 22.
  EXPECT_EQ(w->ControlRect(1005).right, 108);
  EXPECT_EQ(w->ControlRect(1005).bottom, 22);

  struct Case {
    int x, y;
    std::string tip;
  };
  const Case cases[] = {
      {80, 10, "Частота"},        // top-left corner of edit 1005
      {107, 21, "Частота"},       // last point inside
      {108, 15, ""},              // right edge is outside
      {90, 22, ""},               // bottom edge is outside
      {90, 30, ""},               // edit 1012 has an empty tip
      {140, 78, "Число слоев "},
      {180, 85, ""},              // only the empty tool 1050 lies there
      {170, 96, "Ряд"},           // the empty tool before it is skipped
      {5, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Point 170,96 lies in both 1050 and 1051, and the empty 1050 gives way to "Ряд". Point 180,85
    // is right of 1083, which ends at 172, so just the empty 1050 is there.
    EXPECT_EQ(w->ToolTipAt(c.x, c.y), c.tip);
  }

  w->SetToolText(1083, "Число слоев 2");
  w->SetToolText(1050, "Слои\nтри");
  w->SetToolText(1005, "замена");  // a control tool is not a rectangle tool
  w->SetToolText(1111, "нет такого");
  EXPECT_EQ(w->ToolText(1083), "Число слоев 2");
  EXPECT_EQ(w->ToolText(1050), "Слои\nтри");
  // ToolText reads a control tool too, although SetToolText left it unchanged.
  EXPECT_EQ(w->ToolText(1005), "Частота");
  EXPECT_EQ(w->ToolText(1111), "");
  EXPECT_EQ(w->ToolTipAt(180, 85), "Слои\nтри");
}

TEST_F(HeadlessTest, MessageBoxesAreRecordedAndAnswered) {
  // Answers form a queue, one per box. The first box takes an IDCANCEL; the Ok box takes the other
  // but still returns IDOK; the third finds the queue empty and gets IDOK.
  factory.Answer(IDCANCEL);
  factory.Answer(IDCANCEL);
  EXPECT_EQ(w->MessageBox("Заменить файл a.sav ?", "Внимание!", MsgButtons::OkCancel), IDCANCEL);
  EXPECT_EQ(w->MessageBox("Расчет закончен", "Внимание!", MsgButtons::Ok), IDOK);  // consumes the answer
  EXPECT_EQ(w->MessageBox("Заменить файл b.sav ?", "Внимание!", MsgButtons::OkCancel), IDOK);
  ASSERT_EQ(factory.Messages().size(), 3u);
  EXPECT_EQ(factory.Messages()[0].text, "Заменить файл a.sav ?");
  EXPECT_EQ(factory.Messages()[0].caption, "Внимание!");
  EXPECT_EQ(factory.Messages()[1].buttons, MsgButtons::Ok);
  EXPECT_EQ(factory.Messages()[2].buttons, MsgButtons::OkCancel);
  factory.ClearMessages();
  EXPECT_TRUE(factory.Messages().empty());
}

TEST_F(HeadlessTest, ActionsAfterEndDialogAreIgnored) {
  // The timer, the list entries and the spin range are set up while the dialog is open, so that
  // each later action would do something if the end were ignored.
  w->SetTimer(3, 100);
  for (const char* s : {"a", "b"}) w->ListAppend(1000, s);
  w->SpinSetRange(1099, 0, 48);
  rec.onCommand = [](IWindow& win, int id) {
    if (id == 2) win.EndDialog(IDCANCEL);
  };
  w->Click(2);
  ASSERT_TRUE(w->Ended());
  EXPECT_EQ(w->Result(), IDCANCEL);
  w->EndDialog(IDOK);  // the first result stays
  EXPECT_EQ(w->Result(), IDCANCEL);

  rec.events.clear();
  w->Click(1);
  w->Type(1005, "5");
  w->Paste(1005, "5");
  w->Backspace(1005);
  w->Click(1037);
  w->Pick(1000, 1);
  w->DoubleClick(1000, 1);
  w->SpinArrow(1099, true);
  w->PressEnter();
  w->PressEsc();
  w->PressF1();
  w->CloseBox();
  // Timer 3 was set and not killed, yet it no longer fires once the dialog has ended.
  EXPECT_FALSE(w->FireTimer(3));
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(w->GetText(1005), "100");
  EXPECT_FALSE(w->IsChecked(1037));
}

TEST(HeadlessEndTest, AHandlerEndingTheDialogStopsTheRestOfTheAction) {
  HeadlessFactory f;
  // Ends the dialog at its first event of any kind.
  struct Ender : Recorder {
    // The base class logs the event before the dialog ends, so the log holds the event that ended
    // it.
    void OnEditChange(int id) override {
      Recorder::OnEditChange(id);
      window->EndDialog(IDOK);
    }
    void OnSpin(int spin, int code, int pos) override {
      Recorder::OnSpin(spin, code, pos);
      window->EndDialog(IDOK);
    }
  };

  // Declared before its window, which therefore goes first when the test ends.
  Ender typing;
  auto w1 = f.Open(TestTemplate(), typing);
  // The 1 replaces "100" and its event ends the dialog, so the 2 and the 3 are not entered.
  w1->Type(1005, "123");
  EXPECT_EQ(typing.events, (Events{"change 1005 1"}));
  EXPECT_EQ(w1->GetText(1005), "1");

  Ender spinning;  // no end-of-scroll event after the first one ended the dialog
  auto w2 = f.Open(TestTemplate(), spinning);
  w2->SpinSetRange(1098, 1, 1000);
  w2->SpinArrow(1098, true);
  // Edit 1030 is empty and counts as 1, so the step goes to 2 and is written before the event; the
  // code 8 line is missing because the dialog has ended.
  EXPECT_EQ(spinning.events, (Events{"spin 1098 4 2 2"}));
  EXPECT_EQ(w2->Result(), IDOK);
}

TEST_F(HeadlessTest, Timers) {
  EXPECT_FALSE(w->FireTimer(1));
  w->SetTimer(1, 100);
  EXPECT_TRUE(w->TimerSet(1));
  // Timers are fired by hand, without waiting for the interval; the result tells whether the timer
  // was set.
  EXPECT_TRUE(w->FireTimer(1));
  w->KillTimer(1);
  EXPECT_FALSE(w->TimerSet(1));
  EXPECT_FALSE(w->FireTimer(1));
  EXPECT_EQ(rec.events, (Events{"timer 1"}));
}

TEST_F(HeadlessTest, WaitCursorRepaintAndWarnings) {
  w->BeginWaitCursor();
  w->BeginWaitCursor();
  w->EndWaitCursor();
  // Begin and End are counted: after two begins and one end the cursor is still shown.
  EXPECT_TRUE(w->WaitCursorShown());
  w->EndWaitCursor();
  EXPECT_FALSE(w->WaitCursorShown());

  w->SetWarning(1083);
  EXPECT_TRUE(w->HasWarning(1083));
  EXPECT_FALSE(w->HasWarning(1082));
  w->Repaint();
  EXPECT_FALSE(w->HasWarning(1083));
  EXPECT_EQ(w->RepaintCount(), 1);
  w->SetWarning(1083);
  w->ClearWarnings();
  EXPECT_FALSE(w->HasWarning(1083));
}

// A list dialog: button 1 accepts when an entry is selected.
class ListDialog : public Recorder {
 public:
  // Both callbacks are set here, before RunModal opens the window, so that onInit can fill the
  // list. The second one captures this object, so a copy would still write to the original.
  ListDialog() {
    onInit = [](IWindow& w) {
      w.ListAppend(1035, "b.sav");
      w.ListAppend(1035, "a.sav");
    };
    onCommand = [this](IWindow& w, int id) {
      // The selection is -1 when no entry is selected, and then button 1 leaves the dialog open.
      if (id == 1 && w.ListSelected(1035) >= 0) {
        chosen = w.GetText(1035);
        w.EndDialog(IDOK);
      } else if (id == IDCANCEL) {
        w.EndDialog(IDCANCEL);
      }
    };
  }
  std::string chosen;
};

TEST(HeadlessFactoryTest, RunModalRunsScriptsInOrderAndCancelsTheRest) {
  HeadlessFactory f;
  const DialogTemplate t = TestTemplate();
  // The script runs after the list is filled. List 1035 is sorted, so entry 0 is "a.sav" although
  // it was appended second.
  f.Script(kDlg, [](HeadlessWindow& w) {
    w.Click(1);     // nothing selected: the dialog stays open
    w.Pick(1035, 0);
    w.Click(1);
  });
  f.Script(kDlg, [](HeadlessWindow& w) { w.Pick(1035, 1); });  // leaves the dialog open

  ListDialog first;
  EXPECT_EQ(f.RunModal(t, first), IDOK);
  EXPECT_EQ(first.chosen, "a.sav");

  ListDialog second;
  EXPECT_EQ(f.RunModal(t, second), IDCANCEL);  // still open after its script
  // The factory cancels the dialog itself: no command 2 reaches the handler, so the pick is the
  // single event.
  EXPECT_EQ(second.events, (Events{"pick 1035 1"}));

  ListDialog third;
  EXPECT_EQ(f.RunModal(t, third), IDCANCEL);  // no script left
  EXPECT_TRUE(third.events.empty());

  // A run counts even when no script was left for it.
  EXPECT_EQ(f.DialogsRun(), (std::vector<int>{kDlg, kDlg, kDlg}));
}

TEST(HeadlessFactoryTest, ScriptsAreKeptPerTemplateAndSkippedWhenInitEnds) {
  HeadlessFactory f;
  DialogTemplate other = TestTemplate();
  other.id = 141;
  bool ran = false;
  f.Script(kDlg, [&ran](HeadlessWindow&) { ran = true; });

  ListDialog a;
  EXPECT_EQ(f.RunModal(other, a), IDCANCEL);  // the script belongs to another template
  EXPECT_FALSE(ran);

  // This recorder ends the dialog from onInit, and RunModal returns that result without taking the
  // queued script.
  Recorder ends;
  ends.onInit = [](IWindow& w) { w.EndDialog(IDOK); };
  EXPECT_EQ(f.RunModal(TestTemplate(), ends), IDOK);
  EXPECT_FALSE(ran);  // ended during initialisation: the script waits for the next run

  Recorder next;
  // This recorder has no callbacks to end the dialog, so IDCANCEL comes from the factory after the
  // script kept from the earlier runs.
  EXPECT_EQ(f.RunModal(TestTemplate(), next), IDCANCEL);
  EXPECT_TRUE(ran);
  // The run that ended during initialisation is listed as well.
  EXPECT_EQ(f.DialogsRun(), (std::vector<int>{141, kDlg, kDlg}));
}

}  // namespace
}  // namespace kolvar::ui
