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

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool FileReadable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok;
}

void CutAtNul(std::string& bytes) {
  size_t z = bytes.find('\0');
  if (z != std::string::npos) bytes.resize(z);
}

bool ReadTextFile(const std::string& path, std::string& text) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    text.clear();
    return false;
  }
  CutAtNul(bytes);
  text = Cp1251ToUtf8(bytes);
  return true;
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
