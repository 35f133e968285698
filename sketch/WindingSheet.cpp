// The winding sheet's texts.
#include "WindingSheet.h"

#include <algorithm>
#include <utility>

#include "presentation/ResultNumbers.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {

// The windings whose Rac/Rdc factor is checked, as the checks name them.
constexpr TextId kAcFactorOf[] = {TextId::SheetAcOfPrimary, TextId::SheetAcOfSecondary1,
                                   TextId::SheetAcOfSecondary2, TextId::SheetAcOfSecondary3};

// The winding orders as the window's list names them.
constexpr TextId kWindingOrderText[] = {TextId::OrderPrimaryFirst, TextId::OrderSecondaryFirst};

struct CResultLabel {
  int id;
  TextId label;
  TextId unit;
  bool inductance;  // the unit is the inductance unit of control 1082
};
// The rows appear on the sheet in this order. For the inductance row the unit given here is not
// used: BuildSheet takes the one shown in control 1082.
constexpr CResultLabel kResultLabels[] = {
    {1071, TextId::SheetResSwing, TextId::SheetUnitTesla, false},
    {1043, TextId::SheetResRating, TextId::SheetUnitWatt, false},
    {1044, TextId::SheetResLoad, TextId::SheetUnitWatt, false},
    {1048, TextId::SheetResInductance, TextId::SheetUnitTesla, true},
    {1045, TextId::SheetResMagnetising, TextId::SheetUnitAmpere, false},
    {1046, TextId::SheetResPrimaryPeak, TextId::SheetUnitAmpere, false},
    {1096, TextId::SheetResInputDc, TextId::SheetUnitAmpere, false},
    {1108, TextId::SheetResInputAc, TextId::SheetUnitAmpere, false},
    {1091, TextId::SheetResCopperLoss, TextId::SheetUnitWatt, false},
    {1089, TextId::SheetResCoreLoss, TextId::SheetUnitWatt, false},
    {1087, TextId::SheetResTotalLoss, TextId::SheetUnitWatt, false},
    {1095, TextId::SheetResTempRise, TextId::SheetUnitDegree, false},
};

std::string WithUnit(const std::string& value, const std::string& unit) {
  // An empty value stays empty, so a figure the window does not show does not leave a lone unit on
  // the sheet.
  if (value.empty() || unit.empty()) return value;
  return value + " " + unit;
}

}  // namespace

const char* Plural(long long n, const char* one, const char* few, const char* many) {
  // The sign is dropped first because the remainder of a negative number is negative in C++ and
  // would match none of the cases below.
  if (n < 0) n = -n;
  const long long tens = n % 100, units = n % 10;
  // The teens are tested before the last digit: 12 gives `many` although it ends in 2, while 22
  // gives `few` and 21 gives `one`. Zero falls through to `many`.
  if (tens >= 11 && tens <= 14) return many;
  if (units == 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

const char* PluralText(long long n, TextId one, TextId few, TextId many) {
  if (CurrentLanguage() == Language::English) {
    // English counts one and more: "1 turn", "2 turns", "21 turns".
    return Text(n == 1 || n == -1 ? one : many);
  }
  return Plural(n, Text(one), Text(few), Text(many));
}

std::string GradeShown(const std::string& grade) {
  // The stored default is the Russian grade; other languages show its own name.
  if (grade == TextIn(Language::Russian, TextId::SheetGradeDefault)) return Text(TextId::SheetGradeDefault);
  // A grade the user typed is data and is shown unchanged in every language.
  return grade;
}

std::string WindingInstruction(int step, const CWindingSketch& w, const CWindingBuild& b,
                               const CBuildSettings& settings) {
  // The window's own text is preferred so that the instruction agrees with the table; the number
  // stands in when the text is empty.
  const std::string turns = w.turnsText.empty() ? Format("%i", w.turns) : w.turnsText;
  const std::string wires = w.wiresText.empty() ? Format("%i", w.wires) : w.wiresText;
  const std::string dot = Text(TextId::SheetInstrDot);
  // The dot text goes into exactly one of the two pin places, the start or the finish, and the
  // other stays empty. The plural forms are chosen from the same texts that are printed, read back
  // as numbers.
  std::string s =
      Format("%i. ", step) + w.name +
      TextF(TextId::SheetInstrPins, {Format("%i", b.startPin), b.dotAtStart ? dot : "",
                                     Format("%i", b.finishPin), b.dotAtStart ? "" : dot}) +
      TextF(TextId::SheetInstrWire,
            {turns, PluralText(CAtoi(turns), TextId::SheetTurnOne, TextId::SheetTurnFew, TextId::SheetTurnMany),
             GradeShown(settings.grade), w.bareText, w.insulatedText, wires,
             PluralText(CAtoi(wires), TextId::SheetWireOne, TextId::SheetWireFew, TextId::SheetWireMany)});
  // A winding that does not fit gets its reason, the capacity and the passes needed, then ends
  // here: layers, cut length and tape have no meaning for it.
  if (!w.fits) {
    s += TextF(TextId::SheetInstrNoFit,
               {w.failure, Format("%i", w.capacity), Format("%i", w.passes),
                PluralText(w.passes, TextId::SheetPassOne, TextId::SheetPassMany, TextId::SheetPassMany)});
    return s;
  }
  if (!b.layersText.empty()) s += "; " + b.layersText;
  s += Text(TextId::SheetInstrClockwise);
  // Code 5 is the demagnetising winding, whose dot BuildOf puts at the finish, so the winder is
  // told of the anti-phase connection in words too.
  if (w.code == 5) s += Text(TextId::SheetInstrAntiPhase);
  // A cut length of 0 means that the length was not known. The winding's own length is printed
  // beside the total so that the lead allowance can be checked.
  if (b.cutLengthM > 0) {
    s += TextF(TextId::SheetInstrCut,
               {Format("%.3f", b.cutLengthM), w.lengthText, Format("%.0f", b.leadMm)});
  }
  if (b.wrapsAfter > 0) {
    s += TextF(TextId::SheetInstrTapeAfter,
               {Format("%.2f", settings.tapeMm), Format("%i", b.wrapsAfter),
                PluralText(b.wrapsAfter, TextId::SheetLayerOne, TextId::SheetLayerFew, TextId::SheetLayerMany)});
  }
  return s + ".";
}

namespace {

// "83+83+71": the turns of each layer.
std::string LayerSum(const std::vector<int>& turns) {
  std::string s;
  for (size_t k = 0; k < turns.size(); ++k) s += (k ? "+" : "") + Format("%i", turns[k]);
  return s;
}

// The maker of a series of real rings ("TDK N87 rings": TDK).
std::string MakerOf(const std::string& series) {
  const std::string suffix = " rings";
  // The name must be longer than the suffix, which also keeps the subtraction below from wrapping
  // round.
  if (series.size() <= suffix.size() ||
      series.compare(series.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return "";
  }
  // The suffix begins with a space, so a space is always found and the first word is returned.
  return series.substr(0, series.find(' '));
}

}  // namespace

CWindingSheet BuildSheet(const CDesignInputs& in, const CDesignResults& res,
                         const std::vector<CLimitMark>& checks, CSketch sketch,
                         const std::string& designName, const std::string& date,
                         const CSheetState& state, const CCoreOrder& coreOrder) {
  // The steps below depend on each other: the sketch is placed first, the build is made from it,
  // and the tables, instructions, tests and checks then read both.
  CWindingSheet sh;
  sh.sketch = std::move(sketch);
  sh.title = Text(TextId::SheetTitle);
  sh.designName = designName;
  sh.series = in.series;
  // The core named by the results comes first, the one in the inputs when the results show none.
  sh.core = res.Text(1041).empty() ? in.core : res.Text(1041);
  sh.stack = WithUnit(res.Text(1042), Text(TextId::SheetUnitMm));
  sh.date = date;

  const bool ac = in.setevoe == 1;
  sh.inputs = {
      {Text(TextId::SheetInFrequency), in.F},
      {Text(TextId::SheetInDuty), in.ki},
      in.rds == 1 ? CSheetRow{Text(TextId::SheetInRds), in.Rds}
                  : CSheetRow{Text(TextId::SheetInUsat), in.Unas},
      {Text(TextId::SheetInSupply),
       in.Umin + " / " + in.Unom + " / " + in.Umax + (ac ? " (AC)" : " (DC)")},
      {Text(TextId::SheetInRegulation), Text(in.stab == 1 ? TextId::SheetYes : TextId::SheetNo)},
  };
  const std::string* outputs[3][3] = {
      {&in.U2_1, &in.I2_1, &in.Ud1}, {&in.U2_2, &in.I2_2, &in.Ud2}, {&in.U2_3, &in.I2_3, &in.Ud3}};
  const double voltages[3] = {in.v.U2_1, in.v.U2_2, in.v.U2_3};
  for (int i = 0; i < 3; ++i) {
    // An output with zero voltage is not in use and gets no row. The others keep their own
    // numbers, so with output 2 unused the rows are for outputs 1 and 3.
    if (voltages[i] == 0) continue;
    sh.inputs.push_back(
        {TextF(TextId::SheetInOutput, {Format("%i", i + 1)}),
         TextF(TextId::SheetInOutputValue, {*outputs[i][0], *outputs[i][1], *outputs[i][2]})});
  }
  // Anything but 0 becomes 1, so the index stays inside the two-entry table.
  const int order = in.pri_sec == 0 ? 0 : 1;
  sh.inputs.insert(sh.inputs.end(), {
                                        {Text(TextId::SheetInWindowFill), in.ko},
                                        {Text(TextId::SheetInCurrentDensity), in.j},
                                        {Text(TextId::SheetInAmbient), in.tamax},
                                        {Text(TextId::SheetInStack), in.stek},
                                        {Text(TextId::SheetInOrder), Text(kWindingOrderText[order])},
                                    });

  for (const CResultLabel& r : kResultLabels) {
    const std::string unit = r.inductance ? res.Text(1082) : Text(r.unit);
    sh.results.push_back({Text(r.label), WithUnit(res.Text(r.id), unit)});
  }

  const CBuildSettings& set = state.settings;
  // The sheet may want partial layers laid differently from the drawing it was given. The change
  // is made on the sheet's own copy, and before BuildOf, so that drawing and build follow the same
  // setting.
  if (sh.sketch.valid && sh.sketch.sectorPartial != set.sectorPartial) {
    PlaceAsWound(sh.sketch, set.sectorPartial);
  }
  sh.build = BuildOf(sh.sketch, in, res, set, coreOrder.coated);
  sh.titleBlock = state.title;
  // Empty fields of the title block are filled from the arguments, then copied back to the sheet.
  // A name or date the user entered thus replaces the values set at the top, and both places
  // agree.
  if (sh.titleBlock.designName.empty()) sh.titleBlock.designName = designName;
  if (sh.titleBlock.date.empty()) sh.titleBlock.date = date;
  sh.designName = sh.titleBlock.designName;
  sh.date = sh.titleBlock.date;

  // The figures of the windings as the window shows them (the layers as
  // the calculation counts them are in the build table, whole).
  sh.windingTable.push_back({Text(TextId::SheetColWinding), Text(TextId::SheetColTurns),
                             Text(TextId::SheetColWire), Text(TextId::SheetColInsulated),
                             Text(TextId::SheetColWires), Text(TextId::SheetColLength),
                             Text(TextId::SheetColResistance), "Rac/Rdc", Text(TextId::SheetColLoss)});
  // The cells of each winding's row are pushed by position further down, so a column added or
  // moved here needs the same change there.
  sh.buildTable.push_back({Text(TextId::SheetColWinding), Text(TextId::SheetColWire),
                           Text(TextId::SheetColGrade), Text(TextId::SheetColWiresShort),
                           Text(TextId::SheetColTurns), Text(TextId::SheetColPerLayer),
                           Text(TextId::SheetColDirection), Text(TextId::SheetColPins),
                           Text(TextId::SheetColLead), Text(TextId::SheetColTapeAfter)});
  // One counter numbers all the steps, from the core through the windings to the finish, and it is
  // raised just before each use so that a left-out step leaves no gap.
  int step = 0;
  if (sh.sketch.valid) {
    const int stack = sh.sketch.stack;
    std::string core = TextF(TextId::SheetInstrCore, {Format("%i", ++step), sh.core});
    if (stack > 1) core += TextF(TextId::SheetInstrStack, {Format("%i", stack)});
    const int wraps = sh.build.coreWraps;
    // After the stack text the tape is a further item and follows a comma; without it the tape
    // comes straight after the core's name and a colon. No wraps means either a coated core or a
    // setting of none, and the text tells which.
    core += std::string(stack > 1 ? ", " : ": ") +
            (wraps > 0 ? TextF(TextId::SheetInstrCoreTape,
                               {Format("%.2f", set.tapeMm), Format("%i", wraps),
                                PluralText(wraps, TextId::SheetLayerOne, TextId::SheetLayerFew,
                                           TextId::SheetLayerMany)})
                       : std::string(Text(coreOrder.coated ? TextId::SheetInstrCoated
                                                           : TextId::SheetInstrNoTape)));
    sh.instructions.push_back(core + ".");
  }
  for (size_t i = 0; i < sh.sketch.windings.size(); ++i) {
    const CWindingSketch& w = sh.sketch.windings[i];
    // BuildOf makes one entry for each winding of a valid sketch, in the same order, so one index
    // serves both lists.
    const CWindingBuild& b = sh.build.windings[i];
    sh.windingTable.push_back({w.name, w.turnsText, w.bareText, w.insulatedText, w.wiresText,
                               w.lengthText, w.resistanceText, w.acFactorText, w.lossText});
    // Turns per layer are whole numbers from the build, for example "83+83+71", and are replaced
    // by a short remark when the winding does not fit. A dash stands for no tape.
    sh.buildTable.push_back(
        {w.name, w.bareText + " / " + w.insulatedText, GradeShown(set.grade), w.wiresText, w.turnsText,
         w.fits ? LayerSum(b.turnsPerLayer) : Text(TextId::SheetNoFit), Text(TextId::SheetClockwise),
         Format("%i-%i", b.startPin, b.finishPin), Format("%.0f", b.leadMm),
         b.wrapsAfter > 0 ? Format("%.2f x %i", set.tapeMm, b.wrapsAfter) : "-"});
    sh.instructions.push_back(WindingInstruction(++step, w, b, set));
  }
  // Windings the run did not reach have no figures, so they get a numbered line with their name
  // and a remark.
  for (const std::string& name : sh.sketch.notTried) {
    sh.instructions.push_back(Format("%i. ", ++step) + name + Text(TextId::SheetInstrNotTried));
  }
  if (sh.sketch.valid && !sh.build.windings.empty()) {
    sh.instructions.push_back(Format("%i. ", ++step) + Text(TextId::SheetInstrFinish));
  }

  // The bench tests.
  sh.testTable.push_back(
      {Text(TextId::SheetColTest), Text(TextId::SheetColCalculated), Text(TextId::SheetColLimits)});
  // Row 0 is the heading and the tests follow in BuildOf's order, with the hi-pot test last when
  // there is one.
  for (const CTestRow& t : sh.build.tests) sh.testTable.push_back({t.test, t.value, t.limits});
  if (sh.build.valid) {
    // The calculated free hole leaves out the demagnetising winding, while the wound one includes
    // it. When one fits, the note says so, since the two figures would otherwise not compare.
    const bool reset = std::any_of(sh.sketch.windings.begin(), sh.sketch.windings.end(),
                                   [](const CWindingSketch& w) { return w.code == 5 && w.fits; });
    sh.buildUpNote = TextF(
        TextId::SheetBuildUpNote,
        {Format("%.2f", sh.build.tapeBuildUpMm), Format("%.2f", sh.build.freeHoleWound),
         Format("%.2f", sh.build.freeHoleCalc), reset ? Text(TextId::SheetNoteNoReset) : "",
         Format("%.1f", sh.build.DtWound), Format("%.1f", sh.build.HtWound),
         Format("%.1f", sh.sketch.Dt), Format("%.1f", sh.sketch.Ht)});
  }

  // What to order.
  const std::string maker = MakerOf(in.series);
  // The line is built in three parts: core and maker, part references, sizes. Each has its own
  // wording for when the data is missing, so the reader sees that something has to be found out
  // before ordering.
  sh.orderingLine = TextF(TextId::SheetOrderCore,
                          {res.Text(1041).empty() ? in.core : res.Text(1041),
                           maker.empty() ? std::string(Text(TextId::SheetOrderNoMaker)) : maker});
  if (coreOrder.partReferences.empty()) {
    sh.orderingLine += Text(TextId::SheetOrderNoPart);
  } else {
    for (size_t i = 0; i < coreOrder.partReferences.size(); ++i) {
      sh.orderingLine += (i ? "; " : "") + coreOrder.partReferences[i];
    }
  }
  // A coated ring is ordered by both sizes, over the coating and nominal. An empty nominal size
  // means that CoreOrderOf could not read all three sizes.
  if (coreOrder.coated) {
    sh.orderingLine += TextF(TextId::SheetOrderCoated, {coreOrder.coatedSize, coreOrder.nominalSize});
  } else if (!coreOrder.nominalSize.empty()) {
    sh.orderingLine += TextF(TextId::SheetOrderUncoated, {coreOrder.nominalSize});
  } else {
    sh.orderingLine += Text(TextId::SheetOrderNoSize);
  }

  // Each mark is turned into a row by its figure's name; a name not listed here adds none. Whether
  // the limit is exceeded is taken from the mark and not worked out again, so sheet and window
  // agree.
  for (const CLimitMark& c : checks) {
    const std::string figure = c.figure;
    if (figure == "kfill") {
      sh.checks.push_back({Text(TextId::SheetInWindowFill),
                           TextF(TextId::SheetAtMost, {res.Text(layout::kResultFill), in.ko}), c.over,
                           true});
    } else if (figure == "Tt") {
      sh.checks.push_back(
          {Text(TextId::SheetCheckTemp),
           TextF(TextId::SheetCheckTempValue, {res.Text(layout::kResultTemp), in.tdmax}), c.over,
           true});
    } else if (figure == "dB") {
      sh.checks.push_back(
          {Text(TextId::SheetResSwing),
           TextF(TextId::SheetCheckSwingValue, {res.Text(layout::kResultSwing), Format("%.3f", c.limit)}),
           c.over, true});
    } else if (figure == "kac" && c.winding >= 0 && c.winding < 4) {
      sh.checks.push_back(
          {TextF(TextId::SheetCheckAcFactor, {Text(kAcFactorOf[c.winding])}),
           TextF(TextId::SheetAtMost, {res.Text(layout::kResultRacdc[c.winding]), in.Racdc0}), c.over,
           true});
    }
  }
  if (sh.build.valid) {
    // The hole as wound: a partial layer takes a whole layer's height and
    // the tape its thickness; it must stay open.
    sh.checks.push_back({Text(TextId::SheetCheckHole),
                         TextF(TextId::SheetCheckHoleValue, {Format("%.2f", sh.build.freeHoleWound)}),
                         !(sh.build.freeHoleWound > 0), true});
  }
  if (!res.Text(1097).empty()) {
    // Efficiency has no limit here, so the row is given as not exceeded.
    sh.checks.push_back({Text(TextId::SheetCheckEfficiency), res.Text(1097) + " %", false});
  }
  return sh;
}

}  // namespace kolvar::sketch

namespace kolvar::sketch {

namespace {

// The hi-pot test's name up to its pins.
std::string HipotPrefix() {
  const std::string name = Text(TextId::SheetTestHipot);
  // The cut at the first placeholder leaves the fixed words, which can be compared with a finished
  // row whatever pins it names. If the text has no placeholder the whole of it is returned.
  return name.substr(0, name.find("%1"));
}

bool Marked(const CRefinedOutcome& r, const std::string& name) {
  return std::find(r.marks.begin(), r.marks.end(), name) != r.marks.end();
}

}  // namespace

CRefinedOutcome RefinedOfRun(const CRunOutcome& o, const CDesignInputs& design,
                             const CCoreSeries& series, int core, const CRefinedLimits& limits) {
  // The wire table is local to the call, and its copper areas are filled in before EvaluateRefined
  // gets it. The turn search is switched off, so the design is judged with the turns it has.
  CWireTable wires;
  wires.FillCopperAreas();
  return EvaluateRefined(o, design, series, core, wires, /*searchTurns=*/false, limits);
}

void AddRefinedChecks(CWindingSheet& sh, const CDesignInputs& in, const CRefinedOutcome& r,
                      const CRefinedLimits& limits) {
  // Call this once on a sheet that BuildSheet has made: the refined checks start again from empty
  // here, whereas the leakage rows at the end are added to the test table that is already there.
  sh.refinedChecks.clear();
  sh.refinedOver = false;
  // Without a computed outcome the verdict says so and nothing counts as exceeded. No leakage rows
  // are added either.
  if (!r.computed) {
    sh.refinedVerdict = Text(TextId::SheetRefNotComputed);
    return;
  }
  // Each row with the short name the verdict gives it when it is over.
  std::vector<std::string> over;
  // An empty `mark` makes a row for information: it is not limited and cannot be exceeded. With a
  // mark, the row is over when the outcome lists that mark, so the decision rests with the
  // evaluation and not with the texts shown here.
  auto add = [&](const std::string& label, const std::string& value, const std::string& limit,
                 const std::string& mark, const std::string& name) {
    const bool limited = !mark.empty();
    const bool marked = limited && Marked(r, mark);
    sh.refinedChecks.push_back({label, value, marked, limited, limit});
    if (marked) over.push_back(name);
  };
  const std::string runaway = Text(TextId::SheetRefRunaway);
  // In a thermal runaway there is no temperature to print, so the word takes the place of the
  // figure and of the name in the verdict.
  add(Text(TextId::SheetRefTemp), r.runaway ? runaway : Format("%.1f", r.Tt),
      TextF(TextId::SheetNotMore, {in.tdmax}), "Tt",
      r.runaway ? runaway : std::string(Text(TextId::SheetRefTempName)));
  // Two operating lines are evaluated; the limit text gives the higher of their core temperatures
  // beside Bsat.
  const double hottest = std::max(r.lines[0].thermal.Tcore, r.lines[1].thermal.Tcore);
  add(Text(TextId::SheetRefStart), Format("%.3f", r.Bstart),
      TextF(TextId::SheetRefStartLimit, {Format("%.3f", r.Bsat), Format("%.0f", hottest)}), "Bstart",
      Text(TextId::SheetRefStartName));
  // The duty limit is compared with the reset duty when there is a demagnetising winding. Without
  // one the row still shows the figure but has no limit.
  if (r.windings[kWindingDemag].present) {
    add(Text(TextId::SheetRefDutyLimit), Format("%.3f", r.Dlim),
        TextF(TextId::SheetRefDutyLimitValue, {Format("%.3f", r.Dreset)}), "Dreset",
        Text(TextId::SheetRefResetName));
  } else {
    add(Text(TextId::SheetRefDutyLimit), Format("%.3f", r.Dlim), Text(TextId::SheetRefNoReset), "", "");
  }
  // A rating of 0 means that none was given. The voltage is then shown without a limit, and the
  // text gives the leakage energy figure Elk instead.
  if (limits.UdsRated > 0) {
    add(Text(TextId::SheetRefSwitch), Format("%.0f", r.Uds),
        TextF(TextId::SheetNotMore, {Format("%.0f", limits.UdsRated)}), "Uds",
        Text(TextId::SheetRefSwitchName));
  } else {
    add(Text(TextId::SheetRefSwitch), Format("%.0f", r.Uds),
        TextF(TextId::SheetRefSwitchUnrated, {Format("%.2f", r.Elk)}), "", "");
  }
  // The marks are indexed by the winding number, primary first and then the three outputs, in the
  // same order as kAcFactorOf. A change in one table needs the same change in the other.
  static const char* const kMarks[] = {"FR11", "FR21", "FR22", "FR23"};
  for (int k = kWindingPrimary; k <= kWindingOutput3; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    add(TextF(TextId::SheetRefDowell, {Text(kAcFactorOf[k])}), Format("%.3f", w.FR),
        TextF(TextId::SheetNotMore, {in.Racdc0}), kMarks[k],
        std::string("Rac/Rdc (") + Text(kAcFactorOf[k]) + ")");
  }
  // The flag and the verdict both come from the list of exceeded rows, so they cannot disagree.
  sh.refinedOver = !over.empty();
  if (over.empty()) {
    sh.refinedVerdict = Text(TextId::SheetRefAllOk);
  } else {
    std::string list;
    for (size_t i = 0; i < over.size(); ++i) list += (i ? ", " : "") + over[i];
    sh.refinedVerdict = TextF(TextId::SheetRefOver, {list});
  }

  // The leakage of each output, measured at the primary's pins with the
  // output's pins shorted.
  const CWindingBuild* primary = nullptr;
  for (const CWindingBuild& b : sh.build.windings)
    if (b.code == 1) primary = &b;
  // The checks and the verdict are complete by now; without a primary there are no pins to measure
  // at, so just the leakage rows are left out.
  if (primary == nullptr || sh.testTable.empty()) return;
  std::vector<std::vector<std::string>> rows;
  for (int k = kWindingOutput1; k <= kWindingOutput3; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.haveLlk) continue;
    for (const CWindingBuild& b : sh.build.windings) {
      // Refined windings are indexed from 0 and build codes start at 1, so index 1, the first
      // output, is code 2.
      if (b.code != k + 1) continue;
      // Both pin pairs come from the build, so they match the pins in the instructions and in the
      // other tests. The limit is the computed leakage raised by the margin, which is also printed
      // in percent.
      rows.push_back({TextF(TextId::SheetRefLeakage,
                            {Format("%i", primary->startPin), Format("%i", primary->finishPin),
                             Format("%i", b.startPin), Format("%i", b.finishPin)}),
                      TextF(TextId::SheetRefLeakageValue, {Format("%.2f", w.Llk)}),
                      TextF(TextId::SheetRefLeakageLimit, {Format("%.2f", w.Llk * (1 + kLeakageMargin)),
                                                           Format("%.0f", 100 * kLeakageMargin)})});
    }
  }
  auto at = sh.testTable.end();
  // The hi-pot test stays last, so the new rows go before it when the last row is one; otherwise
  // they go to the end. The size test passes over a table with just its heading. The row is
  // recognised by its words in the current language, so the sheet has to be built and completed in
  // the same language.
  if (sh.testTable.size() > 1 &&
      sh.testTable.back()[0].rfind(HipotPrefix(), 0) == 0) {
    --at;
  }
  // The rows were collected separately and go in with one insert, because inserting into the table
  // would invalidate the position `at`.
  sh.testTable.insert(at, rows.begin(), rows.end());
}

}  // namespace kolvar::sketch
