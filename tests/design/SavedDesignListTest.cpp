// Which files of a folder count as saved designs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "design/SavedDesigns.h"

namespace kolvar {
namespace {

using testing::TempDir;

TEST(SavedDesignList, PlainWritableSavFilesOnly) {
  TempDir dir;
  for (const char* name : {"b.sav", "a.sav", "Upper.SAV", "Mixed.Sav", "Кольцо 16.sav", "notes.txt",
                           "design.sav.old", "sav", ".hidden.sav", "ro.sav"})
    dir.Write(name, "[INI_DATA]\r\n");
  ASSERT_EQ(::chmod(dir.Path("ro.sav").c_str(), 0444), 0);
  std::filesystem::create_directory(dir.Path("x.sav"));
  // A link to a design opens like the design; a dangling link does not.
  std::filesystem::create_symlink(dir.Path("a.sav"), dir.Path("link.sav"));
  std::filesystem::create_symlink(dir.Path("gone"), dir.Path("dangling.sav"));

  const std::vector<std::string> expected = {"Mixed.Sav", "Upper.SAV", "a.sav", "b.sav", "link.sav",
                                             "Кольцо 16.sav"};
  EXPECT_EQ(ListSavedDesigns(dir.Path("")), expected);
}

TEST(SavedDesignList, EmptyAndMissingFolders) {
  TempDir dir;
  EXPECT_TRUE(ListSavedDesigns(dir.Path("")).empty());
  EXPECT_TRUE(ListSavedDesigns(dir.Path("missing")).empty());
}

}  // namespace
}  // namespace kolvar
