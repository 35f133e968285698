// A test fixture: a fresh temporary program folder holding the shipped
// catalogue (every .txt of data/), the current folder while the test runs.
// The program's working folder points at a folder that does not exist, so
// that nothing falls back on the user's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/FileIO.h"

namespace kolvar::testing {

class CatalogueFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("kolvar-folder-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& e : std::filesystem::directory_iterator(KOLVAR_DATA_DIR)) {
      if (e.path().extension() == ".txt")
        std::filesystem::copy_file(e.path(), dir_ / e.path().filename());
    }
    std::filesystem::current_path(dir_);
    ::setenv("KOLVARQDV_HOME", (dir_ / "no-working-folder").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KOLVARQDV_HOME");
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

#ifdef KOLVAR_CALC_EXE
  // Runs the calculator binary with `args` in the folder; returns its exit
  // code with what it printed on each stream.
  static int RunExe(const std::string& args, std::string& out, std::string& err) {
    const std::string cmd = std::string("'") + KOLVAR_CALC_EXE + "' " + args + " >out.tmp 2>err.tmp";
    const int rc = std::system(cmd.c_str());
    ReadFileBytes("out.tmp", out);
    ReadFileBytes("err.tmp", err);
    std::filesystem::remove("out.tmp");
    std::filesystem::remove("err.tmp");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
#endif

  std::filesystem::path old_, dir_;
};

}  // namespace kolvar::testing
