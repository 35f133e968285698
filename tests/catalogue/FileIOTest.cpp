// Whole-file reads and the write that never destroys the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/FileIO.h"

namespace kolvar {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class FileIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kolvar-fileio-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_, ec);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void Put(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileIOTest, WritesANewFileAndReplacesAnOldOne) {
  std::string error;
  const std::string path = Path("KolvarQDV.ini");
  ASSERT_TRUE(WriteFileAtomic(path, "first\r\n", error)) << error;
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  EXPECT_EQ(bytes, "first\r\n");
  ASSERT_TRUE(WriteFileAtomic(path, std::string("\xCF\xE5\x00x", 4), error)) << error;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  EXPECT_EQ(bytes, std::string("\xCF\xE5\x00x", 4));                // bytes as given, NUL included
  EXPECT_EQ(Entries(), std::vector<std::string>{"KolvarQDV.ini"});  // no temporary left
}

TEST_F(FileIOTest, MissingFolderFailsWithAReason) {
  std::string error;
  const std::string path = Path("no such folder/a.sav");
  EXPECT_FALSE(WriteFileAtomic(path, "x", error));
  EXPECT_EQ(error, "папка не найдена");  // told in the program's language
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FileIOTest, ReadOnlyFileIsRefusedAndKeptByteForByte) {
  const std::string path = Path("design.sav");
  const std::string old = "[INI_DATA]\r\nF=100\r\n";
  Put(path, old);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::string error;
  // Refused even for a user (root) whom the system would let write it.
  EXPECT_FALSE(WriteFileAtomic(path, "new", error));
  EXPECT_EQ(error, "нет прав на запись");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  EXPECT_EQ(bytes, old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"design.sav"});
}

TEST_F(FileIOTest, ReadTextFileDecodesAndEndsAtTheFirstZeroByte) {
  const std::string path = Path("ReadMe.txt");
  Put(path, std::string("\xCF\xEE\xEC\xEE\xF9\xFC \x98\r\n\0second line", 22));
  std::string text;
  ASSERT_TRUE(ReadTextFile(path, text));
  EXPECT_EQ(text, "Помощь \xEF\xBF\xBD\r\n");
}

TEST_F(FileIOTest, MissingFileOrFolderIsNotRead) {
  std::string text = "stale";
  EXPECT_FALSE(ReadTextFile(Path("missing.txt"), text));
  EXPECT_EQ(text, "");
  std::string bytes = "stale";
  EXPECT_FALSE(ReadFileBytes(dir_.string(), bytes));  // a folder is not a file
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(FileReadable(dir_.string()));
  EXPECT_FALSE(FileReadable(Path("missing.txt")));
  Put(Path("there.txt"), "");
  EXPECT_TRUE(FileReadable(Path("there.txt")));
}

// A FIFO or a device is no file: it is refused at once, never waited on
// (opening a FIFO that nobody writes would block for good).
TEST_F(FileIOTest, OnlyRegularFilesAreReadAndNoneIsWaitedOn) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ::alarm(30);  // a read that waits ends the test
  for (const std::string& path : {Path("fifo"), std::string("/dev/null"), dir_.string()}) {
    SCOPED_TRACE(path);
    std::string bytes = "stale";
    ReadStatus why = ReadStatus::Ok;
    EXPECT_FALSE(ReadFileBytes(path, bytes, kTextFileCap, &why));
    EXPECT_EQ(why, ReadStatus::Unreadable);
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(FileReadable(path));
    std::string text;
    EXPECT_FALSE(ReadTextFile(path, text));
  }
  ::alarm(0);
}

// A file is read up to its bound and refused beyond it, from its size and
// without being read: a sparse file of 2 GB is refused at once.
TEST_F(FileIOTest, FileAboveItsBoundIsRefusedUnread) {
  const size_t bound = 1000;
  struct Case {
    const char* name;
    off_t size;
    bool read;
  } cases[] = {
      {"empty", 0, true},
      {"at the bound", static_cast<off_t>(bound), true},
      {"one byte more", static_cast<off_t>(bound) + 1, false},
      {"sparse 2 GB", off_t{2} << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("f.txt");
    Put(path, "");
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    std::string bytes = "stale";
    ReadStatus why = ReadStatus::Unreadable;
    EXPECT_EQ(ReadFileBytes(path, bytes, bound, &why), c.read);
    EXPECT_EQ(why, c.read ? ReadStatus::Ok : ReadStatus::TooLarge);
    EXPECT_EQ(bytes.size(), c.read ? static_cast<size_t>(c.size) : 0u);
  }
  EXPECT_EQ(TooLargeMessage("Cores series.txt", kTextFileCap),
            "Файл Cores series.txt слишком велик (больше 100000 байт) и не прочитан.");
}

}  // namespace
}  // namespace kolvar
