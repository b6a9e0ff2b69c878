#pragma once
// The run time's string functions over Windows-1252 text. Positions are
// 1-based as the system counts them; lengths count bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::runtime {

char UpperChar(char c);
char LowerChar(char c);
bool IsAlphaChar(char c);
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

// Trimming removes blanks (character 32).
std::string AllTrim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
inline std::string Trim(std::string_view text) { return RTrim(text); }

// Padding to exactly n characters; longer texts are cut (PadL keeps the
// right-hand end, like the others it never returns more than n).
std::string PadR(std::string_view text, long n, char fill = ' ');
std::string PadL(std::string_view text, long n, char fill = ' ');
std::string PadC(std::string_view text, long n, char fill = ' ');

// SubStr(text, start[, count]): start 0 counts as 1, a negative start counts
// from the end; an absent count means to the end.
std::string SubStr(std::string_view text, long start);
std::string SubStr(std::string_view text, long start, long count);
std::string Left(std::string_view text, long n);
std::string Right(std::string_view text, long n);

// Position of the first/last occurrence of search in text, 0 when absent or
// when search is empty.
std::size_t At(std::string_view search, std::string_view text);
std::size_t RAt(std::string_view search, std::string_view text);

// Replaces occurrences of search from the start-th one on, at most count of
// them (count < 0: all).
std::string StrTran(std::string_view text, std::string_view search,
                    std::string_view replacement = {}, long start = 1, long count = -1);
std::string Replicate(std::string_view text, long times);
std::string Space(long n);
// Deletes `remove` characters at position start and inserts insertion there.
std::string Stuff(std::string_view text, long start, long remove, std::string_view insertion);

}  // namespace platform::runtime
