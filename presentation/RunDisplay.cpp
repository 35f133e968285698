/*
 * Turns a run's outcome and trace into a CRunDisplay, a plain record of messages, spin moves,
 * flags and tooltip writes, without touching a window. BuildRunDisplay maps each notice to its
 * window state through PointOf, then has SkinTip and FinalTips turn the trace's flags and figures
 * into tooltip texts. The tip lists are ordered: one control can occur twice, and a later empty
 * text is there to clear an earlier one.
 */
#include "presentation/RunDisplay.h"

#include "presentation/ResultNumbers.h"
#include "presentation/ResultTexts.h"
#include "text/Text.h"

namespace kolvar {

namespace {

// RunEnd leaves the switch by break and shares the End return with a value outside the
// enumerators. Without a default, a compiler can warn when a new moment has no case.
EWindowPoint PointOf(ENoticeMoment moment) {
  switch (moment) {
    case ENoticeMoment::BeforeRun:
      return EWindowPoint::Start;
    case ENoticeMoment::CoreChosen:
      return EWindowPoint::CoreSelected;
    case ENoticeMoment::WireSnapped:
      return EWindowPoint::WireSnap;
    case ENoticeMoment::RunEnd:
      break;
  }
  return EWindowPoint::End;
}

// The current-density tips lie over the parallel wires (primary, outputs
// 1..3); the layer tips, by winding, over the turns and the demagnetising wire.
constexpr int kLayerTips[kWindingCount] = {layout::kResultTurns[0], layout::kResultTurns[1],
                                           layout::kResultTurns[2], layout::kResultTurns[3],
                                           layout::kResultWire[4]};

struct CAmplitudeTip {
  int tool;
  TextId stem;
};
constexpr CAmplitudeTip kAmplitudeTips[3] = {
    {layout::kResultUmin[0], TextId::ResultAmplitudeUmin},
    {layout::kResultUnom[0], TextId::ResultAmplitudeUnom},
    {layout::kResultUmax[0], TextId::ResultAmplitudeUmax},
};

void SkinTip(const CRunTrace& t, std::vector<CTipWrite>& tips) {
  if (t.skinDepthKnown)
    tips.push_back({layout::kResultWire[0],
                    Text(TextId::ResultSkinDiameter) +
                        FigureInText(TextId::ResultMillimetres, "%.3f", t.skinDiameter)});
}

// Each block depends on its own trace flag, so a figure the run did not reach adds no entry. The
// clearing entries must stay behind the amplitude block: with both flags set, the nominal tip gets
// its text first and the empty one last.
void FinalTips(const CRunOutcome& o, std::vector<CTipWrite>& tips) {
  const CRunTrace& t = o.trace;
  SkinTip(t, tips);
  if (t.dutyKnown) {
    tips.push_back({layout::kResultWire[1], std::string(Text(TextId::ResultDutyTip)) +
                                                FigureText("%.5f", t.dutyMin) + "  " +
                                                FigureText("%.5f", t.dutyNom) + "  " +
                                                FigureText("%.5f", t.dutyMax)});
  }
  if (t.amplitudesKnown) {
    for (int level = 0; level < 3; ++level) {
      std::string amplitude[3];
      for (int k = 0; k < 3; ++k) {
        // The automatic run shows output 2 with two decimals and its unit.
        const bool fine = o.kind == ERunKind::Automatic && k == 1;
        // In an automatic run, amplitudes 5.04, 12.346 and 3.32 give "5.0", "12.35" with its unit,
        // and "3.3".
        amplitude[k] = fine ? FigureInText(TextId::ResultVolts, "%.2f", t.amplitude[k][level])
                            : FigureText("%.1f", t.amplitude[k][level]);
      }
      tips.push_back({kAmplitudeTips[level].tool, Text(kAmplitudeTips[level].stem) + amplitude[0] +
                                                      "    2. " + amplitude[1] + "    3. " +
                                                      amplitude[2]});
    }
  }
  // A pass start empties the nominal amplitude tip and the two tips beside
  // it that the window never registered (kept in the record only).
  if (t.amplitudesCleared) tips.push_back({layout::kResultUnom[0], {}});
  // A flag apart from the one above, so these two can be emptied while the nominal tip keeps its
  // text.
  if (t.amplitudesEverCleared) {
    tips.push_back({layout::kResultUnom[1], {}});
    tips.push_back({layout::kResultUnom[2], {}});
  }
  if (t.densitiesKnown) {
    for (int k = 0; k < 4; ++k)
      tips.push_back(
          {layout::kResultWires[k], FigureInText(TextId::ResultDensityTip, "%.3f", t.density[k])});
  }
  if (t.layersKnown) {
    // An absent output shows nothing; the tip of an absent demagnetising
    // winding keeps its stem.
    for (int k = 0; k < kWindingCount; ++k) {
      const bool absentOutput = k != kWindingPrimary && k != kWindingDemag && !t.layer[k].computed;
      // layersNotNumbers blanks the tips of the primary and the demagnetising winding too, not
      // just those of the outputs.
      tips.push_back({kLayerTips[k],
                      t.layersNotNumbers || absentOutput ? std::string() : LayerTip(t.layer[k])});
    }
  }
}

}  // namespace

CRunDisplay BuildRunDisplay(const CRunOutcome& o) {
  CRunDisplay d;
  const CRunTrace& t = o.trace;
  d.notices.reserve(o.notices.size());
  for (const CNotice& n : o.notices)
    d.notices.push_back({n.caption, n.text, PointOf(n.moment), n.winding});
  for (int k = 0; k < kWireSpinCount; ++k) {
    // An unsettled wire keeps the -1 that means "do not move".
    if (t.wireSettled[static_cast<size_t>(k)])
      d.spinMoves[static_cast<size_t>(k)] = o.windings[static_cast<size_t>(k)].wire;
  }
  d.preparationWritten = t.prepared;
  d.passFieldsEmptied = t.figuresReset;
  // The optimisation run gets the skin tip twice, here and again through FinalTips.
  if (o.kind == ERunKind::Optimisation) SkinTip(t, d.preparedTips);
  FinalTips(o, d.tips);
  d.inductanceUnitWritten = t.inductanceKnown;
  d.millihenry = t.inductanceLarge;
  return d;
}

}  // namespace kolvar
