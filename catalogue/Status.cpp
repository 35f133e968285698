/*
 * Builds the statuses whose wording comes from the message functions. A status made before its
 * file is known gets the name later through InFile, which returns a changed copy.
 */
#include "Status.h"

#include "FileIO.h"
#include "Messages.h"

namespace kolvar {

Status Status::TooLarge(std::string file, size_t maxBytes) {
  // Made first, because `file` is moved from on the next line.
  std::string message = TooLargeMessage(file, maxBytes);
  return Status(Kind::kTooLarge, std::move(file), {}, std::move(message));
}

Status Status::NotADesign(std::string file) {
  std::string message = msg::NotADesign(file);
  return Status(Kind::kNotADesign, std::move(file), {}, std::move(message));
}

Status Status::UnsafeName(std::string name) {
  std::string message = msg::UnsafeSeriesName(name);
  return Status(Kind::kUnsafeName, std::move(name), {}, std::move(message));
}

Status Status::InFile(std::string file) const {
  Status s = *this;
  if (s.kind_ == Kind::kUnterminated) s.message_ = msg::UnterminatedValue(file, s.key_);
  s.file_ = std::move(file);
  return s;
}

}  // namespace kolvar
