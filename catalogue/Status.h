// Status: the outcome of a reader, a file access or a run's check of its
// inputs. It is either ok, or an error that carries its kind, the file, the
// key or the field it concerns, and the Russian message the window shows
// (empty for an error that the program passes over in silence, such as a
// missing file that a caller reports in its own words). Copying is cheap
// enough for the paths it travels on: it is made once per read or refusal.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace kolvar {

class Status {
 public:
  enum class Kind {
    kOk,
    kNotFound,      // missing, no permission, not a regular file, read error
    kTooLarge,      // a regular file of more bytes than its format's bound
    kUnterminated,  // a value not ended by a line break: the read is abandoned
    kIncomplete,    // a reader stopped early without a message (a database without ro)
    kNotADesign,    // a text that is no saved design
    kUnsafeName,    // a series name that could name a file outside the folder
    kWriteFailed,   // a failed write; the message is the system's reason
    kRefused,       // inputs a run cannot compute on; the field is their key
  };

  // An ok status.
  Status() = default;
  static Status OK() { return Status(); }

  static Status NotFound(std::string file) {
    return Status(Kind::kNotFound, std::move(file), {}, {});
  }
  // "Файл <file> слишком велик …", naming the bound.
  static Status TooLarge(std::string file, size_t maxBytes);
  // The lookup of `key` found no line break after its value. The message
  // names the file once it is known (InFile).
  static Status Unterminated(std::string key) {
    return Status(Kind::kUnterminated, {}, std::move(key), {});
  }
  static Status Incomplete() { return Status(Kind::kIncomplete, {}, {}, {}); }
  // "Файл <file> не является файлом проекта."
  static Status NotADesign(std::string file);
  static Status UnsafeName(std::string name);
  static Status WriteFailed(std::string file, std::string reason) {
    return Status(Kind::kWriteFailed, std::move(file), {}, std::move(reason));
  }
  static Status Refused(std::string field, std::string message) {
    return Status(Kind::kRefused, {}, std::move(field), std::move(message));
  }

  // True iff the operation succeeded.
  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  bool IsNotFound() const { return kind_ == Kind::kNotFound; }
  bool IsTooLarge() const { return kind_ == Kind::kTooLarge; }
  bool IsUnterminated() const { return kind_ == Kind::kUnterminated; }
  bool IsWriteFailed() const { return kind_ == Kind::kWriteFailed; }

  // The file the error concerns, as named to the reader ("" when none).
  const std::string& file() const { return file_; }
  // The key or the design field the error concerns ("" when none).
  const std::string& key() const { return key_; }
  // The Russian message; empty for ok and for the silent errors.
  const std::string& message() const { return message_; }

  // Equal kind, file, key and message.
  bool operator==(const Status&) const = default;

  // The same status about the named file: a text reader's error gets the
  // file its text came from, and an unterminated value its message.
  Status InFile(std::string file) const;

 private:
  Status(Kind kind, std::string file, std::string key, std::string message)
      : kind_(kind), file_(std::move(file)), key_(std::move(key)), message_(std::move(message)) {}

  Kind kind_ = Kind::kOk;
  std::string file_;
  std::string key_;
  std::string message_;
};

}  // namespace kolvar
