// The folder the program works in. All of the program's files (the
// catalogue, the help file, the state file and the saved designs) are
// opened by bare name, so the program and kolvarqdv-calc move into that
// folder before anything else.
//
// An installed program keeps its shipped catalogue in `share/kolvarqdv`
// beside its `bin` folder and works in the user's own folder,
// $KOLVARQDV_HOME, else $XDG_DATA_HOME/KolvarQDV, else
// ~/.local/share/KolvarQDV. On every start the shipped files the user's
// folder lacks are copied into it; a file that is there is never replaced.
// A program started from the build tree has no shipped folder and stays in
// the folder it was started in (./run starts it in the working folder).
//
// No Qt here: the desktop program and kolvarqdv-calc share this unit.
#pragma once

#include <functional>
#include <string>

namespace kolvar {

// The environment, one variable at a time: its value, or nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

// The process environment (getenv).
EnvLookup ProcessEnv();

// The user's working folder: $KOLVARQDV_HOME when set and not empty; else
// $XDG_DATA_HOME/KolvarQDV when XDG_DATA_HOME is an absolute path (other
// values are ignored, as the XDG base directory rules ask); else
// $HOME/.local/share/KolvarQDV with HOME taken from the environment or,
// when unset or empty, from the password database. Empty when no home
// folder is known, and empty too for a KOLVARQDV_HOME that is a relative
// path: that would name another folder from every folder the program is
// started in, so it is refused, with the message for the user in
// `refusal` (when given; cleared otherwise).
std::string WorkingFolderPath(const EnvLookup& env, std::string* refusal = nullptr);

// The shipped catalogue folder of the program whose executable is
// `exePath`: `<folder of exePath>/<relative path from bin to
// share/kolvarqdv>`, when that folder holds "Cores series.txt". Empty for
// a program that is not installed.
std::string ShippedFolderOf(const std::string& exePath);

// The path of the running executable (/proc/self/exe); empty if unknown.
std::string CurrentExecutable();

// Creates `folder` where missing (its missing parents too, mode 0700) and
// copies into it every regular "*.txt" file of `shipped` whose name the
// folder does not hold yet, whatever kind of entry holds it. Each copy is
// written to a temporary file first and only then given its name, and only
// if the name is still free, so a file of the user's is never replaced and
// no half-written file is left under the real name. The temporary copies
// that a seeding killed midway left (".<name>.XXXXXX" for a shipped
// <name>, the program's user's regular files) are removed first; the
// seeding holds a lock on the folder meanwhile, so that two starts never
// take each other's copies for stale ones. Returns false with the
// reason in Russian in `error` when the folder cannot be made or a file
// cannot be copied (a shipped file above kMaxShippedFileBytes is refused);
// the files copied before the failure stay.
bool SeedWorkingFolder(const std::string& shipped, const std::string& folder, std::string& error);

// The largest shipped file that is copied: the series databases must stay
// below 100000 bytes, the other files below 10000.
inline constexpr long kMaxShippedFileBytes = 100000;

// For the desktop program, before its window opens. An installed program
// seeds its working folder and makes it the current folder; a program that
// is not installed stays where it is. Returns false with the reason in
// Russian in `error` (a message for the user) when the working folder is
// unknown or refused, cannot be prepared or entered, or holds a "Cores
// series.txt" that is no regular file (the message names the folder).
bool EnterProgramFolder(const EnvLookup& env, const std::string& exePath, std::string& error);

// For kolvarqdv-calc: the current folder when it holds "Cores series.txt";
// otherwise the working folder, seeded first when the program is installed
// and entered when it then holds "Cores series.txt". `file`, a path given on
// the command line, is made absolute before the folder changes, so that it
// still names the same file. Returns false with the reason in `error` when
// the working folder is refused, seeding failed or the working folder's
// "Cores series.txt" is no regular file; the current folder then stays.
bool EnterCalcFolder(const EnvLookup& env, const std::string& exePath, std::string& file,
                     std::string& error);

}  // namespace kolvar
