// The main window's start-up, exit, control exchange and tooltips, and the
// help and About windows, driven through the headless window back end in a
// temporary program folder.
#include <gtest/gtest.h>

#include "text/Text.h"
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/HelpDlg.h"
#include "app/KolvarApp.h"
#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "ui/Headless.h"

namespace kolvar {
namespace {

namespace fs = std::filesystem;
using ui::HeadlessFactory;
using ui::HeadlessWindow;

// The program runs in the user's locale (the window system adopts it), so
// the tests do too: under ru_RU.UTF-8 a locale-dependent conversion would
// read "0.5" as 0 and print "0,5".
[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

// The build supplies both paths as macros. The data folder may lack the catalogue, and
// CopyCatalogue then falls back to the fixtures; the fixture folder must be there, as many tests
// copy "Mini cores.txt" straight from it.
const std::string kDataDir = KOLVAR_DATA_DIR;
const std::string kFixtureDir = std::string(KOLVAR_FIXTURE_DIR) + "/app";

// A fresh program folder that is the current directory for one test.
class ProgramFolder {
 public:
  // mkdtemp replaces the six X's in place, so it needs the writable buffer of tmpl, and path_ is
  // taken from tmpl only afterwards. The old directory is remembered before the switch. The
  // current directory belongs to the whole process, so folders that overlap in time must be
  // destroyed in reverse order of creation.
  ProgramFolder() {
    std::string tmpl = (fs::temp_directory_path() / "kolvar-app-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(path_);
  }
  // The process steps out of the folder before deleting it. The error_code form of remove_all
  // keeps a failed deletion from throwing out of a destructor; the leftover folder is then simply
  // ignored.
  ~ProgramFolder() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would own the same path, and the first of the two to be destroyed would delete the
  // folder under the other.
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  // Copies `from` into the folder under `name`.
  void Copy(const std::string& from, const std::string& name) const {
    // Overwriting is needed by the tests that replace a database while a window is using the
    // folder, for example "Mini cores.txt" copied over "QDVB-TH cores.txt".
    fs::copy_file(from, path_ / name, fs::copy_options::overwrite_existing);
  }
  // Writes a UTF-8 text as a Windows-1251 file; "\n" becomes CR LF.
  void WriteText(const std::string& name, const std::string& utf8) const {
    // The line ends are widened while the text is still UTF-8. That is harmless because the bytes
    // of a multi-byte character are all above 0x7F and cannot be mistaken for "\n". Callers pass
    // bare "\n" only: a "\r\n" would come out as CR CR LF.
    std::string crlf;
    for (char c : utf8) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    WriteBytes(name, Utf8ToCp1251(crlf));
  }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the next line of a test lets the window read it. Binary mode keeps the given bytes
    // exactly, which the tests of unterminated values and zero bytes need.
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Exists and ReadBytes resolve the name against the current directory, while Copy and the
  // writers use path_. The two agree as long as this folder is the current directory.
  static bool Exists(const std::string& name) { return fs::exists(name); }
  // A missing file yields an empty string, just as an empty file does, so a test that cares about
  // the difference has to ask Exists or compare against non-empty content.
  static std::string ReadBytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  fs::path path_;
  fs::path old_;
};

// An IWindow in front of the headless window that records what the main
// window asks of it (timers, text writes).
class RecordingWindow : public ui::IWindow {
 public:
  // Only a reference is kept, so the wrapped window must outlive this object.
  explicit RecordingWindow(ui::IWindow& w) : w_(w) {}

  // Killing a timer does not erase its entry here. The map tells which timers were asked for and
  // with what period; whether one is still running is asked of the headless window through
  // TimerSet.
  std::map<int, int> timersSet;  // timer → period in ms, as last set
  // Holds one entry per KillTimer call in call order, so a timer killed twice would appear twice.
  std::vector<int> timersKilled;

  // Everything is forwarded and no control state is kept here, so a test may look at the headless
  // window directly and see exactly what the main window wrote through this wrapper.
  std::string GetText(int id) const override { return w_.GetText(id); }
  void SetText(int id, const std::string& text) override { w_.SetText(id, text); }
  void Enable(int id, bool on) override { w_.Enable(id, on); }
  bool IsEnabled(int id) const override { return w_.IsEnabled(id); }
  void ListClear(int id) override { w_.ListClear(id); }
  void ListAppend(int id, const std::string& text) override { w_.ListAppend(id, text); }
  int ListCount(int id) const override { return w_.ListCount(id); }
  std::string ListText(int id, int index) const override { return w_.ListText(id, index); }
  int ListFindPrefix(int id, const std::string& prefix) const override {
    return w_.ListFindPrefix(id, prefix);
  }
  void ListSelect(int id, int index) override { w_.ListSelect(id, index); }
  int ListSelected(int id) const override { return w_.ListSelected(id); }
  void SetCheck(int id, bool on) override { w_.SetCheck(id, on); }
  bool IsChecked(int id) const override { return w_.IsChecked(id); }
  void SpinSetRange(int id, int lo, int hi) override { w_.SpinSetRange(id, lo, hi); }
  void SpinSetPos(int id, int pos) override { w_.SpinSetPos(id, pos); }
  int SpinPos(int id) const override { return w_.SpinPos(id); }
  void AddControlTool(int id, const std::string& text) override { w_.AddControlTool(id, text); }
  void AddRectTool(int tool, ui::Rect r, const std::string& text) override {
    w_.AddRectTool(tool, r, text);
  }
  void SetToolText(int tool, const std::string& text) override { w_.SetToolText(tool, text); }
  std::string ToolText(int tool) const override { return w_.ToolText(tool); }
  ui::Rect ControlRect(int id) const override { return w_.ControlRect(id); }
  int MessageBox(const std::string& text, const std::string& caption, ui::MsgButtons b) override {
    return w_.MessageBox(text, caption, b);
  }
  void SetTimer(int id, int ms) override {
    timersSet[id] = ms;
    w_.SetTimer(id, ms);
  }
  void KillTimer(int id) override {
    timersKilled.push_back(id);
    w_.KillTimer(id);
  }
  void BeginWaitCursor() override { w_.BeginWaitCursor(); }
  void EndWaitCursor() override { w_.EndWaitCursor(); }
  void Repaint() override { w_.Repaint(); }
  void SetWarning(int id) override { w_.SetWarning(id); }
  void ClearWarnings() override { w_.ClearWarnings(); }
  bool HasWarning(int id) const override { return w_.HasWarning(id); }
  void SetFocus(int id) override { w_.SetFocus(id); }
  int Focus() const override { return w_.Focus(); }
  void EndDialog(int result) override { w_.EndDialog(result); }

 private:
  ui::IWindow& w_;
};

// Sits between the headless window and the main window: hands the main
// window a RecordingWindow and records every event that reaches it.
class EventSpy : public ui::IDialogHandler {
 public:
  // The spy is handed to Open in place of the dialog, and it must outlive the opened window. The
  // tests get this by declaring the factory, dialog, spy and window in that order, since locals
  // are destroyed in reverse.
  explicit EventSpy(CKolvarDlg& dlg) : dlg_(dlg) {}

  // Null until the window is opened, as OnInitDialog creates it. The dialog works through this
  // object from then on, so it has to stay alive while the dialog is used.
  std::unique_ptr<RecordingWindow> window;
  std::vector<std::string> events;  // "edit 1005", "command 7", …

  // Initialisation is not entered in the events list. A list that is empty after Open therefore
  // means that filling the controls raised no event of its own.
  void OnInitDialog(ui::IWindow& w) override {
    window = std::make_unique<RecordingWindow>(w);
    dlg_.OnInitDialog(*window);
  }
  // This and the other handlers record the event before passing it on. If the dialog's handler
  // raised a further event, the list would show the cause first and the consequence after it.
  void OnCommand(int id) override {
    events.push_back("command " + std::to_string(id));
    dlg_.OnCommand(id);
  }
  void OnEditChange(int id) override {
    events.push_back("edit " + std::to_string(id));
    dlg_.OnEditChange(id);
  }
  void OnListPick(int id) override {
    events.push_back("pick " + std::to_string(id));
    dlg_.OnListPick(id);
  }
  void OnSpin(int spin, int code, int pos) override {
    events.push_back("spin " + std::to_string(spin));
    dlg_.OnSpin(spin, code, pos);
  }
  void OnTimer(int timer) override {
    events.push_back("timer " + std::to_string(timer));
    dlg_.OnTimer(timer);
  }

 private:
  CKolvarDlg& dlg_;
};

// The shipped catalogue when it is there, else a small one of our own under
// the default series name.
void CopyCatalogue(const ProgramFolder& folder) {
  // The series list decides which catalogue is used. Only regular files directly in the data
  // folder are copied, without subfolders, so the program folder stays flat and every database
  // sits beside the list that names it.
  if (fs::exists(kDataDir + "/Cores series.txt")) {
    for (const auto& e : fs::directory_iterator(kDataDir)) {
      if (e.is_regular_file()) folder.Copy(e.path().string(), e.path().filename().string());
    }
  } else {
    // A database is looked up as the series name plus ".txt", so the fixture is renamed to match
    // the one entry written to the list here.
    folder.WriteText("Cores series.txt", "series1 = QDVN-TH cores\n");
    folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVN-TH cores.txt");
  }
}

// Reads the list in index order, so comparing the result with a vector checks the order and any
// duplicates as well as the content.
std::vector<std::string> Entries(const HeadlessWindow& w, int list) {
  std::vector<std::string> v;
  for (int i = 0; i < w.ListCount(list); ++i) v.push_back(w.ListText(list, i));
  return v;
}

// Centre of a control, in dialog units.
std::string TipOverControl(const HeadlessWindow& w, int id) {
  // The tip is found by a point, not by the control's id, so a wider tool lying over the control
  // answers for it. "?" stands for an id that is not in the template and cannot be mistaken for
  // "", which means that no text is shown there.
  const ui::ControlDef* c = layout::FindControl(CKolvarDlg::Template(), id);
  return c == nullptr ? "?" : w.ToolTipAt(c->x + c->w / 2, c->y + c->h / 2);
}

TEST(MainLayout, TemplateHoldsEveryBoundControlOnceAndTheTabOrder) {
  const ui::DialogTemplate& t = CKolvarDlg::Template();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.width, 682);
  EXPECT_EQ(t.height, 399);
  EXPECT_TRUE(t.minimizeBox);
  // An ASSERT rather than an EXPECT, because the next lines index the menu and must not run if it
  // is shorter.
  ASSERT_EQ(t.menu.size(), 3u);
  EXPECT_EQ(t.menu[0].command, 57670);
  EXPECT_EQ(t.menu[1].command, 0);
  EXPECT_EQ(t.menu[2].text, "О программе...");

  // Lookups by id are only unambiguous when ids are unique, and the checks further down rely on
  // such lookups.
  std::map<int, int> seen;
  for (const auto& c : t.controls) ++seen[c.id];
  for (const auto& [id, n] : seen) EXPECT_EQ(n, 1) << "control " << id << " defined twice";

  // A missing control is reported as Icon. That is neither Edit nor Result, so the comparisons
  // below fail for an absent id without a null pointer being followed.
  auto kindOf = [&](int id) {
    const ui::ControlDef* c = layout::FindControl(t, id);
    return c == nullptr ? ui::ControlKind::Icon : c->kind;
  };
  CDesignInputs in;
  // Each binding joins a control id to a key of the design record. Both ends are checked: the id
  // has to be an edit in the template, and the key has to lead to a text field of CDesignInputs.
  for (const auto& b : layout::kEditBindings) {
    SCOPED_TRACE(b.key);
    EXPECT_EQ(kindOf(b.id), ui::ControlKind::Edit);
    EXPECT_NE(FindTextField(in, b.key), nullptr);
  }
  for (int id : layout::kResultIds) EXPECT_EQ(kindOf(id), ui::ControlKind::Result) << id;
  // A spin carries its edit as its buddy and a style bit saying whether it writes there. The
  // binding table repeats both facts, and the two must not drift apart.
  for (const auto& s : layout::kSpinBindings) {
    const ui::ControlDef* c = layout::FindControl(t, s.spin);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->buddy, s.edit);
    EXPECT_EQ((c->style & ui::kSpinWrites) != 0, s.writes) << s.spin;
  }
  // Every edit is bound, every result listed: nothing shown goes unsaved.
  int edits = 0, results = 0;
  // The loops above go from the tables to the template; this count closes the other direction. An
  // edit added to the template without a binding would make edits one larger than
  // kEditBindingCount.
  for (const auto& c : t.controls) {
    edits += c.kind == ui::ControlKind::Edit;
    results += c.kind == ui::ControlKind::Result;
  }
  EXPECT_EQ(edits, layout::kEditBindingCount);
  EXPECT_EQ(results, layout::kResultCount);

  // The order starts with control 7, which is also where the focus is expected after start-up. The
  // size is asserted first because front() on an empty list is undefined.
  ASSERT_EQ(t.tabOrder.size(), 42u);
  EXPECT_EQ(t.tabOrder.front(), 7);
  for (int id : t.tabOrder) EXPECT_NE(layout::FindControl(t, id), nullptr) << id;

  // Button 7 is the one default button.
  for (const auto& c : t.controls)
    EXPECT_EQ((c.style & ui::kDefault) != 0, c.id == 7) << c.id;
}

TEST(MainLayout, WidenedResultToolsReachOverTheirRowLabel) {
  // The rectangles are left, top, right, bottom in dialog units. Tools of one row share the left
  // edge 265 and so begin over the label, while 1051 begins at 355. The start-up test probes the
  // result: point (270, 141) lies inside 1049's 265..445 by 140..148.
  struct Case {
    int tool;
    ui::Rect r;
  } cases[] = {
      {1049, {265, 140, 445, 148}},  // primary wire diameter
      {1051, {355, 235, 460, 243}},  // output wire diameters 1051..1056
      {1057, {265, 255, 460, 263}},  // minimum output voltages
      {1092, {265, 265, 460, 273}},  // nominal output voltages
      {1062, {265, 275, 460, 283}},  // maximum output voltages
      {1047, {425, 105, 445, 113}},  // primary turns, its own rectangle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // The pointer stays null when the table holds no such tool, and the ASSERT below then ends the
    // test before it is followed.
    const layout::ResultTool* tool = nullptr;
    for (const auto& t : layout::kResultTools)
      if (t.tool == c.tool) tool = &t;
    ASSERT_NE(tool, nullptr);
    ui::Rect r = layout::ResultToolRect(*tool);
    EXPECT_EQ(r.left, c.r.left);
    EXPECT_EQ(r.top, c.r.top);
    EXPECT_EQ(r.right, c.r.right);
    EXPECT_EQ(r.bottom, c.r.bottom);
  }
}

// In English the window's fixed tips and the winding-order entries come
// from the English table.
TEST(MainWindowStartup, EnglishTipsAndWindingOrders) {
  auto cyrillic = [](const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0xD0 && c <= 0xD3 && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
        return true;
    }
    return false;
  };
  SetLanguage(Language::English);
  ProgramFolder folder;
  CopyCatalogue(folder);
  HeadlessFactory factory;
  CKolvarDlg dlg(factory);
  EventSpy spy(dlg);
  auto w = factory.Open(CKolvarDlg::Template(), spy);
  SetLanguage(Language::Russian);
  for (const auto& t : layout::kResultTools) {
    EXPECT_FALSE(cyrillic(w->ToolText(t.tool))) << t.tool << ": " << w->ToolText(t.tool);
  }
  EXPECT_EQ(w->ToolText(layout::kResultTools[0].tool),
            TextIn(Language::English, TextId::TipSkinDiameter));
  ASSERT_EQ(w->ListCount(layout::kListOrder), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(w->ListText(layout::kListOrder, i).empty());
    EXPECT_FALSE(cyrillic(w->ListText(layout::kListOrder, i))) << w->ListText(layout::kListOrder, i);
  }
}

TEST(MainWindowStartup, WithoutStateFileShowsDefaultsAndStartsTheTimer) {
  ProgramFolder folder;
  CopyCatalogue(folder);
  HeadlessFactory factory;
  // With the factory alone the dialog reads the state file if there is one and starts the timer.
  // The tests that pass two more arguments use them to switch off either of these.
  CKolvarDlg dlg(factory);
  EventSpy spy(dlg);
  auto w = factory.Open(CKolvarDlg::Template(), spy);

  EXPECT_TRUE(factory.Messages().empty());
  EXPECT_FALSE(w->Ended());

  const CDesignInputs defaults;
  // The expected texts are read out of a default record by key, not spelled out, so this check
  // follows the defaults when they change and tests only that each one reaches its own control.
  CDesignInputs copy = defaults;
  for (const auto& b : layout::kEditBindings)
    EXPECT_EQ(w->GetText(b.id), *FindTextField(copy, b.key)) << b.key;
  EXPECT_TRUE(w->IsChecked(1037));   // Rds(on)
  EXPECT_FALSE(w->IsChecked(1036));
  EXPECT_TRUE(w->IsChecked(1038));   // DC
  EXPECT_TRUE(w->IsChecked(1109));   // outputs regulated
  EXPECT_FALSE(w->IsChecked(1110));
  EXPECT_TRUE(w->IsEnabled(1007));
  EXPECT_FALSE(w->IsEnabled(1008));
  for (int id : layout::kResultIds) EXPECT_EQ(w->GetText(id), "") << id;

  // The index is -1 when nothing is selected, so it is checked before being used to fetch the
  // text.
  const int series = w->ListSelected(1000);
  ASSERT_GE(series, 0);
  EXPECT_EQ(w->ListText(1000, series), "QDVN-TH cores");
  EXPECT_EQ(Entries(*w, 1001), (std::vector<std::string>{"Первичная обмотка - Вторичные обмотки",
                                                         "Вторичные обмотки - Первичная обмотка"}));
  EXPECT_EQ(w->ListSelected(1001), 0);

  // The series is loaded; no core is selected until the first run.
  EXPECT_EQ(w->ListCount(1002), dlg.series.lastCore + 1);
  EXPECT_GT(w->ListCount(1002), 0);
  // lastCore is the index of the last core, not a count. One past it means that no core is
  // selected: with three cores lastCore is 2 and selectedCore is 3.
  EXPECT_EQ(dlg.selectedCore, dlg.series.lastCore + 1);
  for (int i = 0; i <= dlg.series.lastCore; ++i) EXPECT_EQ(w->ListText(1002, i), dlg.series.cores[i].name);

  // Comparing the whole map also proves that no other timer was requested: timer 1 with 100 ms is
  // the only one.
  EXPECT_EQ(spy.window->timersSet, (std::map<int, int>{{1, 100}}));
  EXPECT_TRUE(w->TimerSet(1));
  EXPECT_EQ(w->Focus(), 7);

  // Spins got their ranges: a diameter spin stops at wire 48, a turns spin at 1.
  for (const auto& s : layout::kSpinBindings) {
    // The positions 5000 and -5 lie outside every range, so what can be read back is the clamped
    // limit. Moving the spins this way must not raise events either, as the check of the empty
    // list further down comes after it.
    w->SpinSetPos(s.spin, 5000);
    EXPECT_EQ(w->SpinPos(s.spin), s.hi) << s.spin;
    w->SpinSetPos(s.spin, -5);
    EXPECT_EQ(w->SpinPos(s.spin), s.lo) << s.spin;
  }

  // Fixed tips and the initial result tips.
  EXPECT_EQ(TipOverControl(*w, 1040),
            "Если задать диаметр провода равным нулю, это будет означать, что обмотки "
            "размагничивания нет.");
  EXPECT_EQ(TipOverControl(*w, 4), "Загрузка сохраненных исходных данных из файла с расширеним .sav");
  // The output wire diameters of outputs 2 and 3 lie inside the row tool 1051.
  EXPECT_EQ(TipOverControl(*w, 1054), "Коэффициент заполнения импульса");
  EXPECT_EQ(TipOverControl(*w, 1056), "Коэффициент заполнения импульса");
  EXPECT_EQ(TipOverControl(*w, 1047), "Число слоев ");
  EXPECT_EQ(w->ToolTipAt(270, 141), "Диаметр провода по скин-эффекту");  // over 1049's label
  // The point lies at the left end of 1062's row, whose rectangle is 265..460 by 275..283, and so
  // again over the label and not over a result.
  EXPECT_EQ(w->ToolTipAt(270, 276), "Максимальная амплитуда вторичных обмоток, Вольт");
  EXPECT_EQ(TipOverControl(*w, 1050), "");  // registered with an empty text
  EXPECT_EQ(TipOverControl(*w, 1093), "Номинальная амплитуда вторичных обмоток, Вольт");
  EXPECT_EQ(TipOverControl(*w, 1041), "");  // no tool
  // This has to stand before the timer is fired, because the firing itself goes through the spy
  // and adds "timer 1".
  EXPECT_TRUE(spy.events.empty());

  // The start-up timer fires once: its handler stops it first.
  EXPECT_TRUE(w->FireTimer(1));
  // Timer 1 is killed exactly once, and the second FireTimer returns false because nothing is set
  // any more. A handler that left it running would be called again every 100 ms.
  EXPECT_EQ(spy.window->timersKilled, std::vector<int>{1});
  EXPECT_FALSE(w->TimerSet(1));
  EXPECT_FALSE(w->FireTimer(1));
}

TEST(MainWindowStartup, StateFileIsRestoredUnlessSwitchedOff) {
  ProgramFolder folder;
  CopyCatalogue(folder);
  // Each value is chosen to differ from its default, so a field that was not restored shows up.
  // For the choices, rds 0 checks 1036, setevoe 1 checks 1039, stab 0 checks 1110 and pri_sec 1
  // selects the second list entry.
  CDesignInputs saved;
  saved.F = "80";
  saved.tamax = "40,5";
  saved.rds = 0;
  saved.setevoe = 1;
  saved.stab = 0;
  saved.pri_sec = 1;
  folder.WriteBytes("KolvarQDV.ini", Utf8ToCp1251(FormatDesign(saved)));

  // The same file lies in the folder in both rounds. In the second it is present but must be left
  // alone, which shows that the constructor's flag decides and not the absence of a file.
  for (bool read : {true, false}) {
    SCOPED_TRACE(read ? "state file read" : "state file not read");
    HeadlessFactory factory;
    CKolvarDlg dlg(factory, read, false);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    EXPECT_TRUE(factory.Messages().empty());
    EXPECT_EQ(w->GetText(1005), read ? "80" : "100");
    EXPECT_EQ(w->GetText(1011), read ? "40.5" : "55");  // commas become points on reading
    EXPECT_EQ(w->IsChecked(1036), read);
    EXPECT_EQ(w->IsChecked(1039), read);
    EXPECT_EQ(w->IsChecked(1110), read);
    EXPECT_EQ(w->IsEnabled(1008), read);
    EXPECT_EQ(w->IsEnabled(1007), !read);
    EXPECT_EQ(w->ListSelected(1001), read ? 1 : 0);
    EXPECT_FALSE(w->TimerSet(1));  // startTimer false
  }
}

// The series database read ahead of the start-up serves the first load of
// that very file only; the window shows what reading the file would show.
TEST(MainWindowStartup, DatabaseReadAheadServesTheFirstLoadOfItsFileOnly) {
  ProgramFolder folder;
  CopyCatalogue(folder);
  CDesignInputs saved;
  // A series other than the default one, so that the window loads this database only when it has
  // read the state file. The last block uses that to make the reading and the window disagree.
  saved.series = "QDVB-TH cores";
  folder.WriteBytes("KolvarQDV.ini", Utf8ToCp1251(FormatDesign(saved)));
  // Opens a window, copies out its tables and returns the names in its core list. The copy is
  // taken before the second load, so that it holds what the start-up produced.
  const auto coresOf = [](bool readState, CStartupReadAhead* ahead, CCoreSeries& series) {
    HeadlessFactory factory;
    CKolvarDlg dlg(factory, readState, false);
    // Must come before Open, since the first load, the only one that may use the reading, happens
    // while the window is being initialised.
    if (ahead != nullptr) dlg.UseReadAhead(*ahead);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    EXPECT_TRUE(factory.Messages().empty());
    series = dlg.series;
    std::vector<std::string> names = Entries(*w, 1002);
    // A later load reads the file again.
    dlg.LoadSeries(dlg.inputs.series);
    // The file is unchanged within this helper, so the second load, which no longer has the
    // reading, must give the same list.
    EXPECT_EQ(Entries(*w, 1002), names);
    return names;
  };
  CCoreSeries plain, early;
  const std::vector<std::string> fromFile = coresOf(true, nullptr, plain);
  // Were this list empty, the comparisons with it below would prove nothing.
  ASSERT_FALSE(fromFile.empty());
  {
    // The reader is given the state file and takes from it which series to read, here "QDVB-TH
    // cores".
    CStartupReadAhead ahead(CKolvarDlg::kStateFile);
    EXPECT_EQ(coresOf(true, &ahead, early), fromFile);
    EXPECT_TRUE(early == plain);
  }
  // Read ahead, then the file changes: the start-up shows the reading, the
  // next load the file.
  {
    CStartupReadAhead ahead(CKolvarDlg::kStateFile);
    // Without waiting, the reader might not have opened the database yet and could pick up the
    // replacement written on the next line. The test would then depend on timing.
    ahead.Wait();
    folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVB-TH cores.txt");
    HeadlessFactory factory;
    CKolvarDlg dlg(factory, true, false);
    dlg.UseReadAhead(ahead);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    EXPECT_EQ(Entries(*w, 1002), fromFile);
    dlg.LoadSeries("QDVB-TH cores");
    // The list must change and must not be empty: an empty list would differ from fromFile too,
    // but would mean that the load had failed.
    EXPECT_NE(Entries(*w, 1002), fromFile);
    EXPECT_FALSE(Entries(*w, 1002).empty());
  }
  // A reading of another series than the window loads is not used.
  {
    // The reader follows the state file to "QDVB-TH cores", while these windows are told not to
    // read that file and so load the default series. The result must equal that of a window
    // without a reader.
    CStartupReadAhead ahead(CKolvarDlg::kStateFile);
    CCoreSeries defaults, withAhead;
    const std::vector<std::string> plainDefault = coresOf(false, nullptr, defaults);
    EXPECT_EQ(coresOf(false, &ahead, withAhead), plainDefault);
    EXPECT_TRUE(withAhead == defaults);
    CSeriesReading left;
    // The window's first load asked for another file and used up the chance, so even the right
    // name gets nothing now. This keeps an old reading from turning up in some later load.
    EXPECT_FALSE(ahead.Take("QDVB-TH cores.txt", left));  // one chance only
  }
}

TEST(MainWindowStartup, MissingCatalogueFilesEndTheWindowWithoutStateFile) {
  struct Case {
    const char* name;
    const char* seriesList;  // null: no "Cores series.txt"
    const char* message;
  } cases[] = {
      {"no series list", nullptr,
       "В папке с программой отсутствует файл перечня применяемых в программе материалов Cores "
       "series.txt."},
      {"listed series without its database", "series1 = QDVN-TH cores\nseries2 = QDVX lost\n",
       "В папке с программой отсутствует файл QDVX lost.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    // The default series does have its database, so in the second case the only thing missing is
    // the file of the other listed series. A listed series without a file ends the window even if
    // the design does not use it.
    folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVN-TH cores.txt");
    if (c.seriesList != nullptr) folder.WriteText("Cores series.txt", c.seriesList);
    HeadlessFactory factory;
    CKolvarDlg dlg(factory);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    ASSERT_EQ(factory.Messages().size(), 1u);
    EXPECT_EQ(factory.Messages()[0].text, c.message);
    EXPECT_EQ(factory.Messages()[0].caption, "Внимание!");
    EXPECT_TRUE(w->Ended());
    // The window ends with the same result as when the user leaves, but without writing the state
    // file, as the check below shows. A start-up that failed must not leave a record behind.
    EXPECT_EQ(w->Result(), ui::IDCANCEL);
    EXPECT_FALSE(w->TimerSet(1));
    EXPECT_FALSE(ProgramFolder::Exists("KolvarQDV.ini"));
  }
}

TEST(MainWindowStartup, SeriesListIsReadUpToTheFirstMissingKey) {
  // The keys are tried as series1, series2 and so on, and the first absent number ends the list:
  // with 1, 2, 3 and 5 present, three entries remain. The selected index is that of the design's
  // series, found as a prefix, and -1 when no entry matches.
  struct Case {
    const char* name;
    const char* seriesList;
    std::vector<std::string> entries;
    int selected;
  } cases[] = {
      {"gap after three", "series1 = QDVA\nseries2 = QDVN-TH cores\nseries3 = QDVC\nseries5 = QDVE\n",
       {"QDVA", "QDVN-TH cores", "QDVC"}, 1},
      {"a series named twice", "series1 = QDVA\nseries2 = QDVA\n", {"QDVA", "QDVA"}, -1},
      {"no series1 anywhere", "series2 = QDVA\n", {}, -1},
      {"prefix without regard to case", "series1 = qdvn-th cores extra\n", {"qdvn-th cores extra"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    // QDVE gets no database on purpose. If reading went on past the missing series4, the absent
    // file would bring up a message and the test would notice.
    for (const char* n : {"QDVA", "QDVN-TH cores", "QDVC", "qdvn-th cores extra"})
      folder.Copy(kFixtureDir + "/Mini cores.txt", std::string(n) + ".txt");
    folder.WriteText("Cores series.txt", c.seriesList);
    HeadlessFactory factory;
    CKolvarDlg dlg(factory);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    EXPECT_TRUE(factory.Messages().empty());
    EXPECT_FALSE(w->Ended());
    EXPECT_EQ(Entries(*w, 1000), c.entries);
    // In the first case the design's "QDVN-TH cores" stands second, hence index 1. In the last it
    // matches the beginning of "qdvn-th cores extra", hence 0.
    EXPECT_EQ(w->ListSelected(1000), c.selected);
    // The loader is asked for the series of the design whatever the list holds.
    EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVM-10", "QDVM-20", "QDVM-30"}));
    EXPECT_TRUE(w->TimerSet(1));
  }
}

TEST(MainWindowStartup, UnterminatedSeriesValueStopsTheStartUpButKeepsTheWindow) {
  ProgramFolder folder;
  folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVN-TH cores.txt");
  // The second value runs to the end of the file without a line break and counts as an error, not
  // as a short last line. The first entry is complete and has already been added when the error is
  // met.
  folder.WriteBytes("Cores series.txt", "series1 = QDVN-TH cores\r\nseries2 = QDVB");
  HeadlessFactory factory;
  CKolvarDlg dlg(factory);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);
  ASSERT_EQ(factory.Messages().size(), 1u);
  EXPECT_EQ(factory.Messages()[0].caption, "Ошибка!");
  EXPECT_EQ(factory.Messages()[0].text,
            "Ошибка чтения файла Cores series.txt: значение ключа series2 не завершено переводом "
            "строки.");
  EXPECT_FALSE(w->Ended());
  EXPECT_EQ(Entries(*w, 1000), (std::vector<std::string>{"QDVN-TH cores"}));
  // The direction list, the database and the timer come after the series list in the start-up, so
  // all three are left undone. The window itself stays open, unlike after a missing file.
  EXPECT_EQ(w->ListCount(1001), 0);
  EXPECT_EQ(w->ListCount(1002), 0);  // no database loaded
  EXPECT_FALSE(w->TimerSet(1));
  EXPECT_EQ(w->GetText(1005), "100");  // the state (defaults) is shown all the same
}

TEST(MainWindowStartup, SeriesNameWithAPathIsRefusedAndLeftOut) {
  ProgramFolder folder;
  folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVN-TH cores.txt");
  // The first name would lead out of the program folder. It is refused with a message that quotes
  // it, and reading goes on, so the good second entry becomes entry 0 and the start-up runs to its
  // end.
  folder.WriteText("Cores series.txt", "series1 = ../QDVN-TH cores\nseries2 = QDVN-TH cores\n");
  HeadlessFactory factory;
  CKolvarDlg dlg(factory);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);
  ASSERT_EQ(factory.Messages().size(), 1u);
  EXPECT_NE(factory.Messages()[0].text.find("\"../QDVN-TH cores\""), std::string::npos)
      << factory.Messages()[0].text;
  EXPECT_FALSE(w->Ended());
  EXPECT_EQ(Entries(*w, 1000), (std::vector<std::string>{"QDVN-TH cores"}));
  EXPECT_EQ(w->ListCount(1002), 3);
  EXPECT_TRUE(w->TimerSet(1));
}

TEST(MainWindowSeries, LoadSeriesReportsAMissingOrUnsafeDatabaseAndKeepsTheOldOne) {
  ProgramFolder folder;
  folder.WriteText("Cores series.txt", "series1 = QDVN-TH cores\n");
  folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVN-TH cores.txt");
  // A database whose tmax value is not ended by a line break.
  folder.WriteBytes("QDVT.txt", "[QDVT-1]\r\nAe = 5\r\nro = 4\r\ndB = 0,3\r\ntmax = 100");
  HeadlessFactory factory;
  CKolvarDlg dlg(factory, true, false);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);
  ASSERT_EQ(w->ListCount(1002), 3);
  // The value from the fixture, checked so that the refused loads below start from a known, fully
  // loaded series.
  EXPECT_EQ(dlg.series.tmax, 120);

  // A null message means that the exact wording is not compared and only the refused name must
  // occur in it.
  struct Case {
    const char* name;
    const char* message;
    const char* caption;
  } refused[] = {
      {"QDVX lost", "В папке с программой отсутствует файл базы данных сердечников!", "Внимание!"},
      // A design file without its series names the file ".txt": missing.
      {"", "В папке с программой отсутствует файл базы данных сердечников!", "Внимание!"},
      {"../QDVN-TH cores", nullptr, "Внимание!"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    factory.ClearMessages();
    // With three cores a completed load would reset this to 3, so finding 1 afterwards shows that
    // the refusal came before anything was touched.
    dlg.selectedCore = 1;
    EXPECT_FALSE(dlg.LoadSeries(c.name).ok());
    ASSERT_EQ(factory.Messages().size(), 1u);
    if (c.message != nullptr) EXPECT_EQ(factory.Messages()[0].text, c.message);
    else EXPECT_NE(factory.Messages()[0].text.find(c.name), std::string::npos);
    EXPECT_EQ(factory.Messages()[0].caption, c.caption);
    EXPECT_EQ(w->ListCount(1002), 3);
    EXPECT_EQ(dlg.selectedCore, 1);
    EXPECT_EQ(dlg.series.lastCore, 2);
  }

  factory.ClearMessages();
  // Neither the old value 3 nor the expected 1, so the check below can only pass if this load sets
  // the selection itself.
  dlg.selectedCore = 7;
  EXPECT_FALSE(dlg.LoadSeries("QDVT").ok());
  // Its empty loss table is told first, as warnings naming the file, then
  // the failed lookup.
  const auto& shown = factory.Messages();
  // At least one warning and the final error are needed, or the loop below would have nothing to
  // look at.
  ASSERT_GE(shown.size(), 2u);
  // Stops before the last message, which is the error and is checked separately. Writing i + 1 on
  // the left avoids subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_EQ(shown[i].caption, "Внимание!");
    EXPECT_EQ(shown[i].text.rfind("Файл QDVT.txt: ", 0), 0u) << shown[i].text;
  }
  EXPECT_EQ(shown.back().caption, "Ошибка!");
  EXPECT_EQ(shown.back().text,
            "Ошибка чтения файла QDVT.txt: значение ключа tmax не завершено переводом строки.");
  // Unlike a refused file, one that fails part-way does replace the tables: the core read before
  // the failure is shown, lastCore is 0 and the selection becomes 1.
  EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVT-1"}));
  EXPECT_EQ(dlg.selectedCore, 1);  // one past the last core

  factory.ClearMessages();
  EXPECT_TRUE(dlg.LoadSeries("QDVN-TH cores").ok());
  EXPECT_TRUE(factory.Messages().empty());
  EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVM-10", "QDVM-20", "QDVM-30"}));
  // A good load after a failed one recovers completely: three cores again, so lastCore is 2 and
  // one past it is 3.
  EXPECT_EQ(dlg.selectedCore, 3);
}

// A series loaded again is read as if for the first time: the same tables
// and list, the same messages in the same order, whether the text and the
// tables are still those of the last reading (which the window need not
// read again), the file has changed since, the tables were changed in
// between, or the user goes back and forth between two series (the window
// keeps both readings).
TEST(MainWindowSeries, LoadingASeriesAgainGivesWhatReadingItAgainGives) {
  ProgramFolder folder;
  folder.WriteText("Cores series.txt", "series1 = QDVN-TH cores\n");
  folder.Copy(kFixtureDir + "/Mini cores.txt", "QDVN-TH cores.txt");
  // Warnings (an empty loss table), then a failed lookup; tmax stays as
  // the series before left it.
  const std::string partial = "[QDVT-1]\r\nAe = 5\r\nro = 4\r\ndB = 0,3\r\ntmax = 100";
  folder.WriteBytes("QDVT.txt", partial);
  HeadlessFactory factory;
  CKolvarDlg dlg(factory, true, false);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);

  auto loadAndCompare = [&](const std::string& text, const char* what,
                            const std::string& name = "QDVT") {
    SCOPED_TRACE(what);
    CCoreSeries expected = dlg.series;
    std::vector<std::string> warnings;
    const Status read =
        ParseSeriesDatabase(Cp1251ToUtf8(text), expected, &warnings).InFile(name + ".txt");
    factory.ClearMessages();
    const Status loaded = dlg.LoadSeries(name);
    EXPECT_EQ(loaded.kind(), read.kind());
    EXPECT_EQ(loaded.key(), read.key());
    EXPECT_EQ(loaded.message(), read.message());
    EXPECT_TRUE(dlg.series == expected);
    std::vector<std::string> texts;
    for (const auto& m : factory.Messages()) texts.push_back(m.text);
    return texts;
  };
  const auto first = loadAndCompare(partial, "first reading");
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(loadAndCompare(partial, "the same text again"), first);
  EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVT-1"}));

  const std::string changed = "[QDVT-2]\r\nAe = 6\r\nro = 4\r\ndB = 0,2\r\ntmax = 90\r\n";
  folder.WriteBytes("QDVT.txt", changed);
  loadAndCompare(changed, "the file changed");
  EXPECT_EQ(dlg.series.tmax, 90);
  EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVT-2"}));

  dlg.series.tmax = 55;
  dlg.series.cores[0].Ae = 1;
  loadAndCompare(changed, "the tables changed in between");
  EXPECT_EQ(dlg.series.cores[0].Ae, 6);

  // The other series lacks tmax: what it keeps of the tables before it
  // depends on which series came before.
  const std::string other = "[QDVU-1]\r\nAe = 7\r\nro = 4\r\ndB = 0,25";
  folder.WriteBytes("QDVU.txt", other);
  const auto otherFirst = loadAndCompare(other, "the other series", "QDVU");
  EXPECT_EQ(dlg.series.tmax, 90);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    loadAndCompare(changed, "back to the first");
    EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVT-2"}));
    EXPECT_EQ(loadAndCompare(other, "and to the other again", "QDVU"), otherFirst);
    EXPECT_EQ(Entries(*w, 1002), (std::vector<std::string>{"QDVU-1"}));
  }
  // The other series read over tables changed since its last reading:
  // what it lacks stays as the tables now have it.
  dlg.series.tmax = 55;
  loadAndCompare(other, "the other over changed tables", "QDVU");
  EXPECT_EQ(dlg.series.tmax, 55);
  // The first series changed on disk while the other was shown.
  folder.WriteBytes("QDVT.txt", partial);
  EXPECT_EQ(loadAndCompare(partial, "the first changed meanwhile"), first);
  EXPECT_EQ(dlg.series.tmax, 55);
}

TEST(MainWindowExit, ButtonEscAndCloseBoxWriteTheStateFile) {
  // The actions are lambdas without captures, which convert to plain function pointers, so all
  // three ways of leaving can share one body.
  struct Case {
    const char* name;
    void (*act)(HeadlessWindow&);
  } cases[] = {
      {"button 2", [](HeadlessWindow& w) { w.Click(2); }},
      {"Esc", [](HeadlessWindow& w) { w.PressEsc(); }},
      {"close box", [](HeadlessWindow& w) { w.CloseBox(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    CopyCatalogue(folder);
    HeadlessFactory factory;
    CKolvarDlg dlg(factory);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    w->Paste(1011, "55 град");  // typed, not yet read into the record
    w->Click(1110);              // outputs not regulated
    c.act(*w);
    EXPECT_TRUE(w->Ended());
    EXPECT_EQ(w->Result(), ui::IDCANCEL);
    EXPECT_TRUE(factory.Messages().empty());
    const std::string bytes = ProgramFolder::ReadBytes("KolvarQDV.ini");
    // Matching the record alone would not show that the typed text arrived, so the lines below
    // look for it. Together they prove that leaving reads the controls into the record first and
    // then writes the record.
    EXPECT_EQ(bytes, Utf8ToCp1251(FormatDesign(dlg.inputs)));
    EXPECT_EQ(bytes.rfind("[INI_DATA]\r\nseries\t= QDVN-TH cores\r\ncore\t= QDVN-16A-TH\r\nF\t= 100\r\n", 0), 0u);
    // The Cyrillic letters are single bytes of code page 1251.
    EXPECT_NE(bytes.find("\r\ntamax\t= 55 \xE3\xF0\xE0\xE4\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nstab\t= 0\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nki\t= 0,5\r\n"), std::string::npos);
  }
}

TEST(MainWindowExit, UnwritableStateFileKeepsTheWindowOpen) {
  ProgramFolder folder;
  CopyCatalogue(folder);
  // A folder with the state file's name makes opening it for writing fail for any user, even one
  // whom file permissions do not stop.
  fs::create_directory("KolvarQDV.ini");
  HeadlessFactory factory;
  CKolvarDlg dlg(factory);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);  // a folder is no state file: defaults
  EXPECT_TRUE(factory.Messages().empty());
  // The error, then the question whether to leave without the state file:
  // Cancel keeps the window open.
  factory.Answer(ui::IDOK);
  // The answers are used up in the order given: the first closes the error box, the second replies
  // to the question that follows.
  factory.Answer(ui::IDCANCEL);
  w->Click(2);
  EXPECT_FALSE(w->Ended());
  ASSERT_EQ(factory.Messages().size(), 2u);
  EXPECT_EQ(factory.Messages()[1].text, "Выйти без сохранения состояния?");
  EXPECT_EQ(factory.Messages()[1].caption, "Внимание!");
  EXPECT_EQ(factory.Messages()[0].caption, "Ошибка!");
  const std::string& text = factory.Messages()[0].text;
  EXPECT_EQ(text.rfind("Не удалось записать файл KolvarQDV.ini: ", 0), 0u) << text;
  // The message has to go on after the colon, so that the user is told a reason and not only the
  // file name.
  EXPECT_GT(text.size(), std::string("Не удалось записать файл KolvarQDV.ini: ").size());
  EXPECT_TRUE(fs::is_directory("KolvarQDV.ini"));

  // With the obstacle gone the same window must be able to leave normally. No further answers are
  // queued, as no box is expected this time.
  fs::remove("KolvarQDV.ini");
  w->PressEsc();
  EXPECT_TRUE(w->Ended());
  EXPECT_TRUE(fs::is_regular_file("KolvarQDV.ini"));
}

TEST(MainWindowExchange, WritesAndReadsWithoutRaisingEvents) {
  ProgramFolder folder;
  CopyCatalogue(folder);
  HeadlessFactory factory;
  CKolvarDlg dlg(factory, true, false);
  EventSpy spy(dlg);
  auto w = factory.Open(CKolvarDlg::Template(), spy);

  // The four edits with change handlers, written by the program.
  dlg.inputs.F = "1000";
  dlg.inputs.ki = "0,9";
  dlg.inputs.ko = "0,9";
  dlg.inputs.tdmax = "500";
  dlg.inputs.setevoe = 1;
  dlg.results.Text(1041) = "1 шт. QDVN-16A-TH";
  dlg.results.Text(1082) = "мГн";
  dlg.results.Tip(1049) = "Диаметр провода по скин-эффекту 0.42 мм";
  dlg.results.Tip(1054) = "never registered";
  dlg.WriteControls();
  dlg.WriteControls();  // the same texts again
  EXPECT_TRUE(spy.events.empty());
  EXPECT_EQ(w->GetText(1005), "1000");  // not clamped: no handler ran
  EXPECT_EQ(w->GetText(1006), "0,9");
  EXPECT_EQ(w->GetText(1009), "0,9");
  EXPECT_EQ(w->GetText(1028), "500");
  EXPECT_TRUE(w->IsChecked(1039));
  EXPECT_FALSE(w->IsChecked(1038));
  EXPECT_EQ(w->GetText(1041), "1 шт. QDVN-16A-TH");
  EXPECT_EQ(w->GetText(1082), "мГн");
  EXPECT_EQ(w->ToolTipAt(270, 141), "Диаметр провода по скин-эффекту 0.42 мм");
  // No tool was registered for 1054, so its tip text has nowhere to go, and the row tool 1051 goes
  // on answering at that point.
  EXPECT_EQ(TipOverControl(*w, 1054), "Коэффициент заполнения импульса");

  // The user's edits reach the record only through ReadControls.
  w->Paste(1012, "3");
  w->Paste(1040, "");
  w->Click(1110);
  w->Paste(1002, "typed into the core list");
  w->SetText(1087, "4.2");  // a result changed on screen: the record keeps its own
  // Taken after the typing but before ReadControls, so core and series can be compared with it to
  // show that the lists are left out of the exchange.
  CDesignInputs before = dlg.inputs;
  EXPECT_EQ(dlg.inputs.stek, before.stek);
  // The user's edits above were recorded as events and have to be cleared first, or the next check
  // could not tell them from events raised by ReadControls.
  spy.events.clear();
  dlg.ReadControls();
  EXPECT_TRUE(spy.events.empty());
  EXPECT_EQ(dlg.inputs.stek, "3");
  EXPECT_EQ(dlg.inputs.d31, "");
  EXPECT_EQ(dlg.inputs.setevoe, 1);
  // 1110 is the button for value 0, so the click turns the default of 1 into 0, while setevoe
  // keeps the 1 that WriteControls had put on screen.
  EXPECT_EQ(dlg.inputs.stab, 0);
  EXPECT_EQ(dlg.inputs.core, before.core);  // lists are not bound
  EXPECT_EQ(dlg.inputs.series, before.series);
  EXPECT_EQ(dlg.results.Text(1087), "");
  EXPECT_EQ(dlg.results.Text(1041), "1 шт. QDVN-16A-TH");
}

TEST(MainWindowExchange, RadioValueOutsideItsGroupChecksNoButton) {
  struct Case {
    const char* name;
    // A pointer to member lets one body run over all three fields. The buttons are listed by
    // value, not by id: for stab, value 0 belongs to 1110 and value 1 to 1109.
    int CDesignInputs::*field;
    int button0, button1;
  } cases[] = {
      {"rds", &CDesignInputs::rds, 1036, 1037},
      {"setevoe", &CDesignInputs::setevoe, 1038, 1039},
      {"stab", &CDesignInputs::stab, 1110, 1109},
  };
  ProgramFolder folder;
  CopyCatalogue(folder);
  HeadlessFactory factory;
  CKolvarDlg dlg(factory, true, false);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int value : {7, -1}) {
      dlg.inputs.*c.field = value;
      dlg.WriteControls();
      EXPECT_FALSE(w->IsChecked(c.button0));
      EXPECT_FALSE(w->IsChecked(c.button1));
      // A value that is neither expected nor possible is put in before reading, so the -1 must
      // come from the unchecked buttons and not be left over from before.
      dlg.inputs.*c.field = 5;
      dlg.ReadControls();
      EXPECT_EQ(dlg.inputs.*c.field, -1);
    }
    // One click is enough to leave the undecided state, and the next one must uncheck this button
    // again for the value to become 0.
    w->Click(c.button1);
    dlg.ReadControls();
    EXPECT_EQ(dlg.inputs.*c.field, 1);
    w->Click(c.button0);
    dlg.ReadControls();
    EXPECT_EQ(dlg.inputs.*c.field, 0);
  }
  // A state file may hold such a value: it reaches the window as no choice.
  {
    // The 7 survives neither step: on screen no button is checked, and reading back turns it into
    // -1.
    CDesignInputs saved;
    saved.stab = 7;
    folder.WriteBytes("KolvarQDV.ini", Utf8ToCp1251(FormatDesign(saved)));
    HeadlessFactory f2;
    CKolvarDlg d2(f2, true, false);
    auto w2 = f2.Open(CKolvarDlg::Template(), d2);
    EXPECT_FALSE(w2->IsChecked(1109));
    EXPECT_FALSE(w2->IsChecked(1110));
    d2.ReadControls();
    EXPECT_EQ(d2.inputs.stab, -1);
  }
}

TEST(HelpWindow, ShowsReadMeUpToItsFirstZeroByteOrReportsItMissing) {
  struct Case {
    const char* name;
    bool present;
    // The case with a zero byte gives its length because a string built from a bare literal would
    // end at that byte. The count is 7 for "first\r\n", 1 for the zero and 8 for "second\r\n", 16
    // in all, of which the window shows the first 7.
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"whole text", true, "\xCF\xEE\xEC\xEE\xF9\xFC\r\nline 2\r\n", "Помощь\r\nline 2\r\n"},
      {"zero byte after the first line", true, std::string("first\r\n\0second\r\n", 16), "first\r\n"},
      {"empty file", true, "", ""},
      {"missing", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    CopyCatalogue(folder);
    // The copied catalogue may bring its own ReadMe.txt. Removing a file that is not there is no
    // error, so this works with either catalogue.
    fs::remove("ReadMe.txt");
    if (c.present) folder.WriteBytes("ReadMe.txt", c.bytes);
    HeadlessFactory factory;
    CKolvarDlg dlg(factory, true, false);
    auto w = factory.Open(CKolvarDlg::Template(), dlg);
    // The marker survives if the script never runs, which tells a window that closed by itself
    // from one that opened with an empty text.
    std::string shown = "not opened";
    bool readOnly = false;
    // The script plays the user inside help window 140. It must be queued before F1 is pressed,
    // because PressF1 comes back only after the help window has closed.
    factory.Script(140, [&](HeadlessWindow& h) {
      shown = h.GetText(1003);
      const ui::ControlDef* e = layout::FindControl(h.Template(), 1003);
      readOnly = e != nullptr && (e->style & ui::kReadOnly) != 0 && (e->style & ui::kMultiLine) != 0;
      h.Click(1);
      EXPECT_EQ(h.Result(), ui::IDOK);
    });
    w->PressF1();
    // The window counts as run in the missing-file case too: it is started and then ends itself,
    // so the script is not reached.
    EXPECT_EQ(factory.DialogsRun(), (std::vector<int>{140}));
    if (c.present) {
      EXPECT_TRUE(factory.Messages().empty());
      EXPECT_EQ(shown, c.shown);
      EXPECT_TRUE(readOnly);
    } else {
      EXPECT_EQ(shown, "not opened");  // closed before the user could act
      ASSERT_EQ(factory.Messages().size(), 1u);
      EXPECT_EQ(factory.Messages()[0].text,
                "В папке с программой отсутствует файл \"ReadMe.txt\".\nПомощь не загружена");
      EXPECT_EQ(factory.Messages()[0].caption, "Ошибка!");
    }
    EXPECT_FALSE(w->Ended());  // the main window keeps working
  }
}

// The four ways the help window and the About box close, with the result
// each gives.
struct CloseWay {
  const char* name;
  // Plain function pointers suffice, as no way of closing needs anything but the window it is
  // given.
  void (*close)(HeadlessWindow&);
  int result;
};
const CloseWay kCloseWays[] = {
    {"button", [](HeadlessWindow& h) { h.Click(1); }, ui::IDOK},
    {"Enter", [](HeadlessWindow& h) { h.PressEnter(); }, ui::IDOK},
    {"Esc", [](HeadlessWindow& h) { h.PressEsc(); }, ui::IDCANCEL},
    {"close box", [](HeadlessWindow& h) { h.CloseBox(); }, ui::IDCANCEL},
};

TEST(HelpWindow, ReadsTheFileAgainEachTimeAndClosesByEveryWay) {
  ProgramFolder folder;
  CopyCatalogue(folder);
  HeadlessFactory factory;
  CKolvarDlg dlg(factory, true, false);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);
  int n = 0;
  for (const CloseWay& way : kCloseWays) {
    SCOPED_TRACE(way.name);
    // Every round writes a different text, "version 1" to "version 4", so a help window that kept
    // an earlier reading would show the wrong number.
    const std::string text = "version " + std::to_string(++n) + "\r\n";
    folder.WriteBytes("ReadMe.txt", text);
    std::string shown;
    bool ended = false;
    int result = 0;
    factory.Script(140, [&](HeadlessWindow& h) {
      // The text is fetched before the window is closed, while the result can only be read
      // afterwards.
      shown = h.GetText(1003);
      way.close(h);
      ended = h.Ended();
      result = h.Result();
    });
    dlg.OnCommand(ui::kCmdHelp);  // the menu command, as the window delivers it
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, way.result);
  }
  EXPECT_TRUE(factory.Messages().empty());

  // F1 in the help window or the About box opens a further help window.
  factory.Script(140, [](HeadlessWindow& h) { h.PressF1(); });
  // Scripts for the same id are used in the order queued. The first help window takes the one that
  // presses F1, and the window this opens takes this one, which clicks the button.
  factory.Script(140, [](HeadlessWindow& h) { h.Click(1); });
  factory.Script(100, [](HeadlessWindow& h) { h.PressF1(); });
  factory.Script(140, [](HeadlessWindow& h) { h.PressEsc(); });
  dlg.OnCommand(ui::kCmdHelp);
  dlg.OnCommand(ui::kCmdAbout);
  // The first four entries come from the loop. The help command adds 140 and the nested 140, the
  // About command 100 and then the 140 opened from it, so a window is listed when it opens and not
  // when it closes.
  EXPECT_EQ(factory.DialogsRun(), (std::vector<int>{140, 140, 140, 140, 140, 140, 100, 140}));
}

TEST(AboutBox, ShowsTitleVersionAndDateAndClosesByEveryWay) {
  const ui::DialogTemplate& t = CAboutDlg::Template();
  EXPECT_EQ(t.id, 100);
  EXPECT_EQ(t.caption, "О программе");
  std::vector<std::string> texts;
  for (const auto& c : t.controls) texts.push_back(c.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Версия 2.0.0.0"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "22.12.2026"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "KolvarQDV - Расчет импульсного трансформатора прямоходового преобразователя "
                      "на магнитопроводах серий QDV"),
            texts.end());
  const ui::ControlDef* ok = layout::FindControl(t, 1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text, "OK");  // Latin letters
  // The two captions look alike on screen but differ in their bytes, so retyping either with the
  // other keyboard layout breaks a check here.
  EXPECT_EQ(layout::FindControl(CHelpDlg::Template(), 1)->text, "ОК");  // Cyrillic letters

  ProgramFolder folder;
  CopyCatalogue(folder);
  HeadlessFactory factory;
  CKolvarDlg dlg(factory, true, false);
  auto w = factory.Open(CKolvarDlg::Template(), dlg);
  for (const CloseWay& way : kCloseWays) {
    SCOPED_TRACE(way.name);
    int result = 0;
    factory.Script(100, [&](HeadlessWindow& h) {
      way.close(h);
      // -1 marks a box that is still open after the attempt, so a result left over in such a box
      // is not taken for a proper close.
      result = h.Ended() ? h.Result() : -1;
    });
    dlg.OnCommand(ui::kCmdAbout);  // the menu command
    EXPECT_EQ(result, way.result);
  }
  // One entry for each way of closing: every command opened a single box, and none led on to
  // another window.
  EXPECT_EQ(factory.DialogsRun(), (std::vector<int>{100, 100, 100, 100}));
  EXPECT_TRUE(factory.Messages().empty());
  EXPECT_FALSE(w->Ended());
}

TEST(Application, RunsTheMainWindowAndReturnsFalse) {
  ProgramFolder folder;  // no catalogue: the main window ends at once
  HeadlessFactory factory;
  CKolvarApp app(factory);
  EXPECT_FALSE(app.InitInstance());
  // 102 is the id of the main window's template. The empty folder makes that window end during its
  // own start-up with a single message, so the run needs no script to close it and leaves no state
  // file.
  EXPECT_EQ(factory.DialogsRun(), (std::vector<int>{102}));
  ASSERT_EQ(factory.Messages().size(), 1u);
  EXPECT_FALSE(ProgramFolder::Exists("KolvarQDV.ini"));
}

}  // namespace
}  // namespace kolvar
