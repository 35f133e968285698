// The machine dump of kolvarqdv-calc on some 260 designs over the shipped
// catalogue and a generated edge catalogue, compared byte for byte with the
// golden outputs that tests/golden/make_golden.py recorded. The designs
// cover every status of the automatic run, the restart of its passes, the
// snapped wires of the optimisation run and the refusals; a change of any
// figure, text, tooltip, message, selection, spin or mark shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CalcReport.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

const fs::path kGolden = fs::path(KOLVAR_SOURCE_DIR) / "tests" / "golden";

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first line at which two outputs differ, with both sides.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int line = 1;; ++line) {
    bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "same lines, different bytes";
    if (la != lb || ha != hb)
      return "line " + std::to_string(line) + ":\n  golden: " + (ha ? la : "<end>") +
             "\n  now:    " + (hb ? lb : "<end>");
  }
}

// A folder beside the goldens with its catalogue and its designs ("shipped"
// holds a copy of the shipped catalogue as it was when they were recorded).
struct Catalogue {
  const char* name;
};

class Golden : public ::testing::TestWithParam<Catalogue> {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("kolvar-golden-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path src = kGolden / GetParam().name;
    for (const auto& e : fs::directory_iterator(src)) {
      fs::copy_file(e.path(), dir_ / e.path().filename());
      if (e.path().extension() == ".sav") designs_.push_back(e.path().filename().string());
    }
    std::sort(designs_.begin(), designs_.end());
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // The same record that make_golden.py writes for one run.
  std::string Dump(cli::Command command, const char* name) {
    std::string all;
    for (const std::string& design : designs_) {
      cli::CalcOptions o;
      o.command = command;
      o.format = cli::OutputFormat::Tsv;
      o.file = design;
      std::string out, err;
      int code = cli::RunCalc(o, out, err);
      all += "### " + design + " " + name + "\n" + out + "### exit " + std::to_string(code) + "\n" +
             err;
    }
    return all;
  }

  fs::path old_, dir_;
  std::vector<std::string> designs_;
};

TEST_P(Golden, EveryCommandPrintsTheRecordedDump) {
  ASSERT_FALSE(designs_.empty());
  const struct {
    cli::Command command;
    const char* name;
  } commands[] = {{cli::Command::Evaluate, "evaluate"},
                  {cli::Command::Design, "design"},
                  {cli::Command::Autoselect, "autoselect"}};
  for (const auto& c : commands) {
    const fs::path file = kGolden / (std::string(GetParam().name) + "." + c.name + ".tsv");
    const std::string want = ReadAll(file);
    ASSERT_FALSE(want.empty()) << file;
    const std::string got = Dump(c.command, c.name);
    EXPECT_TRUE(got == want) << file.filename() << " differs at " << FirstDifference(want, got);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, Golden,
                         ::testing::Values(Catalogue{"shipped"}, Catalogue{"edge"},
                                           Catalogue{"missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
