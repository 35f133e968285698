// How the transformer is built and tested, as a winder and a test bench
// need it: per winding the turns of each layer (from the passes the run
// laid in each layer), the direction, the start and finish pins, the dot,
// the leads and the tape after it; the isolation between the mains side
// and the outputs with its hi-pot voltage; the limits of the bench tests
// (primary inductance, DC resistance at 20 °C, turns ratios, hi-pot); and
// what the tape adds to the build-up. Every default is stated here and on
// the sheet. The run's own figures are not changed: the tape and the whole
// layers of the winder only give the sheet's own check of the free hole.
// No Qt here.
#pragma once

#include <string>
#include <vector>

#include "WindingSketch.h"
#include "catalogue/CoreSeries.h"
#include "text/Text.h"

namespace kolvar::sketch {

// The winder's settings of the sheet. The defaults: polyester tape
// 0.05 mm, two wraps after every winding and two over the core (a coated
// core is taped too: the coating is not counted as insulation), 50 mm of
// lead at each end, enamelled wire ПЭТВ-2, partial layers spread evenly
// round the circumference.
struct CBuildSettings {
  double tapeMm = 0.05;   // thickness of one wrap of tape
  int wrapsBetween = 2;   // wraps after each winding
  int wrapsOverCore = 2;  // wraps over the core before the first winding (0: none)
  double leadMm = 50;     // lead length allowance at each end
  std::string grade = TextIn(Language::Russian, TextId::SheetGradeDefault);  // stored as data
  bool sectorPartial = false;  // a partial layer wound as one sector, not spread evenly
};

// Stated defaults of the tests where the catalogue gives nothing.
constexpr double kInductanceTolerance = 0.25;  // of the permeability: ±25 %
constexpr double kResistanceMargin = 0.10;     // DC resistance limit: computed + 10 %
// Isolation between the primary side (primary, demagnetising winding) and
// the outputs: reinforced when the converter is fed from the mains or from
// a supply above the extra-low voltage of 60 V DC (a rectified mains bus
// is the usual case): IEC 62368-1 / IEC 61558-1, hi-pot 3000 V AC for 60 s,
// at least three wraps of tape between the sides, any two of which
// withstand the test voltage. Otherwise basic, at 500 V AC for 60 s.
constexpr double kHipotMainsV = 3000, kHipotLowV = 500;
constexpr double kExtraLowDcV = 60;
constexpr int kReinforcedWraps = 3;

struct CWindingBuild {
  int code = 0;      // 1 primary, 2..4 outputs 1..3, 5 demagnetising winding
  std::string name;  // "Первичная обмотка", …
  int turns = 0, wires = 1;
  bool fits = true;
  // Turns of the bundle of `wires` parallel wires in each layer, from the
  // outside of the hole inwards; they add up to `turns`. A layer is full
  // when the run laid as many passes in it as it takes.
  std::vector<int> turnsPerLayer;
  std::vector<bool> fullLayer;
  // "2 полных слоя по 83 витка, третий - 71 виток, равномерно по
  // окружности"; never a fractional count of layers.
  std::string layersText;
  int startPin = 0, finishPin = 0;  // pins 1…2n in winding order
  bool dotAtStart = true;           // the dot at the start (false: at the finish)
  bool primarySide = true;          // primary or demagnetising winding
  double leadMm = 0;                // allowance at each end
  double cutLengthM = 0;            // wire to cut per wire: the winding's length + both leads
  int wrapsAfter = 0;               // tape wraps after this winding
  double tapeAfterMm = 0;           // their thickness
  double rMaxOhm = 0;               // DC resistance limit at 20 °C (0: none)
  double rOhm = 0;                  // computed DC resistance at 20 °C
};

struct CTestRow {
  std::string test, value, limits;
};

struct CBuild {
  bool valid = false;
  CBuildSettings settings;
  std::vector<CWindingBuild> windings;  // winding order
  bool mains = false;                   // from the mains or above 60 V DC: reinforced isolation
  double hipotV = 0;
  std::string isolationText;  // the isolation and the hi-pot as the sheet states it
  int coreWraps = 0;  // tape wraps over the core (none over a coated one)
  // Tape build-up through the hole (one side) over all windings and the core, mm.
  double tapeBuildUpMm = 0;
  // The free hole after every winding: by the calculation (fractional
  // layers, no tape) and as wound (a partial layer takes a whole layer's
  // height; the tape counted). Negative: it does not close.
  double freeHoleCalc = 0, freeHoleWound = 0;
  double DtWound = 0, HtWound = 0;  // the outline with the tape
  std::vector<CTestRow> tests;
};

// The turns of each layer from the passes the run laid in each: the
// bundle's turns up to the end of a layer are the passes laid so far over
// `wires`, rounded down (a bundle turn that straddles two layers counts in
// the later one). Zero or negative wires give no layers.
std::vector<int> TurnsPerLayer(const std::vector<int>& passesPerLayer, int wires);

// "2 полных слоя по 83 витка, третий - 71 виток, равномерно по окружности".
std::string LayersText(const std::vector<int>& turnsPerLayer, const std::vector<bool>& full,
                       bool sector);

// The build of the windings of `sketch` (winding order) of the design with
// `in`, `res` as the window shows it after the run. The tape over the core
// is wound on an uncoated core only: a coated one (`coatedCore`) is wound
// on its coating.
CBuild BuildOf(const CSketch& sketch, const CDesignInputs& in, const CDesignResults& res,
               const CBuildSettings& settings, bool coatedCore = false);

// What the ordering line says of the core: the maker's part references
// (the comment lines of the core in its series file) and, for a coated
// ring, its sizes over the coating beside the ferrite's nominal ones.
struct CCoreOrder {
  std::vector<std::string> partReferences;
  bool coated = false;           // the sizes the calculation uses are over a coating
  std::string coatedSize;        // "17.22 x 8.51 x 7.33" (OD x ID x H), mm
  std::string nominalSize;       // "16 x 9.6 x 6.3", the ferrite's
};

// The order of the core `record` (null: none selected) with the comment
// lines `comments` of it (CoreComments). A core is coated when its sizes
// OD, ID, OH differ from the nominal ones OD0, ID0, H0 written beside
// them; the comment that says so is no part reference.
CCoreOrder CoreOrderOf(const CCoreRecord* record, const std::vector<std::string>& comments);

// The record of the selected core `core` of `series`, null when none is.
const CCoreRecord* SelectedCore(const CCoreSeries& series, int core);

// The comment lines of core `core` in the text of its series database
// (after the keys of its section, up to the next section), without the
// leading ";": the maker's part references. Empty when there are none.
std::vector<std::string> CoreComments(const std::string& seriesText, const std::string& core);

// The same from the series database "<series>.txt" in the current folder
// (the working folder), read with the bound of every text file; empty when
// it cannot be read or the name is no safe series name.
std::vector<std::string> CoreCommentsInFolder(const std::string& series, const std::string& core);

}  // namespace kolvar::sketch
