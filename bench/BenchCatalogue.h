// The catalogue the benchmarks run on: a series list and one series
// database at the limits of the format (100 cores, a 19 × 19 loss table,
// just under 100000 bytes), generated here so that the figures never depend
// on the shipped data. Its cores are made so that for the default design
// only the largest one can be wound: the automatic core choice then runs
// the automatic calculation on every core of the series.
#pragma once

#include <string>

namespace kolvar::bench {

// The series name, that of the default design record, so that a window
// started without a state file loads this series at once.
extern const char* const kSeriesName;
// The second series of the list: the same cores under other names
// (QDVX-... for QDVN-...) and other comments, a database of the same size,
// so that a change of series reads other bytes and shows other entries.
extern const char* const kOtherSeriesName;
// The name of the largest core, that of the default design record, so that
// the start-up evaluates it.
extern const char* const kLargestCore;
// Largest size of a series database file on disk: it must stay below.
constexpr size_t kDatabaseLimit = 100000;

// The series database as it lies on disk (Windows-1251, CR LF), of exactly
// `bytes` bytes (within the range the layout allows, 20000 to 99999);
// `other` gives that of kOtherSeriesName.
std::string SeriesDatabaseBytes(size_t bytes = kDatabaseLimit - 8, bool other = false);

// A legal but pathological series database: 100 large cores (the last of
// them kLargestCore) with a nearly flat loss table of 10^4 W/kg, on which a
// design with outputs of 1 mA is too hot on every core however many turns
// it gains; `other` as for SeriesDatabaseBytes.
std::string PathologicalDatabaseBytes(bool other = false);

// The series list "Cores series.txt" naming kSeriesName and
// kOtherSeriesName (Windows-1251).
std::string SeriesListBytes();

// A temporary folder holding "Cores series.txt" and the series database,
// made the current directory for its lifetime (the program opens its files
// by bare name); the previous directory and an empty disk come back after.
class CTempCatalogue {
 public:
  CTempCatalogue();
  // The same with `database` as the database of kSeriesName and `other`
  // (when not empty) as that of kOtherSeriesName.
  explicit CTempCatalogue(const std::string& database, const std::string& other = "");
  ~CTempCatalogue();
  CTempCatalogue(const CTempCatalogue&) = delete;
  CTempCatalogue& operator=(const CTempCatalogue&) = delete;

  // False when the folder or a file could not be made; `Error` says why.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Dir() const { return dir_; }
  // Size of the series database file written.
  size_t DatabaseSize() const { return databaseSize_; }

 private:
  std::string dir_;
  std::string previous_;
  std::string error_;
  size_t databaseSize_ = 0;
};

}  // namespace kolvar::bench
