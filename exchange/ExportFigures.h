// What both exports read of a run, gathered once: per winding its turns,
// wire, resistances and currents; the operating point at the minimum,
// nominal and maximum supply. Units of the calculation (mm, kHz, mH, Ω, V,
// A, W, °C) unless a name says otherwise.
#pragma once

#include <array>
#include <string>

#include "DesignExport.h"

namespace kolvar::exchange::detail {

struct CWindingExport {
  bool present = false;
  const char* key = "";       // "11", "21".."23", "31"
  const char* name = "";      // the MAS name
  const char* spice = "";     // the element suffix in the netlist
  int turns = 0;
  int parallels = 0;
  double d = 0;        // bare diameter, mm
  double dInsulated = 0;
  double Rdc20 = 0;    // DC resistance at 20 °C, Ω
  double RdcT = 0;     // at the expected temperature Tt
  double kac = 1;      // Rac/Rdc at the working frequency
  double loss = 0;     // the run's copper loss, W (0 for the demagnetising winding)
  const CWindingOutcome* layout = nullptr;
};

// One supply level: the supply, the primary's voltage with the switch drop
// taken off, the duty, the primary's magnetising current peak there.
struct CSupplyPoint {
  const char* name;
  double U = 0, U1 = 0, ki = 0, Imag = 0;
};

struct CExportFigures {
  std::string designName;  // as given, or the core's name
  std::string core;
  std::string series;
  const CCoreRecord* record = nullptr;
  int stack = 1;
  double F = 0;         // kHz
  double L11 = 0;       // mH
  double Tt = 0, tamax = 0, tdmax = 0;
  double Pfe = 0, Pcu = 0, dB = 0;
  double I1load = 0;    // primary current reflected from the loads, A
  double Usw = 0;       // switch drop the run took, V
  std::array<CWindingExport, kWindingCount> windings{};
  std::array<CSupplyPoint, 3> supply{};  // minimum, nominal, maximum
  // The expected output voltages at the minimum supply (the nominal ones
  // for regulated outputs), V; and the rated currents, A; diode drops, V.
  std::array<double, 3> Umin{}, I2{}, Ud{};
};

CExportFigures Collect(const CExportDesign& d);

// A number for SPICE (six digits) and for JSON (the shortest text that
// reads back exactly), with a decimal point.
std::string Num(double x);
std::string JsonNum(double x);

}  // namespace kolvar::exchange::detail
