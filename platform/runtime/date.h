#pragma once
// A calendar day as a day number (the Julian day number); 0 is the empty
// date, which sorts before every real date.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::runtime {

// The parts of a date; all 0 for the empty date.
struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
};

class Date {
 public:
  // The day number of 31.12.9999, the last day a date can name.
  static constexpr std::int32_t kLastDayNumber = 5373484;

  constexpr Date() = default;
  // A day number outside 1..kLastDayNumber gives the empty date.
  constexpr explicit Date(std::int64_t dayNumber)
      : day_(dayNumber > 0 && dayNumber <= kLastDayNumber ? static_cast<std::int32_t>(dayNumber) : 0) {}

  // The empty date when the parts name no real day (years 1..9999).
  static Date FromYmd(int year, int month, int day);
  static bool IsValidYmd(int year, int month, int day);

  constexpr bool IsEmpty() const { return day_ == 0; }
  constexpr std::int32_t DayNumber() const { return day_; }

  // Parts of the date; 0 for the empty date. Parts() gives all three from
  // one conversion of the day number.
  Ymd Parts() const;
  int Year() const;
  int Month() const;
  int Day() const;
  // Weekday, Sunday 1 .. Saturday 7; 0 for the empty date.
  int DoW() const;

  // Day arithmetic; the empty date stays empty, and so does a day before
  // the first or after the last one a date can name.
  Date operator+(std::int64_t days) const { return IsEmpty() ? Date() : Date(Shifted(days)); }
  Date operator-(std::int64_t days) const {
    return IsEmpty() ? Date() : Date(days == INT64_MIN ? 0 : Shifted(-days));
  }
  std::int32_t operator-(Date other) const { return day_ - other.day_; }

  friend constexpr auto operator<=>(Date, Date) = default;

 private:
  // The day number `days` on, kept inside the 64 bits.
  std::int64_t Shifted(std::int64_t days) const {
    if (days > kLastDayNumber) return 0;
    if (days < -std::int64_t{kLastDayNumber}) return 0;
    return day_ + days;
  }

  std::int32_t day_ = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// A two-digit year placed in the century window that starts at the epoch.
int ExpandYear(int twoDigitYear, int epoch);

// The date in the process date format ("DD.MM.YYYY" gives "24.12.2024");
// the empty date keeps the separators and blanks the digits ("  .  .    ").
std::string DToC(Date date);
std::string DToC(Date date, std::string_view format);
// The same texts appended to `out`.
void AppendDToC(std::string& out, Date date);
void AppendDToC(std::string& out, Date date, std::string_view format);
// Reads a date in the process date format; two-digit years pivot at the
// epoch. Blank or invalid text gives the empty date.
Date CToD(std::string_view text);
Date CToD(std::string_view text, std::string_view format, int epoch);
// "YYYYMMDD"; eight blanks for the empty date.
std::string DToS(Date date);
// The same eight bytes written at `out` (the date fields and keys of the
// table engine).
void WriteDToS(Date date, char* out);
// Exactly eight digits naming a real day give that date; anything else the
// empty date.
Date SToD(std::string_view text);

}  // namespace platform::runtime
