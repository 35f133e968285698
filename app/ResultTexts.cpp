#include "ResultTexts.h"

#include "catalogue/TextRules.h"

namespace kolvar {

namespace {

// A figure in a printf format; empty when the run did not compute it.
std::string Fig(const char* fmt, const CFigure& f, double scale = 1) {
  return f.computed ? Format(fmt, f.value * scale) : std::string();
}

// A result field that shows one figure of the design.
struct CDesignText {
  int id;
  const char* format;
  CFigure CFigures::*figure;
  double scale;
};
constexpr CDesignText kDesignTexts[] = {
    {1043, "%.1f", &CFigures::Pgab, 1},   // overall power, W
    {1044, "%.1f", &CFigures::Pout, 1},   // load power, W
    {1045, "%.3f", &CFigures::Imag, 1},   // magnetising current, A
    {1046, "%.3f", &CFigures::I1max, 1},  // primary current amplitude, A
    {1059, "%.3f", &CFigures::kfill, 1},  // window fill
    {1071, "%.3f", &CFigures::dB, 1},     // flux swing, T
    {1083, "%.1f", &CFigures::Tt, 1},     // transformer temperature, °C
    {1087, "%.3f", &CFigures::Ptot, 1},   // total loss, W
    {1089, "%.3f", &CFigures::Pfe, 1},    // core loss, W
    {1091, "%.3f", &CFigures::Pcu, 1},    // copper loss, W
    {1095, "%.1f", &CFigures::dT, 1},     // temperature rise, °C
    {1096, "%.3f", &CFigures::I1dc, 1},   // supply current, A
    {1097, "%.2f", &CFigures::eta, 100},  // efficiency, %
    {1108, "%.3f", &CFigures::Iac, 1},    // mains current, A
};

// A result field that shows one figure of a winding.
struct CWindingText {
  int id;
  int winding;
  const char* format;
  CFigure CWindingOutcome::*figure;
  double scale;
};
constexpr CWindingText kWindingTexts[] = {
    {1047, kWindingPrimary, "%.0f", &CWindingOutcome::w, 1},  // turns
    {1050, kWindingOutput1, "%.0f", &CWindingOutcome::w, 1},
    {1053, kWindingOutput2, "%.0f", &CWindingOutcome::w, 1},
    {1055, kWindingOutput3, "%.0f", &CWindingOutcome::w, 1},
    {1092, kWindingOutput1, "%.1f", &CWindingOutcome::U, 1},  // nominal voltage, V
    {1093, kWindingOutput2, "%.1f", &CWindingOutcome::U, 1},
    {1094, kWindingOutput3, "%.1f", &CWindingOutcome::U, 1},
    {1057, kWindingOutput1, "%.1f", &CWindingOutcome::Umin, 1},  // at minimum supply, V
    {1058, kWindingOutput2, "%.1f", &CWindingOutcome::Umin, 1},
    {1060, kWindingOutput3, "%.1f", &CWindingOutcome::Umin, 1},
    {1062, kWindingOutput1, "%.1f", &CWindingOutcome::Umax, 1},  // at maximum supply, V
    {1111, kWindingOutput2, "%.1f", &CWindingOutcome::Umax, 1},
    {1112, kWindingOutput3, "%.1f", &CWindingOutcome::Umax, 1},
    {1063, kWindingPrimary, "%.3f", &CWindingOutcome::l, 1},  // wire length, m
    {1064, kWindingOutput1, "%.3f", &CWindingOutcome::l, 1},
    {1065, kWindingOutput2, "%.3f", &CWindingOutcome::l, 1},
    {1066, kWindingOutput3, "%.3f", &CWindingOutcome::l, 1},
    {1067, kWindingPrimary, "%.3f", &CWindingOutcome::R, 1000},  // resistance, mΩ
    {1069, kWindingOutput1, "%.3f", &CWindingOutcome::R, 1000},
    {1070, kWindingOutput2, "%.3f", &CWindingOutcome::R, 1000},
    {1072, kWindingOutput3, "%.3f", &CWindingOutcome::R, 1000},
    {1073, kWindingPrimary, "%.3f", &CWindingOutcome::P, 1},  // copper loss, W
    {1074, kWindingOutput1, "%.3f", &CWindingOutcome::P, 1},
    {1075, kWindingOutput2, "%.3f", &CWindingOutcome::P, 1},
    {1076, kWindingOutput3, "%.3f", &CWindingOutcome::P, 1},
    {1077, kWindingPrimary, "%.4f", &CWindingOutcome::kac, 1},  // Rac/Rdc
    {1078, kWindingOutput1, "%.4f", &CWindingOutcome::kac, 1},
    {1079, kWindingOutput2, "%.4f", &CWindingOutcome::kac, 1},
    {1080, kWindingOutput3, "%.4f", &CWindingOutcome::kac, 1},
};

// A result field that shows a text of the design: the wire and the
// parallel wires a run chose or checked.
struct CInputText {
  int id;
  int winding;
  CFigure CWindingOutcome::*figure;
  std::string CDesignInputs::*text;
};
constexpr CInputText kInputTexts[] = {
    {1049, kWindingPrimary, &CWindingOutcome::d, &CDesignInputs::d11},
    {1051, kWindingOutput1, &CWindingOutcome::d, &CDesignInputs::d21},
    {1054, kWindingOutput2, &CWindingOutcome::d, &CDesignInputs::d22},
    {1056, kWindingOutput3, &CWindingOutcome::d, &CDesignInputs::d23},
    {1052, kWindingDemag, &CWindingOutcome::d, &CDesignInputs::d31},
    {1088, kWindingPrimary, &CWindingOutcome::n, &CDesignInputs::n11},
    {1084, kWindingOutput1, &CWindingOutcome::n, &CDesignInputs::n21},
    {1085, kWindingOutput2, &CWindingOutcome::n, &CDesignInputs::n22},
    {1086, kWindingOutput3, &CWindingOutcome::n, &CDesignInputs::n23},
};

// Tools of the current-density tips (primary, outputs 1..3) and of the
// layer tips (by winding).
constexpr int kDensityTips[4] = {1088, 1084, 1085, 1086};
constexpr int kLayerTips[kWindingCount] = {1047, 1050, 1053, 1055, 1052};

struct CAmplitudeTip {
  int tool;
  const char* stem;
};
constexpr CAmplitudeTip kAmplitudeTips[3] = {
    {1057, "Минимальная амплитуда вторичных обмоток, Вольт\n1. "},
    {1092, "Номинальная амплитуда вторичных обмоток, Вольт\n1. "},
    {1062, "Максимальная амплитуда вторичных обмоток, Вольт\n1. "},
};

void StackTexts(const CRunOutcome& o, const CCoreSeries& series, int core, int stek,
                CDesignResults& res) {
  const CFigures& f = o.figures;
  if (!f.OD.computed || !f.ID.computed || !f.H.computed) {
    res.Text(1041).clear();
    res.Text(1042).clear();
    return;
  }
  const CCoreRecord& c = series.cores[static_cast<size_t>(core)];
  res.Text(1041) = Format("%i шт. %s (%s-%s-%s)", stek, c.name.c_str(), c.OD0.c_str(),
                          c.ID0.c_str(), c.H0.c_str());
  res.Text(1042) = Format("%.1f", f.OD.value) + " x " + Format("%.1f", f.ID.value) + " x " +
                   Format("%.1f", f.H.value);
}

void SkinTip(const CRunOutcome& o, CDesignResults& res) {
  if (o.tips.skin)
    res.Tip(1049) = "Диаметр провода по скин-эффекту " + Fig("%.3f мм", o.tips.skinDiameter);
}

// The result fields that a pass of a run fills anew.
constexpr int kPassTextRanges[][2] = {{1043, 1060}, {1062, 1067}, {1069, 1081}, {1083, 1089},
                                      {1091, 1097}, {1108, 1108}, {1111, 1112}};

void ComputedTexts(const CRunOutcome& o, const CDesignInputs& in, CDesignResults& res) {
  const CFigures& f = o.figures;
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
  if (o.tips.millihenry) {
    set(1048, f.L11, "%.3f", 1);
  } else {
    set(1048, f.L11, "%.1f", 1000);
  }
  // The outline of the wound transformer.
  if (f.Dt.computed && f.Ht.computed)
    res.Text(1081) = Format("%.1f x %.1f", f.Dt.value, f.Ht.value);
}

void Tips(const CRunOutcome& o, CDesignResults& res) {
  const CTipFigures& t = o.tips;
  SkinTip(o, res);
  if (t.duty) {
    res.Tip(1051) =
        "Коэффициент заполнения импульса\nПитание    мин.        ном.       макс.\n"
        "               " +
        Fig("%.5f", t.dutyMin) + "  " + Fig("%.5f", t.dutyNom) + "  " + Fig("%.5f", t.dutyMax);
  }
  if (t.amplitudes) {
    for (int level = 0; level < 3; ++level) {
      std::string amplitude[3];
      for (int k = 0; k < 3; ++k) {
        // The automatic run shows output 2 with two decimals and its unit.
        const bool fine = o.kind == ERunKind::Automatic && k == 1;
        amplitude[k] = Fig(fine ? "%.2f В" : "%.1f", t.amplitude[k][level]);
      }
      res.Tip(kAmplitudeTips[level].tool) = kAmplitudeTips[level].stem + amplitude[0] + "    2. " +
                                            amplitude[1] + "    3. " + amplitude[2];
    }
  }
  // A pass start empties the nominal amplitude tip and the two tips beside
  // it that the window never registered (kept in the record only).
  if (t.amplitudesCleared) res.Tip(1092).clear();
  if (t.amplitudesEverCleared) {
    res.Tip(1093).clear();
    res.Tip(1094).clear();
  }
  if (t.densities) {
    for (int k = 0; k < 4; ++k) res.Tip(kDensityTips[k]) = Fig("Плотность тока %.3f", t.density[k]);
  }
  if (t.layers) {
    // An absent output shows nothing; the tip of an absent demagnetising
    // winding keeps its stem.
    for (int k = 0; k < kWindingCount; ++k) {
      const bool absentOutput = k != kWindingPrimary && k != kWindingDemag && !t.layer[k].computed;
      res.Tip(kLayerTips[k]) =
          t.layersCleared || absentOutput ? std::string() : LayerTip(t.layer[k]);
    }
  }
  if (t.inductanceUnit) res.Text(1082) = t.millihenry ? "мГн" : "мкГн";
}

}  // namespace

std::string LayerTip(const CFigure& nl) {
  return nl.computed ? Format("Число слоев %.3f", nl.value) : std::string("Число слоев ");
}

void ShowPreparedTexts(const CRunOutcome& o, const CCoreSeries& series, int core, int stek,
                       CDesignResults& res) {
  StackTexts(o, series, core, stek, res);
  res.Text(1052).clear();
  if (o.kind == ERunKind::Optimisation) SkinTip(o, res);
}

void ShowFinalTexts(const CRunOutcome& o, const CCoreSeries& series, int core,
                    const CDesignInputs& in, CDesignResults& res) {
  // The preparation's write showed the stack and emptied 1052 already.
  if (o.coreSelected && !o.prepared) StackTexts(o, series, core, in.v.stek, res);
  if (o.textsReset) {
    for (const auto& r : kPassTextRanges)
      for (int id = r[0]; id <= r[1]; ++id) res.Text(id).clear();
  }
  ShowComputedTexts(o, in, res);
}

void ShowComputedTexts(const CRunOutcome& o, const CDesignInputs& in, CDesignResults& res) {
  ComputedTexts(o, in, res);
  Tips(o, res);
}

}  // namespace kolvar
