// Every series of the shipped catalogue as the user meets it: the automatic
// core choice designs a typical converter on it without a message, and its
// series and core names survive a saved design (whose reader finds each key
// at its first occurrence, inside the stored names too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "cli/CalcReport.h"
#include "design/DesignFile.h"
#include "tests/support/CatalogueFolder.h"
#include "tests/support/StatusTest.h"

namespace fs = std::filesystem;

namespace kolvar {
namespace {

const std::string kDataDir = KOLVAR_DATA_DIR;

std::vector<std::string> SeriesNames() {
  std::string text;
  if (!ReadTextFile(kDataDir + "/Cores series.txt", text).ok()) return {};
  std::vector<std::string> names;
  ParseSeriesList(text, names);
  return names;
}

bool LoadShipped(const std::string& series, CCoreSeries& s) {
  std::string text;
  if (!ReadTextFile(kDataDir + "/" + series + ".txt", text).ok()) return false;
  return ParseSeriesDatabase(text, s).ok();
}

// A program folder holding the shipped catalogue; the test runs in it.
using ShippedFolder = kolvar::testing::CatalogueFolderTest;

// The program's default design is a typical small forward converter:
// 100 kHz, 260…330 V DC, outputs 25 V 2 A, 15 V 0.1 A and 10 V 0.2 A, that
// is 50 + 1.5 + 2 = 53.5 W. The automatic choice ("Автоматический выбор
// магнитопровода") must finish it (status 0: every winding fits, not too
// hot, window not overfilled) on some ring of every series, without a
// message on the way (a loader warning or a refused calculation would be
// one).
TEST_F(ShippedFolder, AutomaticChoiceFinishesA50WattConverterOnEverySeries) {
  const std::vector<std::string> names = SeriesNames();
  ASSERT_GE(names.size(), 12u);
  for (const std::string& series : names) {
    SCOPED_TRACE(series);
    CCoreSeries s;
    ASSERT_TRUE(LoadShipped(series, s));
    CDesignInputs in;
    in.series = series;
    in.core = s.cores[0].name;
    std::string error;
    ASSERT_TRUE(IsOk(WriteDesign(in, "d.sav")));

    cli::CalcOptions options;
    options.command = cli::Command::Autoselect;
    options.format = cli::OutputFormat::Tsv;
    options.file = "d.sav";
    std::string out, err;
    ASSERT_EQ(cli::RunCalc(options, out, err), 0) << err;
    EXPECT_EQ(out.find("message\t"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(("\n" + out).find("\nstatus\t0\n"), std::string::npos) << out.substr(0, 400);

    // The chosen core is one of this series'.
    size_t at = out.find("\ncore\t");
    ASSERT_NE(at, std::string::npos);
    std::istringstream line(out.substr(at + 1, out.find('\n', at + 1) - at - 1));
    std::string tag, index, name;
    std::getline(line, tag, '\t');
    std::getline(line, index, '\t');
    std::getline(line, name);
    bool found = false;
    for (int i = 0; i <= s.lastCore; ++i) found = found || s.cores[static_cast<size_t>(i)].name == name;
    EXPECT_TRUE(found) << name;
  }
}

// A design saved with any shipped series and core reads back with the same
// series, core and every other field as with the default names. A name
// holding the text of a later key (the "F" of "Ferroxcube", say) would make
// that key read the wrong line.
TEST(ShippedSeriesNames, SurviveASavedDesign) {
  CDesignInputs plain;
  plain.F = "150";
  CDesignInputs reference;
  ParseDesign(FormatDesign(plain), reference);
  for (const std::string& series : SeriesNames()) {
    SCOPED_TRACE(series);
    CCoreSeries s;
    ASSERT_TRUE(LoadShipped(series, s));
    for (int i = 0; i <= s.lastCore; ++i) {
      CDesignInputs in = plain;
      in.series = series;
      in.core = s.cores[static_cast<size_t>(i)].name;
      CDesignInputs back;
      ParseDesign(FormatDesign(in), back);
      EXPECT_EQ(back.series, in.series);
      EXPECT_EQ(back.core, in.core);
      back.series = reference.series;
      back.core = reference.core;
      EXPECT_EQ(FormatDesign(back), FormatDesign(reference)) << in.core;
    }
  }
}

}  // namespace
}  // namespace kolvar
