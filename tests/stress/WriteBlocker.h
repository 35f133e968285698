// Writes made to fail for the stress tests: a read-only file, a folder
// nothing can be created in, a full disk. The tests run as root in CI, so
// permission bits alone would not stop a write: the folder is made
// immutable or append-only (chattr +i, +a, not active where the file
// system does not support them: an append-only folder takes a new file but
// never lets it be renamed or removed) and the full disk is a file size
// limit (RLIMIT_FSIZE, with SIGXFSZ ignored, restored afterwards).
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace kolvar::stress {

namespace fs = std::filesystem;

enum class Failure { ReadOnlyFile, ImmutableFolder, AppendOnlyFolder, DiskFull };

inline const char* Name(Failure f) {
  switch (f) {
    case Failure::ReadOnlyFile:
      return "ReadOnlyFile";
    case Failure::ImmutableFolder:
      return "ImmutableFolder";
    case Failure::AppendOnlyFolder:
      return "AppendOnlyFolder";
    case Failure::DiskFull:
      return "DiskFull";
  }
  return "?";
}

// Makes writes to `file` in `folder` fail while it lives (when Active()).
class WriteBlocker {
 public:
  WriteBlocker(Failure f, const fs::path& folder, const fs::path& file)
      : f_(f), folder_(folder), file_(file) {
    switch (f_) {
      case Failure::ReadOnlyFile:
        fs::permissions(file_,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        active_ = true;
        break;
      case Failure::ImmutableFolder:
        active_ = Chattr("+i");
        if (active_) {
          // A file system that takes the flag may still not honour it.
          std::ofstream probe(folder_ / "probe");
          if (probe) {
            probe.close();
            Lift();
            fs::remove(folder_ / "probe");
            active_ = false;
          }
        }
        break;
      case Failure::AppendOnlyFolder: {
        // Honoured where a file made before cannot be removed.
        std::ofstream(folder_ / ".probe").close();
        active_ = Chattr("+a");
        std::error_code ec;
        if (active_ && fs::remove(folder_ / ".probe", ec)) {
          Chattr("-a");
          active_ = false;
        }
        if (!active_) fs::remove(folder_ / ".probe", ec);
        break;
      }
      case Failure::DiskFull: {
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
        struct rlimit small = oldLimit_;
        small.rlim_cur = 8;  // bytes: less than any file the program writes
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        break;
      }
    }
  }
  ~WriteBlocker() { Lift(); }
  WriteBlocker(const WriteBlocker&) = delete;
  WriteBlocker& operator=(const WriteBlocker&) = delete;

  bool Active() const { return active_; }

  void Lift() {
    if (!active_) return;
    active_ = false;
    switch (f_) {
      case Failure::ReadOnlyFile:
        fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
        break;
      case Failure::ImmutableFolder:
        Chattr("-i");
        break;
      case Failure::AppendOnlyFolder:
        Chattr("-a");
        fs::remove(folder_ / ".probe");
        break;
      case Failure::DiskFull:
        ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
        ::signal(SIGXFSZ, oldSignal_);
        break;
    }
  }

 private:
  bool Chattr(const char* flag) const {
    std::string cmd = std::string("chattr ") + flag + " '" + folder_.string() + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }

  Failure f_;
  fs::path folder_, file_;
  bool active_ = false;
  struct rlimit oldLimit_ {};
  void (*oldSignal_)(int) = SIG_DFL;
};

// The names in `dir`.
inline std::set<std::string> FolderEntries(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    names.insert(e.path().filename());
  return names;
}

}  // namespace kolvar::stress
