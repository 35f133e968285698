// A shared library loaded with LD_PRELOAD that makes the disk fail for the
// files of one folder, as a nearly full or failing disk does, for a program
// run by a test:
//
//   KOLVAR_FAIL_DIR=/abs/folder/   the files whose path starts with this
//   KOLVAR_FAIL=write:N            the first N bytes written to them go
//                                  through, then every write fails with ENOSPC
//                                  (the write that crosses N is cut short)
//   KOLVAR_FAIL=fsync              fsync and fdatasync fail with EIO
//   KOLVAR_FAIL=close              close closes the file and returns EIO (as a
//                                  network file system reports a failed flush)
//
// The count of bytes is kept for the whole process. Every other file, and
// every descriptor that is no file (the terminal, a pipe), is left alone.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

enum class Mode { None, Write, Fsync, Close };

struct Config {
  Mode mode = Mode::None;
  long long limit = 0;
  const char* dir = nullptr;
};

const Config& Conf() {
  static const Config c = [] {
    Config r;
    const char* dir = ::getenv("KOLVAR_FAIL_DIR");
    const char* what = ::getenv("KOLVAR_FAIL");
    if (dir == nullptr || *dir == '\0' || what == nullptr) return r;
    r.dir = dir;
    if (::strncmp(what, "write:", 6) == 0) {
      r.mode = Mode::Write;
      r.limit = ::atoll(what + 6);
    } else if (::strcmp(what, "fsync") == 0) {
      r.mode = Mode::Fsync;
    } else if (::strcmp(what, "close") == 0) {
      r.mode = Mode::Close;
    }
    return r;
  }();
  return c;
}

std::atomic<long long> written{0};

// True when `fd` is open on a file inside the failing folder.
bool Failing(int fd) {
  const Config& c = Conf();
  if (c.mode == Mode::None || fd < 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return ::strncmp(target, c.dir, ::strlen(c.dir)) == 0;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// How many of `count` bytes may still be written to `fd`: all of them, part
// of them, or none (-1 with ENOSPC).
ssize_t Allowed(int fd, size_t count) {
  if (Conf().mode != Mode::Write || !Failing(fd)) return static_cast<ssize_t>(count);
  const long long before = written.fetch_add(static_cast<long long>(count));
  const long long left = Conf().limit - before;
  if (left <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<ssize_t>(left < static_cast<long long>(count) ? left : count);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const ssize_t allowed = Allowed(fd, count);
  if (allowed < 0) return -1;
  return real(fd, buf, static_cast<size_t>(allowed));
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t allowed = Allowed(fd, count);
  if (allowed < 0) return -1;
  return real(fd, buf, static_cast<size_t>(allowed), offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  const ssize_t allowed = Allowed(fd, count);
  if (allowed < 0) return -1;
  return real(fd, buf, static_cast<size_t>(allowed), offset);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  if (Conf().mode == Mode::Write && Failing(fd)) {
    // Written one piece at a time through the counted write.
    ssize_t done = 0;
    for (int i = 0; i < iovcnt; ++i) {
      const ssize_t n = write(fd, iov[i].iov_base, iov[i].iov_len);
      if (n < 0) return done > 0 ? done : -1;
      done += n;
      if (static_cast<size_t>(n) < iov[i].iov_len) break;
    }
    return done;
  }
  return real(fd, iov, iovcnt);
}

int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  if (Conf().mode == Mode::Fsync && Failing(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  if (Conf().mode == Mode::Fsync && Failing(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  const bool fail = Conf().mode == Mode::Close && Failing(fd);
  const int r = real(fd);
  if (fail && r == 0) {
    errno = EIO;
    return -1;
  }
  return r;
}

}  // extern "C"
