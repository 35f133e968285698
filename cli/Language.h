#pragma once

#include <string>
#include <vector>

namespace kolvar::cli {

// The language of every command's texts: Russian by default, English when
// the environment's KOLVARQDV_LANG is "en", and the option --lang en|ru
// (also --lang=en) above both. The option may stand anywhere among the
// arguments, before or after the command word; it is taken out of `args`.
// `env` is the value of KOLVARQDV_LANG (null when unset); a value other than
// "en" or "ru" there is ignored. Sets the language and returns true, or
// returns false with `error` for a bad or missing value of the option (the
// language is then that of the environment).
bool TakeLanguage(std::vector<std::string>& args, const char* env, std::string& error);

}  // namespace kolvar::cli
