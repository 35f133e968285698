/*
 * Turns names, keys and reasons into finished message texts. Each function pairs one TextId with
 * its arguments and hands both to TextF, so the wording stays in the text table and none is
 * written here. The functions share no state and call none of each other, so they can be used in
 * any order. Each result is a string of its own: a message already built keeps its language if the
 * current one changes later.
 */
#include "Messages.h"

#include "text/Text.h"

namespace kolvar::msg {

// The braced list is positional and all its items are strings, so swapping file and key would
// still compile and put each in the other's place.
std::string UnterminatedValue(const std::string& file, const std::string& key) {
  return TextF(TextId::MsgUnterminatedValue, {file, key});
}

std::string NotADesign(const std::string& name) { return TextF(TextId::MsgNotADesign, {name}); }

std::string UnsafeSeriesName(const std::string& name) {
  return TextF(TextId::MsgUnsafeSeriesName, {name});
}

std::string MissingSeriesFile(const std::string& name) {
  return TextF(TextId::MsgMissingSeriesFile, {name});
}

std::string NoCoreInFile(const std::string& file) { return TextF(TextId::MsgNoCoreInFile, {file}); }

std::string FileWarning(const std::string& file, const std::string& warning) {
  return TextF(TextId::MsgFileWarning, {file, warning});
}

std::string WriteFailed(const std::string& file, const std::string& reason) {
  return TextF(TextId::MsgWriteFailed, {file, reason});
}

std::string CoreNotInSeries(const std::string& core, const std::string& series) {
  return TextF(TextId::MsgCoreNotInSeries, {core, series});
}

std::string SaveFailed(const std::string& name, const std::string& reason) {
  return TextF(TextId::MsgSaveFailed, {name, reason});
}

std::string ReplaceFile(const std::string& entry) { return TextF(TextId::MsgReplaceFile, {entry}); }

std::string HelpNotLoaded(const std::string& why) { return TextF(TextId::MsgHelpNotLoaded, {why}); }

std::string CalcNoFolder(const std::string& dir) { return TextF(TextId::MsgCalcNoFolder, {dir}); }

std::string CalcUnreadableDesign(const std::string& file) {
  return TextF(TextId::MsgCalcUnreadableDesign, {file});
}

// Takes the same pair as CoreNotInSeries but has its own text id, so the calculator's wording can
// change without touching the other message.
std::string CalcCoreNotInSeries(const std::string& core, const std::string& series) {
  return TextF(TextId::MsgCalcCoreNotInSeries, {core, series});
}

std::string ReportSameFile(const std::string& first, const std::string& second,
                           const std::string& file) {
  return TextF(TextId::MsgReportSameFile, {first, second, file});
}

std::string SweepNotANumber(const std::string& key, const std::string& text) {
  return TextF(TextId::MsgSweepNotANumber, {key, text});
}

std::string SweepFractionalFrom(const std::string& key) {
  return TextF(TextId::MsgSweepFractionalFrom, {key});
}

std::string SweepFractionalStep(const std::string& key) {
  return TextF(TextId::MsgSweepFractionalStep, {key});
}

// The bounds arrive as text, so the caller chooses how the numbers are printed.
std::string SweepOutOfRange(const std::string& key, const std::string& low,
                            const std::string& high) {
  return TextF(TextId::MsgSweepOutOfRange, {key, low, high});
}

}  // namespace kolvar::msg
