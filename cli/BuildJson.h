// The "build" member of the calculation commands' JSON: per winding in
// winding order the turns of each layer, the pins, the dot and the
// direction, as the winding sheet gives them (sketch/WindingBuild.h, with
// the sheet's default settings), so that other tools can use them.
#pragma once

#include <string>

#include "presentation/DesignSession.h"

namespace kolvar::cli {

// `  "build": [{"winding": "11", "name": …, "turns": 185, "wires": 1,
// "turnsPerLayer": [83, 78, 24], "fullLayers": 2, "startPin": 1,
// "finishPin": 2, "dot": "start", "direction": "cw", "fits": true}, …],\n`
// for the last run of `session`; an empty list when it laid no winding.
std::string BuildJson(const CDesignSession& session);

}  // namespace kolvar::cli
