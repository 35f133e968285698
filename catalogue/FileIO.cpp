#include "FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "TextRules.h"

namespace kolvar {
namespace {

// The reason of a failed write in the program's language.
std::string WriteErrorText(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "нет прав на запись";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена дисковая квота";
    case EFBIG: return "превышен допустимый размер файла";
    case EROFS: return "диск доступен только для чтения";
    case ENOENT:
    case ENOTDIR: return "папка не найдена";
    case EISDIR: return "под этим именем находится папка";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EIO: return "ошибка ввода-вывода";
    default: return std::strerror(err);
  }
}

}  // namespace

namespace {

// Opens `path` for reading without blocking (a FIFO with no writer would
// otherwise hold the program for good) and keeps it only when it is a
// regular file; -1 otherwise. `size` gets the file's size.
int OpenRegular(const std::string& path, off_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes, ReadStatus* status) {
  bytes.clear();
  ReadStatus dummy;
  ReadStatus& why = status != nullptr ? *status : dummy;
  why = ReadStatus::Unreadable;
  off_t size = 0;
  int fd = OpenRegular(path, size);
  if (fd < 0) return false;
  if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
    ::close(fd);
    why = ReadStatus::TooLarge;
    return false;
  }
  // A file that grows while it is read is still read no further than the bound.
  bytes.resize(maxBytes + 1);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done > maxBytes) {
    bytes.clear();
    why = ReadStatus::TooLarge;
    return false;
  }
  bytes.resize(done);
  bytes.shrink_to_fit();
  why = ReadStatus::Ok;
  return true;
}

bool FileReadable(const std::string& path) {
  off_t size = 0;
  int fd = OpenRegular(path, size);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void CutAtNul(std::string& bytes) {
  size_t z = bytes.find('\0');
  if (z != std::string::npos) bytes.resize(z);
}

bool ReadTextFile(const std::string& path, std::string& text, size_t maxBytes, ReadStatus* status) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, maxBytes, status)) {
    text.clear();
    return false;
  }
  CutAtNul(bytes);
  text = Cp1251ToUtf8(bytes);
  return true;
}

std::string TooLargeMessage(const std::string& name, size_t maxBytes) {
  return "Файл " + name + " слишком велик (больше " + std::to_string(maxBytes) +
         " байт) и не прочитан.";
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error) {
  error.clear();
  std::string dir = ".";
  size_t slash = path.rfind('/');
  std::string base = path;
  if (slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  std::string tmpl = (dir == "/" ? "" : dir) + "/." + base + ".XXXXXX";
  std::string tmp = tmpl;
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    error = WriteErrorText(errno);
    return false;
  }
  // Keep the mode of the file being replaced, or an ordinary 0644 for a new one.
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    // A file marked read-only is not replaced, even for a user (root) whom
    // the system would let write it.
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
      error = WriteErrorText((st.st_mode & 0222) == 0 ? EACCES : errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
  }
  ::fchmod(fd, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = WriteErrorText(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    error = WriteErrorText(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    error = WriteErrorText(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    error = WriteErrorText(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace kolvar
