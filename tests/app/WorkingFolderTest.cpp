// The working folder: where it is, how an installed program fills it from
// its shipped catalogue without ever replacing a user's file, and where the
// program and kolvarqdv-calc end up working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "workfolder/WorkingFolder.h"
#include "catalogue/FileIO.h"
#include "tests/design/TempDir.h"

namespace fs = std::filesystem;
using kolvar::testing::TempDir;

namespace {

// An environment made of the given variables only.
kolvar::EnvLookup Env(std::map<std::string, std::string> vars) {
  // The map is moved into the closure, so the function owns the strings whose c_str() it hands
  // out. A variable set to "" comes back as an empty string and an absent one as nullptr, which
  // lets the cases tell the two apart.
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

// The status of the read is dropped, so a file that cannot be read is noticed only when the caller
// compares the returned bytes with the expected ones.
std::string Read(const std::string& path) {
  std::string bytes;
  kolvar::ReadFileBytes(path, bytes);
  return bytes;
}

// Takes the home folder from the password entry of the real user id, as the expected value when
// HOME is unset. The result is copied into a string at once because getpwuid returns storage that
// a later call may overwrite.
std::string HomeOfUser() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// An installed program under `prefix`: its executable's path, with the
// shipped folder (bin/<relative path>) holding `files`.
std::string InstallFake(const TempDir& dir, const std::map<std::string, std::string>& files) {
  const fs::path bin = dir.Path("prefix/bin");
  // lexically_normal folds any ".." in the joined path without asking the disk, so it works before
  // the folders exist and gives one plain spelling to compare with.
  const fs::path shipped = (bin / KOLVAR_SHIPPED_FROM_BIN).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(shipped);
  for (const auto& [name, bytes] : files) dir.Write((shipped / name).string(), bytes);
  // No file is made at this path. The tests that expect a shipped folder for it therefore rest on
  // the catalogue's place relative to the executable's path, not on an executable being there.
  return (bin / "kolvarqdv").string();
}

// "Cores series.txt" is the entry that marks a folder as a shipped catalogue. The contents all
// differ, so a copy under the wrong name would show, and the seeding test's final count of three
// is the size of this map.
const std::map<std::string, std::string> kShipped = {
    {"Cores series.txt", "series1=S\r\n"}, {"S.txt", "ro=1\r\n"}, {"ReadMe.txt", "help\r\n"}};

TEST(WorkingFolder, PathFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;
  };
  // The cases go down the order of precedence: KOLVARQDV_HOME as it stands, then XDG_DATA_HOME
  // plus /KolvarQDV, then HOME plus /.local/share/KolvarQDV, and last the password entry. Lower
  // variables are often set too, so that taking the wrong one gives a different path.
  const Case cases[] = {
      {"own variable first",
       {{"KOLVARQDV_HOME", "/w/own"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}},
       "/w/own"},
      {"empty own variable is unset",
       {{"KOLVARQDV_HOME", ""}, {"XDG_DATA_HOME", "/x/data"}},
       "/x/data/KolvarQDV"},
      {"XDG data home", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}}, "/x/data/KolvarQDV"},
      {"relative XDG data home is ignored",
       {{"XDG_DATA_HOME", "x/data"}, {"HOME", "/h"}},
       "/h/.local/share/KolvarQDV"},
      {"empty XDG data home is ignored",
       {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "/h/.local/share/KolvarQDV"},
      {"home with a trailing slash", {{"HOME", "/home/u/"}}, "/home/u/.local/share/KolvarQDV"},
      {"home is the root", {{"HOME", "/"}}, "/.local/share/KolvarQDV"},
      {"no HOME: the password database", {}, HomeOfUser() + "/.local/share/KolvarQDV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts out non-empty so that the check below proves a successful call clears the text, not
    // merely that it leaves it alone.
    std::string refusal = "stale";
    EXPECT_EQ(kolvar::WorkingFolderPath(Env(c.env), &refusal), c.expected);
    EXPECT_EQ(refusal, "");
  }

  // A relative own variable would give every start folder a folder of its
  // own: refused, saying why, and no other folder is taken in its place.
  for (const char* relative : {"work/KolvarQDV", ".", "./KolvarQDV", "~/KolvarQDV"}) {
    SCOPED_TRACE(relative);
    std::string refusal;
    // XDG_DATA_HOME and HOME are both usable here, so falling through to either would give a
    // non-empty path and fail the comparison. "~/KolvarQDV" counts as relative because expanding
    // the tilde is the shell's work.
    EXPECT_EQ(kolvar::WorkingFolderPath(
                  Env({{"KOLVARQDV_HOME", relative}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}),
                  &refusal),
              "");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // wording after the quoted path is left open.
    EXPECT_EQ(refusal.rfind("Не удается определить рабочую папку программы: переменная "
                            "KOLVARQDV_HOME задает относительный путь \"" +
                                std::string(relative) + "\"",
                            0),
              0u)
        << refusal;
  }
}

TEST(WorkingFolder, ShippedFolderOnlyForAnInstalledProgram) {
  TempDir dir;
  const std::string exe = InstallFake(dir, kShipped);
  const std::string shipped =
      (fs::path(dir.Path("prefix/bin")) / KOLVAR_SHIPPED_FROM_BIN).lexically_normal().string();
  EXPECT_EQ(kolvar::ShippedFolderOf(exe), shipped);

  // A build tree: no shipped catalogue beside the executable.
  fs::remove(fs::path(shipped) / "Cores series.txt");
  // S.txt and ReadMe.txt are still in the folder at this point: the missing series list alone is
  // enough for the answer to be empty.
  EXPECT_EQ(kolvar::ShippedFolderOf(exe), "");
  EXPECT_EQ(kolvar::ShippedFolderOf(""), "");
  // The running test is no installed program.
  EXPECT_FALSE(kolvar::CurrentExecutable().empty());
  // Holds as long as no "Cores series.txt" lies at the shipped relative path from the folder the
  // test binary is built in.
  EXPECT_EQ(kolvar::ShippedFolderOf(kolvar::CurrentExecutable()), "");
}

TEST(WorkingFolder, SeedingCopiesOnlyWhatIsMissing) {
  TempDir dir;
  const std::string shipped = dir.Path("shipped");
  fs::create_directories(shipped + "/folder.txt");  // not a file: not copied
  for (const auto& [name, bytes] : kShipped) dir.Write("shipped/" + name, bytes);
  dir.Write("shipped/notes.md", "not a catalogue file");
  dir.Write("shipped/.hidden.txt", "hidden");

  // The folder and its missing parents are made.
  const std::string home = dir.Path("data/deeper/KolvarQDV");
  std::string error;
  // Neither "data" nor "data/deeper" exists yet, so this call has to make three levels of folders
  // before it can copy.
  ASSERT_TRUE(kolvar::SeedWorkingFolder(shipped, home, error)) << error;
  for (const auto& [name, bytes] : kShipped) EXPECT_EQ(Read(home + "/" + name), bytes) << name;
  EXPECT_FALSE(fs::exists(home + "/notes.md"));
  EXPECT_FALSE(fs::exists(home + "/.hidden.txt"));
  EXPECT_FALSE(fs::exists(home + "/folder.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the new folder is open to its
  // owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The user's files stay as they are, whatever they are; a removed file
  // comes back.
  dir.Write("data/deeper/KolvarQDV/S.txt", "the user's own");
  fs::remove(home + "/ReadMe.txt");
  fs::remove(home + "/Cores series.txt");
  // The link dangles on purpose. An existence check that follows links would call the name free,
  // and a plain write through it would create "nowhere"; the two checks on the link and its target
  // below rule out both.
  fs::create_symlink(dir.Path("nowhere"), home + "/Cores series.txt");
  ASSERT_TRUE(kolvar::SeedWorkingFolder(shipped, home, error)) << error;
  EXPECT_EQ(Read(home + "/S.txt"), "the user's own");
  EXPECT_EQ(Read(home + "/ReadMe.txt"), "help\r\n");
  EXPECT_TRUE(fs::is_symlink(home + "/Cores series.txt"));
  EXPECT_FALSE(fs::exists(dir.Path("nowhere")));

  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(home)) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    ++entries;
  }
  // The three are S.txt, the restored ReadMe.txt and the link named "Cores series.txt".
  EXPECT_EQ(entries, 3);
}

TEST(WorkingFolder, SeedingFailuresSayWhy) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setUp;
    std::string folder;
    std::string message;  // the beginning of the error
    std::string reason;   // found in the error
  };
  // An empty message marks a case that must succeed. The bound is tried from both sides:
  // kMaxShippedFileBytes + 1 bytes are refused, exactly kMaxShippedFileBytes are copied, and the
  // expected reason spells the number out as 100000.
  const Case cases[] = {
      {"a shipped file above the bound",
       [](const TempDir& d) {
         d.Write("shipped/Big.txt", std::string(kolvar::kMaxShippedFileBytes + 1, 'x'));
       },
       "home", "Не удается прочитать файл ", "больше 100000 байт"},
      {"a shipped file at the bound is copied",
       [](const TempDir& d) {
         d.Write("shipped/Big.txt", std::string(kolvar::kMaxShippedFileBytes, 'x'));
       },
       "home", "", ""},
      {"a file where the folder should be", [](const TempDir& d) { d.Write("home", "x"); }, "home",
       "Не удается создать рабочую папку программы ", "часть пути не является папкой"},
      {"a file where a parent should be", [](const TempDir& d) { d.Write("parent", "x"); },
       "parent/home", "Не удается создать рабочую папку программы ",
       "часть пути не является папкой"},
      {"no shipped folder", [](const TempDir& d) { fs::remove_all(d.Path("shipped")); }, "home",
       "Не удается прочитать папку ", "нет такой папки или файла"},
      {"a link to a missing folder where the folder should be",
       [](const TempDir& d) { fs::create_symlink(d.Path("gone"), d.Path("home")); }, "home",
       "Не удается создать рабочую папку программы ", "ведет в несуществующую папку"},
      {"a link to a missing folder where a parent should be",
       [](const TempDir& d) { fs::create_symlink(d.Path("gone"), d.Path("data")); },
       "data/KolvarQDV", "Не удается создать рабочую папку программы ",
       "ведет в несуществующую папку"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.Path("shipped"));
    dir.Write("shipped/Cores series.txt", "series1=S\r\n");
    // Runs after the sound shipped folder is in place, since one case removes that folder again.
    // Each case has its own TempDir, so no leftovers reach the next one.
    c.setUp(dir);
    std::string error;
    const bool ok = kolvar::SeedWorkingFolder(dir.Path("shipped"), dir.Path(c.folder), error);
    EXPECT_EQ(ok, c.message.empty()) << error;
    // For the succeeding case the message and the reason are empty, and an empty string is found
    // at position 0 of any text, so this check and the next pass without a branch.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The reason is the unit's own Russian text, never the system's English.
    EXPECT_EQ(error.find("No such"), std::string::npos) << error;
  }
}

// A stale copy is recognised by its whole name: a dot, a shipped file's name, a dot and six
// letters or digits. The kept names each break one part of that: five or seven characters, a
// hyphen, a name that is not shipped, no leading dot, a trailing tilde, or another letter case.
TEST(WorkingFolder, SeedingRemovesOnlyItsOwnStaleCopies) {
  TempDir dir;
  fs::create_directories(dir.Path("shipped"));
  for (const auto& [name, bytes] : kShipped) dir.Write("shipped/" + name, bytes);
  fs::create_directories(dir.Path("home"));
  const std::string home = dir.Path("home");
  // The copies a start killed midway left: one of a file the folder lacks,
  // one of a file it already holds.
  const char* stale[] = {".S.txt.AbC123", ".Cores series.txt.x9Y8z7"};
  // Differs from the shipped list, so the last check can tell that removing the stale copy beside
  // it did not bring a fresh copy over the user's file.
  dir.Write("home/Cores series.txt", "series1=Mine\r\n");
  // Entries of the user's that only look alike.
  const char* kept[] = {
      ".S.txt.AbC12",        ".S.txt.AbC1234", ".S.txt.AbC-12", ".notes.txt.AbC123",
      "S.txt.AbC123",        ".S.txt.AbC123~", ".s.txt.AbC123",
  };
  for (const char* name : stale) dir.Write(std::string("home/") + name, "half a cop");
  for (const char* name : kept) dir.Write(std::string("home/") + name, "the user's");
  // This name and the link's below fit the pattern in full, so only their being a folder and a
  // link keeps them. The link's target is read afterwards to show that it was not touched through
  // the link.
  fs::create_directories(home + "/.ReadMe.txt.QQQQQQ");  // a folder of that name
  dir.Write("target", "the user's");
  fs::create_symlink(dir.Path("target"), home + "/.ReadMe.txt.LnK000");  // a link of that name

  std::string error;
  ASSERT_TRUE(kolvar::SeedWorkingFolder(dir.Path("shipped"), home, error)) << error;
  for (const char* name : stale) EXPECT_FALSE(fs::exists(home + "/" + name)) << name;
  for (const char* name : kept) EXPECT_EQ(Read(home + "/" + name), "the user's") << name;
  EXPECT_TRUE(fs::is_directory(home + "/.ReadMe.txt.QQQQQQ"));
  EXPECT_TRUE(fs::is_symlink(home + "/.ReadMe.txt.LnK000"));
  EXPECT_EQ(Read(dir.Path("target")), "the user's");
  EXPECT_EQ(Read(home + "/S.txt"), "ro=1\r\n");
  EXPECT_EQ(Read(home + "/Cores series.txt"), "series1=Mine\r\n");
}

TEST(WorkingFolder, SeedingLeavesTheCopiesOfAnotherStartAlone) {
  // Another start seeding the same folder holds its lock: its copy in
  // progress is no stale one, and this start seeds beside it.
  TempDir dir;
  fs::create_directories(dir.Path("shipped"));
  for (const auto& [name, bytes] : kShipped) dir.Write("shipped/" + name, bytes);
  fs::create_directories(dir.Path("home"));
  dir.Write("home/.S.txt.AbC123", "being written");
  // flock works on any open descriptor, so the folder itself can carry the lock and no lock file
  // has to appear in it.
  const int other = ::open(dir.Path("home").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A flock lock belongs to the open file description, not to the process. This one therefore
  // conflicts with a lock taken through another open of the folder, even though both happen in
  // this test.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::string error;
  // The lock is still held during this call, so seeding must not wait for it: a blocking wait
  // would hang the test here, as the lock is released only further down.
  EXPECT_TRUE(kolvar::SeedWorkingFolder(dir.Path("shipped"), dir.Path("home"), error)) << error;
  EXPECT_EQ(Read(dir.Path("home/.S.txt.AbC123")), "being written");
  EXPECT_EQ(Read(dir.Path("home/S.txt")), "ro=1\r\n");
  ::close(other);

  // Once that start is gone, the next one removes what it left.
  ASSERT_TRUE(kolvar::SeedWorkingFolder(dir.Path("shipped"), dir.Path("home"), error)) << error;
  // Closing the descriptor released the lock. The same file that was left alone before is now a
  // leftover and goes.
  EXPECT_FALSE(fs::exists(dir.Path("home/.S.txt.AbC123")));
}

TEST(WorkingFolder, SeedingIntoAFolderWithoutWriteRights) {
  // The effective user id decides here: for root the permission bits set below would not stop the
  // copy, and the expected failure would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  TempDir dir;
  dir.Write("S.txt", "ro=1\r\n");
  fs::create_directories(dir.Path("home"));
  // Read and execute rights let the folder be listed and entered, so the failure comes from
  // creating the copy and not from an earlier step.
  fs::permissions(dir.Path("home"), fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  // The temporary folder itself plays the shipped one. It also holds "home", which is passed over
  // as it is no file.
  EXPECT_FALSE(kolvar::SeedWorkingFolder(dir.Path(""), dir.Path("home"), error));
  EXPECT_EQ(error.rfind("Не удается скопировать файл ", 0), 0u) << error;
  EXPECT_NE(error.find("нет прав на запись"), std::string::npos) << error;
}

// The current folder of a call, restored afterwards.
class InFolder : public ::testing::Test {
 protected:
  // The current folder belongs to the whole process, so a test that moved it would shift relative
  // paths in the tests after it. TearDown also runs when an ASSERT leaves the test body early.
  void SetUp() override { old_ = fs::current_path(); }
  void TearDown() override { fs::current_path(old_); }
  // The system reports the current folder with links resolved, so comparing it with dir.Path()
  // works only while the temporary folder's own path holds no links.
  static std::string Here() { return fs::current_path().string(); }
  fs::path old_;
};

TEST_F(InFolder, ProgramWorksInItsFolderOnlyWhenInstalled) {
  TempDir dir;
  fs::create_directories(dir.Path("start"));
  fs::current_path(dir.Path("start"));
  const auto env = Env({{"HOME", dir.Path("home")}});
  const std::string home = dir.Path("home/.local/share/KolvarQDV");
  std::string error;

  // From the build tree: stays where it was started, makes nothing.
  fs::create_directories(dir.Path("build/app"));
  ASSERT_TRUE(kolvar::EnterProgramFolder(env, dir.Path("build/app/kolvarqdv"), error)) << error;
  EXPECT_EQ(Here(), dir.Path("start"));
  // Looks at the top of the path, so that even a partly made chain of folders under "home" would
  // be noticed.
  EXPECT_FALSE(fs::exists(dir.Path("home")));

  // Installed: seeds its folder and works there.
  ASSERT_TRUE(kolvar::EnterProgramFolder(env, InstallFake(dir, kShipped), error)) << error;
  EXPECT_EQ(Here(), home);
  // The relative name is found only if the process really moved into the seeded folder.
  EXPECT_EQ(Read("Cores series.txt"), "series1=S\r\n");

  // A folder it cannot make: the user is told why.
  fs::current_path(dir.Path("start"));
  // A file stands where the parent of the working folder would have to be, so "blocked/KolvarQDV"
  // cannot be made.
  dir.Write("blocked", "");
  EXPECT_FALSE(kolvar::EnterProgramFolder(Env({{"KOLVARQDV_HOME", dir.Path("blocked/KolvarQDV")}}),
                                          InstallFake(dir, kShipped), error));
  EXPECT_EQ(error.rfind("Не удается создать рабочую папку программы ", 0), 0u) << error;
  EXPECT_EQ(Here(), dir.Path("start"));
}

TEST_F(InFolder, RelativeOwnFolderIsRefused) {
  // Started from two folders, a relative KOLVARQDV_HOME would make a
  // working folder in each: neither start makes one nor moves.
  TempDir dir;
  const std::string exe = InstallFake(dir, kShipped);
  // HOME is usable, so a silent fallback would create "home/.local"; the loop checks that this
  // does not appear either.
  const auto env = Env({{"KOLVARQDV_HOME", "KolvarQDV"}, {"HOME", dir.Path("home")}});
  for (const char* start : {"start1", "start2"}) {
    SCOPED_TRACE(start);
    fs::create_directories(dir.Path(start));
    fs::current_path(dir.Path(start));
    std::string error;
    EXPECT_FALSE(kolvar::EnterProgramFolder(env, exe, error));
    EXPECT_NE(error.find("относительный путь \"KolvarQDV\""), std::string::npos) << error;
    std::string file = "my.sav";
    EXPECT_FALSE(kolvar::EnterCalcFolder(env, exe, file, error));
    EXPECT_NE(error.find("KOLVARQDV_HOME"), std::string::npos) << error;
    EXPECT_EQ(Here(), dir.Path(start));
    EXPECT_FALSE(fs::exists(dir.Path(start) + "/KolvarQDV"));
    EXPECT_FALSE(fs::exists(dir.Path("home/.local")));
  }
  // The calculator given a catalogue where it starts needs no working folder.
  dir.Write("start1/Cores series.txt", "series1=Here\r\n");
  fs::current_path(dir.Path("start1"));
  std::string file = "my.sav", error;
  // The same environment was refused in the loop above. Now the series list in the start folder
  // settles the matter before KOLVARQDV_HOME counts.
  EXPECT_TRUE(kolvar::EnterCalcFolder(env, exe, file, error)) << error;
  EXPECT_EQ(Here(), dir.Path("start1"));
}

TEST_F(InFolder, SeriesListThatIsNoFileNamesTheFolder) {
  struct Case {
    const char* name;
    std::function<void(const std::string& list, const TempDir&)> make;
    const char* what;  // nullptr: a sound list
  };
  const Case cases[] = {
      {"a folder", [](const std::string& list, const TempDir&) { fs::create_directories(list); },
       "это папка"},
      {"a FIFO",
       [](const std::string& list, const TempDir&) { ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0); },
       "это канал (FIFO)"},
      {"a link to nothing",
       [](const std::string& list, const TempDir& d) {
         fs::create_symlink(d.Path("nowhere"), list);
       },
       "это ссылка на несуществующий файл"},
      {"a link to a folder",
       [](const std::string& list, const TempDir& d) {
         fs::create_directories(d.Path("elsewhere"));
         fs::create_symlink(d.Path("elsewhere"), list);
       },
       "это папка"},
      {"a link to a file",
       [](const std::string& list, const TempDir& d) {
         d.Write("list.txt", "series1=S\r\n");
         fs::create_symlink(d.Path("list.txt"), list);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string exe = InstallFake(dir, kShipped);
    const std::string home = dir.Path("home");
    fs::create_directories(home);
    // The odd entry is put in place before the program starts. Seeding leaves a name that is
    // already taken alone, so the entry is still there when the list is checked.
    c.make(home + "/Cores series.txt", dir);
    fs::create_directories(dir.Path("start"));
    const auto env = Env({{"KOLVARQDV_HOME", home}});
    const std::string message =
        std::string("Файл перечня применяемых в программе материалов Cores series.txt в рабочей "
                    "папке программы ") +
        home + " не может быть прочитан: " + (c.what ? c.what : "") + ".";

    fs::current_path(dir.Path("start"));
    std::string error;
    // Opening a FIFO for reading waits for a writer, and none ever comes here. The kind of the
    // entry must be found out before any open, or that case hangs.
    EXPECT_EQ(kolvar::EnterProgramFolder(env, exe, error), c.what == nullptr);
    EXPECT_EQ(error, c.what ? message : "");
    EXPECT_EQ(Here(), c.what ? dir.Path("start") : home);

    // In the sound case the call above moved into the working folder, so the calculator needs to
    // be put back to start from the same place.
    fs::current_path(dir.Path("start"));
    std::string file = "my.sav";
    EXPECT_EQ(kolvar::EnterCalcFolder(env, exe, file, error), c.what == nullptr);
    EXPECT_EQ(error, c.what ? message : "");
    EXPECT_EQ(Here(), c.what ? dir.Path("start") : home);
    fs::current_path(old_);
  }
}

TEST_F(InFolder, CalculatorLooksHereFirstThenInTheWorkingFolder) {
  struct Case {
    const char* name;
    bool catalogueHere;
    bool catalogueInHome;
    bool installed;
    bool movesHome;
  };
  // The first case has a catalogue in all three places, so only the order of the search keeps it
  // in the start folder. The last has none at all, and the call still succeeds without moving.
  const Case cases[] = {
      {"catalogue here", true, true, true, false},
      {"catalogue only in the working folder", false, true, false, true},
      {"installed, working folder not made yet", false, false, true, true},
      {"no catalogue anywhere", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.Path("start"));
    dir.Write("start/my.sav", "design");
    if (c.catalogueHere) dir.Write("start/Cores series.txt", "series1=Here\r\n");
    if (c.catalogueInHome) {
      fs::create_directories(dir.Path("home"));
      dir.Write("home/Cores series.txt", "series1=Home\r\n");
    }
    const std::string exe =
        c.installed ? InstallFake(dir, kShipped) : dir.Path("build/cli/kolvarqdv-calc");
    fs::current_path(dir.Path("start"));

    std::string file = "my.sav", error;
    ASSERT_TRUE(
        kolvar::EnterCalcFolder(Env({{"KOLVARQDV_HOME", dir.Path("home")}}), exe, file, error))
        << error;
    // With the catalogue only in the working folder, the move happens although the program is not
    // installed: finding the list there is enough.
    EXPECT_EQ(Here(), dir.Path(c.movesHome ? "home" : "start"));
    // The design file named on the command line is still found.
    EXPECT_EQ(Read(file), "design");
    if (c.movesHome) {
      // The text tells where the list came from: "Home" was there before and must not be replaced,
      // "S" can only come from seeding the shipped files.
      EXPECT_EQ(Read("Cores series.txt"), c.catalogueInHome ? "series1=Home\r\n" : "series1=S\r\n");
    }
    // Leaves the folder before this round's TempDir is destroyed, so the process does not stand in
    // a removed folder.
    fs::current_path(old_);
  }
}

}  // namespace
