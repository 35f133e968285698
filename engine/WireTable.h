// CWireTable: the 49 standard enamelled winding wires and the rules that
// pick a wire for a winding. A winding's wire is identified everywhere by
// its index 0..48. Diameters in mm, areas in mm², frequencies in kHz.
#pragma once

#include <string>
#include <string_view>

namespace kolvar {

class IAcResistance;

constexpr int kWireCount = 49;

struct CWireTable {
  static const double bareDiameter[kWireCount];       // 0.063 … 1.5, strictly increasing
  static const double insulatedDiameter[kWireCount];  // over the enamel
  double copperArea[kWireCount] = {};                 // filled by FillCopperAreas

  // copperArea[i] = 0.25 · (π · d · d) for every wire (done once when the
  // main window initialises).
  void FillCopperAreas();

  // The first standard wire not thinner than d (d already capped to 1.5 by
  // the caller); 0 for any d ≤ 0.063. Never past index 48.
  static int SnapToStandard(double d);
  // Skin depth δ = 2.0871 / √F, mm.
  static double SkinDepth(double F);
  // Rac/Rdc factor: d² / (4·(δ·d − δ²)) when 2δ < d, else 1.
  static double AcFactor(double d, double delta);
  // Conducting area at frequency: π·(δ·d − δ²) when 2δ < d, else π·d²/4.
  static double EffectiveArea(double d, double delta);
  // Largest diameter whose Rac/Rdc factor is R: 2·R·δ·(1 + √(1 − 1/R)).
  static double MaxDiameter(double R, double delta);
  // Parallel wires for a required area A with at most Aeff per wire:
  // integer part of (A / Aeff + 1) when A > Aeff, else 1.
  static int ParallelWires(double A, double Aeff);
  // The first wire whose copperArea / AcFactor is at least a; 48 when none.
  int ChooseWire(double a, double delta) const;
  // The same with the Rac/Rdc factor of `ac`.
  int ChooseWire(double a, double delta, const IAcResistance& ac) const;
  // "%.3f" with trailing zeros and then a trailing point removed.
  static std::string FormatDiameter(double d);
  // FormatDiameter(bareDiameter[i]), without formatting; i clamped to
  // 0..48.
  static std::string_view DiameterText(int i);
};

}  // namespace kolvar
