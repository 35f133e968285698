// Whole-file reads and the write that never destroys the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace kolvar
