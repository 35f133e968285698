// The build and the bench tests of the windings.
#include "WindingBuild.h"

#include <algorithm>
#include <cmath>

#include "WindingSheet.h"
#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "engine/Physics.h"
#include "engine/WireTable.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {

// The ordinal of the partial layer: words up to ten, then the figure with
// the language's ending ("11-й"; "11th", "21st", "22nd", "23rd").
std::string Ordinal(int n) {
  // The table is indexed by n - 1, so its entries have to stay in order from the first ordinal to
  // the tenth.
  static constexpr TextId kWords[] = {TextId::SheetOrdinal1, TextId::SheetOrdinal2, TextId::SheetOrdinal3,
                                      TextId::SheetOrdinal4, TextId::SheetOrdinal5, TextId::SheetOrdinal6,
                                      TextId::SheetOrdinal7, TextId::SheetOrdinal8, TextId::SheetOrdinal9,
                                      TextId::SheetOrdinal10};
  if (n >= 1 && n <= 10) return Text(kWords[n - 1]);
  if (CurrentLanguage() == Language::English) {
    // The last two digits are tested before the last one, because 11, 12 and 13 take "th" in spite
    // of their final digit: 111 gives tens = 11 and "111th", while 121 gives tens = 21, units = 1
    // and "121st".
    const int tens = n % 100, units = n % 10;
    const char* ending = tens >= 11 && tens <= 13 ? "th"
                         : units == 1             ? "st"
                         : units == 2             ? "nd"
                         : units == 3             ? "rd"
                                                  : "th";
    return Format("%i", n) + ending;
  }
  return TextF(TextId::SheetOrdinalBeyond, {Format("%i", n)});
}

const char* TurnWord(int n) {
  return PluralText(n, TextId::SheetTurnOne, TextId::SheetTurnFew, TextId::SheetTurnMany);
}

std::string Turns(int n) { return Format("%i ", n) + TurnWord(n); }

// The decimals of a window's figure text ("0.8210" has 4).
int Decimals(const std::string& text) {
  // For "0.8210" the point stands at index 1 and the size is 6, so 6 - 1 - 1 = 4. A text without a
  // point counts as having no decimals.
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// A resistance in Ω or mΩ as a bench reads it.
std::string Ohms(double ohm) {
  // The switch is at 1 Ω: 0.0345 becomes 34.5 in milliohms with one decimal, 1.25 stays in ohms as
  // 1.250.
  if (ohm < 1) return TextF(TextId::SheetMilliohm, {Format("%.1f", ohm * 1000)});
  return TextF(TextId::SheetOhm, {Format("%.3f", ohm)});
}

}  // namespace

std::vector<int> TurnsPerLayer(const std::vector<int>& passesPerLayer, int wires) {
  std::vector<int> turns;
  if (wires <= 0) return turns;
  // Turns come from the running total of passes, so what is left over in one layer carries into
  // the next. Passes 5, 5, 2 with two wires give totals 5, 10, 12, completed turns 2, 5, 6 and
  // therefore layers of 2, 3 and 1 turns. Dividing each layer by itself would give 2, 2, 1 and
  // lose a turn.
  long long laid = 0, before = 0;
  for (int passes : passesPerLayer) {
    // A negative pass count is taken as zero, so the total cannot fall and no layer gets negative
    // turns.
    laid += std::max(0, passes);
    const long long upTo = laid / wires;
    turns.push_back(static_cast<int>(upTo - before));
    before = upTo;
  }
  return turns;
}

std::string LayersText(const std::vector<int>& turns, const std::vector<bool>& full, bool sector) {
  if (turns.empty()) return "";
  const size_t n = turns.size();
  // Just the flag of the last layer is read; the layers before it are taken as full. A flag list
  // shorter than `turns` makes the last layer partial.
  const bool lastPartial = !(n <= full.size() && full[n - 1]);
  const size_t fullCount = lastPartial ? n - 1 : n;
  std::string s;
  if (fullCount > 0) {
    // The range holds at least one layer here, so turns[0] exists. One shared figure is enough
    // when all full layers are equal; otherwise each is listed.
    const bool equal =
        std::all_of(turns.begin(), turns.begin() + static_cast<long>(fullCount),
                    [&](int t) { return t == turns[0]; });
    const int count = static_cast<int>(fullCount);
    if (count == 1) {
      s = TextF(TextId::SheetLayersOneFull, {Turns(turns[0])});
    } else {
      const char* layers =
          PluralText(count, TextId::SheetFullLayerOne, TextId::SheetFullLayerFew, TextId::SheetFullLayerMany);
      if (equal) {
        s = TextF(TextId::SheetLayersEqual, {Format("%i", count), layers, Turns(turns[0])});
      } else {
        std::string list;
        for (size_t k = 0; k < fullCount; ++k) list += (k ? ", " : "") + Format("%i", turns[k]);
        // The noun agrees with the last figure of the list, the one it stands beside: for 42, 41
        // it takes the form for 41.
        s = TextF(TextId::SheetLayersUnequal,
                  {Format("%i", count), layers, list, TurnWord(turns[fullCount - 1])});
      }
    }
  }
  if (lastPartial) {
    const int t = turns[n - 1];
    if (fullCount == 0) {
      s = TextF(TextId::SheetLayersOnePartial, {Turns(t)});
    } else {
      // The partial layer is the n-th one counted from the first, so two full layers before it
      // make it the third.
      s += TextF(TextId::SheetLayersLast, {Ordinal(static_cast<int>(n)), Turns(t)});
    }
    s += Text(sector ? TextId::SheetLayersSector : TextId::SheetLayersEven);
  }
  return s;
}

CBuild BuildOf(const CSketch& sketch, const CDesignInputs& in, const CDesignResults& res,
               const CBuildSettings& settings, bool coatedCore) {
  CBuild b;
  b.settings = settings;
  // A build from an invalid sketch carries the settings and nothing else; `valid` stays false and
  // there are no windings or tests.
  if (!sketch.valid) return b;
  b.valid = true;
  // The comparison is strict: a DC supply of exactly 60 V still gets basic isolation, and a
  // mains-fed design gets the reinforced one whatever its Umax.
  b.mains = in.setevoe == 1 || in.v.Umax > kExtraLowDcV;
  b.hipotV = b.mains ? kHipotMainsV : kHipotLowV;

  b.coreWraps = coatedCore ? 0 : std::max(0, settings.wrapsOverCore);
  // The hole is a diameter, so the tape takes its thickness twice, while tapeBuildUpMm counts one
  // side. Two wraps of 0.05 mm add 0.1 mm to the build-up and take 0.2 mm from the hole.
  double hole = sketch.ID - 2 * settings.tapeMm * b.coreWraps;
  b.tapeBuildUpMm = settings.tapeMm * b.coreWraps;
  b.freeHoleCalc = sketch.ID;
  int pin = 0;
  const size_t count = sketch.windings.size();
  for (size_t i = 0; i < count; ++i) {
    const CWindingSketch& w = sketch.windings[i];
    CWindingBuild wb;
    wb.code = w.code;
    wb.name = w.name;
    wb.turns = w.turns;
    wb.wires = w.wires;
    wb.fits = w.fits;
    wb.primarySide = w.code == 1 || w.code == 5;
    // In a forward converter the outputs conduct with the primary: their
    // dots at the start, like the primary's. The demagnetising winding
    // returns the magnetising energy to the supply while the switch is
    // off, so it is connected in anti-phase: its dot at the finish.
    wb.dotAtStart = w.code != 5;
    // Pins are given out to a winding that does not fit as well, so the winding at index i has
    // pins 2i + 1 and 2i + 2 in any case.
    wb.startPin = ++pin;
    wb.finishPin = ++pin;
    wb.leadMm = settings.leadMm;
    if (w.fits) {
      std::vector<int> passes;
      for (const CLayerBand& l : w.layers) {
        passes.push_back(l.turns);
        // The capacity test keeps a layer that has no room from passing as full with 0 >= 0.
        // Passes are compared here, not turns, since capacity counts single wires.
        wb.fullLayer.push_back(l.capacity > 0 && l.turns >= l.capacity);
      }
      wb.turnsPerLayer = TurnsPerLayer(passes, w.wires);
      wb.layersText = LayersText(wb.turnsPerLayer, wb.fullLayer, settings.sectorPartial);
      const double length = CAtof(w.lengthText);
      // The length is in metres and the lead in millimetres, with a lead at both ends: 50 mm leads
      // add 0.1 m. Without a readable length the cut length stays 0 and the instruction leaves it
      // out.
      if (length > 0) wb.cutLengthM = length + 2 * settings.leadMm / 1000;
      if (!w.resistanceText.empty()) {
        // The window's text is in milliohms, the build keeps ohms.
        wb.rOhm = CAtof(w.resistanceText) / 1000;
      } else if (length > 0 && w.wires > 0) {
        // The demagnetising winding: the window shows no resistance; the
        // same copper at 20 °C as for the others.
        const double d = CAtof(w.bareText);
        const double area = physics::kPi * d * d / 4;
        // Parallel wires share the current, so the resistance of one wire is divided by their
        // number. The area test avoids a division by zero when the diameter text is empty.
        if (area > 0) wb.rOhm = length * physics::kCopperResistivity / area / w.wires;
      }
      // rMaxOhm left at 0 means no limit, and the bench tests below then skip the winding. A
      // computed 0.050 Ω gives a limit of 0.055 Ω.
      if (wb.rOhm > 0) wb.rMaxOhm = wb.rOhm * (1 + kResistanceMargin);
    }
    // Tape after it: reinforced between the mains side and the outputs.
    wb.wrapsAfter = std::max(0, settings.wrapsBetween);
    // The boundary is found by comparing this winding's side with the next one's, so the last
    // winding keeps the plain setting. Taking the maximum raises two wraps to three but leaves a
    // setting of five as it is.
    if (b.mains && i + 1 < count &&
        wb.primarySide != (sketch.windings[i + 1].code == 1 || sketch.windings[i + 1].code == 5)) {
      wb.wrapsAfter = std::max(wb.wrapsAfter, kReinforcedWraps);
    }
    wb.tapeAfterMm = settings.tapeMm * wb.wrapsAfter;
    if (w.fits) {
      // As wound: every layer, a partial one too, takes its whole height.
      hole -= 2 * static_cast<double>(w.layers.size()) * w.pitch + 2 * wb.tapeAfterMm;
      b.tapeBuildUpMm += wb.tapeAfterMm;
      // The calculated hole is that of the last fitting winding other than the demagnetising one;
      // the sheet adds a note when such a winding is present.
      if (w.code != 5) b.freeHoleCalc = w.freeDiameter;
    }
    b.windings.push_back(std::move(wb));
  }
  b.freeHoleWound = hole;
  // Tape inside the hole also lies on the outer side and on both faces, so each outline size grows
  // by twice the build-up.
  b.DtWound = sketch.Dt + 2 * b.tapeBuildUpMm;
  b.HtWound = sketch.Ht + 2 * b.tapeBuildUpMm;

  // The isolation between the two sides and its test.
  std::string primaryPins, outputPins;
  for (const CWindingBuild& w : b.windings) {
    std::string& pins = w.primarySide ? primaryPins : outputPins;
    pins += (pins.empty() ? "" : ", ") + Format("%i-%i", w.startPin, w.finishPin);
  }
  b.isolationText =
      b.mains ? TextF(TextId::SheetIsolationMains,
                      {Text(in.setevoe == 1 ? TextId::SheetIsolationFromMains : TextId::SheetIsolationAbove60),
                       Format("%i", kReinforcedWraps), Format("%.0f", b.hipotV)})
              : TextF(TextId::SheetIsolationBasic, {Format("%.0f", b.hipotV)});

  // The bench tests with their limits.
  const CWindingBuild* primary = nullptr;
  for (const CWindingBuild& w : b.windings) {
    // The pointer stays good because b.windings is not resized after this point.
    if (w.code == 1) primary = &w;
  }
  const std::string& lText = res.Text(1048);
  if (primary != nullptr && !lText.empty()) {
    const double L = CAtof(lText);
    const std::string& unit = res.Text(1082);
    // The limits are printed with as many decimals as the window shows, but at least one: "0.8200"
    // gives 0.6150 to 1.0250.
    const int dec = std::max(1, Decimals(lText));
    b.tests.push_back(
        {TextF(TextId::SheetTestInductance,
               {Format("%i", primary->startPin), Format("%i", primary->finishPin)}),
         lText + " " + unit,
         TextF(TextId::SheetTestRange, {Format("%.*f", dec, L * (1 - kInductanceTolerance)),
                                        Format("%.*f", dec, L * (1 + kInductanceTolerance))}) +
             " " + unit + Format(" (±%.0f %%)", kInductanceTolerance * 100)});
  }
  for (const CWindingBuild& w : b.windings) {
    if (w.rMaxOhm <= 0) continue;
    b.tests.push_back({TextF(TextId::SheetTestResistance,
                             {Format("%i", w.startPin), Format("%i", w.finishPin)}) +
                           " (" + w.name + ")",
                       Ohms(w.rOhm), TextF(TextId::SheetNotMore, {Ohms(w.rMaxOhm)})});
  }
  if (primary != nullptr && primary->turns > 0) {
    for (const CWindingBuild& w : b.windings) {
      // The ratio is primary to winding, so a winding without turns has to be skipped before the
      // division. For 40 and 8 turns it is 5.000, with limits 4.950 and 5.050.
      if (w.code == 1 || w.turns <= 0 || !w.fits) continue;
      const double k = static_cast<double>(primary->turns) / w.turns;
      std::string value = Format("%i : %i = %.3f", primary->turns, w.turns, k);
      std::string limits =
          TextF(TextId::SheetTestRange, {Format("%.3f", k * 0.99), Format("%.3f", k * 1.01)}) + " (±1 %)";
      if (w.code == 5) limits += Text(TextId::SheetTestAntiPhase);
      b.tests.push_back({TextF(TextId::SheetTestRatio,
                               {Format("%i", primary->startPin), Format("%i", primary->finishPin),
                                Format("%i", w.startPin), Format("%i", w.finishPin)}),
                         value, limits});
    }
  }
  // The hi-pot row needs pins on both sides. It is added last, and AddRefinedChecks relies on that
  // to put its leakage rows before it.
  if (!primaryPins.empty() && !outputPins.empty()) {
    b.tests.push_back({TextF(TextId::SheetTestHipot, {primaryPins, outputPins}),
                       TextF(TextId::SheetTestHipotValue, {Format("%.0f", b.hipotV)}),
                       Text(TextId::SheetTestHipotLimit)});
  }
  return b;
}

std::vector<std::string> CoreComments(const std::string& text, const std::string& core) {
  std::vector<std::string> out;
  if (core.empty()) return out;
  // The brackets are part of the search, so a core whose name begins another core's name does not
  // match that longer section.
  const std::string header = "[" + core + "]";
  size_t pos = text.find(header);
  if (pos == std::string::npos) return out;
  pos += header.size();
  // One pass per line of the section; every pass moves past a line break.
  for (int lines = 0; lines < 10000 && pos < text.size(); ++lines) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // When the last line has no line break this moves past the end of the text, which ends the
    // loop.
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // The next section begins here, and its comments belong to another core.
    if (!line.empty() && line[0] == '[') break;
    if (line.empty() || line[0] != ';') continue;
    size_t from = 1;
    while (from < line.size() && line[from] == ' ') ++from;
    if (from < line.size()) out.push_back(line.substr(from));
  }
  return out;
}

const CCoreRecord* SelectedCore(const CCoreSeries& series, int core) {
  // lastCore is itself a valid index, hence ">"; the second bound keeps the index inside the
  // array. A negative index means that no core is selected.
  if (core < 0 || core > series.lastCore || core >= kMaxCores) return nullptr;
  return &series.cores[static_cast<size_t>(core)];
}

CCoreOrder CoreOrderOf(const CCoreRecord* record, const std::vector<std::string>& comments) {
  CCoreOrder o;
  // The catalogue's own note (data, Russian whatever the language).
  const std::string coatedNote = TextIn(Language::Russian, TextId::SheetCatalogueCoated);
  for (const std::string& c : comments) {
    // The note is matched at the start of the line, so a comment that goes on after it is left out
    // too. This runs before the null test, so the references are kept even without a record.
    if (c.rfind(coatedNote, 0) != 0) o.partReferences.push_back(c);
  }
  if (record == nullptr) return o;
  const CCoreRecord& r = *record;
  const double nominal[3] = {CAtof(r.OD0), CAtof(r.ID0), CAtof(r.H0)};
  // All three nominal sizes must be positive. Otherwise the size texts stay empty and `coated`
  // stays false, and the sheet says that it has no size.
  if (!(nominal[0] > 0 && nominal[1] > 0 && nominal[2] > 0)) return o;
  o.nominalSize = r.OD0 + " x " + r.ID0 + " x " + r.H0;
  // The small tolerance absorbs rounding between the parsed text and the stored number; one
  // differing size is enough to make the core coated.
  o.coated = std::abs(r.OD - nominal[0]) > 1e-9 || std::abs(r.ID - nominal[1]) > 1e-9 ||
             std::abs(r.OH - nominal[2]) > 1e-9;
  if (o.coated) o.coatedSize = Format("%.2f x %.2f x %.2f", r.OD, r.ID, r.OH);
  return o;
}

std::vector<std::string> CoreCommentsInFolder(const std::string& series, const std::string& core) {
  // The name becomes part of a file name, so it is checked before the file is opened. A refused
  // name and an unreadable file both give an empty list.
  if (!IsSafeSeriesName(series)) return {};
  std::string text;
  if (!ReadTextFile(series + ".txt", text).ok()) return {};
  return CoreComments(text, core);
}

}  // namespace kolvar::sketch
