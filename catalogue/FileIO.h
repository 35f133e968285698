// File access by name for every layer: whole-file reads and safe writes.
//
// Files are opened by the name given (the program's files by bare name, so
// in the current directory). Texts are decoded from Windows-1251 on reading
// and encoded on writing by the callers (TextRules.h).
#pragma once

#include <string>

namespace kolvar {

// Reads the whole file into `bytes`. Returns false, with `bytes` empty, when
// the file cannot be opened or read (missing, a folder, no permission).
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Returns true iff a regular file of that name can be opened for reading.
bool FileReadable(const std::string& path);

// Cuts `bytes` at its first zero byte, as a text read into a zero-ended
// buffer ends there.
void CutAtNul(std::string& bytes);

// Reads a Windows-1251 text file whole, cuts it at its first zero byte and
// returns it decoded to UTF-8 in `text`. False when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& text);

// Writes `bytes` so that a failure never destroys the file that was there:
// the data go to a temporary file in the same folder, which is flushed and
// then renamed over `path`. Returns false on any failure, with a short
// reason in Russian in `error` ("нет места на диске", "нет прав на запись", …), leaving the old file
// byte for byte as it was and no temporary file behind.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace kolvar
