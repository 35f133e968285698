/*
 * Looks up the program's texts in two constant tables built from the .def lists and fills in their
 * numbered markers. The Russian table follows the order of ru.def, which also defines the ids,
 * while the English one is filled id by id. Compile-time checks stop the build on a missing, empty
 * or repeated entry, so the lookups index without testing. One atomic language value, shared by
 * all threads, decides which table Text and TextF read.
 */
#include "text/Text.h"

#include <array>
#include <atomic>

#include "text/RussianText.h"

namespace kolvar {
namespace {

using Table = std::array<const char*, kTextCount>;

// The English table indexed by id, whatever the order of en.def; an id
// that en.def does not know fails to compile.
constexpr Table BuildEnglish() {
  // Slots start as null, so an id that en.def leaves out stays null and is caught by
  // EveryTextGiven.
  Table t{};
#define KOLVAR_TEXT(id, text) t[static_cast<int>(TextId::id)] = text;
#include "text/en.def"
#undef KOLVAR_TEXT
  return t;
}

constexpr Table kEnglish = BuildEnglish();

// The number of entries of en.def: with every slot filled, equal counts
// mean no id is given twice.
constexpr int kEnglishEntries = 0
#define KOLVAR_TEXT(id, text) +1
#include "text/en.def"
#undef KOLVAR_TEXT
    ;

constexpr bool EveryTextGiven(const Table& t) {
  for (const char* s : t) {
    if (s == nullptr || s[0] == '\0') return false;
  }
  return true;
}

constexpr bool EveryRussianGiven() {
  for (const char* s : kRussianTexts) {
    if (s[0] == '\0') return false;
  }
  return true;
}

static_assert(sizeof(kRussianTexts) / sizeof(kRussianTexts[0]) == kTextCount);
static_assert(EveryRussianGiven(), "every id of ru.def has a non-empty text");
static_assert(EveryTextGiven(kEnglish),
              "every id of ru.def has a non-empty English text in en.def");
// If A, B and C are the ids and en.def gives A, B, B, C, every slot is filled and only the count,
// 4 against 3, shows the repeat.
static_assert(kEnglishEntries == kTextCount, "en.def gives an id twice");

constexpr const char* kIdNames[] = {
#define KOLVAR_TEXT(id, text) #id,
#include "text/ru.def"
#undef KOLVAR_TEXT
};

// Relaxed order is enough: the value stands alone, and the tables it selects are compile-time
// constants.
std::atomic<Language> gLanguage{Language::Russian};

}  // namespace

void SetLanguage(Language language) { gLanguage.store(language, std::memory_order_relaxed); }

Language CurrentLanguage() { return gLanguage.load(std::memory_order_relaxed); }

const char* TextIn(Language language, TextId id) {
  const int i = static_cast<int>(id);
  return language == Language::English ? kEnglish[i] : kRussianTexts[i];
}

const char* TextIdName(TextId id) { return kIdNames[static_cast<int>(id)]; }

const char* Text(TextId id) { return TextIn(CurrentLanguage(), id); }

std::string FormatNumbered(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16 * args.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%' || i + 1 == pattern.size()) {
      out += c;
      continue;
    }
    const char n = pattern[i + 1];
    if (n == '%') {
      out += '%';
      ++i;
    } else if (n >= '1' && n <= '9' && static_cast<size_t>(n - '1') < args.size()) {
      // The argument goes straight to the output and is not scanned again, so a "%1" inside it
      // stays literal. With {"a", "b"}, "%2-%1%%" gives "b-a%".
      out += *(args.begin() + (n - '1'));
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string TextF(TextId id, std::initializer_list<std::string_view> args) {
  return FormatNumbered(Text(id), args);
}

}  // namespace kolvar
