// The "build" member of the JSON reports.
#include "BuildJson.h"

#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "engine/Outcome.h"
#include "sketch/WindingBuild.h"

namespace kolvar::cli {

// Builds the sketch from the session's last run, derives the winding build with default settings
// and prints one object per winding. The result ends with a comma and a line break, so the caller
// must write another member after it; no windings give an empty array.
std::string BuildJson(const CDesignSession& dlg) {
  const sketch::CSketch s = sketch::SketchFromOutcome(dlg.LastRun(), dlg.inputs, dlg.results);
  const sketch::CBuild b = sketch::BuildOf(s, dlg.inputs, dlg.results, sketch::CBuildSettings{});
  std::string out = "  \"build\": [";
  for (size_t i = 0; i < b.windings.size(); ++i) {
    const sketch::CWindingBuild& w = b.windings[i];
    std::string layers;
    int full = 0;
    for (size_t k = 0; k < w.turnsPerLayer.size(); ++k) {
      layers += (k ? ", " : "") + Format("%i", w.turnsPerLayer[k]);
      // The flags may be fewer than the layers, and a layer without one counts as not full: turns
      // 20, 20, 7 with flags true, true give 2.
      full += k < w.fullLayer.size() && w.fullLayer[k];
    }
    // Codes count from 1, so code 2 reads index 1; a code out of range falls back to index 0,
    // keeping the lookup inside the table.
    const int key = w.code >= 1 && w.code <= kWindingCount ? w.code - 1 : 0;
    out += std::string(i ? ", " : "") + "{\"winding\": " + JsonString(kWindingKeys[key]) +
           ", \"name\": " + JsonString(w.name) +
           Format(", \"turns\": %i, \"wires\": %i, \"turnsPerLayer\": [", w.turns, w.wires) +
           layers +
           Format("], \"fullLayers\": %i, \"startPin\": %i, \"finishPin\": %i", full, w.startPin,
                  w.finishPin) +
           ", \"dot\": " + (w.dotAtStart ? "\"start\"" : "\"finish\"") +
           ", \"direction\": \"cw\", \"fits\": " + (w.fits ? "true" : "false") + "}";
  }
  return out + "],\n";
}

}  // namespace kolvar::cli
