// CRunDisplay: the main window's replay of one run, built from the run's
// outcome and its trace (CRunTrace): which message appears over which window
// state, which wire diameter spins move, whether the preparation is written
// and the pass fields emptied, and every result tooltip the run writes, by
// control. The engine reports what happened in the calculation; this record
// says what the window shows of it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/Outcome.h"

namespace kolvar {

// The window state behind a message of the run.
enum class EWindowPoint {
  // Before the run changed anything in the window (a refusal of the
  // inputs).
  Start,
  // The run's core selected in the core list, nothing else changed.
  CoreSelected,
  // The entered wires matched to the standard wires: the core is selected
  // and the diameter spins of the windings before `winding` are set.
  WireSnap,
  // The run's final state in the window.
  End,
};

struct CDisplayNotice {
  std::string caption;
  std::string text;
  EWindowPoint point = EWindowPoint::End;
  int winding = -1;  // WireSnap: the winding whose wire was replaced
};

// A result tooltip the run writes (an empty text empties it).
struct CTipWrite {
  int tool = 0;
  std::string text;
};

// The diameter spins of the primary and outputs 1..3 (layout::kSpinWire).
constexpr int kWireSpinCount = 4;

struct CRunDisplay {
  std::vector<CDisplayNotice> notices;
  // The position each wire diameter spin moves to, -1 when it stays.
  std::array<int, kWireSpinCount> spinMoves{-1, -1, -1, -1};
  // The preparation is written to the window before the run's end.
  bool preparationWritten = false;
  // The result fields of the passes are emptied at a pass start.
  bool passFieldsEmptied = false;
  // The tooltips of the preparation's write (the optimisation run's skin
  // tip), then those of the final state, each in the order written.
  std::vector<CTipWrite> preparedTips;
  std::vector<CTipWrite> tips;
  // The inductance's unit label is written: in mH, else in µH; the
  // inductance's field follows that unit either way.
  bool inductanceUnitWritten = false;
  bool millihenry = false;
};

// The window's replay of the run `o`.
CRunDisplay BuildRunDisplay(const CRunOutcome& o);

}  // namespace kolvar
