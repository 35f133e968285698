// kolvarqdv-calc runs the main window's design session without a window;
// the main window runs the same session over its controls. For every design
// of the goldens' catalogues and each of the three commands, the
// calculator's machine dump must be that of the headless main window after
// the same steps (the design loaded by the window's own LoadDesign, then
// its flow through the window's events): the messages with their captions
// in order, the lists, the inputs, the result texts and tips, the wire
// spins and the red marks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "cli/CalcReport.h"
#include "tests/support/ShownWindow.h"
#include "ui/Headless.h"

namespace fs = std::filesystem;
using namespace kolvar;

namespace {

const fs::path kGolden = fs::path(KOLVAR_SOURCE_DIR) / "tests" / "golden";

class SessionAndWindow : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("kolvar-session-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(kGolden / GetParam())) {
      fs::copy_file(e.path(), dir_ / e.path().filename());
      if (e.path().extension() == ".sav") designs_.push_back(e.path().filename().string());
    }
    std::sort(designs_.begin(), designs_.end());
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // The dump of the headless main window after `command` on `design`, as
  // the calculator ran it before it ran without a window; empty when the
  // window cannot run it (the calculator's exit code 2).
  static std::string WindowDump(cli::Command command, const std::string& design) {
    ui::HeadlessFactory f;
    CKolvarDlg dlg(f, /*readStateFile=*/false, /*startTimer=*/false);
    auto w = f.Open(CKolvarDlg::Template(), dlg);
    if (w->Ended() || !dlg.LoadDesign(design).ok()) return {};
    bool withStatus = true;
    switch (command) {
      case cli::Command::Evaluate:
        dlg.SelectLoadedCore();
        withStatus = false;
        break;
      case cli::Command::Design: {
        int index = -1;
        for (int i = 0; i < w->ListCount(layout::kListCore) && index < 0; ++i)
          if (w->ListText(layout::kListCore, i) == dlg.inputs.core) index = i;
        if (index < 0) return {};
        w->Pick(layout::kListCore, index);
        break;
      }
      case cli::Command::Autoselect:
        w->Click(layout::kBtnAutoSelect);
        break;
    }
    return cli::FormatTsv(dlg, kolvar::testing::ShownOf(dlg, *w, f.Messages()), withStatus);
  }

  fs::path old_, dir_;
  std::vector<std::string> designs_;
};

TEST_P(SessionAndWindow, CalculatorPrintsWhatTheWindowShows) {
  ASSERT_FALSE(designs_.empty());
  for (cli::Command command :
       {cli::Command::Evaluate, cli::Command::Design, cli::Command::Autoselect}) {
    for (const std::string& design : designs_) {
      SCOPED_TRACE(design + " command " + std::to_string(static_cast<int>(command)));
      cli::CalcOptions o;
      o.command = command;
      o.format = cli::OutputFormat::Tsv;
      o.file = design;
      std::string out, err;
      const int code = cli::RunCalc(o, out, err);
      const std::string window = WindowDump(command, design);
      if (window.empty()) {
        EXPECT_EQ(code, 2) << out;
      } else {
        EXPECT_EQ(code, 0) << err;
        EXPECT_EQ(out, window);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, SessionAndWindow,
                         ::testing::Values("shipped", "edge", "missing"),
                         [](const auto& info) { return std::string(info.param); });

// The calculator's record reads the design back as the window's controls
// do: every field the window shows in an edit or a radio group, and no
// other.
TEST(SessionRecord, ReadsBackTheFieldsTheWindowBinds) {
  for (const CDesignField& f : kDesignFields) {
    SCOPED_TRACE(f.key);
    const bool edit =
        std::any_of(layout::kEditBindings.begin(), layout::kEditBindings.end(),
                    [&](const layout::EditBinding& b) { return std::string(b.key) == f.key; });
    const bool radio =
        std::any_of(layout::kRadioBindings.begin(), layout::kRadioBindings.end(),
                    [&](const layout::RadioBinding& b) { return std::string(b.key) == f.key; });
    EXPECT_EQ(ShownInEdit(f), edit);
    EXPECT_EQ(ShownInRadios(f), radio);
  }
}

}  // namespace
