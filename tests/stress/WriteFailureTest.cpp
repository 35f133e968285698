// Writes that fail, for saving a design ("Сохранить") and for the state file
// written on exit ("Выход"): a read-only file, a folder nothing can be
// created in, a full disk (made as WriteBlocker.h says), and a name that
// leads to no file but a device or a FIFO. Each time the user is told which
// file, what was there is intact (a file byte for byte, a device or FIFO
// still itself), no temporary file is left, and the window stays open and
// works: once the cause is gone the same command succeeds.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <set>
#include <string>

#include "StressSupport.h"
#include "WriteBlocker.h"
#include "design/DesignFile.h"
#include "tests/support/StatusTest.h"

namespace kolvar::stress {
namespace {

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
  ASSERT_TRUE(ReadDesign(saved, "design2.sav").ok());
  EXPECT_EQ(saved.F, "90");
}

TEST_P(WriteFailure, ExitKeepsTheWindowOpen) {
  CDesignInputs state;
  state.F = "77";
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(state, "KolvarQDV.ini")));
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
  ASSERT_TRUE(ReadDesign(saved, "KolvarQDV.ini").ok());
  EXPECT_EQ(saved.F, "77");
  EXPECT_EQ(saved.ki, "0.5");  // converted by the run before the exit
}

// The same failure, and the user answers OK to "Выйти без сохранения
// состояния?": the program ends without the state file, which stays as it
// was, and leaves no temporary file.
TEST_P(WriteFailure, ExitWithoutTheStateFileWhenTheUserSaysSo) {
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(CDesignInputs{}, "KolvarQDV.ini")));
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

// A state file that leads to a device (a link to a null device, as a user
// keeps no state; here a private node, never /dev/null itself) or is a FIFO,
// and a design saved under a FIFO's name: never replaced by a file, the
// user is told, the window stays open.
TEST_F(StressTest, DeviceOrFifoIsNeverReplaced) {
  const bool device = ::mknod((root_ / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* node;  // in the scratch folder, what the state file leads to
  } cases[] = {{"link to a device", "null"}, {"link to a FIFO", "fifo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.node) == "null" && !device) continue;
    fs::remove(prog_ / "KolvarQDV.ini");
    fs::create_symlink(root_ / c.node, prog_ / "KolvarQDV.ini");
    struct stat was {};
    ASSERT_EQ(::stat((root_ / c.node).c_str(), &was), 0);
    Start();
    const std::set<std::string> entries = FolderEntries(prog_);
    factory_.ClearMessages();
    factory_.Answer(ui::IDOK);      // the error message
    factory_.Answer(ui::IDCANCEL);  // "Выйти без сохранения состояния?": stay
    win_->Click(layout::kBtnExit);
    EXPECT_TRUE(SaidAll({"KolvarQDV.ini", "под этим именем находится"})) << AllMessages();
    ExpectSane();
    struct stat now {};
    ASSERT_EQ(::lstat((root_ / c.node).c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_rdev, was.st_rdev);
    EXPECT_TRUE(fs::is_symlink(prog_ / "KolvarQDV.ini"));
    EXPECT_EQ(FolderEntries(prog_), entries);
    EXPECT_EQ(FolderEntries(root_).size(), device ? 3u : 2u);  // prog, the nodes
  }

  ASSERT_EQ(::mkfifo((prog_ / "pipe.sav").c_str(), 0600), 0);
  factory_.ClearMessages();
  SaveDesign("pipe");
  EXPECT_TRUE(SaidAll({"pipe.sav", "именованный канал"})) << AllMessages();
  ExpectSane();
  EXPECT_EQ(fs::status(prog_ / "pipe.sav").type(), fs::file_type::fifo);
  if (!device) GTEST_SKIP() << "mknod is not permitted here: the device row was not run";
}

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
