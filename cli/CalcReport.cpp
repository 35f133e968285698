/*
 * Turns one calculator command into a printed report. The command line is parsed into options; the
 * flow then enters the folder, starts a design session, loads the design file, carries out the
 * chosen command and hands the session and its record of shown texts to a callback. The callback
 * picks the text, JSON or TSV writer, and these writers read the same session and record, so they
 * differ in form and selection but not in source. Output and diagnostics are appended to
 * caller-owned strings, and failures come back as return values.
 */
#include "CalcReport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BuildJson.h"
#include "catalogue/Messages.h"
#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "design/DesignInputs.h"
#include "explorer/DesignRuns.h"
#include "presentation/ResultNumbers.h"
#include "RefinedReport.h"
#include "text/Text.h"

namespace kolvar::cli {
namespace {

// The order here is the order of the list records in the TSV and of the "lists" members in the
// JSON; the numeric id is the key in both.
constexpr int kLists[] = {layout::kListSeries, layout::kListOrder, layout::kListCore};
// The red limit marks: the window fill and the temperature, then the flux
// swing and the Rac/Rdc factors.
constexpr int kWarned[] = {layout::kResultFill,     layout::kResultTemp,
                           layout::kResultSwing,    layout::kResultRacdc[0],
                           layout::kResultRacdc[1], layout::kResultRacdc[2],
                           layout::kResultRacdc[3]};

// Labels of the single results, as the window groups them.
// The unit after a result: none, the inductance's unit field, or a symbol.
enum class Unit { None, Inductance, Tesla, Watt, Ampere, Mm, Percent, Degree };
// One line of the text report: the result's field id, its label and the unit that WithUnit
// appends. The JSON and TSV writers don't use these tables; they go by the numeric ids alone.
struct ResultLabel {
  int id;
  TextId label;
  Unit unit;
};
// Printed from top to bottom under the results heading, so reordering the rows reorders the
// report.
constexpr ResultLabel kOperating[] = {
    {layout::kResultSwing, TextId::CliResultSwing, Unit::Tesla},
    {layout::kResultPgab, TextId::CliResultPgab, Unit::Watt},
    {layout::kResultPout, TextId::CliResultPout, Unit::Watt},
    {layout::kResultL11, TextId::CliResultL11, Unit::Inductance},
    {layout::kResultImag, TextId::CliResultImag, Unit::Ampere},
    {layout::kResultI1max, TextId::CliResultI1max, Unit::Ampere},
    {layout::kResultI1dc, TextId::CliResultI1dc, Unit::Ampere},
    {layout::kResultI1ac, TextId::CliResultI1ac, Unit::Ampere},
};
// Printed after the windings table. FormatText asks HasWarning for each of these ids and adds the
// over-limit mark where the session has marked the field.
constexpr ResultLabel kCoreAndLosses[] = {
    {layout::kResultCore, TextId::CliResultCore, Unit::None},
    {layout::kResultStack, TextId::CliResultStack, Unit::Mm},
    {layout::kResultOutline, TextId::CliResultOutline, Unit::Mm},
    {layout::kResultFill, TextId::CliResultFill, Unit::None},
    {layout::kResultPcu, TextId::CliResultPcu, Unit::Watt},
    {layout::kResultPfe, TextId::CliResultPfe, Unit::Watt},
    {layout::kResultPtot, TextId::CliResultPtot, Unit::Watt},
    {layout::kResultEta, TextId::CliResultEta, Unit::Percent},
    {layout::kResultDT, TextId::CliResultDT, Unit::Degree},
    {layout::kResultTemp, TextId::CliResultTemp, Unit::Degree},
};
// Rows of the windings table: primary, outputs 1..3, demagnetising winding
// (0: no such result).
struct WindingRow {
  // The table's first column, left-aligned by FormatText.
  TextId label;
  // One id per column, in the order of the header row FormatText builds. Since 0 stands for "no
  // such result", a real field id must not be 0.
  int ids[5];
};
// The voltage arrays count outputs only, so output 1 is index 0 there but index 1 in the
// per-winding arrays; hence the leading 0 in those rows. The turns row repeats the primary's id in
// its last column, which FormatText blanks when there is no demagnetising wire.
constexpr WindingRow kWindingRows[] = {
    {TextId::CliRowTurns,
     {layout::kResultTurns[0], layout::kResultTurns[1], layout::kResultTurns[2],
      layout::kResultTurns[3], layout::kResultTurns[0]}},
    {TextId::CliRowWire,
     {layout::kResultWire[0], layout::kResultWire[1], layout::kResultWire[2],
      layout::kResultWire[3], layout::kResultWire[4]}},
    {TextId::CliRowWires,
     {layout::kResultWires[0], layout::kResultWires[1], layout::kResultWires[2],
      layout::kResultWires[3], 0}},
    {TextId::CliRowUmin,
     {0, layout::kResultUmin[0], layout::kResultUmin[1], layout::kResultUmin[2], 0}},
    {TextId::CliRowUnom,
     {0, layout::kResultUnom[0], layout::kResultUnom[1], layout::kResultUnom[2], 0}},
    {TextId::CliRowUmax,
     {0, layout::kResultUmax[0], layout::kResultUmax[1], layout::kResultUmax[2], 0}},
    {TextId::CliRowLength,
     {layout::kResultLength[0], layout::kResultLength[1], layout::kResultLength[2],
      layout::kResultLength[3], 0}},
    {TextId::CliRowResistance,
     {layout::kResultResistance[0], layout::kResultResistance[1], layout::kResultResistance[2],
      layout::kResultResistance[3], 0}},
    {TextId::CliRowRacdc,
     {layout::kResultRacdc[0], layout::kResultRacdc[1], layout::kResultRacdc[2],
      layout::kResultRacdc[3], 0}},
    {TextId::CliRowLoss,
     {layout::kResultLoss[0], layout::kResultLoss[1], layout::kResultLoss[2],
      layout::kResultLoss[3], 0}},
};

// What a window shows after a flow: the session's lists, wire spins and red
// marks, the result texts and tips as last written.
class CShownWindow {
 public:
  // Keeps references only, so the session and the record must outlive this object. The writers
  // each build one as a local for the length of a single call.
  CShownWindow(const CDesignSession& s, const CShownState& shown) : s_(s), shown_(shown) {}
  const std::string& GetText(int id) const { return shown_.Text(id); }
  const std::string& ToolText(int tool) const { return shown_.Tip(tool); }
  int ListSelected(int id) const { return s_.List(id).selected; }
  // Takes the spin's field id, not its winding index, and searches for the index that WireSpin
  // needs. An id that is not among the four gives 0, the same value a spin standing at 0 gives.
  int SpinPos(int spin) const {
    for (int k = 0; k < 4; ++k)
      if (layout::kSpinWire[k] == spin) return s_.WireSpin(k);
    return 0;
  }
  // Answers from the session, not from the record of texts, so it holds for any field id the
  // session can mark, such as those in kWarned.
  bool HasWarning(int id) const { return s_.Marked(id); }

 private:
  // Lists, spins and marks come from the session; texts and tips come from the shown record.
  const CDesignSession& s_;
  const CShownState& shown_;
};

// A field points to either a text member or an integer member of the inputs. The text pointer is
// tested first, and the integer pointer is used only when it is null, so a field without a text
// member must have an integer one.
std::string InputText(const CDesignInputs& in, const CDesignField& f) {
  if (f.text) return in.*(f.text);
  return Format("%i", in.*(f.integer));
}

// Characters of a UTF-8 text (every byte that does not continue a sequence).
size_t DisplayWidth(const std::string& s) {
  // Padding by bytes would misalign columns with non-ASCII labels. For example "Ω" is the bytes CE
  // A9: CE masks to C0 and counts, A9 masks to 80 and does not, so the width is 1. Each code point
  // counts as one column, whatever its drawn width.
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Appends one record, with tabs between the fields and none after the last: {"warn", "7", "1"}
// becomes "warn", tab, "7", tab, "1", newline. Each field goes through TsvField, so callers pass
// raw text. The flag is needed because `out` may already hold earlier records and can't show
// whether this is the first field.
void Line(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += '\t';
    out += TsvField(f);
    first = false;
  }
  out += '\n';
}

// The bound lastCore is inclusive: with lastCore 4 the indexes 0 to 4 have a name. The negative
// case must be ruled out before the cast to size_t, which would turn -1 into a huge index. Without
// a selected core the name is empty.
std::string CoreName(const CDesignSession& dlg) {
  if (dlg.selectedCore >= 0 && dlg.selectedCore <= dlg.series.lastCore) {
    return dlg.series.cores[static_cast<size_t>(dlg.selectedCore)].name;
  }
  return {};
}

std::string ListSelectedText(const CDesignSession& s, int id) { return s.List(id).SelectedText(); }

// The inductance has no fixed symbol: its unit is read from a result field of its own, so number
// and unit agree with what was last written there. The other units are catalogue texts.
std::string UnitText(const CShownWindow& w, Unit unit) {
  switch (unit) {
    case Unit::None: return {};
    case Unit::Inductance: return w.GetText(layout::kResultL11Unit);
    case Unit::Tesla: return Text(TextId::CliUnitTesla);
    case Unit::Watt: return Text(TextId::CliUnitWatt);
    case Unit::Ampere: return Text(TextId::CliUnitAmpere);
    case Unit::Mm: return Text(TextId::CliUnitMm);
    case Unit::Percent: return Text(TextId::CliUnitPercent);
    case Unit::Degree: return Text(TextId::CliUnitDegree);
  }
  return {};
}

// A result without text stays blank instead of showing a lone unit, and a result without a unit
// gets no trailing space.
std::string WithUnit(const CShownWindow& w, const ResultLabel& r) {
  std::string text = w.GetText(r.id);
  std::string unit = UnitText(w, r.unit);
  if (text.empty() || unit.empty()) return text;
  return text + " " + unit;
}

// The name for headers only; RunFlow opens `file`.
const std::string& GivenFile(const CalcOptions& o) {
  return o.givenFile.empty() ? o.file : o.givenFile;
}

// These are the words ParseArguments accepts, so a new command has to be added in both places.
const char* CommandName(Command c) {
  switch (c) {
    case Command::Evaluate: return "evaluate";
    case Command::Design: return "design";
    case Command::Autoselect: return "autoselect";
  }
  return "";
}

// Builds the readable report section by section: messages, status, inputs, operating results,
// windings, core and losses, tips, then the refined part. Sections are separated by a leading
// blank line, and the messages section is left out when there are none.
std::string FormatText(const CalcOptions& o, const CDesignSession& dlg, const CShownState& shown,
                       bool withStatus) {
  const CShownWindow w(dlg, shown);
  const std::vector<CShownMessage>& messages = shown.messages;
  std::string out;
  out += std::string(Text(TextId::CliReportTitle)) + "\n";
  out += TextF(TextId::CliReportCommand, {CommandName(o.command), GivenFile(o)}) + "\n";
  if (!messages.empty()) {
    out += "\n" + std::string(Text(TextId::CliReportMessages)) + "\n";
    for (const auto& m : messages) {
      std::string text = m.text;
      // Indents the continuation lines of a message. The replacement is five characters long, the
      // line break and four spaces, so the search resumes at p + 5; resuming at p would find the
      // same line break again and never end.
      for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 5)) {
        text.replace(p, 1, "\n    ");
      }
      out += "  [" + m.caption + "] " + text + "\n";
    }
  }
  if (withStatus) out += "\n" + TextF(TextId::CliReportStatus, {Format("%i", dlg.lastStatus)}) + "\n";

  out += "\n" + std::string(Text(TextId::CliReportInputs)) + "\n";
  for (const CDesignField& f : kDesignFields)
    out += "  " + std::string(f.ReportLabel()) + ": " + InputText(dlg.inputs, f) + "\n";

  out += "\n" + std::string(Text(TextId::CliReportResults)) + "\n";
  for (const auto& r : kOperating) out += "  " + std::string(Text(r.label)) + ": " + WithUnit(w, r) + "\n";

  out += "\n" + std::string(Text(TextId::CliReportWindings)) + "\n";
  std::vector<std::vector<std::string>> table;
  // The header is a row of the table like the others, so its cells take part in the column widths.
  // Its first cell is empty because the label column has no title.
  table.push_back({"", Text(TextId::CliHeadPrimary), TextF(TextId::CliHeadOutput, {"1"}),
                   TextF(TextId::CliHeadOutput, {"2"}), TextF(TextId::CliHeadOutput, {"3"}),
                   Text(TextId::CliHeadReset)});
  for (const auto& row : kWindingRows) {
    std::vector<std::string> cells{Text(row.label)};
    for (int i = 0; i < 5; ++i) {
      // An id of 0 is never looked up. It gives an empty text, which is shown as "-" like a result
      // that was not written.
      std::string v = row.ids[i] ? w.GetText(row.ids[i]) : std::string();
      // The demagnetising winding has the primary's turns only when it exists.
      if (row.ids[i] == layout::kResultTurns[0] && i == 4 &&
          w.GetText(layout::kResultWire[4]).empty())
        v.clear();
      cells.push_back(v.empty() ? std::string("-") : v);
    }
    table.push_back(std::move(cells));
  }
  // Six columns: the row label and the five windings. The number must match the cells pushed per
  // row, since the widths are indexed by column.
  std::vector<size_t> width(6, 0);
  for (const auto& r : table) {
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], DisplayWidth(r[c]));
  }
  for (const auto& r : table) {
    // Labels are padded on the right, values on the left so that they line up at their ends. The
    // subtraction can't wrap below zero, because each width is the maximum over these same rows.
    std::string line = "  " + r[0] + std::string(width[0] - DisplayWidth(r[0]), ' ');
    for (size_t c = 1; c < r.size(); ++c) {
      line += "  " + std::string(width[c] - DisplayWidth(r[c]), ' ') + r[c];
    }
    out += line + "\n";
  }

  out += "\n" + std::string(Text(TextId::CliReportCoreLosses)) + "\n";
  for (const auto& r : kCoreAndLosses) {
    std::string mark = w.HasWarning(r.id) ? "  " + std::string(Text(TextId::CliReportOverLimit)) : "";
    out += "  " + std::string(Text(r.label)) + ": " + WithUnit(w, r) + mark + "\n";
  }

  // The tooltips of the result fields carry the layer counts, the current
  // densities, the duty cycles and the pulse amplitudes.
  out += "\n" + std::string(Text(TextId::CliReportTips)) + "\n";
  for (const auto& tool : layout::kResultTools) {
    const int id = tool.tool;
    std::string tip = w.ToolText(id);
    if (tip.empty()) continue;
    // The same indenting as for messages, with six spaces; the replacement is seven characters
    // long, hence p + 7.
    for (size_t p = tip.find('\n'); p != std::string::npos; p = tip.find('\n', p + 7)) {
      tip.replace(p, 1, "\n      ");
    }
    out += Format("  %i: ", id) + tip + "\n";
  }
  out += RefinedText(dlg);
  return out;
}

// JSON has no notation for NaN or infinity, so a figure that is not finite is left out just like
// one that was not computed.
bool Shown(const CFigure& f) { return f.computed && std::isfinite(f.value); }

// The "figures" and "units" objects: every figure the last run computed,
// by its physics name, with the windings by their field index.
std::string FiguresJson(const CRunOutcome& o) {
  std::string figures, units;
  // Appends one `"key": value` member, with a comma only when the object already has content. The
  // value must already be JSON text.
  auto add = [](std::string& out, const std::string& key, const std::string& value) {
    out += (out.empty() ? "" : ", ") + JsonString(key) + ": " + value;
  };
  for (int i = 0; i < kFigureNameCount; ++i) {
    const CFigureName& f = kFigureNames[i];
    if (Shown(o.figures.*f.figure)) add(figures, f.name, JsonNumber((o.figures.*f.figure).value));
    // The unit is written even when the figure itself is missing, so "units" does not vary with
    // the run.
    add(units, f.name, JsonString(f.unit));
  }
  std::string windings;
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingOutcome& w = o.windings[static_cast<size_t>(k)];
    std::string one;
    for (int i = 0; i < kWindingFigureNameCount; ++i) {
      const CWindingFigureName& f = kWindingFigureNames[i];
      if (Shown(w.*f.figure)) add(one, f.name, JsonNumber((w.*f.figure).value));
    }
    // A winding without any figure is omitted, while the "windings" object itself is always
    // written, if need be as {}.
    if (!one.empty()) add(windings, kWindingKeys[k], "{" + one + "}");
  }
  for (int i = 0; i < kWindingFigureNameCount; ++i)
    add(units, kWindingFigureNames[i].name, JsonString(kWindingFigureNames[i].unit));
  add(figures, "windings", "{" + windings + "}");
  return "  \"figures\": {" + figures + "},\n  \"units\": {" + units + "}\n";
}

// The status of the command's run: that of the last automatic run for
// design and autoselect; for evaluate the optimisation run's, with the
// limit flags it marks (as a sweep gives it), or explorer::kNothingRun when
// there was no core to evaluate.
int RunStatus(const CDesignSession& dlg, bool withStatus) {
  if (withStatus) return dlg.lastStatus;
  if (dlg.selectedCore < 0 || dlg.selectedCore > dlg.series.lastCore) return explorer::kNothingRun;
  return explorer::OptimisationStatus(dlg.LastRun(), dlg.series);
}

// Writes the whole result as one object. Inputs, results and tips are strings exactly as shown,
// keyed by field name or numeric id; values for calculation are in "figures", which FiguresJson
// writes as numbers.
std::string FormatJson(const CalcOptions& o, const CDesignSession& dlg, const CShownState& shown,
                       bool withStatus) {
  const CShownWindow w(dlg, shown);
  const std::vector<CShownMessage>& messages = shown.messages;
  std::string out = "{\n";
  out += "  \"command\": " + JsonString(CommandName(o.command)) + ",\n";
  out += "  \"file\": " + JsonString(GivenFile(o)) + ",\n";
  out += "  \"messages\": [";
  for (size_t i = 0; i < messages.size(); ++i) {
    out += i ? ", " : "";
    out += "{\"caption\": " + JsonString(messages[i].caption) +
           ", \"text\": " + JsonString(messages[i].text) + "}";
  }
  out += "],\n";
  // Written for each command, unlike in the text and TSV forms, which give a status only when
  // `withStatus` is set. RunStatus supplies the value for evaluate.
  out += Format("  \"status\": %i,\n", RunStatus(dlg, withStatus));
  out += Format("  \"core\": {\"index\": %i, \"name\": ", dlg.selectedCore) +
         JsonString(CoreName(dlg)) + "},\n";
  out += "  \"lists\": {";
  bool first = true;
  for (int id : kLists) {
    out += first ? "" : ", ";
    first = false;
    out += Format("\"%i\": {\"selected\": %i, \"text\": ", id, w.ListSelected(id)) +
           JsonString(ListSelectedText(dlg, id)) + "}";
  }
  out += "},\n  \"inputs\": {";
  first = true;
  for (const auto& f : kDesignFields) {
    out += first ? "" : ", ";
    first = false;
    out += JsonString(f.key) + ": " + JsonString(InputText(dlg.inputs, f));
  }
  out += "},\n  \"results\": {";
  first = true;
  for (int id : layout::kResultIds) {
    out += first ? "" : ", ";
    first = false;
    out += Format("\"%i\": ", id) + JsonString(w.GetText(id));
  }
  out += "},\n  \"tips\": {";
  first = true;
  for (const auto& tool : layout::kResultTools) {
    out += first ? "" : ", ";
    first = false;
    out += Format("\"%i\": ", tool.tool) + JsonString(w.ToolText(tool.tool));
  }
  out += "},\n  \"spins\": {";
  first = true;
  for (int id : layout::kSpinWire) {
    out += first ? "" : ", ";
    first = false;
    out += Format("\"%i\": %i", id, w.SpinPos(id));
  }
  out += "},\n  \"warnings\": {";
  first = true;
  for (int id : kWarned) {
    out += first ? "" : ", ";
    first = false;
    out += Format("\"%i\": %s", id, w.HasWarning(id) ? "true" : "false");
  }
  // The order matters for the commas: BuildJson's text ends in a comma and a line break, while
  // FiguresJson's ends without a comma, as the last members before the closing brace.
  out += "},\n" + BuildJson(dlg) + WithRefinedJson(FiguresJson(dlg.LastRun()), dlg) + "}\n";
  return out;
}

}  // namespace

// A figure as a JSON number: a whole number (the turns, a core's size) as
// an integer, any other the shortest text that reads back exactly.
bool ParseFileAndOptions(const std::vector<std::string>& args,
                         const std::vector<CValueOption>& options, std::string& file,
                         std::string& error, bool* help) {
  // Option names are matched before anything else, and a value is taken unseen: in "--out --help"
  // with "--out" in `options`, "--help" is the value. An empty value counts as missing. A lone "-"
  // is refused here as an unknown option, whereas ParseArguments lets it through. An empty word
  // leaves `file` empty, so a later word can still fill it.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const CValueOption* option = nullptr;
    for (const CValueOption& o : options)
      if (a == o.name) option = &o;
    if (option != nullptr) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = TextF(option->missing, {a});
        return false;
      }
      *option->value = args[++i];
    } else if (help != nullptr && (a == "--help" || a == "-h")) {
      *help = true;
      return true;
    } else if (!a.empty() && a[0] == '-') {
      error = TextF(TextId::CliOptionUnknown, {a});
      return false;
    } else if (file.empty()) {
      file = a;
    } else {
      error = TextF(TextId::CliArgumentExtra, {a});
      return false;
    }
  }
  return true;
}

// Picks the shortest text that still gives the same double. For 2.5 one digit gives "2", which
// reads back as 2, so two digits are tried and "2.5" is returned. If up to 16 digits fail, 17 are
// used, which is enough for any double.
std::string JsonNumber(double x) {
  // Whole numbers up to 2^53 are exact; "%.0f" writes them without an
  // exponent ("20", not "2e+01", which readers take for a real number).
  if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0) return Format("%.0f", x);
  for (int digits = 1; digits < 17; ++digits) {
    std::string t = Format("%.*g", digits, x);
    if (CAtof(t) == x) return t;
  }
  return Format("%.17g", x);
}

// Options may stand before, between or after the command and the file, and a repeated option
// overrides the earlier one. The first word that is no option is the command, the second the file.
// Help ends the parsing at once, so words after it are not checked and `options` may be only
// partly filled.
bool ParseArguments(const std::vector<std::string>& args, CalcOptions& options, bool& help,
                    std::string& error) {
  help = false;
  bool haveCommand = false, haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    std::string value;
    // Needed besides `value` because the value can be empty: "--format=" must be refused as an
    // unknown format, not fall through to the later checks.
    bool isFormat = false;
    if (a == "--format") {
      if (i + 1 >= args.size()) {
        error = Text(TextId::CliFormatMissing);
        return false;
      }
      value = args[++i];
      isFormat = true;
    } else if (a.rfind("--format=", 0) == 0) {
      value = a.substr(9);
      isFormat = true;
    }
    if (isFormat) {
      if (value == "text") {
        options.format = OutputFormat::Text;
      } else if (value == "json") {
        options.format = OutputFormat::Json;
      } else if (value == "tsv") {
        options.format = OutputFormat::Tsv;
      } else {
        error = TextF(TextId::CliFormatUnknown, {value});
        return false;
      }
      continue;
    }
    if (a == "--dir") {
      if (i + 1 >= args.size()) {
        error = Text(TextId::CliDirMissing);
        return false;
      }
      // The next word is taken as it is, even when it begins with "-". An empty folder is accepted
      // and means the current one.
      options.dir = args[++i];
      continue;
    }
    if (a.rfind("--dir=", 0) == 0) {
      options.dir = a.substr(6);
      continue;
    }
    // A lone "-" passes as an ordinary word, so it can be given as the design file.
    if (!a.empty() && a[0] == '-' && a != "-") {
      error = TextF(TextId::CliOptionUnknown, {a});
      return false;
    }
    if (!haveCommand) {
      if (a == "evaluate") {
        options.command = Command::Evaluate;
      } else if (a == "design") {
        options.command = Command::Design;
      } else if (a == "autoselect") {
        options.command = Command::Autoselect;
      } else {
        error = TextF(TextId::CliCommandUnknown, {a});
        return false;
      }
      haveCommand = true;
    } else if (!haveFile) {
      options.file = a;
      haveFile = true;
    } else {
      error = TextF(TextId::CliArgumentExtra, {a});
      return false;
    }
  }
  if (!haveCommand || !haveFile) {
    error = Text(TextId::CliArgumentsMissing);
    return false;
  }
  return true;
}

std::string UsageText() {
  return Text(TextId::CliUsage);
}

std::string VersionText() {
  return std::string("kolvarqdv-calc (KolvarQDV) ") + KOLVAR_VERSION + "\n";
}

// Without a message from the reader a general one is built. Otherwise the name the file was read
// under is replaced wherever it occurs. The search resumes behind the inserted name, because that
// may contain the old one: replacing "a.qdv" by "x/a.qdv" and searching from the same place would
// match again for ever.
std::string DesignRefusal(const Status& loaded, const std::string& file, const std::string& given) {
  const std::string& shown = given.empty() ? file : given;
  if (loaded.message().empty()) return msg::CalcUnreadableDesign(shown);
  // The reader's message names the file by the name it was read under.
  std::string text = loaded.message();
  const std::string& read = loaded.file();
  if (!read.empty() && read != shown) {
    for (size_t p = text.find(read); p != std::string::npos; p = text.find(read, p + shown.size()))
      text.replace(p, read.size(), shown);
  }
  return text;
}

// Each record begins with its kind, so a reader can select lines by the first field. The core
// record is written even when no core is selected, with its index and an empty name.
std::string FormatTsv(const CDesignSession& dlg, const CShownState& shown, bool withStatus) {
  const CShownWindow w(dlg, shown);
  std::string out;
  for (const auto& m : shown.messages) Line(out, {"message", m.caption, m.text});
  if (withStatus) Line(out, {"status", Format("%i", dlg.lastStatus)});
  Line(out, {"core", Format("%i", dlg.selectedCore), CoreName(dlg)});
  for (int id : kLists) {
    Line(out,
         {"list", Format("%i", id), Format("%i", w.ListSelected(id)), ListSelectedText(dlg, id)});
  }
  for (const auto& f : kDesignFields) Line(out, {"input", f.key, InputText(dlg.inputs, f)});
  for (int id : layout::kResultIds) Line(out, {"result", Format("%i", id), w.GetText(id)});
  for (const auto& tool : layout::kResultTools) {
    Line(out, {"tip", Format("%i", tool.tool), w.ToolText(tool.tool)});
  }
  for (int id : layout::kSpinWire) Line(out, {"spin", Format("%i", id), Format("%i", w.SpinPos(id))});
  for (int id : kWarned) Line(out, {"warn", Format("%i", id), w.HasWarning(id) ? "1" : "0"});
  return out;
}

// The format is chosen inside the callback, which RunFlow calls only after the command's flow has
// run. When the flow stops early, `out` holds at most the messages RunFlow prints itself.
int RunCalc(const CalcOptions& options, std::string& out, std::string& err) {
  return RunFlow(
      options,
      [&](const CDesignSession& session, const CShownState& shown, bool withStatus) {
        switch (options.format) {
          case OutputFormat::Tsv: out += FormatTsv(session, shown, withStatus); break;
          case OutputFormat::Json: out += FormatJson(options, session, shown, withStatus); break;
          case OutputFormat::Text: out += FormatText(options, session, shown, withStatus); break;
        }
      },
      out, err);
}

int RunFlow(const CalcOptions& options, const FlowDone& done, std::string& out, std::string& err) {
  // Must come before the session starts, so that start-up and relative file names work from that
  // folder. The change applies to the whole process and is not undone on return.
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    err += "kolvarqdv-calc: " + msg::CalcNoFolder(options.dir) + "\n";
    return 2;
  }
  CDesignSession dlg;
  // Built over the session, so it is declared after it and destroyed before it.
  CSessionRecord shown(dlg);
  // When the run stops early only the messages shown so far are printed.
  const auto printMessagesOnly = [&] {
    const auto& messages = shown.Messages();
    // The brackets are written outside the loop, so the output is a complete JSON object even
    // without messages.
    if (options.format == OutputFormat::Json) out += "{\"messages\": [";
    for (size_t i = 0; i < messages.size(); ++i) {
      const auto& m = messages[i];
      if (options.format == OutputFormat::Tsv) {
        Line(out, {"message", m.caption, m.text});
      } else if (options.format == OutputFormat::Json) {
        out += (i ? ", " : "") + std::string("{\"caption\": ") + JsonString(m.caption) +
               ", \"text\": " + JsonString(m.text) + "}";
      } else {
        out += "[" + m.caption + "] " + m.text + "\n";
      }
    }
    if (options.format == OutputFormat::Json) out += "]}\n";
  };
  if (dlg.Start(shown, /*stateFile=*/nullptr) == EStart::Ended) {
    // The initialisation ended the program.
    printMessagesOnly();
    err += std::string("kolvarqdv-calc: ") + Text(TextId::MsgCalcNoStart) + "\n";
    return 2;
  }

  // The design is loaded without evaluation, as the Load command does
  // before it selects the core.
  const Status loaded = dlg.LoadDesign(options.file, shown);
  if (!loaded.ok()) {
    err += "kolvarqdv-calc: " + DesignRefusal(loaded, options.file, options.givenFile) + "\n";
    return 2;
  }

  bool withStatus = false;
  // Evaluate and design both use the core stored in the design, autoselect lets the session
  // choose. Only the last two set `withStatus`; for evaluate RunStatus works out a status for the
  // JSON.
  switch (options.command) {
    case Command::Evaluate:
      dlg.SelectLoadedCore(shown);
      break;
    case Command::Design: {
      // As the user picking the stored core in the core list.
      const CListState& cores = dlg.List(layout::kListCore);
      // Stays -1 when the stored name is not in the list. The comparison is exact, and the first
      // of several equal entries wins.
      int index = -1;
      for (size_t i = 0; i < cores.entries.size(); ++i) {
        if (cores.entries[i] == dlg.inputs.core) {
          index = static_cast<int>(i);
          break;
        }
      }
      if (index < 0) {
        // The messages of the loading (a missing database, say) tell why.
        printMessagesOnly();
        err += "kolvarqdv-calc: " + msg::CalcCoreNotInSeries(dlg.inputs.core, dlg.inputs.series) +
               "\n";
        return 2;
      }
      // Picking the entry the list already shows changes nothing.
      if (cores.selected != index) dlg.PickCore(index, shown);
      withStatus = true;
      break;
    }
    case Command::Autoselect:
      dlg.AutoSelectCore(shown);
      withStatus = true;
      break;
  }

  // The session and the record live in this call, so the callback must copy what it wants to keep.
  done(dlg, shown.Shown(), withStatus);
  return 0;
}

}  // namespace kolvar::cli
