// Fuzz target of the saved-design reader (ReadDesign's parser): any bytes,
// read as a .sav file is read (cut at the first zero byte, decoded from
// Windows-1251), then both conversions of the calculation runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "design/DesignInputs.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kolvar::fuzz::Violation;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  kolvar::CutAtNul(bytes);
  const std::string text = kolvar::Cp1251ToUtf8(bytes);

  kolvar::CDesignInputs in;
  kolvar::ParseDesign(text, in);
  // Every text field holds one value: no line break, no TAB, no comma.
  for (const kolvar::CDesignField& f : kolvar::kDesignFields) {
    if (f.text == nullptr) continue;
    for (char c : in.*f.text) {
      if (static_cast<unsigned char>(c) <= 13 || c == ',') Violation("design field with control byte or comma", f.key);
    }
  }
  // The writer's text is read again. No equality holds in general (a value
  // that holds a later key's text makes that key read another line), so
  // this only runs the writer and the reader on what the reader gave.
  kolvar::CDesignInputs again;
  kolvar::ParseDesign(kolvar::FormatDesign(in), again);

  // Both conversions; the comma rule leaves no comma in a converted text.
  kolvar::CDesignInputs a = in, o = in;
  kolvar::ConvertForAutomatic(a);
  kolvar::ConvertForOptimisation(o);
  for (const std::string* t : {&a.F, &a.ki, &a.Umin, &a.tdmax, &a.Racdc0, &o.d11, &o.d23, &o.d31}) {
    if (t->find(',') != std::string::npos) Violation("comma left after the comma rule", *t);
  }
  return 0;
}
