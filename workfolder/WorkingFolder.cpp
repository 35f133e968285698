#include "workfolder/WorkingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "text/Text.h"

#ifndef KOLVAR_SHIPPED_FROM_BIN
#define KOLVAR_SHIPPED_FROM_BIN "../share/kolvarqdv"
#endif

namespace kolvar {
namespace {

constexpr const char* kSeriesList = "Cores series.txt";

// The reason in Russian for the system error `err`, for every message of
// this unit; an error without a text of its own is named by its number.
std::string ReasonText(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return Text(TextId::WriteErrorAccess);
    case ENOSPC:
      return Text(TextId::WriteErrorNoSpace);
    case EDQUOT:
      return Text(TextId::WriteErrorQuota);
    case EROFS:
      return Text(TextId::WriteErrorReadOnly);
    case ENOENT:
      return Text(TextId::SystemErrorNoEntry);
    case ENOTDIR:
      return Text(TextId::SystemErrorNotFolder);
    case EEXIST:
      return Text(TextId::SystemErrorIsFile);
    case EISDIR:
      return Text(TextId::WriteErrorIsFolder);
    case ENAMETOOLONG:
      return Text(TextId::SystemErrorNameTooLong);
    case ELOOP:
      return Text(TextId::WriteErrorLinks);
    case EMLINK:
      return Text(TextId::SystemErrorTooManyLinks);
    case EIO:
      return Text(TextId::WriteErrorIo);
    case EBUSY:
    case ETXTBSY:
      return Text(TextId::WriteErrorBusy);
    case EMFILE:
    case ENFILE:
      return Text(TextId::WriteErrorTooManyFiles);
    case ENOMEM:
      return Text(TextId::WriteErrorNoMemory);
    case EINVAL:
      return Text(TextId::SystemErrorBadName);
    default:
      return TextF(TextId::SystemErrorCode, {std::to_string(err)});
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates `folder` and its missing parents with mode 0700; an existing
// folder is left as it is. False with the reason in `why` on failure.
bool MakeFolders(const std::string& folder, std::string& why) {
  std::string path;
  size_t pos = 0;
  while (pos <= folder.size()) {
    size_t slash = folder.find('/', pos);
    if (slash == std::string::npos) slash = folder.size();
    path = folder.substr(0, slash);
    pos = slash + 1;
    if (path.empty() || path == "." || path == "..") continue;
    if (::mkdir(path.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) {
      why = ReasonText(errno);
      return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // The name is taken but leads nowhere: a link to a missing folder.
      why = errno == ENOENT ? TextF(TextId::FolderLinkDangling, {path}) : ReasonText(errno);
      return false;
    }
    if (!S_ISDIR(st.st_mode)) {
      why = ReasonText(ENOTDIR);
      return false;
    }
  }
  return true;
}

// Reads the regular file `path` whole, at most `limit` bytes; false with
// errno set (EFBIG for a larger file).
bool ReadBounded(const std::string& path, long limit, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  int refused = 0;
  if (::fstat(fd, &st) != 0) {
    refused = errno;
  } else if (!S_ISREG(st.st_mode)) {
    refused = EINVAL;
  } else if (st.st_size > limit) {
    refused = EFBIG;
  }
  if (refused) {
    ::close(fd);
    errno = refused;
    return false;
  }
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (static_cast<long>(bytes.size()) > limit) {
      ::close(fd);
      errno = EFBIG;
      return false;
    }
  }
  ::close(fd);
  return true;
}

// Writes `bytes` to a new temporary file in `folder`, then gives it the name
// `name` only if no entry of that name exists. `placed` tells whether it got
// the name (false: the name was taken meanwhile, nothing changed). False
// with errno set on failure; no temporary file stays.
bool PlaceNewFile(const std::string& folder, const std::string& name, const std::string& bytes,
                  bool& placed) {
  placed = false;
  std::string tmp = folder + "/." + name + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  auto fail = [&](bool open) {
    int err = errno;
    if (open) ::close(fd);
    ::unlink(tmp.c_str());
    errno = err;
    return false;
  };
  if (::fchmod(fd, 0644) != 0) return fail(true);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(true);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(true);
  if (::close(fd) != 0) return fail(false);
  const std::string dest = folder + "/" + name;
  int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link never
    // replaces either.
    rc = ::link(tmp.c_str(), dest.c_str());
    if (rc == 0) ::unlink(tmp.c_str());
  }
  if (rc != 0) {
    if (errno != EEXIST) return fail(false);
    ::unlink(tmp.c_str());
    return true;
  }
  placed = true;
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// True iff `entry` is a name PlaceNewFile gives the temporary copy of
// `name`: "." + name + "." and the six letters or digits of mkstemp.
bool IsCopyInProgressName(const std::string& entry, const std::string& name) {
  constexpr size_t kRandom = 6;
  if (entry.size() != name.size() + 2 + kRandom || entry[0] != '.' ||
      entry.compare(1, name.size(), name) != 0 || entry[name.size() + 1] != '.')
    return false;
  for (size_t i = entry.size() - kRandom; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The seeding's hold on the working folder (an flock on the folder itself,
// released when the process ends, however it ends): while a seeding holds
// it, no other start takes that seeding's temporary copies for stale ones.
class CFolderLock {
 public:
  // Tries for about half a second; a folder whose lock cannot be had
  // (another start seeding, or a file system without locks) is seeded
  // without taking one.
  explicit CFolderLock(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      ::usleep(25000);
    }
  }
  ~CFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  CFolderLock(const CFolderLock&) = delete;
  CFolderLock& operator=(const CFolderLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Removes from `folder` the temporary copies of the shipped `names` that a
// seeding killed before it gave them their names left behind: regular
// files of the program's user, named as PlaceNewFile names them. Called
// with the folder's lock held, so no running seeding owns them. Nothing
// else is touched; a copy that cannot be removed stays (the seeding works
// beside it).
void RemoveStaleCopies(const std::string& folder, const std::vector<std::string>& names) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.empty() || entry[0] != '.') continue;
    for (const std::string& name : names) {
      if (!IsCopyInProgressName(entry, name)) continue;
      struct stat st {};
      const std::string path = folder + "/" + entry;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        stale.push_back(path);
      break;
    }
  }
  ::closedir(d);
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// Why the series list of the working folder `folder`, an entry there, is
// no regular file: what it is instead. Empty when it is a regular file (a
// link to one is) or there is no entry of that name.
std::string SeriesListFault(const std::string& folder) {
  const std::string path = folder + "/" + kSeriesList;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    std::string what = err == ENOENT ? Text(TextId::SeriesListDanglingLink) : ReasonText(err);
    return TextF(TextId::SeriesListUnreadable, {kSeriesList, folder, what});
  }
  if (S_ISREG(st.st_mode)) return {};
  const TextId what = S_ISDIR(st.st_mode)                          ? TextId::SeriesListIsFolder
                      : S_ISFIFO(st.st_mode)                       ? TextId::SeriesListIsFifo
                      : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? TextId::SeriesListIsDevice
                      : S_ISSOCK(st.st_mode)                       ? TextId::SeriesListIsSocket
                                                                   : TextId::SeriesListNotRegular;
  return TextF(TextId::SeriesListUnreadable, {kSeriesList, folder, Text(what)});
}

}  // namespace

EnvLookup ProcessEnv() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::string WorkingFolderPath(const EnvLookup& env, std::string* refusal) {
  if (refusal) refusal->clear();
  const char* own = env("KOLVARQDV_HOME");
  if (own && *own) {
    if (own[0] == '/') return own;
    if (refusal) {
      *refusal = TextF(TextId::FolderHomeRelative, {own});
    }
    return {};
  }
  const char* data = env("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/KolvarQDV";
  std::string home;
  if (const char* h = env("HOME"); h && *h) {
    home = h;
  } else {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return (home == "/" ? "" : home) + "/.local/share/KolvarQDV";
}

std::string ShippedFolderOf(const std::string& exePath) {
  if (exePath.empty()) return {};
  namespace fs = std::filesystem;
  const fs::path dir =
      (fs::path(exePath).parent_path() / KOLVAR_SHIPPED_FROM_BIN).lexically_normal();
  std::string folder = dir.string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return IsRegularFile(folder + "/" + kSeriesList) ? folder : std::string();
}

std::string CurrentExecutable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

bool SeedWorkingFolder(const std::string& shipped, const std::string& folder, std::string& error) {
  error.clear();
  std::string why;
  if (!MakeFolders(folder, why)) {
    error = TextF(TextId::FolderCannotCreate, {folder, why});
    return false;
  }
  DIR* d = ::opendir(shipped.c_str());
  if (!d) {
    error = TextF(TextId::FolderCannotRead, {shipped, ReasonText(errno)});
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.' || !EndsWith(name, ".txt")) continue;
    if (IsRegularFile(shipped + "/" + name)) names.push_back(name);
  }
  ::closedir(d);

  const CFolderLock lock(folder);
  if (lock.Held()) RemoveStaleCopies(folder, names);
  for (const std::string& name : names) {
    struct stat st {};
    const std::string dest = folder + "/" + name;
    if (::lstat(dest.c_str(), &st) == 0) continue;  // the user's entry, whatever it is
    if (errno != ENOENT) {
      error = TextF(TextId::FolderCannotCheckFile, {dest, ReasonText(errno)});
      return false;
    }
    std::string bytes;
    if (!ReadBounded(shipped + "/" + name, kMaxShippedFileBytes, bytes)) {
      const std::string reason =
          errno == EFBIG
              ? TextF(TextId::FolderShippedTooLarge, {std::to_string(kMaxShippedFileBytes)})
              : ReasonText(errno);
      error = TextF(TextId::FolderCannotReadFile, {shipped + "/" + name, reason});
      return false;
    }
    bool placed = false;
    if (!PlaceNewFile(folder, name, bytes, placed)) {
      error = TextF(TextId::FolderCannotCopy, {name, folder, ReasonText(errno)});
      return false;
    }
  }
  return true;
}

bool EnterProgramFolder(const EnvLookup& env, const std::string& exePath, std::string& error) {
  error.clear();
  const std::string shipped = ShippedFolderOf(exePath);
  if (shipped.empty()) return true;
  std::string refusal;
  const std::string folder = WorkingFolderPath(env, &refusal);
  if (folder.empty()) {
    error = !refusal.empty() ? refusal : Text(TextId::FolderNoHome);
    return false;
  }
  if (!SeedWorkingFolder(shipped, folder, error)) return false;
  error = SeriesListFault(folder);
  if (!error.empty()) return false;
  if (::chdir(folder.c_str()) != 0) {
    error = TextF(TextId::FolderCannotEnter, {folder, ReasonText(errno)});
    return false;
  }
  return true;
}

bool EnterCalcFolder(const EnvLookup& env, const std::string& exePath, std::string& file,
                     std::string& error) {
  error.clear();
  if (IsRegularFile(kSeriesList)) return true;
  const std::string folder = WorkingFolderPath(env, &error);
  if (folder.empty()) return error.empty();
  const std::string shipped = ShippedFolderOf(exePath);
  if (!shipped.empty() && !SeedWorkingFolder(shipped, folder, error)) return false;
  error = SeriesListFault(folder);
  if (!error.empty()) return false;
  if (!IsRegularFile(folder + "/" + kSeriesList)) return true;
  if (!file.empty()) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(file, ec);
    if (!ec) file = abs.string();
  }
  if (::chdir(folder.c_str()) != 0) {
    error = TextF(TextId::FolderCannotEnter, {folder, ReasonText(errno)});
    return false;
  }
  return true;
}

}  // namespace kolvar
