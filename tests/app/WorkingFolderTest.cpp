// The working folder: where it is, how an installed program fills it from
// its shipped catalogue without ever replacing a user's file, and where the
// program and kolvarqdv-calc end up working.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/WorkingFolder.h"
#include "catalogue/FileIO.h"
#include "tests/design/TempDir.h"

namespace fs = std::filesystem;
using kolvar::testing::TempDir;

namespace {

// An environment made of the given variables only.
kolvar::EnvLookup Env(std::map<std::string, std::string> vars) {
  // The closure owns the map, and the pointer it hands out points into a string of that map, so it
  // stays valid only as long as this copy of the lookup. An absent name gives nullptr, while a
  // variable set to "" gives a pointer to an empty string; the path cases rely on that difference.
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

std::string Read(const std::string& path) {
  std::string bytes;
  kolvar::ReadFileBytes(path, bytes);
  return bytes;
}

std::string HomeOfUser() {
  // Looks up the real user id in the password database, not HOME. Without an entry the result is
  // empty, and the expected path then starts at "/.local".
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// An installed program under `prefix`: its executable's path, with the
// shipped folder (bin/<relative path>) holding `files`.
std::string InstallFake(const TempDir& dir, const std::map<std::string, std::string>& files) {
  const fs::path bin = dir.Path("prefix/bin");
  // KOLVAR_SHIPPED_FROM_BIN is relative to bin, and lexically_normal folds any ".." in the text
  // alone, without touching the disk. Tests that compare this folder as a string must build it the
  // same way.
  const fs::path shipped = (bin / KOLVAR_SHIPPED_FROM_BIN).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(shipped);
  for (const auto& [name, bytes] : files) dir.Write((shipped / name).string(), bytes);
  // Nothing is written at this path: only its place relative to the shipped folder matters.
  return (bin / "kolvarqdv").string();
}

// "Cores series.txt" is the file whose presence marks a folder as a catalogue; the other two only
// have to be copied along with it.
const std::map<std::string, std::string> kShipped = {
    {"Cores series.txt", "series1=S\r\n"}, {"S.txt", "ro=1\r\n"}, {"ReadMe.txt", "help\r\n"}};

TEST(WorkingFolder, PathFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;
  };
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
  // Each lookup sees only the variables of its own case, so the environment of the test run cannot
  // change the outcome. The one outside input is the password database in the last case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kolvar::WorkingFolderPath(Env(c.env)), c.expected);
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
  // S.txt and ReadMe.txt are still in the folder, so the series file alone decides, not the
  // existence of the folder.
  EXPECT_EQ(kolvar::ShippedFolderOf(exe), "");
  EXPECT_EQ(kolvar::ShippedFolderOf(""), "");
  // The running test is no installed program.
  EXPECT_FALSE(kolvar::CurrentExecutable().empty());
  EXPECT_EQ(kolvar::ShippedFolderOf(kolvar::CurrentExecutable()), "");
}

TEST(WorkingFolder, SeedingCopiesOnlyWhatIsMissing) {
  TempDir dir;
  const std::string shipped = dir.Path("shipped");
  // The name ends in .txt on purpose: it passes a filter by name, and only the check for a regular
  // file keeps it out.
  fs::create_directories(shipped + "/folder.txt");  // not a file: not copied
  for (const auto& [name, bytes] : kShipped) dir.Write("shipped/" + name, bytes);
  dir.Write("shipped/notes.md", "not a catalogue file");
  dir.Write("shipped/.hidden.txt", "hidden");

  // The folder and its missing parents are made.
  const std::string home = dir.Path("data/deeper/KolvarQDV");
  std::string error;
  ASSERT_TRUE(kolvar::SeedWorkingFolder(shipped, home, error)) << error;
  for (const auto& [name, bytes] : kShipped) EXPECT_EQ(Read(home + "/" + name), bytes) << name;
  EXPECT_FALSE(fs::exists(home + "/notes.md"));
  EXPECT_FALSE(fs::exists(home + "/.hidden.txt"));
  EXPECT_FALSE(fs::exists(home + "/folder.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  // The mask strips the file type bits from st_mode; 0700 leaves the new folder open to its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The user's files stay as they are, whatever they are; a removed file
  // comes back.
  dir.Write("data/deeper/KolvarQDV/S.txt", "the user's own");
  fs::remove(home + "/ReadMe.txt");
  fs::remove(home + "/Cores series.txt");
  // A dangling link: a check that follows links would call this name missing, and a copy written
  // through it would create "nowhere". The link itself has to count as the user's entry.
  fs::create_symlink(dir.Path("nowhere"), home + "/Cores series.txt");
  ASSERT_TRUE(kolvar::SeedWorkingFolder(shipped, home, error)) << error;
  EXPECT_EQ(Read(home + "/S.txt"), "the user's own");
  EXPECT_EQ(Read(home + "/ReadMe.txt"), "help\r\n");
  EXPECT_TRUE(fs::is_symlink(home + "/Cores series.txt"));
  EXPECT_FALSE(fs::exists(dir.Path("nowhere")));

  // No temporary file is left behind.
  int entries = 0;
  // directory_iterator also returns names that start with a dot, so a leftover hidden file would
  // show up here. The three entries expected are S.txt, ReadMe.txt and the link.
  for (const auto& e : fs::directory_iterator(home)) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    ++entries;
  }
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
  const Case cases[] = {
      {"a shipped file above the bound",
       [](const TempDir& d) {
         // One byte over the limit must fail, while the next case, with exactly
         // kMaxShippedFileBytes, must be copied: the bound is inclusive.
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
       "Не удается прочитать папку ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.Path("shipped"));
    dir.Write("shipped/Cores series.txt", "series1=S\r\n");
    // Runs after the shipped folder has been filled, so a case can add to it or, like the last
    // one, remove it altogether.
    c.setUp(dir);
    std::string error;
    const bool ok = kolvar::SeedWorkingFolder(dir.Path("shipped"), dir.Path(c.folder), error);
    // An empty message in a case means that seeding is expected to succeed.
    EXPECT_EQ(ok, c.message.empty()) << error;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. An
    // empty message or reason matches any text, which lets the successful case pass both checks.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(WorkingFolder, SeedingIntoAFolderWithoutWriteRights) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  TempDir dir;
  dir.Write("S.txt", "ro=1\r\n");
  fs::create_directories(dir.Path("home"));
  // Read and execute rights still let the folder be listed and entered, so the failure comes from
  // creating the copy in it and not from making the folder.
  fs::permissions(dir.Path("home"), fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  // The temporary folder itself serves as the shipped folder here, with S.txt as its one file to
  // copy; "home" inside it is a directory.
  EXPECT_FALSE(kolvar::SeedWorkingFolder(dir.Path(""), dir.Path("home"), error));
  EXPECT_EQ(error.rfind("Не удается скопировать файл ", 0), 0u) << error;
  EXPECT_NE(error.find("нет прав на запись"), std::string::npos) << error;
}

// The current folder of a call, restored afterwards.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override { old_ = fs::current_path(); }
  // The current folder belongs to the whole process, so without this a later test would start in
  // this one's folder. TearDown also runs when an ASSERT leaves the test early.
  void TearDown() override { fs::current_path(old_); }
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
  EXPECT_FALSE(fs::exists(dir.Path("home")));

  // Installed: seeds its folder and works there.
  ASSERT_TRUE(kolvar::EnterProgramFolder(env, InstallFake(dir, kShipped), error)) << error;
  EXPECT_EQ(Here(), home);
  // The relative name checks two things at once: the catalogue was seeded, and the process now
  // works beside it.
  EXPECT_EQ(Read("Cores series.txt"), "series1=S\r\n");

  // A folder it cannot make: the user is told why.
  fs::current_path(dir.Path("start"));
  // A regular file where the working folder's parent should be, so the folder cannot be made.
  dir.Write("blocked", "");
  EXPECT_FALSE(kolvar::EnterProgramFolder(Env({{"KOLVARQDV_HOME", dir.Path("blocked/KolvarQDV")}}),
                                          InstallFake(dir, kShipped), error));
  EXPECT_EQ(error.rfind("Не удается создать рабочую папку программы ", 0), 0u) << error;
  EXPECT_EQ(Here(), dir.Path("start"));
}

TEST_F(InFolder, CalculatorLooksHereFirstThenInTheWorkingFolder) {
  struct Case {
    const char* name;
    bool catalogueHere;
    bool catalogueInHome;
    bool installed;
    bool movesHome;
  };
  // With a catalogue in both places the current folder wins. With none anywhere the call still
  // succeeds and stays in "start".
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
    // The installed path ends in the main program's name and not the calculator's, which is enough
    // since the shipped folder is found from the bin folder.
    const std::string exe =
        c.installed ? InstallFake(dir, kShipped) : dir.Path("build/cli/kolvarqdv-calc");
    fs::current_path(dir.Path("start"));

    // The call may rewrite this name: after a move to "home", a plain "my.sav" would no longer
    // lead to the file in "start".
    std::string file = "my.sav", error;
    ASSERT_TRUE(
        kolvar::EnterCalcFolder(Env({{"KOLVARQDV_HOME", dir.Path("home")}}), exe, file, error))
        << error;
    EXPECT_EQ(Here(), dir.Path(c.movesHome ? "home" : "start"));
    // The design file named on the command line is still found.
    EXPECT_EQ(Read(file), "design");
    if (c.movesHome) {
      // The contents tell the sources apart: "Home" was already in the working folder and must
      // survive, while "S" can only come from seeding with the shipped files.
      EXPECT_EQ(Read("Cores series.txt"), c.catalogueInHome ? "series1=Home\r\n" : "series1=S\r\n");
    }
    // Leaves the temporary folder before this round's TempDir goes out of scope, rather than
    // waiting for TearDown, which runs only after the last case.
    fs::current_path(old_);
  }
}

}  // namespace
