#include "TextRules.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kolvar {
namespace {

// Unicode code points of the bytes 0x80..0xFF of Windows-1251 (0 for 0x98,
// the one unassigned byte).
constexpr char32_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t HighCodePoint(unsigned byte) {
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);  // А..я
  return kHigh[byte - 0x80];
}

int EncodeCp1251(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(0xC0 + (c - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kHigh[i] == c && c != 0) return 0x80 + i;
  }
  return -1;
}

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      char32_t c = HighCodePoint(b);
      AppendUtf8(out, c == 0 ? 0xFFFD : c);
    }
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int len = (b >= 0xF0 && b < 0xF8) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 0;
    if (b >= 0xF8) len = 0;
    char32_t c = 0;
    bool ok = len > 0 && i + len <= n;
    if (ok) {
      c = b & (0x7F >> len);
      for (int k = 1; k < len; ++k) {
        unsigned char cb = static_cast<unsigned char>(text[i + k]);
        if ((cb & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (cb & 0x3F);
      }
    }
    // Overlong forms are not valid UTF-8 (they would smuggle in, say, a NUL
    // or a '/' under another spelling).
    static constexpr char32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && c < kMinForLength[len]) ok = false;
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    int e = EncodeCp1251(c);
    out += e < 0 ? '?' : static_cast<char>(e);
    i += len;
  }
  return out;
}

double CAtof(std::string_view s) {
  std::string z(s);  // strtod needs a terminated text
  return strtod_l(z.c_str(), nullptr, CLocale());
}

int CAtoi(std::string_view s) {
  std::string z(s);
  errno = 0;
  long long v = strtoll_l(z.c_str(), nullptr, 10, CLocale());
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void ReplaceCommas(std::string& s) {
  for (char& c : s) {
    if (c == ',') c = '.';
  }
}

double CommaAtof(std::string& s) {
  ReplaceCommas(s);
  return CAtof(s);
}

namespace {

// The one conversion of a format that holds exactly one "%.Nf" (N a single
// digit) or "%i" and otherwise plain text: what most of the program's
// figures are printed with. Returns false for any other format.
struct SimpleConversion {
  size_t at = 0;    // position of the '%'
  size_t len = 0;   // length of the conversion
  int precision = -1;  // N of "%.Nf"; -1 for "%i"
};

bool FindSimpleConversion(const char* fmt, SimpleConversion& c) {
  bool found = false;
  for (size_t i = 0; fmt[i] != '\0'; ++i) {
    if (fmt[i] != '%') continue;
    if (found) return false;
    if (fmt[i + 1] == 'i') {
      c = SimpleConversion{i, 2, -1};
    } else if (fmt[i + 1] == '.' && fmt[i + 2] >= '0' && fmt[i + 2] <= '9' && fmt[i + 3] == 'f') {
      c = SimpleConversion{i, 4, fmt[i + 2] - '0'};
    } else {
      return false;
    }
    found = true;
    i += c.len - 1;
  }
  return found;
}

std::string FormatGeneral(const char* fmt, va_list ap) {
  locale_t old = uselocale(CLocale());
  char buf[256];
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  std::string out;
  if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
    out.assign(buf, static_cast<size_t>(n));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    vsnprintf(big.data(), big.size(), fmt, copy);
    out.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);
  uselocale(old);
  return out;
}

}  // namespace

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out;
  SimpleConversion c;
  // std::to_chars prints exactly what printf prints for these conversions
  // in the C locale (correctly rounded, the same "inf" and "nan"), without
  // switching the thread's locale: the runs print hundreds of figures.
  if (FindSimpleConversion(fmt, c)) {
    char num[400];
    std::to_chars_result r;
    if (c.precision < 0) {
      r = std::to_chars(num, num + sizeof num, va_arg(ap, int));
    } else {
      r = std::to_chars(num, num + sizeof num, va_arg(ap, double), std::chars_format::fixed,
                        c.precision);
    }
    if (r.ec == std::errc()) {
      out.assign(fmt, c.at);
      out.append(num, r.ptr);
      out.append(fmt + c.at + c.len);
      va_end(ap);
      return out;
    }
    // A figure too long for the buffer: printed the general way below.
    va_end(ap);
    va_start(ap, fmt);
  }
  out = FormatGeneral(fmt, ap);
  va_end(ap);
  return out;
}

std::string FoldCase(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 'A' && b <= 'Z') {
      out.push_back(static_cast<char>(b - 'A' + 'a'));
    } else if (b == 0xD0 && i + 1 < s.size()) {
      const auto c = static_cast<unsigned char>(s[i + 1]);
      if (c >= 0x90 && c <= 0x9F) {  // А..П -> а..п (D0 B0..BF)
        out.push_back(static_cast<char>(0xD0));
        out.push_back(static_cast<char>(c + 0x20));
      } else if (c >= 0xA0 && c <= 0xAF) {  // Р..Я -> р..я (D1 80..8F)
        out.push_back(static_cast<char>(0xD1));
        out.push_back(static_cast<char>(c - 0x20));
      } else if (c >= 0x80 && c <= 0x8F) {  // Ѐ..Џ, Ё among them -> ѐ..џ (D1 90..9F)
        out.push_back(static_cast<char>(0xD1));
        out.push_back(static_cast<char>(c + 0x10));
      } else {
        out.push_back(static_cast<char>(b));
        out.push_back(static_cast<char>(c));
      }
      ++i;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace kolvar
