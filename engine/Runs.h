// The two calculation runs as functions of the design: the automatic run,
// which designs the windings for a core stack, and the optimisation run,
// which evaluates the user's own turns, wires and parallel wires. Neither
// knows a window: each takes the design, the loaded series (read only), the
// core and the wire table, and returns a CRunOutcome.
//
// Reentrant: the runs keep no state between calls and write nothing they
// are given, so any number of them may run at once on different threads
// over the same series and wire table.
#pragma once

#include "Outcome.h"
#include "RunModels.h"
#include "WireTable.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"

namespace kolvar {

// Designs the transformer on core `core` of `series`.
// REQUIRES: `design` converted by ConvertForAutomatic (its numbers in
// `design.v`); `wires` with its copper areas filled.
// Returns the outcome with its CalcStatus; a core outside 0..lastCore, a
// series or inputs the physics cannot compute on give CalcInputRefused with
// `refusal` naming the field and holding the message. `previous` seeds the
// working values that the run does not compute (the window passes those of
// its last run; a fresh evaluation passes nothing).
//
// With `retry` ERetry::UntilHopeless the too-hot retry also gives up once
// the cooling its turns have shown cannot bring the design down to tdmax
// within the turns it may still add: the status is that of a design that
// stays too hot, as the full retry would end, but the figures are those of
// fewer turns. For a caller that needs only whether the run succeeds (the
// automatic choice, on every core but the one it ends on).
enum class ERetry { Full, UntilHopeless };
CRunOutcome RunAutomatic(const CDesignInputs& design, const CCoreSeries& series, int core,
                         const CWireTable& wires, const CRunValues& previous = {},
                         ERetry retry = ERetry::Full);
// The same on the material models `models` (those above: the series' own,
// CSpecifiedModels).
CRunOutcome RunAutomatic(const CDesignInputs& design, const CCoreSeries& series, int core,
                         const CWireTable& wires, const CRunModels& models,
                         const CRunValues& previous = {}, ERetry retry = ERetry::Full);

// Evaluates the user's winding data on core `core` of `series`.
// REQUIRES: `design` converted by ConvertForOptimisation; `wires` filled.
// Every failure is both the status and a notice (caption "Внимание!") with
// the message the window shows; CalcOk when the run went through all its
// passes.
CRunOutcome RunOptimisation(const CDesignInputs& design, const CCoreSeries& series, int core,
                            const CWireTable& wires, const CRunValues& previous = {});
CRunOutcome RunOptimisation(const CDesignInputs& design, const CCoreSeries& series, int core,
                            const CWireTable& wires, const CRunModels& models,
                            const CRunValues& previous = {});

// The refusal of a design whose frequency lies above the loss table's last
// frequency or whose expected maximum temperature lies above the series'
// tmax: the values that the window's clamps keep the user from typing
// (ClampF, ClampTdmax), read as they read them. For a design that arrives
// from a sweep; the runs themselves cannot refuse them, since the window's
// own flows carry them (a series with a shorter loss table picked after
// the frequency was typed; a temperature limit raised by the optimisation
// run to tamax + 10), and so do the designs it saves.
Status ClampedFieldRefusal(const CDesignInputs& in, const CCoreSeries& series);

}  // namespace kolvar
