// The core catalogue in memory: one core size (CCoreRecord), one loaded
// core series with its material data (CCoreSeries), and the readers of the
// series list "Cores series.txt" and of a series database "<series>.txt".
//
// The readers take the file's text (UTF-8, already decoded) and never touch
// a window: the main window opens the files, shows the messages and fills
// its lists from what they return.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Status.h"

namespace kolvar {

constexpr int kMaxCores = 100;  // core table slots
constexpr int kMaxGrid = 19;    // flux densities, frequencies

// One core size of a series.
struct CCoreRecord {
  std::string name;            // from the header, begins with "QDV"
  std::string OD0, ID0, H0;    // nominal sizes as written (core label only)
  double OD = 0, ID = 0, OH = 0;  // mm, used by the calculation
  double le = 0;               // effective magnetic path length, mm
  double Ae = 0;               // effective cross-section, mm²
  double Wa = 0;               // window area ID²·π/4, mm²

  bool operator==(const CCoreRecord&) const = default;
};

struct CMuEntry {
  double F = 0;   // kHz
  double mu = 0;  // relative permeability at F

  bool operator==(const CMuEntry&) const = default;
};

// One loaded core series. Loading another series overwrites it in place.
struct CCoreSeries {
  std::array<CCoreRecord, kMaxCores> cores{};
  int lastCore = -1;  // index of the last loaded core; -1 before any
  int nB = 0;         // flux-density columns of the loss table
  int nF = 0;         // frequency rows of the loss table
  // [0][1..nB]: flux densities in T; [1..nF][0]: frequencies in kHz;
  // [v][k]: specific loss in W/kg at (F_v, B_k), 0 = no data.
  double lossTable[20][20] = {};
  std::array<CMuEntry, 20> muTable{};  // entries 1..nF used
  double mu = 0;    // permeability in use
  double ro = 0;    // density, g/cm³
  double dB = 0;    // largest flux swing, T
  double tmax = 0;  // highest temperature, °C
  // False when the series cannot be computed on: a loss table with fewer
  // than two frequencies or flux densities, frequencies or flux densities
  // that are not finite positive numbers or do not strictly ascend, a
  // frequency outside 0.01..100000 kHz, a negative or non-finite loss or
  // permeability; a core whose OD, ID, OH, le or Ae is not finite or, when
  // not zero, has a magnitude no ferrite ring has (OD, ID, OH outside
  // 0.1..2000 mm, le outside 0.1..10000 mm, Ae outside 0.001..4000000 mm²);
  // or an ro, dB or tmax (read now or kept from an
  // earlier load) that is not a finite positive number. The calculation
  // runs refuse such a series.
  bool lossDataUsable = true;
  // Why the series cannot be computed on when lossDataUsable is false: its
  // first fault, in the words of a refusal, without a final point
  // ("плотность материала ro не является положительным числом"); empty
  // otherwise.
  std::string unusable;

  // Frequency of the last row of the loss table, the upper bound of F.
  double LastFrequency() const { return lossTable[nF][0]; }

  // Every member equal (a NaN never equals).
  bool operator==(const CCoreSeries&) const = default;
};

// Reads a series database text into `series` (cores sorted by area product,
// loss table, permeabilities, ro, dB, tmax). Only the first 100 cores and
// the first 19 flux densities and frequencies are read; a warning says so
// when more were there. Returns ok when the load went through to the end;
// Incomplete (no message) when a missing ro, dB or tmax stopped it;
// Unterminated with the key when a value of ro, dB or tmax is not ended by
// a line break (the load was abandoned there; InFile gives the message).
// `warnings`, when given, gets the Russian texts telling the user what was
// left out or refused (more than 100 cores, more than 19 flux densities or
// frequencies, data the runs cannot use), empty when there is nothing to
// tell, whatever the status.
Status ParseSeriesDatabase(std::string_view text, CCoreSeries& series,
                           std::vector<std::string>* warnings = nullptr);

// Reads the series names of a series list text into `names`: series1,
// series2, … up to the first empty one. Returns Unterminated with the key
// when a lookup failed; `names` then holds those read before.
Status ParseSeriesList(std::string_view text, std::vector<std::string>& names);

// True iff a series name may name a database file in the program's folder:
// not empty, no path separator ('/' or '\\'), no "..".
bool IsSafeSeriesName(std::string_view name);

}  // namespace kolvar
