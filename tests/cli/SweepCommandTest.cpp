// kolvarqdv-calc sweep: every row is what the same command gives for the
// design edited to that point's value (compared with the calculator's own
// machine dump of that design, over a table of keys and commands); the rows
// are the same, in the same order, on 1 and 8 threads; usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "tests/support/CatalogueFolder.h"
#include "tests/support/StatusTest.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream s(line);
  while (std::getline(s, cell, sep)) cells.push_back(cell);
  if (!line.empty() && line.back() == sep) cells.emplace_back();
  return cells;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

// A program folder with the shipped catalogue; the test runs in it.
class SweepFolder : public kolvar::testing::CatalogueFolderTest {
 protected:
  void Save(const CDesignInputs& in, const std::string& name) {
    ASSERT_TRUE(IsOk(WriteDesign(in, name)));
  }
};

// The machine dump of one command, by record.
struct Dump {
  std::map<std::string, std::string> result;  // control id → text
  std::map<std::string, std::string> warn;    // control id → 0/1
  std::vector<std::string> messages;          // texts, escaped as the dump writes them
  std::string status, core;
};

Dump ParseDump(const std::string& text) {
  Dump d;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f[0] == "result") d.result[f[1]] = f.size() > 2 ? f[2] : "";
    if (f[0] == "warn") d.warn[f[1]] = f[2];
    if (f[0] == "message") d.messages.push_back(f[2]);
    if (f[0] == "status") d.status = f[1];
    if (f[0] == "core") d.core = f.size() > 2 ? f[2] : "";
  }
  return d;
}

// A sweep cell agrees with the window's text of the same figure when it
// rounds to it: within half a unit of the text's last decimal. `scale`
// turns the cell into the text's unit (the efficiency is shown in %).
void ExpectSameFigure(const std::string& cell, const std::string& text, double scale,
                      const char* what) {
  SCOPED_TRACE(what);
  if (text.empty()) {
    EXPECT_EQ(cell, "") << "the window shows nothing";
    return;
  }
  ASSERT_NE(cell, "") << "the window shows " << text;
  const size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  const double half = 0.5 * std::pow(10.0, -decimals) + 1e-9;
  EXPECT_NEAR(CAtof(cell) * scale, CAtof(text), half) << "cell " << cell << ", window " << text;
}

// Figure columns of a sweep row with the result control that shows them.
struct FigureColumn {
  const char* column;
  const char* id;
  double scale;
};
constexpr FigureColumn kFigureColumns[] = {
    {"dB", "1071", 1},   {"Pfe", "1089", 1}, {"Pcu", "1091", 1},   {"Ptot", "1087", 1},
    {"dT", "1095", 1},   {"Tt", "1083", 1},  {"eta", "1097", 100}, {"kfill", "1059", 1},
    {"w1", "1047", 1},
};

// The design with `key`'s field set to the text `value`, field by field.
CDesignInputs Edited(const CDesignInputs& base, const std::string& key, const std::string& value) {
  CDesignInputs in = base;
  for (const CDesignField& f : kDesignFields) {
    if (key != f.key) continue;
    if (f.text) in.*(f.text) = value;
    else in.*(f.integer) = CAtoi(value);
  }
  return in;
}

TEST_F(SweepFolder, EveryRowIsTheCommandOnTheEditedDesign) {
  struct Case {
    const char* vary;
    const char* command;
  };
  // Each range crosses a limit of the design: too few turns overheat, thin
  // wires do not fit, a frequency beyond the table, no core large enough,
  // a hot limit, a refused wire count.
  const Case cases[] = {
      {"w11=60:360:100", "evaluate"},  {"d11=0.1:0.4:0.15", "evaluate"},
      {"j=3:12:4.5", "evaluate"},      {"n11=0:2:1", "evaluate"},
      {"rds=0:1:1", "evaluate"},       {"F=40:640:200", "design"},
      {"U2_1=5:85:40", "design"},      {"tdmax=60:120:30", "design"},
      {"stek=1:3:2", "autoselect"},    {"I2_1=1:41:20", "autoselect"},
      {"pri_sec=0:1:1", "autoselect"},
  };
  CDesignInputs base;  // the default design, core QDVN-16A-TH of the shipped series
  Save(base, "base.sav");
  std::set<int> statuses;  // over the whole table
  int markedRows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vary) + " " + c.command);
    std::string out, err;
    ASSERT_EQ(RunExe(std::string("sweep base.sav --threads 3 --vary ") + c.vary + " --run " + c.command,
                     out, err),
              0)
        << err;
    const std::vector<std::string> lines = Lines(out);
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> header = Split(lines[0], '\t');
    std::map<std::string, size_t> col;
    for (size_t i = 0; i < header.size(); ++i) col[header[i]] = i;
    const std::string key = header[0];
    bool sawFinished = false;
    for (size_t r = 1; r < lines.size(); ++r) {
      const std::vector<std::string> row = Split(lines[r], '\t');
      ASSERT_EQ(row.size(), header.size());
      SCOPED_TRACE(key + "=" + row[0]);
      Save(Edited(base, key, row[0]), "point.sav");
      std::string dumpText;
      ASSERT_EQ(RunExe(std::string(c.command) + " point.sav --format tsv", dumpText, err), 0) << err;
      const Dump d = ParseDump(dumpText);

      const int status = CAtoi(row[col["status"]]);
      if (status == 64 && d.status != "64" && d.messages.empty()) {
        // A frequency or temperature limit beyond the series' own: the
        // sweep refuses what the window's clamps keep from being typed,
        // the command on a saved design computes it as the window does.
        EXPECT_TRUE(key == "F" || key == "tdmax") << key;
        EXPECT_NE(row[col["message"]].find("не больше"), std::string::npos) << row[col["message"]];
        statuses.insert(status);
        continue;
      }
      // The marks column names exactly the figures that the window paints
      // red (the automatic choice paints none).
      std::set<std::string> marks;
      for (const std::string& m : Split(row[col["marks"]], ','))
        if (!m.empty()) marks.insert(m);
      if (std::string(c.command) != "autoselect") {
        const std::pair<const char*, const char*> warned[] = {
            {"kfill", "1059"}, {"Tt", "1083"},    {"dB", "1071"},   {"kac11", "1077"},
            {"kac21", "1078"}, {"kac22", "1079"}, {"kac23", "1080"}};
        for (const auto& [name, id] : warned)
          EXPECT_EQ(d.warn.at(id) == "1", marks.count(name) == 1) << name;
      }
      markedRows += !marks.empty();
      if (std::string(c.command) == "evaluate") {
        // The optimisation run has no status of its own: a run that went
        // through marks its limits, one that stopped said why.
        const bool finished = status == 0 || status == 8 || status == 16 || status == 24;
        EXPECT_EQ(finished && marks.count("Tt"), finished && (status & 8) != 0);
        EXPECT_EQ(finished && marks.count("kfill"), finished && (status & 16) != 0);
        if (!finished) {
          ASSERT_FALSE(d.messages.empty());
          EXPECT_EQ(row[col["message"]], d.messages.back());
        }
      } else {
        EXPECT_EQ(row[col["status"]], d.status);
      }
      sawFinished = sawFinished || status == 0;
      statuses.insert(status);
      EXPECT_EQ(row[col["core"]], d.core);
      for (const FigureColumn& f : kFigureColumns)
        ExpectSameFigure(row[col[f.column]], d.result.at(f.id), f.scale, f.column);
    }
    EXPECT_TRUE(sawFinished) << "the range should hold a design that runs through";
  }
  // The table crosses the limits: too hot, overfilled, a switch drop too
  // large, a refused input, a winding that does not fit.
  for (int s : {8, 16, 10, 64}) EXPECT_EQ(statuses.count(s), 1u) << "no row with status " << s;
  EXPECT_GT(markedRows, 0) << "no row with a mark";
  EXPECT_NE(statuses.lower_bound(1), statuses.upper_bound(5)) << "no winding failed to fit";
}

TEST_F(SweepFolder, SameRowsInTheSameOrderOnOneAndEightThreads) {
  Save(CDesignInputs{}, "base.sav");
  std::string one, eight, err;
  const std::string grid = "sweep base.sav --vary w11=60:400:10 --vary F=40:200:20";
  ASSERT_EQ(RunExe(grid + " --threads 1", one, err), 0) << err;
  ASSERT_EQ(RunExe(grid + " --threads 8", eight, err), 0) << err;
  EXPECT_EQ(one, eight);
  const std::vector<std::string> lines = Lines(one);
  ASSERT_EQ(lines.size(), 1u + 35u * 9u);
  // Grid order: the first key varies slowest.
  EXPECT_EQ(Split(lines[1], '\t')[0] + " " + Split(lines[1], '\t')[1], "60 40");
  EXPECT_EQ(Split(lines[2], '\t')[0] + " " + Split(lines[2], '\t')[1], "60 60");
  EXPECT_EQ(Split(lines[10], '\t')[0] + " " + Split(lines[10], '\t')[1], "70 40");
  EXPECT_EQ(Split(lines.back(), '\t')[0] + " " + Split(lines.back(), '\t')[1], "400 200");

  // The same rows as CSV and JSON.
  std::string csv, json;
  ASSERT_EQ(RunExe(grid + " --threads 8 --format csv", csv, err), 0) << err;
  ASSERT_EQ(RunExe(grid + " --threads 8 --format json", json, err), 0) << err;
  // Only the marks of a row with more than one ("Tt,dB") need quoting.
  std::string tsvAsCsv;
  for (const std::string& line : Lines(one)) {
    const std::vector<std::string> cells = Split(line, '\t');
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i) tsvAsCsv += ',';
      tsvAsCsv += cells[i].find(',') == std::string::npos ? cells[i] : "\"" + cells[i] + "\"";
    }
    tsvAsCsv += '\n';
  }
  EXPECT_EQ(csv, tsvAsCsv);
  EXPECT_NE(csv.find(",\"Tt,dB\","), std::string::npos);
  EXPECT_EQ(json.rfind("[\n  {\"w11\": 60, \"F\": 40, \"status\": ", 0), 0u) << json.substr(0, 80);
  EXPECT_EQ(Lines(json).size(), 2u + 35u * 9u);
}

TEST_F(SweepFolder, UsageErrorsAndMissingFiles) {
  Save(CDesignInputs{}, "base.sav");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"sweep base.sav", "нужен хотя бы один параметр --vary"},
      {"sweep --vary F=1:2:1", "нужен файл проекта (.sav)"},
      {"sweep base.sav --vary core=1:2:1", "ключ \"core\" не является числовым полем проекта"},
      {"sweep base.sav --vary F=1:2:1 --run optimise", "неизвестная команда \"optimise\""},
      {"sweep base.sav --vary F=1:2:1 --threads 0", "число потоков должно быть от 1 до 256"},
      {"sweep base.sav --vary F=1:2:1 --format xml", "неизвестный формат \"xml\""},
      {"sweep missing.sav --vary F=1:2:1", "не удается прочитать файл проекта \"missing.sav\""},
      {"sweep base.sav --vary F=1:2:1 --dir no-such-folder", "не удается перейти в папку \"no-such-folder\""},
      // A malformed number, a fractional step or an out-of-range value of an integer key.
      {"sweep base.sav --vary F=1.2.3:5:1", "в диапазоне ключа F \"1.2.3\" не является числом"},
      {"sweep base.sav --vary stek=1:3:0.5", "шаг ключа stek должен быть целым числом"},
      {"sweep base.sav --vary stek=2147483648:2147483648:1",
       "значения ключа stek должны быть от -2147483648 до 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    EXPECT_EQ(RunExe(c.args, out, err), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  CDesignInputs noSuchCore;
  noSuchCore.core = "QDVN-NOSUCH";
  Save(noSuchCore, "nosuch.sav");
  std::string out, err;
  EXPECT_EQ(RunExe("sweep nosuch.sav --vary F=50:60:10 --run design", out, err), 2);
  EXPECT_EQ(err, "kolvarqdv-calc: магнитопровода \"QDVN-NOSUCH\" нет в серии \"QDVN-TH cores\"\n");
  // evaluate takes the series' first core, with the warning evaluate gives.
  std::string dump;
  ASSERT_EQ(RunExe("evaluate nosuch.sav --format tsv", dump, err), 0) << err;
  const std::string warning =
      "Магнитопровод QDVN-NOSUCH отсутствует в серии QDVN-TH cores. Выбран первый магнитопровод "
      "серии.";
  EXPECT_EQ(dump.rfind("message\tВнимание!\t" + warning + "\n", 0), 0u) << dump.substr(0, 200);
  ASSERT_EQ(RunExe("sweep nosuch.sav --vary F=50:60:10", out, err), 0) << err;
  EXPECT_EQ(err, "kolvarqdv-calc: [Внимание!] " + warning + "\n");
  const std::string first = dump.substr(dump.find("core\t0\t") + 7);
  EXPECT_NE(out.find("\t" + first.substr(0, first.find('\n')) + "\t"), std::string::npos) << out;
  // A full disk: the sweep stops at the first failed write and says so.
  if (fs::exists("/dev/full")) {
    const std::string cmd = std::string("'") + KOLVAR_CALC_EXE +
                            "' sweep base.sav --vary w11=100:2000:1 >/dev/full 2>err.tmp";
    const int rc = std::system(cmd.c_str());
    ReadFileBytes("err.tmp", err);
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2);
    EXPECT_NE(err.find("не удалось записать результаты"), std::string::npos) << err;
  }
  // --dir names the program's folder, where FILE.sav is looked for too:
  // from an empty folder the same rows as from the program's folder.
  std::string here;
  ASSERT_EQ(RunExe("sweep base.sav --vary w11=150:200:25", here, err), 0) << err;
  fs::create_directory("elsewhere");
  const std::string cmd = "cd elsewhere && '" + std::string(KOLVAR_CALC_EXE) +
                          "' sweep base.sav --vary w11=150:200:25 --dir .. >../out.tmp 2>../err.tmp";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ReadFileBytes("out.tmp", out);
  EXPECT_EQ(out, here);
  EXPECT_EQ(RunExe("sweep --help", out, err), 0);
  EXPECT_NE(out.find("--vary КЛЮЧ=ОТ:ДО:ШАГ"), std::string::npos);
}

}  // namespace
