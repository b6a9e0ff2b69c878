/*
 * Splits token lists into run-time arrays, joins arrays back into text, picks or replaces single
 * tokens and counts occurrences. Token lookups walk the text through SkipToken and FirstToken,
 * which rely on At returning a 1-based position or 0. String2Array and the token lookups step one
 * character past a separator, while SplitBy, behind Conv2Array and StToAr, steps over its full
 * length. Joins read elements through ElementText, so a non-text element raises RuntimeError
 * naming the function.
 */
#include "library/util/tokens.h"

#include <memory>

#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace rt = platform::runtime;
using rt::Value;

// Separators plus one, counted as the text's length less its length without
// separators.
long TokenCount(std::string_view text, std::string_view separator) {
  const std::size_t without = rt::StrTran(text, separator).size();
  // For "a,b,c" and ",": 5 - 3 = 2 separators, so 3 tokens; the empty text gives 1.
  return static_cast<long>(text.size() - without) + 1;
}

// The text after the first separator; unchanged when there is none.
std::string_view SkipToken(std::string_view rest, std::string_view separator) {
  const std::size_t at = rt::At(separator, rest);
  // The rest starts one character after the separator's first character, which for a one-character
  // separator is the next token.
  return at == 0 ? rest : rest.substr(at);
}

std::string_view FirstToken(std::string_view rest, std::string_view separator) {
  const std::size_t at = rt::At(separator, rest);
  return at == 0 ? rest : rest.substr(0, at - 1);
}

std::string_view NthToken(std::string_view text, std::string_view separator, long n) {
  std::string_view rest = text;
  // Once the separators run out, SkipToken leaves the rest unchanged, so an n past the count
  // yields the last token, and an n of 1 or less the first.
  for (long i = 1; i < n; ++i) rest = SkipToken(rest, separator);
  return FirstToken(rest, separator);
}

const std::string& TextOf(const Value& value, const char* function) {
  if (!value.IsString()) throw rt::RuntimeError(std::string(function) + ": argument is no text");
  return value.AsString();
}

const std::string& ElementText(const Value& value, const char* function) {
  if (!value.IsString()) throw rt::RuntimeError(std::string(function) + ": array element is no text");
  return value.AsString();
}

ArrayRef SplitBy(std::string_view text, std::string_view separator) {
  auto out = std::make_shared<Array>();
  std::string_view rest = text;
  for (std::size_t at; (at = rt::At(separator, rest)) != 0;) {
    out->emplace_back(rest.substr(0, at - 1));
    // Steps over the whole separator, so "a,,b" gives "a", "" and "b"; a text without the
    // separator gives one element.
    rest = rest.substr(at - 1 + separator.size());
  }
  out->emplace_back(rest);
  return out;
}

}  // namespace

std::string Token(std::string_view text, long n, std::string_view separator) {
  // Without this check NthToken would return the last token, as Token2 does.
  if (TokenCount(text, separator) < n) return {};
  return std::string(NthToken(text, separator, n));
}

std::string Token2(std::string_view text, std::string_view separator, long n) {
  return std::string(NthToken(text, separator, n));
}

std::string ChangeToken(std::string_view text, long n, std::string_view newToken, std::string_view separator) {
  ArrayRef tokens = String2Array(text, separator);
  const long count = static_cast<long>(tokens->size());
  if (n > count) {
    // Only one token is appended however far n exceeds the count: n of 5 and "x" on "a, b" gives
    // "a, b, x".
    tokens->emplace_back(newToken);
  } else {
    (*tokens)[static_cast<std::size_t>(n < 1 ? 0 : n - 1)] = Value(newToken);
  }
  return Array2String(*tokens, separator);
}

std::string FindTokenType(std::string_view text) {
  for (const char* type : {">,", ">;", ",", ";"})
    if (rt::At(type, text) != 0) return type;
  return "No Token";
}

long ChrCount(std::string_view search, std::string_view text, bool caseSensitive) {
  std::string s(search), t(text);
  if (!caseSensitive) {
    s = rt::Upper(s);
    t = rt::Upper(t);
  }
  long count = 0;
  std::string_view rest = t;
  for (std::size_t at; (at = rt::At(s, rest)) != 0;) {
    ++count;
    rest = rest.substr(at);  // on one character after the start of the match
  }
  return count;
}

ArrayRef String2Array(std::string_view text, std::string_view separator) {
  const long count = TokenCount(text, separator);
  auto out = std::make_shared<Array>();
  out->reserve(static_cast<std::size_t>(count));
  std::size_t start = 0;  // 0-based
  for (long i = 1; i < count; ++i) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    out->emplace_back(rt::AllTrim(text.substr(start, at - start)));
    // Moves one past the separator's position; a trailing separator leaves start at the text's
    // end, so "a," yields "a" and "".
    start = at + 1;
  }
  out->emplace_back(rt::AllTrim(start <= text.size() ? text.substr(start) : std::string_view()));
  return out;
}

ArrayRef StringToArray(const Value& value, std::string_view separator) {
  if (value.IsArray()) return value.AsArray();
  const std::string& text = TextOf(value, "StringToArray");
  const long count = TokenCount(text, separator);
  auto out = std::make_shared<Array>();
  // Each token is looked up anew by Token with i never above the count, so none comes back empty
  // for lack of tokens.
  for (long i = 1; i <= count; ++i) out->emplace_back(rt::AllTrim(Token(text, i, separator)));
  return out;
}

ArrayRef Conv2Array(std::string_view text, std::string_view separator) { return SplitBy(text, separator); }

ArrayRef StToAr(std::string_view text, std::string_view separator) { return SplitBy(text, separator); }

ArrayRef StringToCharAr(const Value& value) {
  if (value.IsArray()) return value.AsArray();
  const std::string& text = TextOf(value, "StringToCharAr");
  auto out = std::make_shared<Array>();
  for (char c : text) out->emplace_back(std::string(1, c));
  return out;
}

std::string Array2String(const Array& array, std::string_view separator) {
  std::string out;
  for (const Value& element : array) {
    out += ElementText(element, "Array2String");
    out += separator;
    out += ' ';
  }
  // Cuts the separator and blank behind the last element: ["a","b"] with "," builds "a, b, " and
  // keeps "a, b"; an empty array stays empty.
  out.resize(out.size() >= separator.size() + 1 ? out.size() - separator.size() - 1 : 0);
  return out;
}

std::string ArrayToString(const Value& value, std::string_view separator) {
  if (value.IsString()) return value.AsString();
  if (!value.IsArray()) throw rt::RuntimeError("ArrayToString: argument is no array");
  std::string out;
  for (const Value& element : *value.AsArray()) {
    out += ElementText(element, "ArrayToString");
    out += separator;
  }
  // Removes one character, which is the whole trailing separator only when it is one character
  // long: ["a","b"] with "," gives "a,b," and then "a,b".
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Conv2Str(const Value& value) {
  if (value.IsString()) return value.AsString();
  if (!value.IsArray()) throw rt::RuntimeError("Conv2Str: argument is no array");
  const Array& array = *value.AsArray();
  std::string out;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (i > 0) out += ',';
    out += ElementText(array[i], "Conv2Str");
  }
  return out;
}

std::string MakeString__(const Array& array) {
  std::string out;
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (i > 0) out += ", ";
    out += ElementText(array[i], "__MakeString");
  }
  return out;
}

std::string CharArToString(const Array& array) {
  std::string out;
  for (const Value& element : array) out += ElementText(element, "CharArToString");
  return out;
}

ArrayRef MyADel(const ArrayRef& array, long position) {
  // erase shifts later elements down, so the array is one shorter; a null array or a position
  // outside 1 to size is returned untouched.
  if (array && position >= 1 && position <= static_cast<long>(array->size()))
    array->erase(array->begin() + (position - 1));
  return array;
}

ArrayRef ArrayToStruct(const Array& rows) {
  auto out = std::make_shared<Array>();
  out->reserve(rows.size());
  for (const Value& row : rows) {
    if (!row.IsArray()) {
      out->push_back(row);
      continue;
    }
    Array copy = *row.AsArray();
    // Indices 2 and 3 are elements 3 and 4; only text elements there are converted, and rows
    // shorter than that keep what they have.
    for (std::size_t i : {std::size_t{2}, std::size_t{3}})
      if (i < copy.size() && copy[i].IsString()) copy[i] = rt::Val(copy[i].AsString());
    out->emplace_back(std::move(copy));
  }
  return out;
}

std::string Value2String(const Value& value) {
  if (value.IsString()) return value.AsString();
  if (value.IsDate()) return rt::DToC(value.AsDate());
  if (value.IsNumeric()) return rt::AllTrim(rt::Str(value));
  return {};
}

std::string Str3Punkt(double number, int width, int decimals) {
  return rt::StrTran(rt::Str(Value(number), width, decimals), ",", ".");
}

}  // namespace tessaral
