// The designed transformer for the engineer's other tools: a SPICE
// subcircuit (coupled inductors, read alike by ngspice and LTspice) with an
// optional testbench of the whole forward converter, and a MAS document (the
// open JSON description of magnetic components). Both are made from the
// outcome of the one calculation run that the window, the sheet and
// kolvarqdv-calc show (CRunOutcome), never from a calculation of their own.
// No Qt: the command-line calculator and the window's menu commands write
// the same texts.
#pragma once

#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/Status.h"
#include "design/DesignInputs.h"
#include "engine/Outcome.h"

namespace kolvar::exchange {

// The design as the last run left it. The references must outlive the call
// that reads them.
struct CExportDesign {
  const CDesignInputs& inputs;
  const CCoreSeries& series;
  int selectedCore;  // may be outside the table when no core is selected
  const CRunOutcome& outcome;
  // The design's name (a saved design's file name without its folder and
  // suffix); empty: the core's name.
  std::string name;
};

// Ok when the run computed everything the exports describe (a selected core,
// the inductance, the losses, the temperature, every present winding's turns,
// wire and resistance); else Refused with the Russian reason.
Status CheckExportable(const CExportDesign& d);

// A SPICE name for a design name: Cyrillic letters transliterated, every
// other character that is not a Latin letter, digit or '_' made '_', a
// leading letter guaranteed, at most 48 characters.
std::string SpiceName(const std::string& name);

// The subcircuit, UTF-8 with LF line ends (see SpiceModel.cpp for the pins
// and the elements). Call only for an exportable design.
std::string SpiceModel(const CExportDesign& d);

// A complete ngspice netlist: the subcircuit, the forward converter around
// it at the minimum supply and its duty, a transient run into steady state
// and the .meas statements of the checks (output voltages, magnetising
// current peak, demagnetising current at the end of the period, power in
// the model's resistances). Refused when the design has no demagnetising
// winding (nothing would reset the core).
Status SpiceTestbench(const CExportDesign& d, std::string& netlist);

// The MAS document (JSON, UTF-8): magnetic (core, coil with its windings and
// layers), inputs (requirements, operating points at the minimum, nominal and
// maximum supply with every winding's waveforms), outputs (core and winding
// losses, temperature, inductance).
std::string MasDocument(const CExportDesign& d);

// A text as the program writes it to a file of its own: Windows-1251 with
// CR LF line ends.
std::string DiskText(const std::string& utf8);

}  // namespace kolvar::exchange
