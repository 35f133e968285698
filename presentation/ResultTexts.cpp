/*
 * Turns the outcome of a calculation run into the texts and tooltips kept in CDesignResults.
 * Constant tables pair each result control with a figure, a printf format and a scale, and one
 * loop per table fills the fields whose figure was computed. A run is shown in up to two steps:
 * ShowPreparedTexts after the preparation, then ShowFinalTexts, which empties the fields of a pass
 * before ShowComputedTexts refills them. The values in CDesignResults::run are neither read nor
 * changed here. Small helpers format single figures and translate the fixed table strings.
 */
#include "presentation/ResultTexts.h"

#include <string_view>

#include "presentation/ResultNumbers.h"
#include "catalogue/TextRules.h"
#include "text/RussianText.h"
#include "text/Text.h"

namespace kolvar {

namespace {

// A result field that shows one figure of the design.
struct CDesignText {
  int id;
  const char* format;
  // A pointer to member, so that one loop can read a different figure of the outcome for each row.
  CFigure CFigures::*figure;
  // Applied before formatting: an efficiency of 0.875 with scale 100 and "%.2f" shows as 87.50.
  double scale;
};
constexpr CDesignText kDesignTexts[] = {
    {layout::kResultPgab, "%.1f", &CFigures::Pgab, 1},    // overall power, W
    {layout::kResultPout, "%.1f", &CFigures::Pout, 1},    // load power, W
    {layout::kResultImag, "%.3f", &CFigures::Imag, 1},    // magnetising current, A
    {layout::kResultI1max, "%.3f", &CFigures::I1max, 1},  // primary current amplitude, A
    {layout::kResultFill, "%.3f", &CFigures::kfill, 1},   // window fill
    {layout::kResultSwing, "%.3f", &CFigures::dB, 1},     // flux swing, T
    {layout::kResultTemp, "%.1f", &CFigures::Tt, 1},      // transformer temperature, °C
    {layout::kResultPtot, "%.3f", &CFigures::Ptot, 1},    // total loss, W
    {layout::kResultPfe, "%.3f", &CFigures::Pfe, 1},      // core loss, W
    {layout::kResultPcu, "%.3f", &CFigures::Pcu, 1},      // copper loss, W
    {layout::kResultDT, "%.1f", &CFigures::dT, 1},        // temperature rise, °C
    {layout::kResultI1dc, "%.3f", &CFigures::I1dc, 1},    // supply current, A
    {layout::kResultEta, "%.2f", &CFigures::eta, 100},    // efficiency, %
    {layout::kResultI1ac, "%.3f", &CFigures::Iac, 1},     // mains current, A
};

// A result field that shows one figure of a winding.
struct CWindingText {
  int id;
  // Index into CRunOutcome::windings, used without a range check.
  int winding;
  const char* format;
  CFigure CWindingOutcome::*figure;
  double scale;
};
// Resistances are scaled by 1000, so a figure of 0.0125 shows as 12.500. Outputs have rows for
// voltages while the primary has none, and the demagnetising winding appears only in kInputTexts,
// with its wire.
constexpr CWindingText kWindingTexts[] = {
    {layout::kResultTurns[0], kWindingPrimary, "%.0f", &CWindingOutcome::w, 1},  // turns
    {layout::kResultTurns[1], kWindingOutput1, "%.0f", &CWindingOutcome::w, 1},
    {layout::kResultTurns[2], kWindingOutput2, "%.0f", &CWindingOutcome::w, 1},
    {layout::kResultTurns[3], kWindingOutput3, "%.0f", &CWindingOutcome::w, 1},
    {layout::kResultUnom[0], kWindingOutput1, "%.1f", &CWindingOutcome::U,
     1},  // nominal voltage, V
    {layout::kResultUnom[1], kWindingOutput2, "%.1f", &CWindingOutcome::U, 1},
    {layout::kResultUnom[2], kWindingOutput3, "%.1f", &CWindingOutcome::U, 1},
    {layout::kResultUmin[0], kWindingOutput1, "%.1f", &CWindingOutcome::Umin,
     1},  // at minimum supply, V
    {layout::kResultUmin[1], kWindingOutput2, "%.1f", &CWindingOutcome::Umin, 1},
    {layout::kResultUmin[2], kWindingOutput3, "%.1f", &CWindingOutcome::Umin, 1},
    {layout::kResultUmax[0], kWindingOutput1, "%.1f", &CWindingOutcome::Umax,
     1},  // at maximum supply, V
    {layout::kResultUmax[1], kWindingOutput2, "%.1f", &CWindingOutcome::Umax, 1},
    {layout::kResultUmax[2], kWindingOutput3, "%.1f", &CWindingOutcome::Umax, 1},
    {layout::kResultLength[0], kWindingPrimary, "%.3f", &CWindingOutcome::l, 1},  // wire length, m
    {layout::kResultLength[1], kWindingOutput1, "%.3f", &CWindingOutcome::l, 1},
    {layout::kResultLength[2], kWindingOutput2, "%.3f", &CWindingOutcome::l, 1},
    {layout::kResultLength[3], kWindingOutput3, "%.3f", &CWindingOutcome::l, 1},
    {layout::kResultResistance[0], kWindingPrimary, "%.3f", &CWindingOutcome::R,
     1000},  // resistance, mΩ
    {layout::kResultResistance[1], kWindingOutput1, "%.3f", &CWindingOutcome::R, 1000},
    {layout::kResultResistance[2], kWindingOutput2, "%.3f", &CWindingOutcome::R, 1000},
    {layout::kResultResistance[3], kWindingOutput3, "%.3f", &CWindingOutcome::R, 1000},
    {layout::kResultLoss[0], kWindingPrimary, "%.3f", &CWindingOutcome::P, 1},  // copper loss, W
    {layout::kResultLoss[1], kWindingOutput1, "%.3f", &CWindingOutcome::P, 1},
    {layout::kResultLoss[2], kWindingOutput2, "%.3f", &CWindingOutcome::P, 1},
    {layout::kResultLoss[3], kWindingOutput3, "%.3f", &CWindingOutcome::P, 1},
    {layout::kResultRacdc[0], kWindingPrimary, "%.4f", &CWindingOutcome::kac, 1},  // Rac/Rdc
    {layout::kResultRacdc[1], kWindingOutput1, "%.4f", &CWindingOutcome::kac, 1},
    {layout::kResultRacdc[2], kWindingOutput2, "%.4f", &CWindingOutcome::kac, 1},
    {layout::kResultRacdc[3], kWindingOutput3, "%.4f", &CWindingOutcome::kac, 1},
};

// A result field that shows a text of the design: the wire and the
// parallel wires a run chose or checked.
struct CInputText {
  int id;
  int winding;
  // Only decides whether the field is written; its value is never formatted. The shown text comes
  // from the design, so the field reads exactly as the design's own text does.
  CFigure CWindingOutcome::*figure;
  std::string CDesignInputs::*text;
};
constexpr CInputText kInputTexts[] = {
    {layout::kResultWire[0], kWindingPrimary, &CWindingOutcome::d, &CDesignInputs::d11},
    {layout::kResultWire[1], kWindingOutput1, &CWindingOutcome::d, &CDesignInputs::d21},
    {layout::kResultWire[2], kWindingOutput2, &CWindingOutcome::d, &CDesignInputs::d22},
    {layout::kResultWire[3], kWindingOutput3, &CWindingOutcome::d, &CDesignInputs::d23},
    {layout::kResultWire[4], kWindingDemag, &CWindingOutcome::d, &CDesignInputs::d31},
    {layout::kResultWires[0], kWindingPrimary, &CWindingOutcome::n, &CDesignInputs::n11},
    {layout::kResultWires[1], kWindingOutput1, &CWindingOutcome::n, &CDesignInputs::n21},
    {layout::kResultWires[2], kWindingOutput2, &CWindingOutcome::n, &CDesignInputs::n22},
    {layout::kResultWires[3], kWindingOutput3, &CWindingOutcome::n, &CDesignInputs::n23},
};

// Both stack fields are written or emptied together. `core` must be a valid index of
// `series.cores` once the three sizes are computed, because it is used unchecked.
void StackTexts(const CRunOutcome& o, const CCoreSeries& series, int core, int stek,
                CDesignResults& res) {
  const CFigures& f = o.figures;
  // One missing size empties both fields, so a label never stands beside the sizes of an earlier
  // stack.
  if (!f.OD.computed || !f.ID.computed || !f.H.computed) {
    res.Text(layout::kResultCore).clear();
    res.Text(layout::kResultStack).clear();
    return;
  }
  const CCoreRecord& c = series.cores[static_cast<size_t>(core)];
  // The label takes the nominal sizes from the core's record, while the field below takes the
  // computed sizes of the stack, so the two can differ.
  res.Text(layout::kResultCore) =
      TextF(TextId::ResultCoreStack, {Format("%i", stek), c.name, c.OD0, c.ID0, c.H0});
  // Sizes of 40, 24 and 22 give "40.0 x 24.0 x 22.0".
  res.Text(layout::kResultStack) = Format("%.1f", f.OD.value) + " x " + Format("%.1f", f.ID.value) +
                                   " x " + Format("%.1f", f.H.value);
}

// The result fields that a pass of a run fills anew.
constexpr int kPassTextRanges[][2] = {{layout::kResultPgab, layout::kResultUmin[2]},
                                      {layout::kResultUmax[0], layout::kResultResistance[0]},
                                      {layout::kResultResistance[1], layout::kResultOutline},
                                      {layout::kResultTemp, layout::kResultPfe},
                                      {layout::kResultPcu, layout::kResultEta},
                                      {layout::kResultI1ac, layout::kResultI1ac},
                                      {layout::kResultUmax[1], layout::kResultUmax[2]}};

// Writes only what was computed and clears nothing, so emptying stale fields is left to the
// caller. The inductance figure is in millihenries: 0.25 shows as "0.250" when `millihenry` is
// set, else as "250.0".
void ComputedTexts(const CRunOutcome& o, const CRunDisplay& d, const CDesignInputs& in,
                   CDesignResults& res) {
  const CFigures& f = o.figures;
  // A figure that was not computed leaves the field's present text alone, whether emptied earlier
  // or kept from a previous run.
  auto set = [&](int id, const CFigure& figure, const char* format, double scale) {
    if (figure.computed) res.Text(id) = Format(format, figure.value * scale);
  };
  for (const auto& t : kDesignTexts) set(t.id, f.*t.figure, t.format, t.scale);
  for (const auto& t : kWindingTexts)
    set(t.id, o.windings[static_cast<size_t>(t.winding)].*t.figure, t.format, t.scale);
  for (const auto& t : kInputTexts) {
    if ((o.windings[static_cast<size_t>(t.winding)].*t.figure).computed)
      res.Text(t.id) = in.*t.text;
  }
  // The primary inductance in its unit.
  if (d.millihenry) {
    set(layout::kResultL11, f.L11, "%.3f", 1);
  } else {
    set(layout::kResultL11, f.L11, "%.1f", 1000);
  }
  // The outline of the wound transformer.
  if (f.Dt.computed && f.Ht.computed)
    res.Text(layout::kResultOutline) = Format("%.1f x %.1f", f.Dt.value, f.Ht.value);
}


// Writes are applied in order, so the last one for a tool wins. Each tool number must lie within
// 1041..1112, as Tip indexes its array without a check.
void WriteTips(const std::vector<CTipWrite>& tips, CDesignResults& res) {
  for (const CTipWrite& t : tips) res.Tip(t.tool) = t.text;
}

}  // namespace

// `russian` must not be null, since its first character is read at once.
const char* InCurrentLanguage(const char* russian) {
  if (russian[0] == '\0') return russian;
  for (int i = 0; i < kTextCount; ++i) {
    // Compares addresses, not characters. This is the quick path for table entries that hold the
    // Russian table's own pointers, and it can tell apart two ids with the same wording stored
    // separately.
    if (kRussianTexts[i] == russian) return Text(static_cast<TextId>(i));
  }
  // Another copy of the same literal: the first id with that text.
  for (int i = 0; i < kTextCount; ++i) {
    if (std::string_view(kRussianTexts[i]) == russian) return Text(static_cast<TextId>(i));
  }
  // A text that is no entry of the table is returned untranslated.
  return russian;
}

// A computed zero is still shown, as "0.0" with "%.1f"; only an uncomputed figure gives an empty
// string.
std::string FigureText(const char* fmt, const CFigure& f) {
  return f.computed ? Format(fmt, f.value) : std::string();
}

// The figure is formatted first and then inserted as text, so `fmt` alone decides its decimals.
std::string FigureInText(TextId text, const char* fmt, const CFigure& f) {
  return f.computed ? TextF(text, {Format(fmt, f.value)}) : std::string();
}

// Unlike the two functions above, this never drops the tip's wording for lack of a figure. A count
// of 2.5 is inserted as "2.500".
std::string LayerTip(const CFigure& nl) {
  return nl.computed ? TextF(TextId::ResultLayersTip, {Format("%.3f", nl.value)})
                     : std::string(Text(TextId::ResultLayersStem));
}

// The demagnetising wire is emptied here and returns only if ComputedTexts later finds that
// winding's wire computed.
void ShowPreparedTexts(const CRunOutcome& o, const CRunDisplay& d, const CCoreSeries& series,
                       int core, int stek, CDesignResults& res) {
  StackTexts(o, series, core, stek, res);
  res.Text(layout::kResultWire[4]).clear();
  WriteTips(d.preparedTips, res);
}

// `core` is used only when the outcome has a core selected, which matters because the session
// keeps an index one past the last core when none is.
void ShowFinalTexts(const CRunOutcome& o, const CRunDisplay& d, const CCoreSeries& series,
                    int core, const CDesignInputs& in, CDesignResults& res) {
  // The preparation's write showed the stack and emptied layout::kResultWire[4] already.
  if (o.coreSelected && !d.preparationWritten) StackTexts(o, series, core, in.v.stek, res);
  // Emptying must come before ShowComputedTexts, or it would erase the new results. The ranges
  // include both ends and step over the stack fields 1041 and 1042 and the inductance unit 1082,
  // which are written separately.
  if (d.passFieldsEmptied) {
    for (const auto& r : kPassTextRanges)
      for (int id = r[0]; id <= r[1]; ++id) res.Text(id).clear();
  }
  ShowComputedTexts(o, d, in, res);
}

void ShowComputedTexts(const CRunOutcome& o, const CRunDisplay& d, const CDesignInputs& in,
                       CDesignResults& res) {
  ComputedTexts(o, d, in, res);
  WriteTips(d.tips, res);
  // The unit label has its own condition, while the number follows the figure's computed flag.
  // Both choose by the same `millihenry`, so a number and a unit written together agree.
  if (d.inductanceUnitWritten)
    res.Text(layout::kResultL11Unit) =
        Text(d.millihenry ? TextId::ResultMillihenry : TextId::ResultMicrohenry);
}

}  // namespace kolvar
