// The state of the winding sheet, kept in a file of its own in the working
// folder ("KolvarQDV sheet.ini", Windows-1251, CR LF, key=value lines):
// the texts of the title block and the winder's settings that the dialog
// "Параметры паспорта" edits. The main window's state file is not touched.
// No Qt here.
#pragma once

#include <string>

#include "WindingBuild.h"
#include "catalogue/Status.h"

namespace kolvar::sketch {

constexpr const char* kSheetStateFile = "KolvarQDV sheet.ini";

struct CSheetTitle {
  std::string drawingNumber, revision, designer, checker;
  // Empty: the design's file name and today's date are printed.
  std::string designName, date;
};

struct CSheetState {
  CSheetTitle title;
  CBuildSettings settings;
};

// The state as the file's bytes (Windows-1251, CR LF).
std::string FormatSheetState(const CSheetState& st);

// The state of the file's bytes: keys not there keep their defaults, a
// figure out of its range is held to it (tape 0.01..1 mm, wraps 0..10, lead
// 0..1000 mm), a text is cut to one line of at most 200 characters.
CSheetState ParseSheetState(const std::string& bytes);

// Sets the state's value of `key` ("name", "number", "revision", "date",
// "designer", "checker", "tape", "wraps", "core_wraps", "lead", "grade",
// "sector") from its text with the rules of ParseSheetState; other keys
// are ignored.
void SetSheetKey(CSheetState& st, const std::string& key, const std::string& value);

// Reads `path` (bounded as every text file); a missing or unreadable file
// gives the defaults.
CSheetState LoadSheetState(const std::string& path);

// Writes `path` with the safe write; the status says why it failed.
Status SaveSheetState(const std::string& path, const CSheetState& st);

}  // namespace kolvar::sketch
