// Writes that fail, for saving a design ("Сохранить") and for the state file
// written on exit ("Выход"): a read-only file, a folder nothing can be
// created in, a full disk. We run as root in CI, so permission bits alone
// would not stop a write: the folder is made immutable or append-only
// (chattr +i, +a, skipped where the file system does not support them: an
// append-only folder takes a new file but never lets it be renamed or
// removed) and the full disk is a file
// size limit (RLIMIT_FSIZE, with SIGXFSZ ignored, restored afterwards).
// Each time the user is told which file, the file that was there is intact
// byte for byte, no temporary file is left, and the window stays open and
// works: once the cause is gone the same command succeeds.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>

#include "StressSupport.h"
#include "design/DesignFile.h"

namespace kolvar::stress {
namespace {

enum class Failure { ReadOnlyFile, ImmutableFolder, AppendOnlyFolder, DiskFull };

const char* Name(Failure f) {
  switch (f) {
    case Failure::ReadOnlyFile:
      return "ReadOnlyFile";
    case Failure::ImmutableFolder:
      return "ImmutableFolder";
    case Failure::AppendOnlyFolder:
      return "AppendOnlyFolder";
    case Failure::DiskFull:
      return "DiskFull";
  }
  return "?";
}

// Makes writes to `file` in `folder` fail while it lives (when Active()).
class WriteBlocker {
 public:
  WriteBlocker(Failure f, const fs::path& folder, const fs::path& file)
      : f_(f), folder_(folder), file_(file) {
    switch (f_) {
      case Failure::ReadOnlyFile:
        fs::permissions(file_,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        active_ = true;
        break;
      case Failure::ImmutableFolder:
        active_ = Chattr("+i");
        if (active_) {
          // A file system that takes the flag may still not honour it.
          std::ofstream probe(folder_ / "probe");
          if (probe) {
            probe.close();
            Lift();
            fs::remove(folder_ / "probe");
            active_ = false;
          }
        }
        break;
      case Failure::AppendOnlyFolder: {
        // Honoured where a file made before cannot be removed.
        std::ofstream(folder_ / ".probe").close();
        active_ = Chattr("+a");
        std::error_code ec;
        if (active_ && fs::remove(folder_ / ".probe", ec)) {
          Chattr("-a");
          active_ = false;
        }
        if (!active_) fs::remove(folder_ / ".probe", ec);
        break;
      }
      case Failure::DiskFull: {
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        struct rlimit small = oldLimit_;
        small.rlim_cur = 64;  // bytes: far less than a design file
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        break;
      }
    }
  }
  ~WriteBlocker() { Lift(); }
  WriteBlocker(const WriteBlocker&) = delete;
  WriteBlocker& operator=(const WriteBlocker&) = delete;

  bool Active() const { return active_; }

  void Lift() {
    if (!active_) return;
    active_ = false;
    switch (f_) {
      case Failure::ReadOnlyFile:
        fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
        break;
      case Failure::ImmutableFolder:
        Chattr("-i");
        break;
      case Failure::AppendOnlyFolder:
        Chattr("-a");
        fs::remove(folder_ / ".probe");
        break;
      case Failure::DiskFull:
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        ::signal(SIGXFSZ, oldSignal_);
        break;
    }
  }

 private:
  bool Chattr(const char* flag) const {
    std::string cmd = std::string("chattr ") + flag + " '" + folder_.string() + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }

  Failure f_;
  fs::path folder_, file_;
  bool active_ = false;
  struct rlimit oldLimit_ {};
  void (*oldSignal_)(int) = SIG_DFL;
};

std::set<std::string> FolderEntries(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    names.insert(e.path().filename());
  return names;
}

class WriteFailure : public StressTest, public ::testing::WithParamInterface<Failure> {
 protected:
  // The message that names `file` with a caption of the program.
  void ExpectToldAbout(const std::string& file) {
    SCOPED_TRACE(AllMessages());
    EXPECT_TRUE(SaidAll({file})) << "no message naming " << file;
    ExpectSane();
  }
};

TEST_P(WriteFailure, SaveKeepsThePreviousFile) {
  Start();
  SaveDesign("design");
  ASSERT_TRUE(factory_.Messages().empty()) << AllMessages();
  const std::string before = Slurp(prog_ / "design.sav");
  ASSERT_FALSE(before.empty());
  const std::set<std::string> entries = FolderEntries(prog_);

  win_->Paste(layout::kEditF, "90");
  factory_.ClearMessages();
  {
    WriteBlocker block(GetParam(), prog_, prog_ / "design.sav");
    if (!block.Active()) GTEST_SKIP() << "cannot make " << Name(GetParam()) << " here";
    SaveDesign("design");
  }
  ExpectToldAbout("design.sav");
  EXPECT_EQ(Slurp(prog_ / "design.sav"), before) << "the previous design was changed";
  EXPECT_EQ(FolderEntries(prog_), entries) << "a temporary file was left behind";

  // The window still works: a run, and a save once writing is possible.
  factory_.ClearMessages();
  win_->Click(layout::kBtnStart);
  ExpectComputed();
  SaveDesign("design2");
  EXPECT_TRUE(factory_.Messages().empty()) << AllMessages();
  CDesignInputs saved;
  ASSERT_EQ(ReadDesign(saved, "design2.sav"), 1);
  EXPECT_EQ(saved.F, "90");
}

TEST_P(WriteFailure, ExitKeepsTheWindowOpen) {
  CDesignInputs state;
  state.F = "77";
  std::string error;
  ASSERT_TRUE(WriteDesign(state, "KolvarQDV.ini", error)) << error;
  const std::string before = Slurp(prog_ / "KolvarQDV.ini");
  Start();
  ASSERT_EQ(win_->GetText(layout::kEditF), "77");
  const std::set<std::string> entries = FolderEntries(prog_);

  factory_.ClearMessages();
  {
    WriteBlocker block(GetParam(), prog_, prog_ / "KolvarQDV.ini");
    if (!block.Active()) GTEST_SKIP() << "cannot make " << Name(GetParam()) << " here";
    factory_.Answer(ui::IDOK);      // the error message
    factory_.Answer(ui::IDCANCEL);  // "Выйти без сохранения состояния?": stay
    win_->Click(layout::kBtnExit);
  }
  ExpectToldAbout("KolvarQDV.ini");
  ASSERT_EQ(factory_.Messages().size(), 2u) << AllMessages();
  EXPECT_EQ(factory_.Messages()[1].text, "Выйти без сохранения состояния?");
  EXPECT_EQ(factory_.Messages()[1].caption, kWarn);
  EXPECT_EQ(Slurp(prog_ / "KolvarQDV.ini"), before) << "the state file was changed";
  EXPECT_EQ(FolderEntries(prog_), entries) << "a temporary file was left behind";

  factory_.ClearMessages();
  win_->Click(layout::kBtnStart);
  ExpectComputed();
  win_->Click(layout::kBtnExit);
  EXPECT_TRUE(win_->Ended());
  EXPECT_TRUE(factory_.Messages().empty()) << AllMessages();
  CDesignInputs saved;
  ASSERT_EQ(ReadDesign(saved, "KolvarQDV.ini"), 1);
  EXPECT_EQ(saved.F, "77");
  EXPECT_EQ(saved.ki, "0.5");  // converted by the run before the exit
}

// The same failure, and the user answers OK to "Выйти без сохранения
// состояния?": the program ends without the state file, which stays as it
// was, and leaves no temporary file.
TEST_P(WriteFailure, ExitWithoutTheStateFileWhenTheUserSaysSo) {
  std::string error;
  ASSERT_TRUE(WriteDesign(CDesignInputs{}, "KolvarQDV.ini", error)) << error;
  const std::string before = Slurp(prog_ / "KolvarQDV.ini");
  Start();
  win_->Paste(layout::kEditF, "90");
  const std::set<std::string> entries = FolderEntries(prog_);
  factory_.ClearMessages();
  {
    WriteBlocker block(GetParam(), prog_, prog_ / "KolvarQDV.ini");
    if (!block.Active()) GTEST_SKIP() << "cannot make " << Name(GetParam()) << " here";
    win_->PressEsc();  // every answer OK
  }
  EXPECT_TRUE(win_->Ended());
  EXPECT_TRUE(SaidAll({"KolvarQDV.ini"})) << AllMessages();
  EXPECT_TRUE(SaidAll({"Выйти без сохранения состояния?"})) << AllMessages();
  EXPECT_EQ(Slurp(prog_ / "KolvarQDV.ini"), before);
  EXPECT_EQ(FolderEntries(prog_), entries);
}

INSTANTIATE_TEST_SUITE_P(Stress, WriteFailure,
                         ::testing::Values(Failure::ReadOnlyFile, Failure::ImmutableFolder,
                                           Failure::AppendOnlyFolder, Failure::DiskFull),
                         [](const ::testing::TestParamInfo<Failure>& i) { return Name(i.param); });

// A name typed with a folder that does not exist: told, nothing written,
// and the next save to a plain name works.
TEST_F(StressTest, SaveIntoMissingFolder) {
  Start();
  const std::set<std::string> entries = FolderEntries(prog_);
  factory_.ClearMessages();
  SaveDesign("no-such-folder/design");
  {
    SCOPED_TRACE(AllMessages());
    EXPECT_TRUE(SaidAll({"no-such-folder/design.sav"}));
    ExpectSane();
  }
  EXPECT_FALSE(fs::exists(prog_ / "no-such-folder"));
  EXPECT_EQ(FolderEntries(prog_), entries);

  factory_.ClearMessages();
  SaveDesign("design");
  EXPECT_TRUE(factory_.Messages().empty()) << AllMessages();
  EXPECT_TRUE(fs::exists(prog_ / "design.sav"));
}

}  // namespace
}  // namespace kolvar::stress
