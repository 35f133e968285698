// kolvarqdv-calc report: the argument rules, and the binary run in a
// program folder: the sheet, the SVG and the PNG written, exit 2 for the
// usual errors with their reason on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "cli/ReportCommand.h"
#include "design/DesignFile.h"
#include "tests/design/TempDir.h"
#include "tests/support/StatusTest.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

constexpr const char* kNeeds = "нужны файл проекта (.sav) и хотя бы один из --pdf, --svg, --png";

TEST(ReportArguments, AcceptsAndRejects) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {"pdf only", {"a.sav", "--pdf", "a.pdf"}, nullptr},
      {"svg only", {"a.sav", "--svg", "a.svg"}, nullptr},
      {"png only", {"--png", "a.png", "a.sav"}, nullptr},
      {"all three, any order",
       {"--svg", "a.svg", "a.sav", "--png", "a.png", "--pdf", "a.pdf"},
       nullptr},
      {"no output", {"a.sav", "--dir", "d"}, kNeeds},
      {"no design", {"--pdf", "a.pdf"}, kNeeds},
      {"pdf without name", {"a.sav", "--pdf"}, "после --pdf нужно имя файла"},
      {"unknown option",
       {"a.sav", "--pdf", "a.pdf", "--format", "json"},
       "неизвестный параметр \"--format\""},
      {"second design", {"a.sav", "b.sav", "--pdf", "a.pdf"}, "лишний аргумент \"b.sav\""},
  };
  for (const Case& c : cases) {
    cli::ReportOptions o;
    std::string error;
    const bool ok = cli::ParseReportArguments(c.args, o, error);
    EXPECT_EQ(ok, c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      EXPECT_EQ(o.file, "a.sav") << c.name;
      // Each option keeps its own file; those not given stay empty.
      const auto given = [&](const char* opt) {
        return std::find(c.args.begin(), c.args.end(), opt) != c.args.end();
      };
      EXPECT_EQ(o.pdf, given("--pdf") ? "a.pdf" : "") << c.name;
      EXPECT_EQ(o.svg, given("--svg") ? "a.svg" : "") << c.name;
      EXPECT_EQ(o.png, given("--png") ? "a.png" : "") << c.name;
    }
  }
}

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(KOLVAR_DATA_DIR)) {
      if (e.path().extension() == ".txt")
        fs::copy_file(e.path(), dir_.Path(e.path().filename().string()));
    }
    std::string error;
    ASSERT_TRUE(IsOk(WriteDesign(CDesignInputs{}, dir_.Path("design.sav"))));
  }
  // Runs the report command in the folder, or in its subfolder `from`, with
  // the variables `env` ("NAME=value …") set for it.
  int Run(const std::string& args, const std::string& from = "", const std::string& env = "") {
    const std::string cmd = "cd '" + dir_.Path(from) + "' && env " + env + " timeout 120 '" +
                            KOLVAR_CALC_EXE "' report " + args + " >'" + dir_.Path("out.txt") +
                            "' 2>'" + dir_.Path("err.txt") + "'";
    const int rc = std::system(cmd.c_str());
    ReadFileBytes(dir_.Path("out.txt"), out_);
    ReadFileBytes(dir_.Path("err.txt"), err_);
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

// The sheet the command writes is the window's: two A4 pages, with the
// title block and the winder's settings of the sheet's own state file in
// the working folder, read back with poppler's pdftotext.
TEST_F(ReportRun, SheetCarriesTheSheetStateOfTheFolder) {
  dir_.Write("KolvarQDV sheet.ini",
             Utf8ToCp1251("[Паспорт]\r\nnumber=КЛВ.670.002\r\nchecker=Петров\r\n"
                          "wraps=4\r\nlead=80\r\n"));
  ASSERT_EQ(Run("design.sav --pdf sheet.pdf"), 0) << err_;
  const std::string cmd = "pdftotext '" + dir_.Path("sheet.pdf") + "' '" + dir_.Path("sheet.txt") +
                          "' && pdfinfo '" + dir_.Path("sheet.pdf") + "' >'" +
                          dir_.Path("info.txt") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string text, info;
  ReadFileBytes(dir_.Path("sheet.txt"), text);
  ReadFileBytes(dir_.Path("info.txt"), info);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  for (const char* s : {"КЛВ.670.002", "Петров", "после обмотки - лента 0.05 мм в 4 слоя",
                        "выводы по 80 мм", "Электрическая схема", "Испытания"}) {
    EXPECT_NE(text.find(s), std::string::npos) << s;
  }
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
  EXPECT_NE(err_.find(kNeeds), std::string::npos) << err_;
  EXPECT_EQ(Run("missing.sav --pdf sheet.pdf"), 2);
  EXPECT_NE(err_.find("не удается прочитать файл проекта \"missing.sav\""), std::string::npos)
      << err_;
  EXPECT_FALSE(Exists("sheet.pdf"));
  EXPECT_EQ(Run("design.sav --pdf no-such-folder/sheet.pdf"), 2);
  EXPECT_NE(err_.find("Не удалось записать файл no-such-folder/sheet.pdf: папка не найдена"),
            std::string::npos)
      << err_;
  const std::string longName(300, 'n');
  EXPECT_EQ(Run("design.sav --svg " + longName), 2);
  EXPECT_NE(err_.find("Не удалось записать файл " + longName + ": слишком длинное имя файла"),
            std::string::npos)
      << err_;
}

// Each output alone, in the format of its option whatever the file's name.
TEST_F(ReportRun, EachOutputAloneInTheFormatOfItsOption) {
  const struct {
    const char* args;
    const char* file;
    std::string start;
  } cases[] = {
      {"--pdf sheet", "sheet", "%PDF-"},
      {"--svg sketch", "sketch", "<?xml"},
      {"--svg drawing.png", "drawing.png", "<?xml"},
      {"--png drawing.svg", "drawing.svg", "\x89PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Run(std::string("design.sav ") + c.args), 0) << err_;
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dir_.Path(c.file), bytes, 10000000).ok());
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    EXPECT_EQ(out_, std::string("Записан файл ") + c.file + "\n");
  }
}

// The same file for two outputs would keep only the last: refused before
// anything is written, also when the names differ but lead to one file.
TEST_F(ReportRun, SameFileForTwoOutputsIsRefused) {
  fs::create_symlink("sketch.png", dir_.Path("link.svg"));
  fs::create_directory(dir_.Path("sub"));
  dir_.Write("old.pdf", "old");
  fs::create_hard_link(dir_.Path("old.pdf"), dir_.Path("hard.png"));
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"--pdf out.pdf --png out.pdf", "--pdf и --png заданы одним файлом \"out.pdf\""},
      {"--svg sub/../x --png ./x", "--svg и --png заданы одним файлом \"./x\""},
      {"--svg link.svg --png sketch.png",
       "--svg и --png заданы одним файлом \"sketch.png\""},
      {"--pdf old.pdf --png hard.png", "--pdf и --png заданы одним файлом \"hard.png\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(std::string("design.sav ") + c.args), 2);
    EXPECT_EQ(err_, std::string("kolvarqdv-calc: ") + c.error + "\n");
    EXPECT_EQ(out_, "");
  }
  EXPECT_FALSE(Exists("out.pdf"));
  EXPECT_FALSE(Exists("x"));
  EXPECT_FALSE(Exists("sketch.png"));
  std::string old;
  ASSERT_TRUE(ReadFileBytes(dir_.Path("old.pdf"), old).ok());
  EXPECT_EQ(old, "old");
}

// A replaced file keeps its mode; a read-only one is not replaced, as the
// program's own saves refuse it (even to root, whom the system lets write).
TEST_F(ReportRun, ReplacesAFileInItsModeAndKeepsAReadOnlyOne) {
  dir_.Write("kept.pdf", "old");
  ASSERT_EQ(::chmod(dir_.Path("kept.pdf").c_str(), 0640), 0);
  ASSERT_EQ(Run("design.sav --pdf kept.pdf"), 0) << err_;
  struct stat st {};
  ASSERT_EQ(::stat(dir_.Path("kept.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_GT(st.st_size, 1000);

  dir_.Write("ro.svg", "old");
  ASSERT_EQ(::chmod(dir_.Path("ro.svg").c_str(), 0444), 0);
  EXPECT_EQ(Run("design.sav --svg ro.svg"), 2);
  EXPECT_EQ(err_, "kolvarqdv-calc: Не удалось записать файл ro.svg: нет прав на запись\n");
  std::string old;
  ASSERT_TRUE(ReadFileBytes(dir_.Path("ro.svg"), old).ok());
  EXPECT_EQ(old, "old");
}

// Only a regular file is replaced: a FIFO, a device (a private node made
// here, never one of /dev), a folder, or a link to one of them is refused
// with its name as given, stays what it was, and nothing is left beside it.
TEST_F(ReportRun, RefusesToReplaceWhatIsNotAFile) {
  ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
  const bool device = ::mknod(dir_.Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  fs::create_symlink("null", dir_.Path("to-null.pdf"));
  fs::create_symlink("fifo", dir_.Path("to-fifo.png"));
  fs::create_directory(dir_.Path("folder.svg"));
  const struct {
    const char* option;
    const char* file;
    const char* node;  // what the file leads to
    const char* reason;
  } cases[] = {
      {"--pdf", "fifo", "fifo", "под этим именем находится именованный канал, а не файл"},
      {"--png", "to-fifo.png", "fifo", "под этим именем находится именованный канал, а не файл"},
      {"--svg", "null", "null", "под этим именем находится устройство, а не файл"},
      {"--pdf", "to-null.pdf", "null", "под этим именем находится устройство, а не файл"},
      {"--svg", "folder.svg", "folder.svg", "под этим именем находится папка"},
  };
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path("")))
      if (e.path().filename() != "out.txt" && e.path().filename() != "err.txt")
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (std::string(c.node) == "null" && !device) continue;  // mknod not permitted here
    struct stat was {};
    ASSERT_EQ(::stat(dir_.Path(c.node).c_str(), &was), 0);
    EXPECT_EQ(Run(std::string("design.sav ") + c.option + " " + c.file), 2);
    EXPECT_EQ(err_, std::string("kolvarqdv-calc: Не удалось записать файл ") + c.file + ": " +
                        c.reason + "\n");
    EXPECT_EQ(out_, "");
    struct stat now {};
    ASSERT_EQ(::stat(dir_.Path(c.node).c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_rdev, was.st_rdev);
    EXPECT_EQ(entries(), before);
  }
  if (!device) GTEST_SKIP() << "mknod is not permitted here: the device rows were not run";
}

// A disk that fails while an output is written (full, or failing its flush
// or its close): the old file stays byte for byte, nothing is left beside
// it, the failure is told in Russian with the name as given, and the run
// ends with 2 without "Записан файл". The failing disk is a library loaded
// before the program (tests/stress/FailWrites.cpp) that fails writes into
// one folder.
TEST_F(ReportRun, FailingDiskKeepsTheOldFile) {
  fs::create_directory(dir_.Path("out"));
  const struct {
    const char* fail;
    const char* reason;
  } faults[] = {
      {"write:1000", "нет места на диске"},
      {"fsync", "ошибка ввода-вывода"},
      {"close", "ошибка ввода-вывода"},
  };
  const char* outputs[][2] = {{"--pdf", "out/sheet.pdf"}, {"--svg", "out/sketch.svg"},
                              {"--png", "out/sketch.png"}};
  const std::string env = "LD_PRELOAD='" KOLVAR_FAIL_WRITES "' KOLVAR_FAIL_DIR='" +
                          dir_.Path("out/") +
                          "' ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:verify_asan_link_order=0\"";
  for (const auto& f : faults) {
    for (const auto& o : outputs) {
      SCOPED_TRACE(std::string(f.fail) + " " + o[0]);
      dir_.Write(o[1], "the good old file");
      EXPECT_EQ(Run(std::string("design.sav ") + o[0] + " " + o[1], "",
                    env + " KOLVAR_FAIL=" + f.fail),
                2);
      EXPECT_EQ(err_, std::string("kolvarqdv-calc: Не удалось записать файл ") + o[1] + ": " +
                          f.reason + "\n");
      EXPECT_EQ(out_.find("Записан файл"), std::string::npos) << out_;
      std::string kept;
      ASSERT_TRUE(ReadFileBytes(dir_.Path(o[1]), kept).ok());
      EXPECT_EQ(kept, "the good old file");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path("out")), fs::directory_iterator()),
                1);
      fs::remove(dir_.Path(o[1]));
    }
  }
  // The same library with no fault set lets the outputs be written.
  ASSERT_EQ(Run("design.sav --pdf out/sheet.pdf", "", env), 0) << err_;
  EXPECT_GT(fs::file_size(dir_.Path("out/sheet.pdf")), 1000u);
}

// The drawing program takes the calculator's --lang (anywhere on the line)
// and KOLVARQDV_LANG as the calculator does: its own lines and errors
// follow them, the option above the environment; the design stays as it was.
TEST_F(ReportRun, TakesTheLanguageOfTheCalculator) {
  std::string before, after;
  ReadFileBytes(dir_.Path("design.sav"), before);
  auto cyrillic = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0xD0 && static_cast<unsigned char>(c) <= 0xD3;
    });
  };
  ASSERT_EQ(Run("design.sav --lang en --svg sketch.svg"), 0) << err_;
  EXPECT_EQ(out_, "Written: sketch.svg\n");
  ASSERT_EQ(Run("design.sav --svg sketch.svg", "", "KOLVARQDV_LANG=en"), 0) << err_;
  EXPECT_EQ(out_, "Written: sketch.svg\n");
  ASSERT_EQ(Run("--lang=ru design.sav --svg sketch.svg", "", "KOLVARQDV_LANG=en"), 0) << err_;
  EXPECT_EQ(out_, "Записан файл sketch.svg\n");
  EXPECT_EQ(Run("design.sav --svg sketch.svg --bogus", "", "KOLVARQDV_LANG=en"), 2);
  EXPECT_EQ(err_.rfind("kolvarqdv-calc: unknown option \"--bogus\"\n\nUsage:", 0), 0u) << err_;
  EXPECT_FALSE(cyrillic(err_)) << err_;
  EXPECT_EQ(Run("design.sav --svg sketch.svg --lang"), 2);
  EXPECT_NE(err_.find("--lang"), std::string::npos) << err_;
  ReadFileBytes(dir_.Path("design.sav"), after);
  EXPECT_EQ(after, before);
}

}  // namespace
