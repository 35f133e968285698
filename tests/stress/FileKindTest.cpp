// Files that are not what the program expects where it reads one: a FIFO
// (which nobody writes: opening it for reading would wait for good) and a
// file far beyond its format's size. Each file the program reads is tried
// both ways, through the main window as the user meets it; the program
// never waits, tells the user where it has something to tell, and goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "StressSupport.h"
#include "catalogue/FileIO.h"
#include "design/DesignFile.h"

namespace kolvar::stress {
namespace {

enum class Kind { Fifo, Oversized };

struct FileCase {
  const char* as;  // the file replaced
  Kind kind;
  // What the user is told (null: nothing); the program's name for the file.
  const char* message;
  bool ends;  // the start-up ends the program
};

// clang-format off
const FileCase kCases[] = {
    {"Cores series.txt", Kind::Fifo,
     "В папке с программой отсутствует файл перечня применяемых в программе материалов Cores series.txt.", true},
    {"Cores series.txt", Kind::Oversized,
     "Файл Cores series.txt слишком велик (больше 100000 байт) и не прочитан.", true},
    {"QDVN-TH cores.txt", Kind::Fifo, "В папке с программой отсутствует файл QDVN-TH cores.txt", true},
    {"QDVB-TH cores.txt", Kind::Oversized,
     "Файл QDVB-TH cores.txt слишком велик (больше 1000000 байт) и не прочитан.", false},
    {"KolvarQDV.ini", Kind::Fifo, nullptr, false},
    {"KolvarQDV.ini", Kind::Oversized,
     "Файл KolvarQDV.ini слишком велик (больше 100000 байт) и не прочитан.", false},
    {"ReadMe.txt", Kind::Fifo,
     "В папке с программой отсутствует файл \"ReadMe.txt\".\nПомощь не загружена", false},
    {"ReadMe.txt", Kind::Oversized,
     "Файл \"ReadMe.txt\" слишком велик (больше 100000 байт) и не прочитан.\nПомощь не загружена", false},
};
// clang-format on

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.as << (c.kind == Kind::Fifo ? " as a FIFO" : " oversized");
}

class FileKind : public StressTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  void SetUp() override {
    StressTest::SetUp();
    // A read that waits on a FIFO ends the test instead of hanging it.
    ::alarm(60);
  }
  void TearDown() override {
    ::alarm(0);
    StressTest::TearDown();
  }

  // Replaces `as` by a FIFO, or by its own text padded with blank lines to
  // one byte more than the program reads of such a file (the padding keeps
  // every key where it was).
  void Make(const FileCase& c) {
    const fs::path p = prog_ / c.as;
    if (c.kind == Kind::Fifo) {
      fs::remove(p);
      ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
      return;
    }
    std::string bytes = fs::exists(p) ? Slurp(p) : FormatDesign(CDesignInputs{});
    const size_t cap = std::string(c.as).find(" cores.txt") != std::string::npos ? kDatabaseFileCap
                                                                                 : kTextFileCap;
    bytes.resize(cap + 1, '\n');
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

TEST_P(FileKind, NeverWaitsAndSaysWhy) {
  const FileCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Make(c));
  Open();
  // The help file and the second series' database are read only when the
  // user asks for them.
  const bool help = std::string(c.as) == "ReadMe.txt";
  const bool second = std::string(c.as) == kSecondSeriesFile;
  if (!help && !second) {
    ASSERT_EQ(factory_.Messages().size(), c.message != nullptr ? 1u : 0u) << AllMessages();
  }
  if (!help && !second && c.message != nullptr) {
    EXPECT_EQ(factory_.Messages()[0].text, c.message);
  }
  if (c.ends) {
    EXPECT_TRUE(win_->Ended());
    return;
  }
  ASSERT_FALSE(win_->Ended()) << AllMessages();
  factory_.ClearMessages();
  ASSERT_TRUE(win_->FireTimer(layout::kStartupTimer));
  ExpectComputed();  // the defaults, on the shipped default series

  if (help) {
    win_->PressF1();
    ASSERT_EQ(factory_.Messages().size(), 1u) << AllMessages();
    EXPECT_EQ(factory_.Messages()[0].text, c.message);
    EXPECT_EQ(factory_.Messages()[0].caption, kError);
    return;
  }
  if (second) {
    // Picking the series: the file is named, the cores shown stay those of
    // the series before, and they compute.
    win_->Pick(layout::kListSeries, 1);
    ASSERT_TRUE(SaidAll({c.message})) << AllMessages();
    EXPECT_EQ(win_->ListCount(layout::kListCore), kShippedCores);
    factory_.ClearMessages();
    win_->Click(layout::kBtnStart);
    ExpectComputed();
  }
}

std::string FileCaseName(const ::testing::TestParamInfo<FileCase>& info) {
  std::string n = info.param.as;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n + (info.param.kind == Kind::Fifo ? "_fifo" : "_oversized");
}

INSTANTIATE_TEST_SUITE_P(Files, FileKind, ::testing::ValuesIn(kCases), FileCaseName);

}  // namespace
}  // namespace kolvar::stress
