// kolvarqdv-calc plot: the argument rules, and the binary run in a program
// folder on the shipped catalogue: each tab's charts written as SVG (well
// formed: an XML parser and librsvg read it), PNG and CSV; exit 2 for the
// usual errors with their reason on stderr, an old file kept when its
// replacement cannot be written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/FileIO.h"
#include "cli/PlotCommand.h"
#include "design/DesignFile.h"
#include "tests/design/TempDir.h"
#include "tests/support/StatusTest.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

TEST(PlotArguments, AcceptsAndRejects) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {"svg only", {"a.sav", "--chart", "turns", "--svg", "a.svg"}, nullptr},
      {"all three, any order",
       {"--csv", "a.csv", "--chart", "cores", "a.sav", "--png", "a.png", "--svg", "a.svg"},
       nullptr},
      {"no chart", {"a.sav", "--svg", "a.svg"}, "нужен --chart material|turns|frequency|cores"},
      {"unknown chart",
       {"a.sav", "--chart", "loss", "--svg", "a.svg"},
       "неизвестный график \"loss\" (material, turns, frequency или cores)"},
      {"no output", {"a.sav", "--chart", "material"}, "нужен хотя бы один из --svg, --png, --csv"},
      {"no design", {"--chart", "material", "--svg", "a.svg"}, "нужен файл проекта (.sav)"},
      {"chart without name", {"a.sav", "--svg", "a.svg", "--chart"}, "после --chart нужно имя графика"},
      {"csv without name", {"a.sav", "--chart", "turns", "--csv"}, "после --csv нужно имя файла"},
      {"unknown option",
       {"a.sav", "--chart", "turns", "--svg", "a.svg", "--pdf", "a.pdf"},
       "неизвестный параметр \"--pdf\""},
      {"second design",
       {"a.sav", "b.sav", "--chart", "turns", "--svg", "a.svg"},
       "лишний аргумент \"b.sav\""},
      {"one file for two outputs",
       {"a.sav", "--chart", "turns", "--svg", "out/a", "--png", "out/../out/a"},
       "один файл для двух выводов: out/../out/a"},
  };
  for (const Case& c : cases) {
    cli::PlotOptions o;
    std::string error;
    const bool ok = cli::ParsePlotArguments(c.args, o, error);
    EXPECT_EQ(ok, c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      EXPECT_EQ(o.file, "a.sav") << c.name;
      EXPECT_EQ(o.svg, "a.svg") << c.name;
    }
  }
}

class PlotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(KOLVAR_DATA_DIR)) {
      if (e.path().extension() == ".txt")
        fs::copy_file(e.path(), dir_.Path(e.path().filename().string()));
    }
    ASSERT_TRUE(IsOk(WriteDesign(CDesignInputs{}, dir_.Path("design.sav"))));
  }
  // Runs `cmd` in the folder (or its subfolder `from`) with its output and
  // errors kept; returns its exit code.
  int Shell(const std::string& cmd, const std::string& from = "") {
    const std::string line = "cd '" + dir_.Path(from) + "' && " + cmd + " >'" + dir_.Path("out.txt") +
                             "' 2>'" + dir_.Path("err.txt") + "'";
    const int rc = std::system(line.c_str());
    ReadFileBytes(dir_.Path("out.txt"), out_);
    ReadFileBytes(dir_.Path("err.txt"), err_);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  int Run(const std::string& args, const std::string& from = "") {
    return Shell("'" KOLVAR_CALC_EXE "' plot " + args, from);
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_.Path(name)); }
  std::string Read(const std::string& name) const {
    std::string bytes;
    ReadFileBytes(dir_.Path(name), bytes, 1 << 26);
    return bytes;
  }
  kolvar::testing::TempDir dir_;
  std::string out_, err_;
};

// The CSV's lines as chart, series, x, y; the charts it names.
struct CCsv {
  std::vector<std::vector<std::string>> rows;
  std::set<std::string> charts;
};
CCsv ParseCsv(const std::string& text) {
  CCsv csv;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = at; i < end; ++i) {
      const char ch = text[i];
      if (ch == '"') quoted = !quoted;
      else if (ch == ',' && !quoted) {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += ch;
      }
    }
    cells.push_back(cell);
    csv.rows.push_back(cells);
    if (csv.rows.size() > 1 && !cells.empty()) csv.charts.insert(cells[0]);
    at = end + 2;
  }
  return csv;
}

TEST_F(PlotRun, WritesEveryTabAsSvgPngAndCsv) {
  const struct {
    const char* chart;
    std::set<std::string> views;
  } tabs[] = {{"material", {"chartLoss", "chartMu"}},
              {"turns", {"chartTurnsLoss", "chartTurnsTemp", "chartTurnsFill"}},
              {"frequency", {"chartFreqLoss", "chartFreqTemp", "chartFreqFill"}},
              {"cores", {"chartCoresLoss", "chartCoresTemp"}}};
  for (const auto& t : tabs) {
    const std::string c = t.chart;
    ASSERT_EQ(Run("design.sav --chart " + c + " --svg " + c + ".svg --png " + c + ".png --csv " + c + ".csv"), 0)
        << c << ": " << err_;
    for (const std::string ext : {".svg", ".png", ".csv"})
      EXPECT_NE(out_.find("Записан файл " + c + ext), std::string::npos) << out_;

    // The SVG parses as XML and renders.
    EXPECT_EQ(Shell("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' " + c + ".svg"), 0)
        << c << ": " << err_;
    EXPECT_EQ(Shell("rsvg-convert -o '" + c + "-rsvg.png' " + c + ".svg"), 0) << c << ": " << err_;
    EXPECT_GT(fs::file_size(dir_.Path(c + "-rsvg.png")), 1000u) << c;

    // The PNG holds the charts one under another: wide as one, tall as several.
    const std::string png = Read(c + ".png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << c;
    auto be32 = [&png](size_t at) {
      return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
             (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
             (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
             static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_GE(be32(16), 700u) << c;
    EXPECT_GE(be32(20), t.views.size() * 330) << c;

    // The CSV: every chart of the tab, by name, with its points.
    const CCsv csv = ParseCsv(Read(c + ".csv"));
    ASSERT_GT(csv.rows.size(), 10u) << c;
    EXPECT_EQ(csv.rows[0], (std::vector<std::string>{"chart", "series", "x", "y"})) << c;
    EXPECT_EQ(csv.charts, t.views) << c;
    for (size_t i = 1; i < csv.rows.size(); ++i) ASSERT_EQ(csv.rows[i].size(), 4u) << c << " row " << i;
  }
  // The design's own turns are marked on the turns charts, and the cores
  // charts have a bar (or a stub) for every core with its result code.
  const CCsv turns = ParseCsv(Read("turns.csv"));
  int marks = 0;
  for (const auto& r : turns.rows) {
    if (r[1] == "текущий проект") {
      EXPECT_EQ(std::atof(r[2].c_str()), std::atof(CDesignInputs{}.w11.c_str()));
      ++marks;
    }
  }
  EXPECT_EQ(marks, 6);  // two ends of the mark on each of the three charts
  const CCsv cores = ParseCsv(Read("cores.csv"));
  std::set<std::string> coreNames;
  for (size_t i = 1; i < cores.rows.size(); ++i) coreNames.insert(cores.rows[i][2]);
  EXPECT_EQ(cores.rows.size() - 1, 2 * 2 * coreNames.size());  // 2 charts × (figure + stub)
  EXPECT_GT(coreNames.size(), 5u);
}

TEST_F(PlotRun, DirNamesTheProgramsFolderAndTheOutputStaysWhereItWasNamed) {
  fs::create_directory(dir_.Path("elsewhere"));
  ASSERT_EQ(Run("design.sav --dir '" + dir_.Path("") + "' --chart material --csv m.csv", "elsewhere"), 0) << err_;
  EXPECT_TRUE(Exists("elsewhere/m.csv"));
  EXPECT_FALSE(Exists("m.csv"));
}

TEST_F(PlotRun, UsualErrorsEndWithTwo) {
  EXPECT_EQ(Run("design.sav --svg a.svg"), 2);
  EXPECT_NE(err_.find("нужен --chart material|turns|frequency|cores"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Использование: kolvarqdv-calc plot"), std::string::npos) << err_;
  EXPECT_EQ(Run("missing.sav --chart turns --svg a.svg"), 2);
  EXPECT_NE(err_.find("не удается прочитать файл проекта \"missing.sav\""), std::string::npos) << err_;
  EXPECT_FALSE(Exists("a.svg"));

  // An output that cannot be written: named as given, with the reason;
  // the outputs before it are written, none after it.
  EXPECT_EQ(Run("design.sav --chart cores --svg ok.svg --png no-such-folder/c.png --csv c.csv"), 2);
  EXPECT_NE(err_.find("Не удалось записать файл no-such-folder/c.png: "), std::string::npos) << err_;
  EXPECT_TRUE(Exists("ok.svg"));
  EXPECT_FALSE(Exists("c.csv"));
  fs::create_directory(dir_.Path("folder.csv"));
  EXPECT_EQ(Run("design.sav --chart material --csv folder.csv"), 2);
  EXPECT_NE(err_.find("Не удалось записать файл folder.csv: "), std::string::npos) << err_;
  EXPECT_TRUE(fs::is_directory(dir_.Path("folder.csv")));

  // A read-only folder: the old file stays as it was (root writes anyway).
  if (::geteuid() != 0) {
    fs::create_directory(dir_.Path("ro"));
    ASSERT_EQ(Run("design.sav --chart material --csv ro/m.csv"), 0) << err_;
    const std::string before = Read("ro/m.csv");
    fs::permissions(dir_.Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Run("design.sav --chart turns --csv ro/m.csv"), 2);
    fs::permissions(dir_.Path("ro"), fs::perms::owner_all);
    EXPECT_EQ(Read("ro/m.csv"), before);
  }
}

}  // namespace
