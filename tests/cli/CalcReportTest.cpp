// The command-line calculator: argument handling, exit codes, and its
// machine dump compared line for line with what the headless main window
// shows after the same user actions (the calculator runs no window).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/FileDialogs.h"
#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "cli/CalcReport.h"
#include "design/DesignFile.h"
#include "tests/support/CatalogueFolder.h"
#include "tests/support/FrozenN87.h"
#include "tests/support/ShownWindow.h"
#include "tests/support/StatusTest.h"
#include "ui/Headless.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

// A temporary program folder holding the shipped catalogue; the test runs in it.
class CalcFolder : public kolvar::testing::CatalogueFolderTest {
 protected:
  void Save(const CDesignInputs& in, const std::string& name) {
    ASSERT_TRUE(IsOk(WriteDesign(in, name)));
  }
};

// Every line of `a` that is not a message record, in order.
std::vector<std::string> NonMessageLines(const std::string& a) {
  std::vector<std::string> lines;
  std::istringstream s(a);
  for (std::string l; std::getline(s, l);) {
    if (l.rfind("message\t", 0) != 0) lines.push_back(l);
  }
  return lines;
}

TEST(CalcArguments, AcceptsAndRejects) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    cli::Command command;
    cli::OutputFormat format;
  };
  const Case cases[] = {
      {{"evaluate", "a.sav"}, true, cli::Command::Evaluate, cli::OutputFormat::Text},
      {{"design", "a.sav", "--format", "tsv"}, true, cli::Command::Design, cli::OutputFormat::Tsv},
      {{"--format=json", "autoselect", "a.sav"}, true, cli::Command::Autoselect, cli::OutputFormat::Json},
      {{"evaluate"}, false, {}, {}},
      {{}, false, {}, {}},
      {{"compute", "a.sav"}, false, {}, {}},
      {{"evaluate", "a.sav", "b.sav"}, false, {}, {}},
      {{"evaluate", "a.sav", "--format"}, false, {}, {}},
      {{"evaluate", "a.sav", "--format", "xml"}, false, {}, {}},
      {{"evaluate", "a.sav", "--verbose"}, false, {}, {}},
      {{"evaluate", "a.sav", "--dir"}, false, {}, {}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    cli::CalcOptions o;
    bool help = false;
    std::string error;
    ASSERT_EQ(cli::ParseArguments(c.args, o, help, error), c.ok);
    EXPECT_FALSE(help);
    if (c.ok) {
      EXPECT_EQ(o.command, c.command);
      EXPECT_EQ(o.format, c.format);
      EXPECT_EQ(o.file, "a.sav");
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(CalcFolder, HelpBadArgumentsAndUnreadableFiles) {
  std::string out, err;
  EXPECT_EQ(RunExe("--help", out, err), 0);
  EXPECT_NE(out.find("evaluate"), std::string::npos);
  EXPECT_NE(out.find("--format"), std::string::npos);

  EXPECT_EQ(RunExe("frobnicate x.sav", out, err), 2);
  EXPECT_NE(err.find("frobnicate"), std::string::npos);
  EXPECT_TRUE(out.empty());

  EXPECT_EQ(RunExe("evaluate missing.sav", out, err), 2);
  EXPECT_NE(err.find("missing.sav"), std::string::npos);

  fs::create_directory("folder.sav");
  EXPECT_EQ(RunExe("evaluate folder.sav", out, err), 2);

  // A file that is no saved design (here the help text) is refused as the
  // window refuses it.
  fs::copy_file("ReadMe.txt", "readme.sav");
  EXPECT_EQ(RunExe("evaluate readme.sav --format tsv", out, err), 2);
  EXPECT_EQ(err, "kolvarqdv-calc: Файл readme.sav не является файлом проекта.\n");
  EXPECT_TRUE(out.empty());
}

// --dir names the program's folder: the calculator works there as in the
// current folder; a folder that cannot be entered is an error naming it.
TEST_F(CalcFolder, DirNamesTheProgramsFolder) {
  cli::CalcOptions o;
  bool help = false;
  std::string error;
  ASSERT_TRUE(cli::ParseArguments({"--dir", "/x y", "evaluate", "a.sav"}, o, help, error));
  EXPECT_EQ(o.dir, "/x y");
  ASSERT_TRUE(cli::ParseArguments({"evaluate", "a.sav", "--dir=/z"}, o, help, error));
  EXPECT_EQ(o.dir, "/z");

  Save(CDesignInputs{}, "d.sav");
  std::string here, err;
  ASSERT_EQ(RunExe("evaluate d.sav --format tsv", here, err), 0) << err;
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  std::string there;
  ASSERT_EQ(RunExe("evaluate d.sav --format tsv --dir '" + dir_.string() + "'", there, err), 0) << err;
  EXPECT_EQ(there, here);
  EXPECT_EQ(RunExe("evaluate d.sav --dir no-such-folder", there, err), 2);
  EXPECT_NE(err.find("no-such-folder"), std::string::npos) << err;
  EXPECT_TRUE(there.empty());
}

TEST_F(CalcFolder, InitialisationThatEndsTheProgramExitsWithItsMessage) {
  fs::remove("Cores series.txt");
  Save(CDesignInputs{}, "d.sav");
  std::string out, err;
  EXPECT_EQ(RunExe("evaluate d.sav --format tsv", out, err), 2);
  EXPECT_EQ(out,
            "message\tВнимание!\tВ папке с программой отсутствует файл перечня применяемых в "
            "программе материалов Cores series.txt.\n");
}

// `design` on a core that is not in the list: the messages shown so far
// (here the loading's missing database) are printed, then nothing more; the
// reason goes to stderr.
TEST_F(CalcFolder, DesignOfACoreNotInTheSeriesIsAnError) {
  CDesignInputs in;
  in.core = "QDVN-NOSUCH";
  Save(in, "d.sav");
  std::string out, err;
  EXPECT_EQ(RunExe("design d.sav --format tsv", out, err), 2);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(err.find("QDVN-NOSUCH"), std::string::npos);

  in.series = "Gone series";
  Save(in, "gone.sav");
  EXPECT_EQ(RunExe("design gone.sav --format tsv", out, err), 2);
  EXPECT_EQ(out, "message\tВнимание!\tВ папке с программой отсутствует файл базы данных сердечников!\n");
  EXPECT_EQ(err, "kolvarqdv-calc: магнитопровода \"QDVN-NOSUCH\" нет в серии \"Gone series\"\n");
  EXPECT_EQ(RunExe("design gone.sav", out, err), 2);
  EXPECT_EQ(out, "[Внимание!] В папке с программой отсутствует файл базы данных сердечников!\n");
}

// `evaluate` prints exactly what the window holds after the user loads the
// design with button 4 (the window started without state file and timer,
// as the calculator starts).
TEST_F(CalcFolder, EvaluateEqualsLoadingInTheWindow) {
  CDesignInputs three;  // three outputs, not regulated, AC supply
  three.stab = 0;
  three.setevoe = 1;
  three.Umin = "205";
  three.Unom = "230";
  three.Umax = "255";
  const CDesignInputs designs[] = {CDesignInputs{}, three};
  for (const CDesignInputs& d : designs) {
    Save(d, "d.sav");
    std::string out, err;
    ASSERT_EQ(RunExe("evaluate d.sav --format tsv", out, err), 0) << err;

    ui::HeadlessFactory f;
    CKolvarDlg dlg(f, false, false);
    auto w = f.Open(CKolvarDlg::Template(), dlg);
    ASSERT_FALSE(w->Ended());
    f.Script(141, [](ui::HeadlessWindow& open) {
      int i = open.ListFindPrefix(kIdcFileList, "d.sav");
      open.Pick(kIdcFileList, i);
      open.Click(1);
    });
    w->Click(4);
    EXPECT_EQ(out, cli::FormatTsv(dlg, kolvar::testing::ShownOf(dlg, *w, f.Messages()), false));
    EXPECT_NE(out.find("result\t1071\t"), std::string::npos);
  }
}

// `design` and `autoselect` end as picking the stored core in the list and
// button 1 after loading; the loading's own optimisation run adds only
// messages of its own, so every other record must agree.
TEST_F(CalcFolder, DesignAndAutoselectEqualTheWindowsFlows) {
  Save(CDesignInputs{}, "d.sav");
  for (const char* command : {"design", "autoselect"}) {
    SCOPED_TRACE(command);
    std::string out, err;
    ASSERT_EQ(RunExe(std::string(command) + " d.sav --format tsv", out, err), 0) << err;

    ui::HeadlessFactory f;
    CKolvarDlg dlg(f, false, false);
    auto w = f.Open(CKolvarDlg::Template(), dlg);
    f.Script(141, [](ui::HeadlessWindow& open) {
      open.Pick(kIdcFileList, open.ListFindPrefix(kIdcFileList, "d.sav"));
      open.Click(1);
    });
    w->Click(4);
    f.ClearMessages();
    if (std::string(command) == "design") {
      // The calculator picks in a core list in which no core is selected
      // yet (it loads the series without selecting one).
      w->ListSelect(layout::kListCore, -1);
      w->Pick(layout::kListCore, w->ListFindPrefix(layout::kListCore, dlg.inputs.core));
    } else {
      w->Click(1);
    }
    std::string window = cli::FormatTsv(dlg, kolvar::testing::ShownOf(dlg, *w, f.Messages()), true);
    EXPECT_EQ(NonMessageLines(out), NonMessageLines(window));
    EXPECT_NE(out.find("status\t"), std::string::npos);
  }
}

TEST_F(CalcFolder, StateFileIsNeitherReadNorWritten) {
  CDesignInputs state;
  state.F = "50";
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(state, "KolvarQDV.ini")));
  std::string before;
  ReadFileBytes("KolvarQDV.ini", before);
  Save(CDesignInputs{}, "d.sav");
  std::string out, err;
  ASSERT_EQ(RunExe("evaluate d.sav --format tsv", out, err), 0);
  EXPECT_NE(out.find("input\tF\t100\n"), std::string::npos);
  std::string after;
  ReadFileBytes("KolvarQDV.ini", after);
  EXPECT_EQ(before, after);
}

TEST_F(CalcFolder, TextAndJsonReports) {
  Save(CDesignInputs{}, "d.sav");
  std::string text, json, err;
  ASSERT_EQ(RunExe("evaluate d.sav", text, err), 0);
  ASSERT_EQ(RunExe("evaluate d.sav --format json", json, err), 0);
  std::string tsv;
  ASSERT_EQ(RunExe("evaluate d.sav --format tsv", tsv, err), 0);

  // The readable report shows the flux swing with its unit, grouped like the window.
  size_t p = tsv.find("result\t1071\t");
  ASSERT_NE(p, std::string::npos);
  std::string swing = tsv.substr(p + 12, tsv.find('\n', p) - p - 12);
  ASSERT_FALSE(swing.empty());
  EXPECT_NE(text.find("Размах индукции в магнитопроводе: " + swing + " Т"), std::string::npos);
  for (const char* group : {"Исходные данные:", "Результаты расчета:", "Обмотки:", "Сердечник и потери:"}) {
    EXPECT_NE(text.find(group), std::string::npos) << group;
  }
  EXPECT_NE(json.find("\"1071\": \"" + swing + "\""), std::string::npos);
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

// The number that follows `"key": ` in the part of `json` after `from`;
// nan when the key is not there.
double JsonFigure(const std::string& json, const std::string& from, const std::string& key) {
  size_t start = json.find(from);
  if (start == std::string::npos) return std::nan("");
  size_t p = json.find("\"" + key + "\": ", start);
  if (p == std::string::npos || json.compare(p + key.size() + 4, 1, "\"") == 0) return std::nan("");
  return CAtof(json.substr(p + key.size() + 4, 30));
}

// The figures object of the JSON report holds the run's figures by their
// physics names, the numbers behind the window's texts, with their units;
// a run refused before it computed anything holds none.
TEST_F(CalcFolder, JsonFiguresAreTheNumbersBehindTheTexts) {
  Save(CDesignInputs{}, "d.sav");
  std::string json, tsv, err;
  ASSERT_EQ(RunExe("evaluate d.sav --format json", json, err), 0);
  ASSERT_EQ(RunExe("evaluate d.sav --format tsv", tsv, err), 0);
  auto result = [&](int id) {
    size_t p = tsv.find(Format("result\t%i\t", id));
    return tsv.substr(p + 12, tsv.find('\n', p) - p - 12);
  };
  const struct {
    const char* name;
    int id;
    const char* format;
    double scale;
  } shown[] = {{"dB", layout::kResultSwing, "%.3f", 1},  {"Pfe", layout::kResultPfe, "%.3f", 1},
               {"Pcu", layout::kResultPcu, "%.3f", 1},   {"Ptot", layout::kResultPtot, "%.3f", 1},
               {"dT", layout::kResultDT, "%.1f", 1},     {"Tt", layout::kResultTemp, "%.1f", 1},
               {"eta", layout::kResultEta, "%.2f", 100}, {"kfill", layout::kResultFill, "%.3f", 1},
               {"L11", layout::kResultL11, "%.3f", 1}};
  for (const auto& f : shown) {
    SCOPED_TRACE(f.name);
    const double x = JsonFigure(json, "\"figures\"", f.name);
    ASSERT_TRUE(std::isfinite(x));
    EXPECT_EQ(Format(f.format, x * f.scale), result(f.id));
  }
  // The primary's turns and wire, output 1's length and resistance (mΩ shown).
  EXPECT_EQ(Format("%.0f", JsonFigure(json, "\"11\": {", "w")), result(layout::kResultTurns[0]));
  EXPECT_EQ(Format("%.3f", JsonFigure(json, "\"11\": {", "d")), "0.250");
  EXPECT_EQ(Format("%.3f", JsonFigure(json, "\"21\": {", "l")), result(layout::kResultLength[1]));
  EXPECT_EQ(Format("%.3f", 1000 * JsonFigure(json, "\"21\": {", "R")),
            result(layout::kResultResistance[1]));
  EXPECT_NE(json.find("\"units\": {\"OD\": \"mm\""), std::string::npos);
  EXPECT_NE(json.find("\"dB\": \"T\""), std::string::npos);
  EXPECT_NE(json.find("\"R\": \"Ohm\""), std::string::npos);

  CDesignInputs refused;
  refused.F = "0";
  Save(refused, "r.sav");
  ASSERT_EQ(RunExe("evaluate r.sav --format json", json, err), 0);
  EXPECT_NE(json.find("\"figures\": {\"windings\": {}}"), std::string::npos) << json;
}

// The red limit marks: the tsv dump's warn lines, the window fill and the
// temperature first, then the flux swing and the four Rac/Rdc factors. The
// default design on its core stays within every limit (0.276 T below the
// series' 0.3 T, Rac/Rdc at most 1.028); 100 primary turns swing the flux
// to some 0.51 T (and heat the core beyond 120 °C), and a 0.8 mm wire of
// output 1 at 100 kHz (skin depth δ = 0.2087 mm) has Rac/Rdc =
// 0.64 / (4·(0.8·δ − δ²)) = 1.297, above the limit 1.1 (and fills the
// window beyond 0.35).
TEST_F(CalcFolder, FluxSwingAndRacRdcAboveTheirLimitsAreMarked) {
  struct Case {
    const char* name;
    const char* key;
    const char* text;
    std::vector<int> marked;
  } cases[] = {
      {"within every limit", nullptr, nullptr, {}},
      {"few primary turns", "w11", "100", {layout::kResultTemp, layout::kResultSwing}},
      {"thick wire of output 1", "d21", "0,8", {layout::kResultFill, layout::kResultRacdc[1]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs in;
    if (c.key != nullptr) *FindTextField(in, c.key) = c.text;
    Save(in, "m.sav");
    std::string tsv, err;
    ASSERT_EQ(RunExe("evaluate m.sav --format tsv", tsv, err), 0);
    std::string want;
    for (int id :
         {layout::kResultFill, layout::kResultTemp, layout::kResultSwing, layout::kResultRacdc[0],
          layout::kResultRacdc[1], layout::kResultRacdc[2], layout::kResultRacdc[3]}) {
      const bool on = std::find(c.marked.begin(), c.marked.end(), id) != c.marked.end();
      want += Format("warn\t%i\t%i\n", id, on ? 1 : 0);
    }
    ASSERT_GE(tsv.size(), want.size());
    EXPECT_EQ(tsv.substr(tsv.size() - want.size()), want);
  }
}

// The version of the project, as its top CMakeLists.txt declares it.
std::string ProjectVersion() {
  std::string cmake;
  EXPECT_TRUE(IsOk(ReadFileBytes(std::string(KOLVAR_SOURCE_DIR) + "/CMakeLists.txt", cmake)));
  std::smatch m;
  EXPECT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(KolvarQDV VERSION ([0-9.]+))")));
  return m.size() > 1 ? m[1].str() : std::string("?");
}

// --help names every command, --version prints the project's version, and
// an unknown command is refused with the list of every command.
TEST_F(CalcFolder, HelpVersionAndUnknownCommandNameEveryCommand) {
  std::string out, err;
  ASSERT_EQ(RunExe("--help", out, err), 0);
  for (const char* command : {"evaluate", "design", "autoselect", "report", "sweep", "plot", "spice", "mas"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(out.find("\n  " + std::string(command) + " "), std::string::npos) << out;
  }
  EXPECT_NE(out.find("plot ФАЙЛ.sav --chart material|turns|frequency|cores"), std::string::npos);
  EXPECT_NE(out.find("--version"), std::string::npos);

  EXPECT_EQ(RunExe("--version", out, err), 0);
  EXPECT_EQ(out, "kolvarqdv-calc (KolvarQDV) " + ProjectVersion() + "\n");
  EXPECT_TRUE(err.empty()) << err;

  EXPECT_EQ(RunExe("frobnicate x.sav", out, err), 2);
  EXPECT_EQ(err.substr(0, err.find('\n')),
            "kolvarqdv-calc: неизвестная команда \"frobnicate\": допустимы evaluate, design, "
            "autoselect, report, sweep, plot, spice, mas");
  EXPECT_TRUE(out.empty());
}

// The integer after `"status": ` in `text`; INT_MIN when there is none
// (null, say).
int JsonStatus(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"("status": (-?[0-9]+)[,}])"))) return INT_MIN;
  return std::stoi(m[1].str());
}

// evaluate's JSON status is the optimisation run's status, as the sweep
// gives it for the same design: 0 within the limits, the too-hot (8) and
// overfilled (16) flags where the window marks the temperature (1083) and
// the fill (1059) red, a winding that does not fit, refused inputs.
TEST_F(CalcFolder, EvaluateJsonStatusIsTheRunsStatus) {
  const struct {
    const char* name;
    const char* key;
    const char* text;
    int status;
  } cases[] = {
      {"within every limit", nullptr, nullptr, 0},
      {"few primary turns overheat", "w11", "100", 8},
      {"a thick wire overfills the window", "d21", "0,8", 16},
      {"a thick primary does not fit", "d11", "1,5", 1},
      {"zero frequency is refused", "F", "0", 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs in;
    if (c.key != nullptr) *FindTextField(in, c.key) = c.text;
    Save(in, "s.sav");
    std::string json, tsv, row, err;
    ASSERT_EQ(RunExe("evaluate s.sav --format json", json, err), 0) << err;
    ASSERT_EQ(RunExe("evaluate s.sav --format tsv", tsv, err), 0) << err;
    const int status = JsonStatus(json);
    EXPECT_EQ(status, c.status) << json.substr(0, 400);
    if (status == 0 || status == 8 || status == 16 || status == 24) {
      EXPECT_EQ((status & 8) != 0, tsv.find("warn\t1083\t1\n") != std::string::npos);
      EXPECT_EQ((status & 16) != 0, tsv.find("warn\t1059\t1\n") != std::string::npos);
    }
    // The sweep's row for the same design: its status is the third cell.
    ASSERT_EQ(RunExe("sweep s.sav --format csv --vary F=" + in.F + ":" + in.F + ":1", row, err), 0)
        << err;
    const std::string cells = row.substr(row.find('\n') + 1);
    EXPECT_EQ(cells.substr(0, cells.find(',', cells.find(',') + 1)), in.F + Format(",%i", status));
  }
}

// Whole numbers of the JSON figures (turns, wire counts, a core's size)
// are integers: "100", never "1e+02", which a reader takes for a real.
TEST_F(CalcFolder, JsonTurnsAreIntegers) {
  CDesignInputs in;
  in.w11 = "100";
  Save(in, "t.sav");
  std::string json, tsv, err;
  ASSERT_EQ(RunExe("evaluate t.sav --format json", json, err), 0) << err;
  ASSERT_EQ(RunExe("evaluate t.sav --format tsv", tsv, err), 0) << err;
  EXPECT_NE(json.find("\"11\": {\"w\": 100, \"d\": 0.25, \"n\": 1, "), std::string::npos)
      << json.substr(json.find("\"windings\""), 200);
  EXPECT_NE(tsv.find(Format("result\t%i\t100\n", layout::kResultTurns[0])), std::string::npos);
  // Every turn count of the figures is written as digits alone (output 1
  // has 20 turns here).
  const std::string figures = json.substr(0, json.find("\"units\""));
  const std::regex turns(R"("w": ([^,}]*))");
  int seen = 0;
  for (auto it = std::sregex_iterator(figures.begin(), figures.end(), turns);
       it != std::sregex_iterator(); ++it, ++seen) {
    EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("[0-9]+"))) << (*it)[1].str();
  }
  EXPECT_EQ(seen, 4);  // the primary and three outputs
  EXPECT_NE(figures.find("\"21\": {\"w\": 20, "), std::string::npos);
  EXPECT_EQ(json.find("e+"), std::string::npos);
}

// Run from a folder without a catalogue, the calculator works in its
// working folder; its messages name the design as the user gave it.
TEST_F(CalcFolder, MessagesNameTheDesignAsTheUserGaveIt) {
  Save(CDesignInputs{}, "good.sav");
  fs::create_directories("run/sub");
  fs::copy_file("ReadMe.txt", "run/sub/r.sav");
  fs::copy_file("good.sav", "run/sub/good.sav");
  fs::current_path("run");
  ::setenv("KOLVARQDV_HOME", dir_.c_str(), 1);
  for (const char* command : {"evaluate", "design", "autoselect", "sweep"}) {
    SCOPED_TRACE(command);
    const std::string vary = std::string(command) == "sweep" ? " --vary F=100:100:1" : "";
    std::string out, err;
    EXPECT_EQ(RunExe(std::string(command) + " sub/r.sav" + vary, out, err), 2);
    EXPECT_EQ(err, "kolvarqdv-calc: Файл sub/r.sav не является файлом проекта.\n");
    EXPECT_EQ(RunExe(std::string(command) + " sub/none.sav" + vary, out, err), 2);
    EXPECT_EQ(err, "kolvarqdv-calc: не удается прочитать файл проекта \"sub/none.sav\"\n");
  }
  std::string out, err;
  ASSERT_EQ(RunExe("evaluate sub/good.sav --format json", out, err), 0) << err;
  EXPECT_NE(out.find("\"file\": \"sub/good.sav\","), std::string::npos) << out.substr(0, 100);
  ASSERT_EQ(RunExe("design sub/good.sav", out, err), 0) << err;
  EXPECT_NE(out.find("Команда: design, файл: sub/good.sav\n"), std::string::npos)
      << out.substr(0, 200);
}


// The JSON warnings, the text report and the TSV dump agree with the
// marks of the run (LimitMarks) on the ring R16 × 9.6 × 6.3 of the frozen
// TDK N87 series of the limit tests (tests/fixtures/limits, written over the
// shipped copy in the folder, so that the figures are that ring's): the
// reviewer's 180 turns swing 0.36 T on a 0.28 T material; at 340
// turns the demagnetising winding does not fit, the fill 0.465 is over its
// limit and, without the copper loss, neither the efficiency nor the
// supply current, the mains current or the overall power is shown.
TEST_F(CalcFolder, WarningsOfAFailedLayoutAndOfTheFluxSwing) {
  struct Case {
    const char* turns;
    int marked;
    bool failed;
  } const cases[] = {{"180", layout::kResultSwing, false}, {"340", layout::kResultFill, true}};
  ASSERT_TRUE(kolvar::testing::UseFrozenN87(dir_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    CDesignInputs in;
    in.series = "TDK N87 rings";
    in.core = "QDV-R16x9.6x6.3-N87";
    in.w11 = c.turns;
    Save(in, "n87.sav");
    std::string json, text, err;
    ASSERT_EQ(RunExe("evaluate n87.sav --format json", json, err), 0) << err;
    ASSERT_EQ(RunExe("evaluate n87.sav", text, err), 0) << err;
    std::string warnings = "\"warnings\": {";
    bool first = true;
    for (int id :
         {layout::kResultFill, layout::kResultTemp, layout::kResultSwing, layout::kResultRacdc[0],
          layout::kResultRacdc[1], layout::kResultRacdc[2], layout::kResultRacdc[3]}) {
      warnings += Format("%s\"%i\": %s", first ? "" : ", ", id, id == c.marked ? "true" : "false");
      first = false;
    }
    EXPECT_NE(json.find(warnings + "}"), std::string::npos) << json;
    const size_t from = json.find("\"figures\": {");
    ASSERT_NE(from, std::string::npos);
    const std::string figures = json.substr(from, json.find("\"units\": {") - from);
    for (const char* name : {"\"eta\"", "\"I1dc\"", "\"Pgab\""})
      EXPECT_EQ(figures.find(name) == std::string::npos, c.failed) << name;
    EXPECT_EQ(text.find("  КПД преобразователя: \n") != std::string::npos, c.failed);
    if (c.failed) {
      EXPECT_NE(text.find("  Коэффициент заполнения окна: 0.465  (превышение!)\n"),
                std::string::npos)
          << text;
      EXPECT_NE(json.find("\"text\": \"Не удалось намотать обмотку размагничивания.\""),
                std::string::npos);
    }
  }
}

// sweep --model refined: the refined columns after the run's own, the
// default design's refined marks; an unknown model is a usage error.
TEST_F(CalcFolder, SweepWithTheRefinedModel) {
  Save(CDesignInputs{}, "s.sav");
  std::string out, err;
  ASSERT_EQ(RunExe("sweep s.sav --model refined --format csv --vary w11=185:185:1", out, err), 0)
      << err;
  const std::string header = out.substr(0, out.find('\n'));
  EXPECT_NE(header.find(",message,Tt_refined,Ptot_refined,Pcu_refined,Pfe_refined,Bstart_refined,"
                        "marks_refined"),
            std::string::npos)
      << header;
  EXPECT_NE(out.find(",\"Tt,Bstart,FR11,FR21\"\n"), std::string::npos) << out;
  ASSERT_EQ(RunExe("sweep s.sav --format csv --vary w11=185:185:1", out, err), 0) << err;
  EXPECT_EQ(out.find("refined"), std::string::npos);
  EXPECT_EQ(RunExe("sweep s.sav --model exact --vary w11=185:185:1", out, err), 2);
  EXPECT_NE(err.find("неизвестная модель"), std::string::npos) << err;
}

}  // namespace

namespace {

bool HasCyrillic(const std::string& s) {
  // U+0400..U+04FF are the UTF-8 lead bytes 0xD0..0xD3.
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xD0 && b <= 0xD3;
  });
}

// The lines of a TSV dump but the message, result and tip records and the
// lists' entry texts, whose texts follow the language.
std::string MachineLines(const std::string& tsv) {
  std::istringstream in(tsv);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("message\t", 0) == 0 || line.rfind("result\t", 0) == 0 ||
        line.rfind("tip\t", 0) == 0)
      continue;
    if (line.rfind("list\t", 0) == 0) line = line.substr(0, line.rfind('\t'));
    out += line + "\n";
  }
  return out;
}

// A JSON report with every string value emptied: its keys, numbers and
// layout, which do not change with the language.
std::string Unworded(const std::string& json) {
  return std::regex_replace(json, std::regex(R"(: "(?:[^"\\]|\\.)*")"), ": \"\"");
}

struct LangEnv {
  explicit LangEnv(const char* value) {
    if (value) setenv("KOLVARQDV_LANG", value, 1);
    else unsetenv("KOLVARQDV_LANG");
  }
  ~LangEnv() { unsetenv("KOLVARQDV_LANG"); }
};

}  // namespace

// --lang en (anywhere on the line) or KOLVARQDV_LANG=en turn the usage, the
// errors and the report's own lines English; the option wins over the
// environment; Russian stays the default; the machine records and the
// saved design do not change with the language.
TEST_F(CalcFolder, LanguageOptionAndEnvironment) {
  CDesignInputs in;
  in.U2_1 = "12";
  Save(in, "d.sav");
  std::string before;
  ReadFileBytes("d.sav", before);
  std::string out, err;

  {
    LangEnv env(nullptr);
    std::string ru, ruExplicit;
    ASSERT_EQ(RunExe("evaluate d.sav", ru, err), 0);
    ASSERT_EQ(RunExe("evaluate d.sav --lang ru", ruExplicit, err), 0);
    EXPECT_EQ(ru, ruExplicit);
    EXPECT_NE(ru.find("Исходные данные:"), std::string::npos);

    // English: the usage and the errors hold no Cyrillic letter.
    for (const char* args : {"--lang en --help", "--help --lang=en", "sweep --help --lang en",
                             "spice --lang en --help", "mas --help --lang en"}) {
      ASSERT_EQ(RunExe(args, out, err), 0) << args;
      EXPECT_FALSE(out.empty()) << args;
      EXPECT_FALSE(HasCyrillic(out)) << args << "\n" << out;
    }
    for (const char* args : {"--lang en bogus d.sav", "--lang en evaluate", "evaluate d.sav --zz --lang en",
                             "--lang en evaluate d.sav --format xml", "--lang en evaluate d.sav extra",
                             "--lang de evaluate d.sav", "evaluate d.sav --lang"}) {
      EXPECT_EQ(RunExe(args, out, err), 2) << args;
      EXPECT_FALSE(err.empty()) << args;
      if (std::string(args).find("--lang en") != std::string::npos) {
        EXPECT_FALSE(HasCyrillic(err)) << args << "\n" << err;
      }
    }

    std::string en, enAfter;
    ASSERT_EQ(RunExe("--lang en evaluate d.sav", en, err), 0);
    ASSERT_EQ(RunExe("evaluate d.sav --lang en", enAfter, err), 0);
    EXPECT_EQ(en, enAfter);
    EXPECT_NE(en.find("Input data:"), std::string::npos);
    EXPECT_NE(en.find("Refined design (estimate):"), std::string::npos);
    EXPECT_FALSE(HasCyrillic(en)) << en;
    // The same report line by line: the languages differ in texts only.
    EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), std::count(ru.begin(), ru.end(), '\n'));

    std::string tsvRu, tsvEn, jsonRu, jsonEn;
    ASSERT_EQ(RunExe("evaluate d.sav --format tsv", tsvRu, err), 0);
    ASSERT_EQ(RunExe("--lang en evaluate d.sav --format tsv", tsvEn, err), 0);
    EXPECT_EQ(MachineLines(tsvEn), MachineLines(tsvRu));
    EXPECT_FALSE(HasCyrillic(tsvEn)) << tsvEn;
    ASSERT_EQ(RunExe("evaluate d.sav --format json", jsonRu, err), 0);
    ASSERT_EQ(RunExe("--lang en evaluate d.sav --format json", jsonEn, err), 0);
    EXPECT_EQ(Unworded(jsonEn), Unworded(jsonRu));
    EXPECT_FALSE(HasCyrillic(jsonEn)) << jsonEn;

    LangEnv english("en");
    std::string fromEnv, overridden;
    ASSERT_EQ(RunExe("evaluate d.sav", fromEnv, err), 0);
    EXPECT_EQ(fromEnv, en);
    ASSERT_EQ(RunExe("--lang ru evaluate d.sav", overridden, err), 0);
    EXPECT_EQ(overridden, ru);
  }
  std::string after;
  ReadFileBytes("d.sav", after);
  EXPECT_EQ(after, before);
}
