// The saved-design format: the exact bytes written, the reading rules of the
// substring lookup, and the safety of the write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"

namespace kolvar {
namespace {

using testing::TempDir;

std::string Fixture(const std::string& name) { return std::string(KOLVAR_FIXTURE_DIR) + "/design/" + name; }

std::string Bytes(const std::string& path) {
  std::string b;
  EXPECT_TRUE(ReadFileBytes(path, b)) << path;
  return b;
}

// The default record as it reads back from a file: every comma a point.
CDesignInputs DefaultAsRead() {
  CDesignInputs in;
  in.ki = "0.5";
  in.ko = "0.35";
  in.I2_2 = "0.1";
  in.I2_3 = "0.2";
  in.Ud1 = in.Ud2 = in.Ud3 = "0.6";
  in.Racdc0 = "1.1";
  in.d11 = "0.25";
  in.d21 = "0.5";
  in.d22 = "0.112";
  in.d23 = "0.16";
  in.d31 = "0.1";
  return in;
}

// A record with every text and integer field different from the defaults.
CDesignInputs Scribbled() {
  CDesignInputs in;
  for (const CDesignField& f : kDesignFields) {
    if (f.text)
      in.*f.text = "junk";
    else
      in.*f.integer = 77;
  }
  return in;
}

TEST(DesignFile, DefaultRecordWritesTheExactFileBytes) {
  // default.sav holds the 39 lines "[INI_DATA]" and key TAB "= " value,
  // each ended by CR LF, of a new record.
  const std::string expected = Bytes(Fixture("default.sav"));
  EXPECT_EQ(FormatDesign(CDesignInputs{}), expected);

  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteDesign(CDesignInputs{}, dir.Path("d.sav"), error)) << error;
  EXPECT_EQ(Bytes(dir.Path("d.sav")), expected);
}

TEST(DesignFile, ReadBackGivesTheRecordWithPoints) {
  CDesignInputs in = Scribbled();
  ASSERT_EQ(ReadDesign(in, Fixture("default.sav")), 1);
  EXPECT_EQ(FormatDesign(in), FormatDesign(DefaultAsRead()));
  EXPECT_EQ(in.ki, "0.5");
  // The key "core" first occurs inside "cores" of the series line; the next
  // "=" is the core line's own, so the core still reads right.
  EXPECT_EQ(in.series, "QDVN-TH cores");
  EXPECT_EQ(in.core, "QDVN-16A-TH");
  EXPECT_EQ(in.rds, 1);
  EXPECT_EQ(in.stab, 1);
  EXPECT_EQ(in.setevoe, 0);
  EXPECT_EQ(in.pri_sec, 0);
}

TEST(DesignFile, WriteReadWriteRoundTripIsStable) {
  CDesignInputs in;
  in.series = "Кольца МП";
  in.core = "К16х8х6";
  in.rds = 0;
  in.setevoe = 1;
  in.stab = 0;
  in.pri_sec = 1;
  in.U2_3 = "";
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteDesign(in, dir.Path("a.sav"), error)) << error;
  // Cyrillic goes to disk in Windows-1251: "К" is 0xCA, "х" 0xF5.
  std::string bytes = Bytes(dir.Path("a.sav"));
  EXPECT_NE(bytes.find("core\t= \xCA" "16\xF5" "8\xF5" "6\r\n"), std::string::npos);

  CDesignInputs back = Scribbled();
  ASSERT_EQ(ReadDesign(back, dir.Path("a.sav")), 1);
  EXPECT_EQ(back.series, "Кольца МП");
  EXPECT_EQ(back.core, "К16х8х6");
  EXPECT_EQ(back.U2_3, "");
  EXPECT_EQ(back.rds, 0);
  EXPECT_EQ(back.pri_sec, 1);
  ASSERT_TRUE(WriteDesign(back, dir.Path("b.sav"), error)) << error;
  CDesignInputs again;
  ASSERT_EQ(ReadDesign(again, dir.Path("b.sav")), 1);
  ASSERT_TRUE(WriteDesign(again, dir.Path("c.sav"), error)) << error;
  EXPECT_EQ(Bytes(dir.Path("b.sav")), Bytes(dir.Path("c.sav")));
}

TEST(DesignFile, FixturesReadByTheLookupRules) {
  struct Case {
    const char* file;
    void (*adjust)(CDesignInputs& expected);
  } cases[] = {
      // Entries in reverse order under a header without brackets.
      {"reordered.sav", [](CDesignInputs&) {}},
      {"cyrillic.sav",
       [](CDesignInputs& e) {
         e.series = "Кольца МП";
         e.core = "К16х8х6";
       }},
      // No stab line: the integer reads 0 ("Нет").
      {"no_stab.sav", [](CDesignInputs& e) { e.stab = 0; }},
      // An empty d31 line: an empty text (no demagnetising winding).
      {"empty_d31.sav", [](CDesignInputs& e) { e.d31 = ""; }},
      // "F" is first found inside the series name, so F takes the value
      // after the next "=", that of the core line; "j" is first found inside
      // the core name, so j takes the value of the line after it, F's 100.
      {"names_with_keys.sav",
       [](CDesignInputs& e) {
         e.series = "QDVF-TH cores";
         e.core = "QDVj-16";
         e.F = "QDVj-16";
         e.j = "100";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CDesignInputs expected = DefaultAsRead();
    c.adjust(expected);
    CDesignInputs in = Scribbled();
    ASSERT_EQ(ReadDesign(in, Fixture(c.file)), 1);
    EXPECT_EQ(FormatDesign(in), FormatDesign(expected));
  }
}

TEST(DesignFile, UnopenableFileReadsNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("folder.sav"));
  for (const std::string& path : {dir.Path("missing.sav"), dir.Path("folder.sav")}) {
    SCOPED_TRACE(path);
    CDesignInputs in = Scribbled();
    EXPECT_EQ(ReadDesign(in, path), 0);
    EXPECT_EQ(FormatDesign(in), FormatDesign(Scribbled()));
  }
}

// A file that is no saved design (it would empty every field) or is far
// beyond the format's size is refused with a message naming it, and the
// record stays as it was; a file with the section and one key of its own
// is a design, however little it holds.
TEST(DesignFile, FileThatIsNoDesignIsRefused) {
  TempDir dir;
  std::string database, help;
  ASSERT_TRUE(ReadFileBytes(KOLVAR_DATA_DIR "/QDVN-TH cores.txt", database));
  ASSERT_TRUE(ReadFileBytes(KOLVAR_DATA_DIR "/ReadMe.txt", help));
  std::string random;
  for (unsigned i = 0, x = 12345; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    random += static_cast<char>(x >> 16);
  }
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // null: read
  } cases[] = {
      {"no_section.sav", "", "Файл %s не является файлом проекта."},  // the fixture's bytes
      {"readme.sav", help, "Файл %s не является файлом проекта."},
      {"database.sav", database, "Файл %s не является файлом проекта."},
      {"random.sav", random, "Файл %s не является файлом проекта."},
      {"no_key.sav", "[INI_DATA]\r\nnothing here\r\n", "Файл %s не является файлом проекта."},
      {"key_before_section.sav", "F\t= 5\r\n[INI_DATA]\r\n", "Файл %s не является файлом проекта."},
      {"too_large.sav", FormatDesign(CDesignInputs{}) + std::string(kTextFileCap, ' '),
       "Файл %s слишком велик (больше 100000 байт) и не прочитан."},
      {"one_key.sav", "[INI_DATA]\r\nF\t= 5\r\n", nullptr},
      {"at_the_cap.sav", FormatDesign(CDesignInputs{}), nullptr},
  };
  ASSERT_TRUE(ReadFileBytes(Fixture("no_section.sav"), cases[0].bytes));
  cases[8].bytes.resize(kTextFileCap, ' ');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes);
    CDesignInputs in = Scribbled();
    std::string refusal = "stale";
    if (c.message == nullptr) {
      EXPECT_EQ(ReadDesign(in, path, &refusal), 1);
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_EQ(ReadDesign(in, path, &refusal), 0);
    EXPECT_EQ(refusal, Format(c.message, path.c_str()));
    EXPECT_EQ(FormatDesign(in), FormatDesign(Scribbled()));
  }
}

TEST(DesignFile, LargeFileIsReadWholeAndEndsAtAZeroByte) {
  // 37 entries, a filler line that pushes the file past 10000 bytes, then the
  // last entry: n23 is read only when the whole file is.
  std::string text = FormatDesign(CDesignInputs{});
  text.resize(text.find("n23\t"));
  text += "comment\t= " + std::string(12000, 'x') + "\r\nn23\t= 7\r\n";
  ASSERT_GE(text.size(), 10000u);
  TempDir dir;
  CDesignInputs in;
  ASSERT_EQ(ReadDesign(in, dir.Write("big.sav", text)), 1);
  EXPECT_EQ(in.n23, "7");
  EXPECT_EQ(in.n22, "1");

  // A zero byte ends the text as it ends a zero-terminated buffer.
  std::string cut = FormatDesign(CDesignInputs{});
  cut.insert(cut.find("n22\t"), 1, '\0');
  ASSERT_EQ(ReadDesign(in, dir.Write("nul.sav", cut)), 1);
  EXPECT_EQ(in.n21, "1");
  EXPECT_EQ(in.n22, "");
  EXPECT_EQ(in.n23, "");
}

TEST(DesignFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string old = "[INI_DATA]\r\nF\t= 50\r\n";
  std::string error;

  // The folder does not exist.
  EXPECT_FALSE(WriteDesign(CDesignInputs{}, dir.Path("nofolder/x.sav"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("nofolder")));

  // A read-only file is not replaced.
  std::string ro = dir.Write("ro.sav", old);
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  error.clear();
  EXPECT_FALSE(WriteDesign(CDesignInputs{}, ro, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Bytes(ro), old);
  // Nothing else is left in the folder.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path(""))) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);

  // A writable file is replaced whole.
  std::string rw = dir.Write("rw.sav", old + std::string(2000, 'z'));
  ASSERT_TRUE(WriteDesign(CDesignInputs{}, rw, error)) << error;
  EXPECT_EQ(Bytes(rw), FormatDesign(CDesignInputs{}));
}

TEST(DesignFile, SuggestedNames) {
  struct Case {
    const char* name;
    void (*adjust)(CDesignInputs& in);
    const char* expected;
  } cases[] = {
      {"defaults", [](CDesignInputs&) {},
       "QDVN-16A-TH 100kHz, 260V, 25Vх2A, 15Vх0,1A, 10Vх0,2A.sav"},
      {"output 2 empty lists 1 and 3", [](CDesignInputs& in) { in.U2_2 = ""; },
       "QDVN-16A-TH 100kHz, 260V, 25Vх2A, 10Vх0,2A.sav"},
      {"outputs 2 and 3 empty",
       [](CDesignInputs& in) {
         in.U2_2 = "";
         in.U2_3 = "";
       },
       "QDVN-16A-TH 100kHz, 260V, 25Vх2A.sav"},
      {"points after a run become commas",
       [](CDesignInputs& in) {
         in.I2_2 = "0.1";
         in.I2_3 = "0.2";
         in.F = "62.5";
       },
       "QDVN-16A-TH 62,5kHz, 260V, 25Vх2A, 15Vх0,1A, 10Vх0,2A.sav"},
      {"slashes in the core name", [](CDesignInputs& in) { in.core = "A/B/C"; },
       "AxBxC 100kHz, 260V, 25Vх2A, 15Vх0,1A, 10Vх0,2A.sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs in;
    c.adjust(in);
    EXPECT_EQ(SuggestDesignName(in), c.expected);
  }
  // The letter between V and the current is the Cyrillic small х (UTF-8
  // D1 85; 0xF5 in Windows-1251), not the Latin x.
  EXPECT_NE(SuggestDesignName(CDesignInputs{}).find("25V\xD1\x85" "2A"), std::string::npos);
}

}  // namespace
}  // namespace kolvar
