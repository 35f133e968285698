// What the stress tests share: a scratch program folder holding a copy of
// the shipped catalogue (the current directory while a test runs, since the
// program opens its files by bare name), the main window opened on it through
// the headless back end, and the scan of everything the window shows for
// figures that are not numbers ("nan", "inf").
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "app/FileDialogs.h"
#include "ui/Headless.h"

namespace kolvar::stress {

namespace fs = std::filesystem;

inline const char* const kWarn = "Внимание!";
inline const char* const kError = "Ошибка!";
inline const char* const kDefaultSeriesFile = "QDVN-TH cores.txt";  // series1, the default
inline const char* const kSecondSeriesFile = "QDVB-TH cores.txt";   // series2
inline constexpr int kShippedCores = 15;                            // cores of "QDVN-TH cores"

// Reads a file whole ("" when missing).
inline std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline fs::path Corpus(const std::string& name) {
  return fs::path(KOLVAR_FIXTURE_DIR) / "stress" / name;
}

// True iff `text` holds "nan" or "inf" (any letter case) not inside a word:
// what printf makes of a figure that is not a finite number.
inline bool ShowsNonFinite(const std::string& text) {
  std::string low = text;
  std::transform(low.begin(), low.end(), low.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"nan", "inf"}) {
    for (size_t p = low.find(word); p != std::string::npos; p = low.find(word, p + 1)) {
      if (p == 0 || !std::isalpha(static_cast<unsigned char>(low[p - 1]))) return true;
    }
  }
  return false;
}

// A scratch folder `root` with the program's folder `root/prog` inside,
// filled with the shipped catalogue and made the current directory; the
// main window opened there on demand.
class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "kolvar-stress-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    prog_ = root_ / "prog";
    fs::create_directory(prog_);
    for (const fs::directory_entry& e : fs::directory_iterator(KOLVAR_DATA_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), prog_ / e.path().filename());
    fs::current_path(prog_);
  }

  void TearDown() override {
    win_.reset();
    dlg_.reset();
    fs::current_path(oldCwd_);
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Puts corpus file `name` into the program's folder as `as`.
  void Install(const std::string& name, const std::string& as) {
    fs::copy_file(Corpus(name), prog_ / as, fs::copy_options::overwrite_existing);
  }

  // Opens the main window (start-up up to the timer).
  void Open() {
    win_.reset();
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    win_ = factory_.Open(CKolvarDlg::Template(), *dlg_);
    ASSERT_TRUE(win_);
  }

  // Opens the main window and lets the start-up timer fire, as a user who
  // waits for the first results.
  void Start() {
    Open();
    ASSERT_FALSE(win_->Ended());
    ASSERT_TRUE(win_->FireTimer(layout::kStartupTimer));
  }

  // Loads the saved design `file` through the open dialog: picks it in the
  // list and clicks "Открыть".
  void LoadDesign(const std::string& file) {
    factory_.Script(kOpenFileDlgId, [file](ui::HeadlessWindow& d) {
      int i = d.ListFindPrefix(kIdcFileList, file);
      ASSERT_GE(i, 0) << file << " is not listed";
      d.Pick(kIdcFileList, i);
      d.Click(ui::IDOK);
    });
    win_->Click(layout::kBtnLoad);
  }

  // Saves under `name` through the save dialog (the replacement question,
  // if any, is answered OK).
  void SaveDesign(const std::string& name) {
    factory_.Script(kSaveFileDlgId, [name](ui::HeadlessWindow& d) {
      d.Paste(kIdcSaveFileName, name);
      d.Click(ui::IDOK);
    });
    win_->Click(layout::kBtnSave);
  }

  // Everything the window shows that is not a finite figure: the result
  // controls (1041..1112), every input edit except `skipEdit` (the field the
  // user typed into keeps the user's text) and the 14 result tooltips.
  std::vector<std::string> NonFiniteShown(int skipEdit = 0) const {
    std::vector<std::string> bad;
    for (int id : layout::kResultIds) {
      std::string t = win_->GetText(id);
      if (ShowsNonFinite(t)) bad.push_back("result " + std::to_string(id) + ": " + t);
    }
    for (const auto& b : layout::kEditBindings) {
      if (b.id == skipEdit) continue;
      std::string t = win_->GetText(b.id);
      if (ShowsNonFinite(t)) bad.push_back(std::string("edit ") + b.key + ": " + t);
    }
    for (const auto& tool : layout::kResultTools) {
      std::string t = win_->ToolText(tool.tool);
      if (ShowsNonFinite(t)) bad.push_back("tooltip " + std::to_string(tool.tool) + ": " + t);
    }
    return bad;
  }

  // The window is still open, shows only finite figures and every message
  // so far is a complete one with a caption of the program.
  void ExpectSane(int skipEdit = 0) const {
    ASSERT_TRUE(win_);
    EXPECT_FALSE(win_->Ended()) << "the window closed";
    std::vector<std::string> bad = NonFiniteShown(skipEdit);
    EXPECT_TRUE(bad.empty()) << Join(bad);
    for (const ui::ShownMessage& m : factory_.Messages()) {
      EXPECT_FALSE(m.text.empty());
      EXPECT_TRUE(m.caption == kWarn || m.caption == kError) << m.caption << ": " << m.text;
    }
  }

  // True iff one message holds every one of `parts`.
  bool SaidAll(const std::vector<std::string>& parts) const {
    for (const ui::ShownMessage& m : factory_.Messages()) {
      bool all = true;
      for (const std::string& p : parts) all = all && m.text.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  std::string AllMessages() const {
    std::string s;
    for (const ui::ShownMessage& m : factory_.Messages())
      s += "[" + m.caption + "] " + m.text + "\n";
    return s.empty() ? "(no message)" : s;
  }

  static std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
  }

  // A good design on the good series computes: no message and a filled,
  // finite window (the core label, the window fill and the temperature).
  void ExpectComputed() const {
    EXPECT_TRUE(factory_.Messages().empty()) << AllMessages();
    EXPECT_FALSE(win_->GetText(1041).empty()) << "no core label";
    EXPECT_FALSE(win_->GetText(layout::kResultFill).empty()) << "no window fill";
    EXPECT_FALSE(win_->GetText(layout::kResultTemp).empty()) << "no temperature";
    ExpectSane();
  }

  fs::path oldCwd_, root_, prog_;
  ui::HeadlessFactory factory_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<ui::HeadlessWindow> win_;
};

}  // namespace kolvar::stress
