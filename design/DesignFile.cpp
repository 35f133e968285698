#include "DesignFile.h"

#include "catalogue/FileIO.h"
#include "catalogue/KeyValue.h"
#include "catalogue/TextRules.h"

namespace kolvar {

namespace {

constexpr const char* kSection = "INI_DATA";

// Replaces every byte `from` of `s` by `to`.
void ReplaceAll(std::string& s, char from, char to) {
  for (char& c : s) {
    if (c == from) c = to;
  }
}

}  // namespace

std::string FormatDesign(const CDesignInputs& in) {
  std::string out = "[INI_DATA]\r\n";
  for (const CDesignField& f : kDesignFields) {
    out += f.key;
    out += "\t= ";
    out += f.text ? in.*f.text : Format("%i", in.*f.integer);
    out += "\r\n";
  }
  return out;
}

void ParseDesign(std::string_view text, CDesignInputs& in) {
  // Each key is found at its first occurrence after the section name, inside
  // values too; a key that is not found gives an empty text or 0.
  for (const CDesignField& f : kDesignFields) {
    std::string value = GetSectionValue(text, kSection, f.key);
    if (f.text)
      in.*f.text = std::move(value);
    else
      in.*f.integer = CAtoi(value);
  }
}

bool WriteDesign(const CDesignInputs& in, const std::string& path, std::string& error) {
  return WriteFileAtomic(path, Utf8ToCp1251(FormatDesign(in)), error);
}

bool IsDesignText(std::string_view text) {
  const size_t s = text.find(kSection);
  if (s == std::string_view::npos) return false;
  for (const CDesignField& f : kDesignFields) {
    if (text.find(f.key, s) != std::string_view::npos) return true;
  }
  return false;
}

std::string NotADesignMessage(const std::string& name) {
  return "Файл " + name + " не является файлом проекта.";
}

int ReadDesign(CDesignInputs& in, const std::string& path, std::string* refusal) {
  if (refusal != nullptr) refusal->clear();
  std::string bytes;
  ReadStatus why = ReadStatus::Ok;
  if (!ReadFileBytes(path, bytes, kTextFileCap, &why)) {
    if (why == ReadStatus::TooLarge && refusal != nullptr) *refusal = TooLargeMessage(path, kTextFileCap);
    return 0;
  }
  CutAtNul(bytes);
  const std::string text = Cp1251ToUtf8(bytes);
  if (!IsDesignText(text)) {
    if (refusal != nullptr) *refusal = NotADesignMessage(path);
    return 0;
  }
  ParseDesign(text, in);
  return 1;
}

std::string SuggestDesignName(const CDesignInputs& in) {
  // "х" between the voltage and the current is the Cyrillic small letter.
  static constexpr const char* kTimes = "V\xD1\x85";
  std::string name = in.core;
  ReplaceAll(name, '/', 'x');
  name += " " + in.F + "kHz, " + in.Umin + "V, " + in.U2_1 + kTimes + in.I2_1 + "A";
  if (!in.U2_2.empty()) name += ", " + in.U2_2 + kTimes + in.I2_2 + "A";
  if (!in.U2_3.empty()) name += ", " + in.U2_3 + kTimes + in.I2_3 + "A";
  // The texts may hold points after a calculation run; a file name keeps
  // the commas the user types.
  ReplaceAll(name, '.', ',');
  return name + ".sav";
}

}  // namespace kolvar
