#include "FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <utility>

#include "Messages.h"
#include "TextRules.h"
#include "text/Text.h"

namespace kolvar {

std::string WriteErrorText(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return Text(TextId::WriteErrorAccess);
    case ENOSPC: return Text(TextId::WriteErrorNoSpace);
    case EDQUOT: return Text(TextId::WriteErrorQuota);
    case EFBIG: return Text(TextId::WriteErrorFileSize);
    case EROFS: return Text(TextId::WriteErrorReadOnly);
    case ENOENT:
    case ENOTDIR: return Text(TextId::WriteErrorNoFolder);
    case EISDIR: return Text(TextId::WriteErrorIsFolder);
    case ENAMETOOLONG: return Text(TextId::WriteErrorNameTooLong);
    case EIO: return Text(TextId::WriteErrorIo);
    case ELOOP: return Text(TextId::WriteErrorLinks);
    case EXDEV: return Text(TextId::WriteErrorCrossDevice);
    case EBUSY:
    case ETXTBSY: return Text(TextId::WriteErrorBusy);
    case EMFILE:
    case ENFILE: return Text(TextId::WriteErrorTooManyFiles);
    case ENOMEM: return Text(TextId::WriteErrorNoMemory);
    case EINVAL: return Text(TextId::WriteErrorBadName);
    default: return TextF(TextId::WriteErrorCode, {std::to_string(err)});
  }
}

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

Status ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes) {
  bytes.clear();
  off_t size = 0;
  int fd = OpenRegular(path, size);
  if (fd < 0) return Status::NotFound(path);
  if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
    ::close(fd);
    return Status::TooLarge(path, maxBytes);
  }
  // The buffer is the file's size and one byte more, to see it grow; a file
  // that grows while it is read is read on no further than the bound.
  const size_t limit = maxBytes + 1;
  bytes.resize(std::min(static_cast<size_t>(size) + 1, limit));
  size_t done = 0;
  while (done < limit) {
    if (done == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit));
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      bytes.clear();
      return Status::NotFound(path);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done > maxBytes) {
    bytes.clear();
    return Status::TooLarge(path, maxBytes);
  }
  bytes.resize(done);
  return Status::OK();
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

Status ReadTextFile(const std::string& path, std::string& text, size_t maxBytes) {
  std::string bytes;
  Status s = ReadFileBytes(path, bytes, maxBytes);
  if (!s.ok()) {
    text.clear();
    return s;
  }
  CutAtNul(bytes);
  text = Cp1251ToUtf8(bytes);
  return s;
}

std::string TooLargeMessage(const std::string& name, size_t maxBytes) {
  return TextF(TextId::FileTooLarge, {name, std::to_string(maxBytes)});
}

namespace {

// The temporary files of a write: ".KolvarQDV-" and six characters of
// mkstemp. The name is short and does not grow with the file's name, so
// every name the system allows can be written.
constexpr char kTempPrefix[] = ".KolvarQDV-";
constexpr size_t kTempPrefixLength = sizeof kTempPrefix - 1;
constexpr size_t kTempSuffixLength = 6;
// A temporary file older than this belongs to a write that was killed.
constexpr time_t kStaleSeconds = 60;
// Symbolic links followed from the name written, at most (as the system's own limit).
constexpr int kMaxLinks = 40;
// Folder entries looked at when removing stale temporaries, at most.
constexpr int kMaxEntriesScanned = 100000;

bool IsTempSuffix(std::string_view s) {
  if (s.size() != kTempSuffixLength) return false;
  for (char c : s) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

bool EndsWithSav(std::string_view s) {
  if (s.size() < 4) return false;
  std::string ext(s.substr(s.size() - 4));
  for (char& c : ext) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return ext == ".sav";
}

// True for the names of the program's temporary files: its own pattern, and
// that of earlier versions, "." + the name written + "." + six characters,
// where the name is a saved design (".sav") or the state file.
bool IsOwnTemporary(std::string_view name) {
  if (name.size() == kTempPrefixLength + kTempSuffixLength &&
      name.substr(0, kTempPrefixLength) == kTempPrefix)
    return IsTempSuffix(name.substr(kTempPrefixLength));
  if (name.size() < 2 + kTempSuffixLength + 1 || name[0] != '.') return false;
  const size_t dot = name.size() - kTempSuffixLength - 1;
  if (name[dot] != '.' || !IsTempSuffix(name.substr(dot + 1))) return false;
  const std::string_view written = name.substr(1, dot - 1);
  return written == "KolvarQDV.ini" || EndsWithSav(written);
}

// Removes from `dir` the program's temporary files that a killed write left:
// regular files of its name patterns, older than a minute. Whatever cannot
// be removed stays; nothing is reported.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const time_t now = std::time(nullptr);
  int scanned = 0;
  while (const dirent* e = ::readdir(d)) {
    if (++scanned > kMaxEntriesScanned) break;
    if (!IsOwnTemporary(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < kStaleSeconds) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// True when the folder takes new files but never lets one be renamed or
// removed again (the append-only or immutable attribute): a temporary file
// made there could not be renamed over the old file nor removed.
bool FolderKeepsEveryName(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  return got && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// The folder part and the name part of a path.
void SplitPath(const std::string& path, std::string& dir, std::string& base) {
  // (One-character folders are assigned as a count and a character: GCC 12
  // at -O3 takes a literal assigned here for an overlapping copy.)
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.assign(1, '.');
    base = path;
    return;
  }
  if (slash == 0)
    dir.assign(1, '/');
  else
    dir = path.substr(0, slash);
  base = path.substr(slash + 1);
}

// The file that a write to `path` replaces: `path` itself, or the file at
// the end of its chain of symbolic links (which need not exist yet).
// Returns false with the errno in `err` when the chain cannot be followed.
bool FollowLinks(const std::string& path, std::string& target, int& err) {
  target = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) {
      err = errno;
      return false;
    }
    if (static_cast<size_t>(n) >= link.size()) {
      err = ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    if (link.empty()) {
      err = ENOENT;
      return false;
    }
    if (link[0] != '/') {
      std::string dir, base;
      SplitPath(target, dir, base);
      link = (dir == "/" ? "" : dir) + "/" + link;
    }
    target = link;
  }
  err = ELOOP;
  return false;
}

// Why `target` (the end of a chain of links) cannot be replaced by a new
// file, or "" when it can: a missing name is created and a regular file is
// replaced, but a folder, a device, a FIFO or a socket is never replaced by
// a file (a state file that leads to /dev/null, run as root, would otherwise
// turn the device node into a file).
std::string NotAFileReason(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return WriteErrorText(EISDIR);
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Text(TextId::MsgWriteToDevice);
  if (S_ISFIFO(st.st_mode)) return Text(TextId::MsgWriteToFifo);
  if (S_ISSOCK(st.st_mode)) return Text(TextId::MsgWriteToSocket);
  return Text(TextId::MsgWriteToNonFile);
}

// WriteFileAtomic with the reason of a failure in `error`.
bool WriteAtomic(const std::string& path, const std::string& bytes, std::string& error) {
  // A symbolic link is written through: its target is replaced, in the
  // target's folder, and the link stays a link.
  std::string target;
  int err = 0;
  if (!FollowLinks(path, target, err)) {
    error = WriteErrorText(err);
    return false;
  }
  error = NotAFileReason(target);
  if (!error.empty()) return false;
  std::string dir, base;
  SplitPath(target, dir, base);
  if (FolderKeepsEveryName(dir)) {
    error = WriteErrorText(EPERM);
    return false;
  }
  RemoveStaleTemporaries(dir);

  std::string tmp = (dir == "/" ? "" : dir) + "/" + kTempPrefix + "XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    error = WriteErrorText(errno);
    return false;
  }
  const auto fail = [&](int e) {
    error = WriteErrorText(e);
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  };
  // Keep the mode of the file being replaced, or an ordinary 0644 for a new one.
  struct stat st {};
  mode_t mode = 0644;
  const bool replaces = ::stat(target.c_str(), &st) == 0;
  if (replaces) {
    mode = st.st_mode & 07777;
    // A file marked read-only is not replaced, even for a user (root) whom
    // the system would let write it.
    if ((st.st_mode & 0222) == 0) return fail(EACCES);
    if (::access(target.c_str(), W_OK) != 0) return fail(errno);
  }
  // The new file must not end up with other permissions than the old one:
  // a failed fchmod fails the write, unless the file has them already (a
  // file system with fixed permissions) or there is no old file (whose new
  // file then has what the file system gives it).
  if (::fchmod(fd, mode) != 0) {
    const int e = errno;
    struct stat now {};
    const bool same = ::fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode;
    if (replaces && !same) return fail(e);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  return true;
}

// `path` named from the root with its folder resolved (links, ".", ".."),
// as far as the folder exists; the name itself is kept as it is.
std::string Resolved(const std::string& path) {
  std::string dir, base;
  SplitPath(path, dir, base);
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real != nullptr) {
    dir = real;
    std::free(real);
  } else {
    // A folder that does not exist (yet) is named from the root with its
    // "." and ".." taken away by their names alone.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    if (!ec) dir = absolute.lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  }
  return (dir == "/" ? "" : dir) + "/" + base;
}

}  // namespace

bool SameFileWritten(const std::string& a, const std::string& b) {
  std::string ta, tb;
  int err = 0;
  if (!FollowLinks(a, ta, err)) ta = a;
  if (!FollowLinks(b, tb, err)) tb = b;
  if (Resolved(ta) == Resolved(tb)) return true;
  struct stat sa {}, sb {};
  return ::stat(ta.c_str(), &sa) == 0 && ::stat(tb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

Status WriteFileAtomic(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!WriteAtomic(path, bytes, error)) return Status::WriteFailed(path, std::move(error));
  return Status::OK();
}

}  // namespace kolvar
