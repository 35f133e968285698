// File access by name for every layer: whole-file reads and safe writes.
//
// Files are opened by the name given (the program's files by bare name, so
// in the current directory). Texts are decoded from Windows-1251 on reading
// and encoded on writing by the callers (TextRules.h).
#pragma once

#include <cstddef>
#include <string>

#include "Status.h"

namespace kolvar {

// The largest files the program reads: ten times what each format allows
// (the series list, the state file, saved designs and the help file are
// smaller than 10 000 bytes, a series database smaller than 100 000), so
// that every file the formats describe reads, and a file far beyond them is
// refused before it is read.
constexpr size_t kTextFileCap = 100000;
constexpr size_t kDatabaseFileCap = 1000000;

// Reads the whole file into `bytes` when it is a regular file of at most
// `maxBytes` bytes. When it is not read, `bytes` is empty and the status
// says why: NotFound (missing, no permission, not a regular file — a
// folder, FIFO or device —, a read error; no message) or TooLarge (a
// regular file above the bound, with the message naming `path`). The file
// is opened without blocking, so a FIFO or a device is refused at once, and
// a file above the bound is refused from its size, without reading it.
Status ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes = kTextFileCap);

// Returns true iff a regular file of that name can be opened for reading
// (without blocking on a FIFO or a device).
bool FileReadable(const std::string& path);

// Cuts `bytes` at its first zero byte, as a text read into a zero-ended
// buffer ends there.
void CutAtNul(std::string& bytes);

// Reads a Windows-1251 text file whole, as ReadFileBytes does, cuts it at
// its first zero byte and returns it decoded to UTF-8 in `text`; the status
// of ReadFileBytes.
Status ReadTextFile(const std::string& path, std::string& text, size_t maxBytes = kTextFileCap);

// The message for a file refused by its size: "Файл <name> слишком велик …",
// naming the bound.
std::string TooLargeMessage(const std::string& name, size_t maxBytes);

// Writes `bytes` so that a failure never destroys the file that was there:
// the data go to a temporary file ".KolvarQDV-XXXXXX" in the same folder,
// which gets the old file's permissions, is flushed and then renamed over
// `path`; every write, the flush and the close are checked before the
// rename. A symbolic link is written through: the file it leads to is
// replaced, in that file's folder. Only a regular file is replaced (or a
// new one made): a name that leads to a folder, a device, a FIFO or a
// socket is refused, with the reason naming what is there, before anything
// is opened or made. A file marked read-only is never replaced. Temporary
// files of the program's name patterns older than a minute (left by a write
// that was killed) are removed from that folder first. Returns WriteFailed
// on any failure, with `path` and a short reason in Russian as its message
// ("нет места на диске", "нет прав на запись", …), leaving the old file byte
// for byte as it was and no temporary file behind; a folder whose files can
// never be renamed or removed (append-only) is refused before anything is
// made in it.
Status WriteFileAtomic(const std::string& path, const std::string& bytes);

// True when writes to `a` and to `b` would replace the same file: the same
// name once their links are followed and their folders resolved, or two
// names of one existing file (hard links).
bool SameFileWritten(const std::string& a, const std::string& b);

// The Russian reason WriteFileAtomic gives for the system error `err`; an
// error without a text of its own is named by its number.
std::string WriteErrorText(int err);

}  // namespace kolvar
