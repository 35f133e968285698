// Whole-file reads and the write that never destroys the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/FileIO.h"
#include "tests/support/StatusTest.h"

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
  ASSERT_TRUE(IsOk(WriteFileAtomic(path, "first\r\n")));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes).ok());
  EXPECT_EQ(bytes, "first\r\n");
  ASSERT_TRUE(IsOk(WriteFileAtomic(path, std::string("\xCF\xE5\x00x", 4))));
  ASSERT_TRUE(ReadFileBytes(path, bytes).ok());
  EXPECT_EQ(bytes, std::string("\xCF\xE5\x00x", 4));                // bytes as given, NUL included
  EXPECT_EQ(Entries(), std::vector<std::string>{"KolvarQDV.ini"});  // no temporary left
}

TEST_F(FileIOTest, MissingFolderFailsWithAReason) {
  const std::string path = Path("no such folder/a.sav");
  const Status error = WriteFileAtomic(path, "x");
  EXPECT_TRUE(error.IsWriteFailed());
  EXPECT_EQ(error.file(), path);
  EXPECT_EQ(error.message(), "папка не найдена");  // told in the program's language
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FileIOTest, ReadOnlyFileIsRefusedAndKeptByteForByte) {
  const std::string path = Path("design.sav");
  const std::string old = "[INI_DATA]\r\nF=100\r\n";
  Put(path, old);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Refused even for a user (root) whom the system would let write it.
  const Status error = WriteFileAtomic(path, "new");
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.message(), "нет прав на запись");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes).ok());
  EXPECT_EQ(bytes, old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"design.sav"});
}

TEST_F(FileIOTest, ReadTextFileDecodesAndEndsAtTheFirstZeroByte) {
  const std::string path = Path("ReadMe.txt");
  Put(path, std::string("\xCF\xEE\xEC\xEE\xF9\xFC \x98\r\n\0second line", 22));
  std::string text;
  ASSERT_TRUE(ReadTextFile(path, text).ok());
  EXPECT_EQ(text, "Помощь \xEF\xBF\xBD\r\n");
}

TEST_F(FileIOTest, MissingFileOrFolderIsNotRead) {
  std::string text = "stale";
  EXPECT_FALSE(ReadTextFile(Path("missing.txt"), text).ok());
  EXPECT_EQ(text, "");
  std::string bytes = "stale";
  EXPECT_FALSE(ReadFileBytes(dir_.string(), bytes).ok());  // a folder is not a file
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(FileReadable(dir_.string()));
  EXPECT_FALSE(FileReadable(Path("missing.txt")));
  Put(Path("there.txt"), "");
  EXPECT_TRUE(FileReadable(Path("there.txt")));
}

// Temporary files that a killed write left (the program's name patterns,
// older than a minute) are removed by the next write in that folder; a
// fresh one (a write in progress) and everything else stay.
TEST_F(FileIOTest, NextWriteRemovesStaleTemporaries) {
  const struct {
    const char* name;
    bool stale;  // older than a minute
    bool removed;
  } files[] = {
      {".KolvarQDV-a1B2c3", true, true},
      {".design.sav.Xy12Zq", true, true},   // the pattern of earlier versions
      {".Проект 1.SAV.abcdef", true, true},
      {".KolvarQDV.ini.Q1w2E3", true, true},
      {".KolvarQDV-fresh1", false, false},  // a write in progress
      {".KolvarQDV-a1B2c", true, false},    // not six characters
      {".notes.txt.abcdef", true, false},   // not a design nor the state file
      {"design.sav.abcdef", true, false},   // not hidden
      {".design.sav.ab-def", true, false},
  };
  const timespec old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const auto& f : files) {
    Put(Path(f.name), "partial");
    if (f.stale) {
      ASSERT_EQ(::utimensat(AT_FDCWD, Path(f.name).c_str(), old, 0), 0);
    }
  }
  fs::create_directory(Path(".KolvarQDV-dir123"));  // a folder is never removed
  ASSERT_EQ(::utimensat(AT_FDCWD, Path(".KolvarQDV-dir123").c_str(), old, 0), 0);

  std::string error;
  ASSERT_TRUE(IsOk(WriteFileAtomic(Path("a.sav"), "x")));
  for (const auto& f : files) EXPECT_EQ(fs::exists(Path(f.name)), !f.removed) << f.name;
  EXPECT_TRUE(fs::is_directory(Path(".KolvarQDV-dir123")));
}

// A symbolic link is written through: the file it leads to (along a chain
// of links, relative ones from their own folder) gets the new bytes and
// keeps its permissions, the links stay links, no temporary is left in
// either folder. A link to no file yet creates it; a loop of links fails.
TEST_F(FileIOTest, WritesThroughSymbolicLinks) {
  fs::create_directory(Path("real"));
  Put(Path("real/t.sav"), "old");
  ASSERT_EQ(::chmod(Path("real/t.sav").c_str(), 0600), 0);
  fs::create_symlink("real/t.sav", Path("first.sav"));
  fs::create_symlink("first.sav", Path("second.sav"));
  std::string error;
  ASSERT_TRUE(IsOk(WriteFileAtomic(Path("second.sav"), "new")));
  EXPECT_TRUE(fs::is_symlink(Path("second.sav")));
  EXPECT_TRUE(fs::is_symlink(Path("first.sav")));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(Path("real/t.sav"), bytes).ok());
  EXPECT_EQ(bytes, "new");
  struct stat st {};
  ASSERT_EQ(::stat(Path("real/t.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries().size(), 3u);  // real, first.sav, second.sav
  EXPECT_EQ(fs::directory_iterator(Path("real"))->path().filename(), "t.sav");

  fs::create_symlink(Path("real/new.sav"), Path("dangling.sav"));
  ASSERT_TRUE(IsOk(WriteFileAtomic(Path("dangling.sav"), "made")));
  ASSERT_TRUE(ReadFileBytes(Path("real/new.sav"), bytes).ok());
  EXPECT_EQ(bytes, "made");

  fs::create_symlink("loop2.sav", Path("loop1.sav"));
  fs::create_symlink("loop1.sav", Path("loop2.sav"));
  const Status loop = WriteFileAtomic(Path("loop1.sav"), "x");
  EXPECT_FALSE(loop.ok());
  EXPECT_EQ(loop.message(), "слишком длинная цепочка символических ссылок");
}

// Only a regular file is replaced, or a new one made: a FIFO, a device (a
// private node made here, never one of /dev), a socket, a folder, or a link
// to one of them is refused with a reason naming what is there, stays what it
// was, and nothing is made beside it. Nothing is opened, so a FIFO that
// nobody reads never holds the write.
TEST_F(FileIOTest, ReplacesOnlyARegularFile) {
  fs::create_directory(Path("nodes"));
  ASSERT_EQ(::mkfifo(Path("nodes/fifo").c_str(), 0600), 0);
  const bool device =
      ::mknod(Path("nodes/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  const bool socket = ::mknod(Path("nodes/socket").c_str(), S_IFSOCK | 0600, 0) == 0;
  fs::create_directory(Path("nodes/folder"));
  const char* const kDevice = "под этим именем находится устройство, а не файл";
  const char* const kFifo = "под этим именем находится именованный канал, а не файл";
  const struct {
    const char* path;  // in the test's folder
    const char* node;  // what it leads to
    const char* reason;
    bool made;
  } cases[] = {
      {"nodes/fifo", "nodes/fifo", kFifo, true},
      {"to-fifo.ini", "nodes/fifo", kFifo, true},
      {"nodes/null", "nodes/null", kDevice, device},
      {"KolvarQDV.ini", "nodes/null", kDevice, device},
      {"nodes/socket", "nodes/socket", "под этим именем находится сокет, а не файл", socket},
      {"nodes/folder", "nodes/folder", "под этим именем находится папка", true},
      {"to-folder.sav", "nodes/folder", "под этим именем находится папка", true},
  };
  fs::create_symlink("nodes/fifo", Path("to-fifo.ini"));
  fs::create_symlink("nodes/null", Path("KolvarQDV.ini"));  // "keep no state"
  fs::create_symlink(Path("nodes/folder"), Path("to-folder.sav"));
  const std::vector<std::string> top = Entries();
  ::alarm(30);  // a write that waits on the FIFO ends the test
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (!c.made) continue;
    struct stat was {};
    ASSERT_EQ(::lstat(Path(c.node).c_str(), &was), 0);
    const Status why = WriteFileAtomic(Path(c.path), "new");
    EXPECT_TRUE(why.IsWriteFailed());
    EXPECT_EQ(why.file(), Path(c.path));
    EXPECT_EQ(why.message(), c.reason);
    struct stat now {};
    ASSERT_EQ(::lstat(Path(c.node).c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_rdev, was.st_rdev);
    EXPECT_EQ(Entries(), top);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("nodes")), fs::directory_iterator()),
              2 + device + socket);
  }
  ::alarm(0);
  if (!device) GTEST_SKIP() << "mknod is not permitted here: the device rows were not run";
}

// Every name the system allows can be written, up to 255 bytes: the
// temporary file's name does not grow with it.
TEST_F(FileIOTest, WritesNamesUpToTheSystemsLimit) {
  for (size_t length : {248u, 255u}) {
    const std::string name = std::string(length - 4, 'd') + ".sav";
    EXPECT_TRUE(IsOk(WriteFileAtomic((dir_ / name).string(), "x"))) << length;
  }
  const Status error = WriteFileAtomic((dir_ / (std::string(252, 'd') + ".sav")).string(), "x");
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.message(), "слишком длинное имя файла");
}

// Every reason of a failed write is Russian: no Latin letter in it.
TEST(WriteErrorText, EveryErrorHasARussianReason) {
  for (int err = 1; err < 134; ++err) {
    const std::string reason = WriteErrorText(err);
    EXPECT_FALSE(reason.empty()) << err;
    for (char c : reason) EXPECT_FALSE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << err << ": " << reason;
  }
  EXPECT_EQ(WriteErrorText(EXDEV), "файл нельзя перенести между дисками");
  EXPECT_EQ(WriteErrorText(ENOTRECOVERABLE), "ошибка записи (код 131)");
}

// A FIFO or a device is no file: it is refused at once, never waited on
// (opening a FIFO that nobody writes would block for good).
TEST_F(FileIOTest, OnlyRegularFilesAreReadAndNoneIsWaitedOn) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ::alarm(30);  // a read that waits ends the test
  for (const std::string& path : {Path("fifo"), std::string("/dev/null"), dir_.string()}) {
    SCOPED_TRACE(path);
    std::string bytes = "stale";
    const Status why = ReadFileBytes(path, bytes, kTextFileCap);
    EXPECT_TRUE(why.IsNotFound());
    EXPECT_EQ(why.file(), path);
    EXPECT_EQ(why.message(), "");
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(FileReadable(path));
    std::string text;
    EXPECT_FALSE(ReadTextFile(path, text).ok());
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
    const Status why = ReadFileBytes(path, bytes, bound);
    EXPECT_EQ(why.ok(), c.read);
    EXPECT_EQ(why.IsTooLarge(), !c.read);
    EXPECT_EQ(why.message(), c.read ? "" : TooLargeMessage(path, bound));
    EXPECT_EQ(bytes.size(), c.read ? static_cast<size_t>(c.size) : 0u);
  }
  // A file longer than its size says (the system's own files say 0) is
  // read on to its end, and refused once it passes the bound.
  std::string status;
  ASSERT_TRUE(ReadFileBytes("/proc/self/status", status, bound * 100).ok());
  EXPECT_GT(status.size(), 200u);
  EXPECT_EQ(status.rfind("Name:", 0), 0u);
  EXPECT_NE(status.find("VmHWM:"), std::string::npos);
  EXPECT_TRUE(ReadFileBytes("/proc/self/status", status, 100).IsTooLarge());
  EXPECT_EQ(status, "");
  EXPECT_EQ(TooLargeMessage("Cores series.txt", kTextFileCap),
            "Файл Cores series.txt слишком велик (больше 100000 байт) и не прочитан.");
}

}  // namespace
}  // namespace kolvar
