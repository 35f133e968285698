// The error shape of the readers: each kind keeps the file or key it
// concerns and the message the window shows.
#include <gtest/gtest.h>

#include "catalogue/FileIO.h"
#include "catalogue/Status.h"

namespace kolvar {
namespace {

// Statuses built by the factory functions sit in a table beside the kind, file, key and message
// expected from them, and one loop compares the accessors row by row. An unterminated value takes
// two steps: the status first knows only its key and has an empty message, then InFile supplies
// the file and the message names both.
TEST(Status, EachKindCarriesItsSubjectAndMessage) {
  struct Case {
    const char* name;
    Status status;
    Status::Kind kind;
    // Holds the rejected series name "../x" in the unsafe-name row.
    const char* file;
    const char* key;
    // Written out in full, so the too-large row fails if kTextFileCap stops being 100000; a failed
    // write expects the passed reason unchanged, without the file name.
    const char* message;
  } cases[] = {
      {"ok", Status::OK(), Status::Kind::kOk, "", "", ""},
      {"missing file, told by the caller", Status::NotFound("a.txt"), Status::Kind::kNotFound,
       "a.txt", "", ""},
      {"too large", Status::TooLarge("Cores series.txt", kTextFileCap), Status::Kind::kTooLarge,
       "Cores series.txt", "",
       "Файл Cores series.txt слишком велик (больше 100000 байт) и не прочитан."},
      {"no design", Status::NotADesign("x.sav"), Status::Kind::kNotADesign, "x.sav", "",
       "Файл x.sav не является файлом проекта."},
      {"unsafe series name", Status::UnsafeName("../x"), Status::Kind::kUnsafeName, "../x", "",
       "Недопустимое имя серии магнитопроводов \"../x\": имя файла базы данных не должно "
       "содержать путь."},
      {"failed write", Status::WriteFailed("a.sav", "нет места на диске"),
       Status::Kind::kWriteFailed, "a.sav", "", "нет места на диске"},
      {"unterminated value, file not yet known", Status::Unterminated("ro"),
       Status::Kind::kUnterminated, "", "ro", ""},
      {"unterminated value in its file", Status::Unterminated("ro").InFile("N87.txt"),
       Status::Kind::kUnterminated, "N87.txt", "ro",
       "Ошибка чтения файла N87.txt: значение ключа ro не завершено переводом строки."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.kind(), c.kind);
    // A missing file must count as a failure even though its message is empty, so success is tied
    // to the kind.
    EXPECT_EQ(c.status.ok(), c.kind == Status::Kind::kOk);
    EXPECT_EQ(c.status.file(), c.file);
    EXPECT_EQ(c.status.key(), c.key);
    EXPECT_EQ(c.status.message(), c.message);
  }
}

}  // namespace
}  // namespace kolvar
