#pragma once
// Input pictures of single-line edits: how a value shows in an edit and how
// the text the user typed becomes a value again, by the type letter, length,
// decimals and picture of the edit's field.
//
//   "N" numbers  Shown with the field's decimals and the decimal separator
//                of the process settings, no thousands separators ("0,00",
//                "1234,56"); through a number picture ("@E 9,999.99") when
//                there is one, leading blanks dropped. Typed text is read
//                only when it is a well-formed number: a sign only at its
//                start; thousands separators (or blanks) only between groups
//                of three digits, the first of one to three ("1.234.567");
//                one decimal separator, with no more decimals than the field
//                holds. "1.234,56" reads 1234.56 (with the German settings
//                "." separates thousands, "," the decimals); a thousands
//                separator followed by one or two final digits, in text
//                without a decimal separator, is the decimal separator
//                ("1000.50" reads 1000.5, as the keypad's decimal key types
//                it; "1.000" reads 1000). Anything else is refused, never
//                read altered: "12,345" in a field of two decimals, "12-5",
//                "1.00.0", "1o00", and a number with more places before
//                the decimals than the field holds (length - decimals - 1,
//                a minus sign taking one): "1000,50" in a field N 6.2, or
//                more digits than the format's `digits` allow
//                (RefusalOf says why). Every character typed stays in the
//                edit, a letter too, so that the refusal shows what was
//                typed; where the edit asks for it, it takes no more places
//                before the decimals than the field holds.
//   "D" dates    An input mask of the date format (the process setting, or
//                the field's picture of 9s and separators, "99.99.9999"; "@D"
//                makes any field a date):
//                digits fill the places, the separators stand; a mask
//                without digits is the empty date; a text that names no day
//                is not read.
//   "C", "M"     The text. A picture template limits what each place takes
//                (9 and # digits, A letters, N letters or digits, X, L, Y
//                anything, ! anything upper-cased; other characters stand
//                as they are and belong to the value unless the picture has
//                the function R); "@!" upper-cases everything. A field
//                length limits the text.
//   "L" logical  "T" or "F" ("Y" or "N" with a Y picture); T, Y and J read
//                as true.
//
// Overwrite modes of an edit: 0 typing inserts, 1 the Insert key switches
// between inserting and overwriting (inserting first), 2 typing overwrites
// the character at the caret. A masked edit (dates) always overwrites the
// places of its mask. A date is typed whole: the first character typed
// each time the user comes into the edit (the focus came, its mnemonic
// named it, it turned writable), or after the program put a text into it,
// replaces the whole date shown, wherever the caret stood ("2.1.25",
// "02.01.25", "2.1.2025" and "02012025" each give 02.01.2025; two-digit
// years pivot at the epoch of the process settings). Typing that began
// goes on where the caret stands, and so does typing after a caret key
// (Home, End, the arrow keys), Backspace or Delete: the date is mended in
// place.

#include <optional>
#include <string>

#include "platform/runtime/value.h"

class QLineEdit;

namespace platform::gui {

// What an edit knows of its field.
struct FieldFormat {
  std::string type;  // "C", "M", "N", "D", "L"; empty: text
  int length = 0;    // 0: no limit
  int decimals = 0;
  std::string picture;  // empty: none
  // The most digits a number may have before its decimals, whatever the
  // field could hold (the range the program allows); 0: no such limit.
  int digits = 0;

  friend bool operator==(const FieldFormat&, const FieldFormat&) = default;
};

// The text an edit shows for the value.
std::string FormatForEdit(const runtime::Value& value, const FieldFormat& format);

// The value of the text the user typed; nullopt when the text cannot be
// read as the field's type (the edit keeps its value then).
std::optional<runtime::Value> ParseFromEdit(const std::string& text, const FieldFormat& format);

// The hint for text the user typed that ParseFromEdit does not read, for
// an information box: "Kein zulässiges Datum: 31.02.2024"; for a number
// "Keine zulässige Zahl: 12-5", the reason ("Ein Vorzeichen steht nur vor
// der ersten Ziffer.") and an example in the field's form, one a line.
// Empty when the text reads.
std::string RefusalOf(const std::string& text, const FieldFormat& format);

// The text as the user typed it, for a hint to quote: a date from its first
// digit to its last without the places of its mask left blank, the mask's
// points around them not typed ("31.2 .25  " is "31.2.25", "03.  .    " is
// "03"); other text trimmed.
std::string TypedText(const std::string& text, const FieldFormat& format);

// True when the format reads dates (a date field or a date picture).
bool IsDateFormat(const FieldFormat& format);

// The Qt input mask of the format (dates, text templates); empty when the
// format has none.
std::string InputMaskOf(const FieldFormat& format);

// Gives a line edit the mask, the typing filter and the length limit of the
// format, replacing those of a format applied before; a filter the edit has
// from its styles (ES_NUMBER, ES_UPPERCASE ...) stays in force. With
// `limitPlaces`, a number field takes no more places than it holds. A date
// format makes the edit take a date typed whole (see above).
void ApplyInputPicture(QLineEdit& edit, const FieldFormat& format, bool limitPlaces = false);

// Makes the line edit follow an overwrite mode (see above).
void SetOverwriteMode(QLineEdit& edit, int mode);

// The user came into the line edit where it already had the focus (its
// mnemonic named it): a date typed next replaces the whole date shown.
void StartTypingAfresh(QLineEdit& edit);

}  // namespace platform::gui
