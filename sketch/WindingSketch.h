// The winding sketch as figures: where every layer of every winding lies on
// the toroidal stack after the last run, in the winding order, with the
// texts that the main window shows for each winding. The drawing (top view,
// cross-section, legend) and the winding sheet are painted from this record
// alone; it holds no Qt type, so it is built and tested without a display.
//
// Diameters in mm. Inside the hole a layer is a band between two circles:
// the layer starts at the free diameter `outerDiameter` and takes two wire
// pitches of it. A layer that holds fewer turns than it can take covers the
// share turns / capacity of the full circle. The top view draws the layers
// as wound instead (PlaceAsWound): every layer a whole layer high, so that
// no winding overlaps another. Around the outside of the stack
// each winding takes the same copper area as inside, as the outline Dw of
// the layout is computed: a ring from the previous outline to its own.
#pragma once

#include <string>
#include <vector>

#include "presentation/ResultTexts.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "engine/Outcome.h"
#include "engine/Results.h"

namespace kolvar::sketch {

struct CLayerBand {
  double outerDiameter = 0;  // the free hole at which the layer starts
  double innerDiameter = 0;  // outerDiameter − 2·pitch
  int turns = 0;             // passes laid in this layer
  int capacity = 0;          // passes that the layer can take (≥ turns)
  // Where the top view draws it as wound (PlaceAsWound): every layer, a
  // partial one too, takes a whole layer's height from where the layer
  // before it ended; a partial layer starts at `startAngle` (degrees
  // clockwise from 12 o'clock).
  double drawOuter = 0, drawInner = 0;
  double startAngle = 0;
  bool operator==(const CLayerBand&) const = default;
};

struct CWindingSketch {
  int code = 0;      // the layout's winding code: 1 primary, 2..4 outputs 1..3, 5 demagnetising
  std::string name;  // "Первичная обмотка", …
  int turns = 0;     // whole turns
  int wires = 1;     // parallel wires
  int passes = 0;    // turns × wires: the wires through the hole
  double pitch = 0;  // 1.05 × insulated diameter
  double startDiameter = 0;        // free hole before the winding
  double freeDiameter = 0;         // free hole it leaves for the next winding
  std::vector<CLayerBand> layers;  // from the start diameter inwards
  double layerCount = 0;           // whole layers plus the filled fraction of the last
  // Its copper ring around the outside of the stack (area model); equal when
  // the winding did not fit.
  double outsideInnerDiameter = 0, outsideOuterDiameter = 0;
  // Build-up of the cross-section: on each face one wire per layer, on the
  // outside one wire per two layers (pitch × layers and pitch × ⌈layers/2⌉).
  double faceBuildUp = 0, outsideBuildUp = 0;
  bool fits = true;
  // When it did not fit: the run's message and how many passes the free
  // hole could take; the layers then hold that capacity, drawn in red.
  std::string failure;
  int capacity = 0;
  // As wound in the top view: the angle (degrees clockwise from 12
  // o'clock) at which the winding starts, where the one before ended, and
  // the angle at which it finishes.
  double startAngle = 0, finishAngle = 0;

  // Texts as the window prints them (decimal point); empty when the window
  // shows none for this winding.
  std::string turnsText, bareText, insulatedText, wiresText, layersText;
  // The passes of each layer, "83+78+24": the layers as wound, whole.
  std::string layerTurnsText;
  std::string lengthText, resistanceText, acFactorText, lossText;
  bool operator==(const CWindingSketch&) const = default;
};

struct CSketch {
  // False before the first run, or when the run stopped before laying the
  // windings; `emptyReason` then says why.
  bool valid = false;
  std::string emptyReason;
  double OD = 0, ID = 0, H = 0;          // the stack
  int stack = 1;                         // cores in the stack
  double Dt = 0, Ht = 0;                 // outline by layer build-up, as the window shows it
  double Dw = 0;                         // outline by the area model
  std::vector<CWindingSketch> windings;  // winding order, up to the first that did not fit
  std::vector<std::string> notTried;     // windings after the one that did not fit
  std::string coreText;                  // control 1041: "1 шт. QDVN-16A-TH (…)"
  std::string stackText;                 // control 1042: "OD x ID x H"
  std::string outlineText;               // control 1081: "Dt x Ht"
  // A partial layer drawn as one sector (else its turns spread evenly
  // round the circumference), as the winder lays it.
  bool sectorPartial = false;
  bool operator==(const CSketch&) const = default;
};

// Places the layers of `s` as they are wound, for the top view: from the
// hole inwards, winding after winding with no band overlapping another,
// each winding starting at the angle where the one before finished. A full
// layer comes round to where it began; a partial one as one sector ends
// `turns / capacity` of a turn further, spread evenly it ends at its last
// turn, (turns − ½) / turns of a turn further. Called by SketchFromLayout
// (turns spread evenly) and again when the choice changes.
void PlaceAsWound(CSketch& s, bool sectorPartial);

// The names of the windings by their layout code (1..5).
const char* WindingName(int code);

// One winding as a run laid it: the passes in each layer from the free
// hole `startDiameter` inwards (empty when it had nothing to lay in a hole
// that holds no layer). A winding that did not fit has fits false and no
// layers: the sketch fills the hole with what it could take.
struct CLaidWinding {
  int code = 0;  // 1 primary, 2..4 outputs, 5 demagnetising winding
  int wire = 0;  // standard-wire index
  int turns = 0, wires = 1;
  double startDiameter = 0;
  std::vector<int> turnsPerLayer;
  bool fits = true;
};

// The sketch of windings laid in this order on the stack of `res` (OD, ID,
// H), with the window's texts from `res`; `notTried` are the codes of the
// present windings after one that did not fit.
CSketch SketchFromLayout(const CDesignResults& res, int stack,
                         const std::vector<CLaidWinding>& laid, const std::vector<int>& notTried);

// The sketch of a run's own outcome: the windings it laid, in its winding
// order, each from the free hole it started on with the passes of each of
// its layers; a winding that did not fit (status 1..5) from the hole the
// last laid one left. Texts from `res`, the window's; `in` gives the
// winding order of the windings not tried. An outcome that selected no
// core, or stopped before it laid a winding, gives an invalid sketch whose
// empty reason is the refusal or the run's message.
CSketch SketchFromOutcome(const CRunOutcome& o, const CDesignInputs& in, const CDesignResults& res);

// Lays the windings of the last run again, layer by layer, exactly as the
// layout of the runs does (same layer tables, same passes, same order), and
// takes the winding texts from `res`. REQUIRES: `in.v` and `res` hold the
// values of the last run. Gives an invalid sketch when no run has computed
// or no core is selected.
CSketch SketchFromDesign(const CDesignInputs& in, const CCoreSeries& series, int selectedCore,
                         const CDesignResults& res);

}  // namespace kolvar::sketch
