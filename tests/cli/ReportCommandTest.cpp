// kolvarqdv-calc report: the argument rules, and the binary run in a
// program folder: the sheet, the SVG and the PNG written, exit 2 for the
// usual errors with their reason on stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/FileIO.h"
#include "cli/ReportCommand.h"
#include "design/DesignFile.h"
#include "tests/design/TempDir.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

// Calls the parser in-process, so no case needs its files to exist; the names are only strings
// here.
TEST(ReportArguments, AcceptsAndRejects) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // null: accepted
  };
  // A rejected case must give exactly this text, since the whole message is compared and not a
  // part of it.
  const Case cases[] = {
      {"pdf only", {"a.sav", "--pdf", "a.pdf"}, nullptr},
      {"all three, any order",
       {"--svg", "a.svg", "a.sav", "--png", "a.png", "--pdf", "a.pdf"},
       nullptr},
      {"no pdf", {"a.sav", "--svg", "a.svg"}, "нужны файл проекта (.sav) и --pdf ФАЙЛ"},
      {"no design", {"--pdf", "a.pdf"}, "нужны файл проекта (.sav) и --pdf ФАЙЛ"},
      {"pdf without name", {"a.sav", "--pdf"}, "после --pdf нужно имя файла"},
      {"unknown option",
       {"a.sav", "--pdf", "a.pdf", "--format", "json"},
       "неизвестный параметр \"--format\""},
      {"second design", {"a.sav", "b.sav", "--pdf", "a.pdf"}, "лишний аргумент \"b.sav\""},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so a name parsed by an earlier row cannot make a later one
    // pass.
    cli::ReportOptions o;
    std::string error;
    const bool ok = cli::ParseReportArguments(c.args, o, error);
    EXPECT_EQ(ok, c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      EXPECT_EQ(o.file, "a.sav") << c.name;
      EXPECT_EQ(o.pdf, "a.pdf") << c.name;
    }
  }
}

// Each test drives the built binary through the shell in its own temporary folder. Every Run
// overwrites out_ and err_, so check them before the next call.
class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(KOLVAR_DATA_DIR)) {
      if (e.path().extension() == ".txt")
        fs::copy_file(e.path(), dir_.Path(e.path().filename().string()));
    }
    std::string error;
    // A fatal failure here makes gtest skip the test body, so no test runs without its design.
    ASSERT_TRUE(WriteDesign(CDesignInputs{}, dir_.Path("design.sav"), error)) << error;
  }
  // Runs the report command in the folder, or in its subfolder `from`.
  int Run(const std::string& args, const std::string& from = "") {
    // The paths are quoted against spaces, while args goes in bare so that the shell splits it
    // into words; a test must quote its own paths. Both captures are named through dir_, so they
    // land in the same place whatever `from` is. If cd fails, the binary is not started.
    const std::string cmd = "cd '" + dir_.Path(from) + "' && '" KOLVAR_CALC_EXE "' report " +
                            args + " >'" + dir_.Path("out.txt") + "' 2>'" + dir_.Path("err.txt") +
                            "'";
    const int rc = std::system(cmd.c_str());
    ReadFileBytes(dir_.Path("out.txt"), out_);
    ReadFileBytes(dir_.Path("err.txt"), err_);
    // std::system returns a wait status, not the exit code: exit 2 arrives as 512 on Linux. A run
    // ended by a signal gives -1, which matches no expected code.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_.Path(name)); }
  kolvar::testing::TempDir dir_;
  std::string out_, err_;
};

TEST_F(ReportRun, WritesTheSheetAndTheDrawing) {
  ASSERT_EQ(Run("design.sav --pdf sheet.pdf --svg sketch.svg --png sketch.png"), 0) << err_;
  for (const char* f : {"sheet.pdf", "sketch.svg", "sketch.png"}) {
    ASSERT_TRUE(Exists(f)) << f;
    EXPECT_GT(fs::file_size(dir_.Path(f)), 1000u) << f;
  }
  std::string pdf;
  ReadFileBytes(dir_.Path("sheet.pdf"), pdf);
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  std::string svg;
  ReadFileBytes(dir_.Path("sketch.svg"), svg);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(out_.find("Записан файл sheet.pdf"), std::string::npos) << out_;
}

TEST_F(ReportRun, DirNamesTheProgramsFolderAndTheOutputStaysWhereItWasNamed) {
  fs::create_directory(dir_.Path("elsewhere"));
  // The subfolder holds no design.sav, so the run succeeds only if the design is found through
  // --dir, while the relative --pdf name still counts from the starting folder.
  ASSERT_EQ(Run("design.sav --dir '" + dir_.Path("") + "' --pdf sheet.pdf", "elsewhere"), 0)
      << err_;
  EXPECT_TRUE(Exists("elsewhere/sheet.pdf"));
  EXPECT_FALSE(Exists("sheet.pdf"));
  EXPECT_EQ(Run("design.sav --dir '" + dir_.Path("missing") + "' --pdf sheet.pdf", "elsewhere"),
            2);
  EXPECT_NE(err_.find("не удается перейти в папку"), std::string::npos) << err_;
}

TEST_F(ReportRun, UsualErrorsEndWithTwo) {
  EXPECT_EQ(Run("design.sav"), 2);
  EXPECT_NE(err_.find("нужны файл проекта (.sav) и --pdf ФАЙЛ"), std::string::npos) << err_;
  EXPECT_EQ(Run("missing.sav --pdf sheet.pdf"), 2);
  EXPECT_NE(err_.find("не удается прочитать файл проекта \"missing.sav\""), std::string::npos)
      << err_;
  EXPECT_FALSE(Exists("sheet.pdf"));
  // The design is readable this time, so the run gets as far as writing; the message gives the
  // file name without its folder.
  EXPECT_EQ(Run("design.sav --pdf no-such-folder/sheet.pdf"), 2);
  EXPECT_NE(err_.find("Не удалось записать файл sheet.pdf: "), std::string::npos) << err_;
}

}  // namespace
