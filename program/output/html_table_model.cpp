/*
 * Renders the table objects as HTML text and lets scripts create and drive them through class
 * tables. Each class has a fixed list of attribute definitions, built once and kept for the
 * program's run. An HtmlAttributes object keeps one entry per definition, holding a pointer to it
 * and the current value. Script property writes go through Set, which applies the definition's
 * rule, and SHOW asks the attributes for their markup pieces in a fixed order. HTMLTABLE::SHOW
 * concatenates each row's SHOW, and each row concatenates its cells' SHOW, passing the row's
 * HEADING flag.
 */
#include "program/output/html_table_model.h"

#include <algorithm>

#include "platform/os/file.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace quorvell {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// Ends every rendered cell, every row, the heading row and the table itself.
constexpr std::string_view kCrLf = "\r\n";
using Rule = HtmlAttributes::Rule;
using Definition = HtmlAttributes::Definition;

// Kept in upper case because Set upper-cases a given word before it searches these lists.
const std::vector<std::string> kAlignments = {"LEFT", "CENTER", "RIGHT"};
const std::vector<std::string> kVerticals = {"TOP", "MIDDLE", "BOTTOM"};

// A plain text attribute that starts empty, so Text leaves it out of the markup until it is set.
Definition Text(const char* name) { return {name, Rule::kPlain, rt::Value(std::string())}; }

// These are function-local statics, and each HtmlAttributes entry keeps a pointer into these
// vectors, so the vectors must outlive every object. Their order does not affect the markup,
// because SHOW assembles it by name.
const std::vector<Definition>& CellAttributes() {
  static const std::vector<Definition> definitions = {
      {"ALIGNMENT", Rule::kChoice, rt::Value(std::string()), kAlignments},
      Text("BACKGROUND"),
      Text("BGCOLOR"),
      Text("BORDERCOLOR"),
      Text("BORDERCOLORDARK"),
      Text("BORDERCOLORLIGHT"),
      {"COLSPAN", Rule::kPlain, rt::Value(std::int64_t{0})},
      Text("FGCOLOR"),
      {"HEIGHT", Rule::kSize, rt::Value(std::string())},
      {"NOWRAP", Rule::kPlain, rt::Value(false)},
      {"ROWSPAN", Rule::kPlain, rt::Value(std::int64_t{0})},
      Text("CONTENTS"),
      Text("STYLE"),
      {"VALIGN", Rule::kChoice, rt::Value(std::string()), kVerticals},
      {"WIDTH", Rule::kSize, rt::Value(std::string())},
  };
  return definitions;
}

const std::vector<Definition>& RowAttributes() {
  static const std::vector<Definition> definitions = {
      {"ALIGNMENT", Rule::kChoice, rt::Value(std::string()), kAlignments},
      Text("BACKGROUND"),
      Text("BGCOLOR"),
      Text("BORDERCOLOR"),
      Text("BORDERCOLORDARK"),
      Text("BORDERCOLORLIGHT"),
      Text("FGCOLOR"),
      {"HEADING", Rule::kPlain, rt::Value(false)},
      {"VALIGN", Rule::kChoice, rt::Value(std::string()), kVerticals},
  };
  return definitions;
}

// Initial values bypass Set, so CAPTION_ALIGN and CAPTION_VALIGN hold "Left" and "Top" as written
// until they are assigned. BORDER 1 and CELLPADDING 5 appear in every table, and so does
// CELLSPACING 0, because Number also writes zero.
const std::vector<Definition>& TableAttributes() {
  static const std::vector<Definition> definitions = {
      {"ALIGNMENT", Rule::kChoice, rt::Value(std::string()), kAlignments},
      Text("BACKGROUND"),
      Text("BGCOLOR"),
      {"BORDER", Rule::kPlain, rt::Value(std::int64_t{1})},
      Text("BORDERCOLOR"),
      Text("BORDERCOLORDARK"),
      Text("BORDERCOLORLIGHT"),
      Text("CAPTION"),
      {"CAPTION_ALIGN", Rule::kChoice, rt::Value("Left"), kAlignments},
      {"CAPTION_VALIGN", Rule::kChoice, rt::Value("Top"), {"TOP", "BOTTOM"}},
      {"CELLPADDING", Rule::kPlain, rt::Value(std::int64_t{5})},
      {"CELLSPACING", Rule::kPlain, rt::Value(std::int64_t{0})},
      Text("FGCOLOR"),
      {"FRAME", Rule::kFrameChoice, rt::Value(std::string()),
       {"ABOVE", "BELOW", "BOX", "HSIDES", "LHS", "RHS", "VOID", "VSIDES"}},
      {"HEIGHT", Rule::kSize, rt::Value(std::string())},
      Text("ID"),
      Text("STYLE"),
      {"WIDTH", Rule::kSize, rt::Value(std::string())},
      {"HEADING", Rule::kPlain, rt::Value(rt::Array{})},
  };
  return definitions;
}

std::string NumberText(const rt::Value& value) { return std::to_string(value.AsInteger()); }

}  // namespace

// ---------------------------------------------------------------- attributes

HtmlAttributes::HtmlAttributes(const std::vector<Definition>& definitions) {
  // An array initial, such as the table's HEADING, gives each object an array built here instead
  // of the definition's value.
  for (const Definition& d : definitions) entries_.push_back({&d, d.initial.IsArray() ? rt::Value(rt::Array{}) : d.initial});
}

// A linear search by symbol; the position just past the end signals an unknown name.
std::size_t HtmlAttributes::IndexOf(rt::Symbol name) const {
  std::size_t i = 0;
  while (i < entries_.size() && rt::Symbol(entries_[i].definition->name) != name) ++i;
  return i;
}

// An unknown name answers a default-constructed value.
rt::Value HtmlAttributes::Get(rt::Symbol name) const {
  const std::size_t i = IndexOf(name);
  return i < entries_.size() ? entries_[i].value : rt::Value();
}

// An unknown name stores nothing and answers a default value. Otherwise the answer is the entry's
// value after the rule has been applied, which may still be the old value.
rt::Value HtmlAttributes::Set(rt::Symbol name, const rt::Value& value) {
  const std::size_t i = IndexOf(name);
  if (i == entries_.size()) return {};
  Entry* entry = &entries_[i];
  const Definition& d = *entry->definition;
  switch (d.rule) {
    case Rule::kPlain: entry->value = value; break;
    case Rule::kChoice:
    case Rule::kFrameChoice: {
      if (!value.IsString()) break;
      // For example, "center" is found and stored as "CENTER". The frame word "Box" is found as
      // "BOX" and stored as "box". A word that is not listed, or a value that is not a text, keeps
      // the old value.
      const std::string word = rt::Upper(value.AsString());
      if (std::find(d.words.begin(), d.words.end(), word) == d.words.end()) break;
      entry->value = rt::Value(d.rule == Rule::kChoice ? word : rt::Lower(word));
      break;
    }
    case Rule::kSize:
      if (value.IsNumeric()) {
        // A number is stored as rt::Str's text for it with the blanks trimmed, and a text such as
        // "50%" is stored as given.
        entry->value = rt::Value(rt::AllTrim(rt::Str(value)));
      } else if (value.IsString()) {
        entry->value = value;
      }
      break;
  }
  return entry->value;
}

// rt::Empty decides whether the attribute is left out. A text value is inserted as it is and any
// other value in its text form, so WIDTH "50%" yields " width=50%".
std::string HtmlAttributes::Text(std::string_view markup, rt::Symbol name) const {
  const rt::Value value = Get(name);
  if (rt::Empty(value)) return {};
  return " " + std::string(markup) + "=" + (value.IsString() ? value.AsString() : rt::AsText(value));
}

// The integer value decides: COLSPAN at its initial 0 is left out, while 2 gives " colspan=2".
std::string HtmlAttributes::Positive(std::string_view markup, rt::Symbol name) const {
  const rt::Value value = Get(name);
  if (value.AsInteger() <= 0) return {};
  return Number(markup, name);
}

// Written whatever the value, so CELLSPACING 0 still gives " cellspacing=0".
std::string HtmlAttributes::Number(std::string_view markup, rt::Symbol name) const {
  return " " + std::string(markup) + "=" + NumberText(Get(name));
}

std::string HtmlAttributes::Style() const {
  const rt::Value style = Get("STYLE");
  if (rt::Empty(style)) return {};
  return " style=\"" + rt::AsText(style) + "\"";
}

// ---------------------------------------------------------------------- cell

HTMLCELL::HTMLCELL(const rt::Value& contents) : attributes_(CellAttributes()) {
  // CONTENTS has the plain rule, so Set stores the text as given. Nil leaves the initial empty
  // text in place.
  if (contents.IsString()) {
    attributes_.Set("CONTENTS", contents);
  } else if (!contents.IsNil()) {
    attributes_.Set("CONTENTS", rt::Value(rt::AsText(contents)));
  }
}

// Built on the first call and then reused: the SHOW method plus an accessor and assignment for
// every cell attribute, each routed to Get and Set.
rt::ClassInfo& HTMLCELL::StaticClass() {
  static rt::ClassInfo info = [] {
    rt::ClassInfo built = rt::ClassTable("HTMLCELL").Def<&HTMLCELL::SHOW>("SHOW");
    return HtmlAttributes::Describe<HTMLCELL>(built, CellAttributes());
  }();
  return info;
}

// The caller chooses th or td, and HTMLROW passes its HEADING flag. Attributes appear in this
// fixed order, each only when Text or Positive yields something, and the contents go in unescaped.
std::string HTMLCELL::SHOW(bool heading) const {
  const HtmlAttributes& a = attributes_;
  std::string html = heading ? "<th" : "<td";
  html += a.Text("align", "ALIGNMENT") + a.Text("valign", "VALIGN") + a.Text("width", "WIDTH") +
          a.Text("height", "HEIGHT") + a.Positive("colspan", "COLSPAN") + a.Positive("rowspan", "ROWSPAN") +
          a.Text("bordercolor", "BORDERCOLOR") + a.Text("bordercolorlight", "BORDERCOLORLIGHT") +
          a.Text("bordercolordark", "BORDERCOLORDARK") + a.Text("bgcolor", "BGCOLOR") +
          a.Text("background", "BACKGROUND");
  // NOWRAP is written bare, without a value, when it holds true.
  if (a.Get("NOWRAP").AsLogical()) html += " nowrap";
  html += a.Text("fgcolor", "FGCOLOR") + a.Style();
  html += ">" + rt::AsText(a.Get("CONTENTS")) + (heading ? "</th>" : "</td>");
  html += kCrLf;
  return html;
}

// ----------------------------------------------------------------------- row

HTMLROW::HTMLROW() : attributes_(RowAttributes()) {}

rt::ClassInfo& HTMLROW::StaticClass() {
  static rt::ClassInfo info = [] {
    rt::ClassInfo built = rt::ClassTable("HTMLROW")
                              .Def<rt::AnswersNil<&HTMLROW::ADDCELL>>("ADDCELL")
                              .Def<rt::AnswersNil<&HTMLROW::CLEARROW>>("CLEARROW")
                              .Def<&HTMLROW::SHOW>("SHOW");
    return HtmlAttributes::Describe<HTMLROW>(built, RowAttributes());
  }();
  return info;
}

// Cells are shared pointers, so a cell added twice is shown twice, and a later change to it shows
// in every place it appears.
void HTMLROW::ADDCELL(std::shared_ptr<HTMLCELL> cell) {
  if (cell) cells_.push_back(std::move(cell));
}

std::string HTMLROW::SHOW() const {
  // An empty row yields no text, so the table leaves no empty tr behind.
  if (cells_.empty()) return {};
  const HtmlAttributes& a = attributes_;
  std::string html = "<tr" + a.Text("align", "ALIGNMENT") + a.Text("valign", "VALIGN") +
                     a.Text("bordercolor", "BORDERCOLOR") + a.Text("bordercolorlight", "BORDERCOLORLIGHT") +
                     a.Text("bordercolordark", "BORDERCOLORDARK") + a.Text("bgcolor", "BGCOLOR") +
                     a.Text("background", "BACKGROUND") + a.Text("fgcolor", "FGCOLOR") + ">";
  // One flag covers the whole row: every cell of a HEADING row becomes a th.
  const bool heading = a.Get("HEADING").AsLogical();
  for (const auto& cell : cells_) html += cell->SHOW(heading);
  html += "</tr>";
  html += kCrLf;
  return html;
}

// --------------------------------------------------------------------- table

HTMLTABLE::HTMLTABLE() : attributes_(TableAttributes()) {}

namespace {

// ADDARRAY by name: anything but an array adds nothing.
rt::Value AddArrayByName(HTMLTABLE& table, const rt::ArrayRef& elements) {
  // A null array reference adds nothing, and the script call always answers a default value.
  if (elements) table.ADDARRAY(*elements);
  return {};
}

}  // namespace

rt::ClassInfo& HTMLTABLE::StaticClass() {
  static rt::ClassInfo info = [] {
    rt::ClassInfo built = rt::ClassTable("HTMLTABLE")
                              .Def<rt::AnswersNil<&HTMLTABLE::ADDROW>>("ADDROW")
                              .Def<&AddArrayByName>("ADDARRAY")
                              .Def<&HTMLTABLE::SHOW>("SHOW");
    return HtmlAttributes::Describe<HTMLTABLE>(built, TableAttributes());
  }();
  return info;
}

void HTMLTABLE::ADDROW(std::shared_ptr<HTMLROW> row) {
  if (row) rows_.push_back(std::move(row));
}

// For example, {{"a", "b"}, "c"} gives a row with cells a and b, then a row with the single cell
// c. An empty sub-array gives a row without cells, which SHOW leaves out.
void HTMLTABLE::ADDARRAY(const rt::Array& elements) {
  for (const rt::Value& element : elements) {
    auto row = std::make_shared<HTMLROW>();
    if (element.IsArray()) {
      for (const rt::Value& part : *element.AsArray()) row->ADDCELL(std::make_shared<HTMLCELL>(rt::AsText(part)));
    } else {
      row->ADDCELL(std::make_shared<HTMLCELL>(rt::AsText(element)));
    }
    ADDROW(std::move(row));
  }
}

std::string HTMLTABLE::SHOW(std::string_view fileName) const {
  // The text runs in this order: the opening tag, the caption, the heading row, then the rows.
  if (rows_.empty()) return {};
  const HtmlAttributes& a = attributes_;
  std::string html = "<table" + a.Text("align", "ALIGNMENT") + a.Text("background", "BACKGROUND") +
                     a.Text("bgcolor", "BGCOLOR") + a.Positive("border", "BORDER") +
                     a.Text("bordercolor", "BORDERCOLOR") + a.Text("bordercolordark", "BORDERCOLORDARK") +
                     a.Text("bordercolorlight", "BORDERCOLORLIGHT") + a.Number("cellpadding", "CELLPADDING") +
                     a.Number("cellspacing", "CELLSPACING") + a.Text("fgcolor", "FGCOLOR") +
                     a.Text("frame", "FRAME") + a.Text("width", "WIDTH") + a.Text("height", "HEIGHT") +
                     a.Text("id", "ID") + a.Style() + ">";
  const rt::Value caption = a.Get("CAPTION");
  if (!rt::Empty(caption))
    html += " <caption  align=" + rt::AsText(a.Get("CAPTION_ALIGN")) + " valign=" + rt::AsText(a.Get("CAPTION_VALIGN")) +
            ">" + rt::AsText(caption) + "</caption>";
  const rt::Value heading = a.Get("HEADING");
  // Heading cells are temporary HTMLCELLs with default attributes, so each becomes a bare
  // "<th>text</th>".
  if (heading.IsArray() && !heading.AsArray()->empty()) {
    html += "<tr>";
    for (const rt::Value& text : *heading.AsArray()) html += HTMLCELL(rt::AsText(text)).SHOW(true);
    html += "</tr>";
    html += kCrLf;
  }
  for (const auto& row : rows_) html += row->SHOW();
  html += "</table>";
  html += kCrLf;

  if (!fileName.empty()) {
    // Create followed by WriteAt at offset 0 puts the whole text in the file. A failed create or
    // write is dropped, and the text is still returned.
    if (auto file = os::File::Create(fileName); file.ok()) (void)file->WriteAt(0, html);
  }
  return html;
}

void RegisterHtmlTableClasses() {
  // When a script creates an HTMLCELL, the first argument becomes its contents; the other two
  // classes ignore their arguments.
  rt::ClassRegistry::Register("HTMLCELL", [](rt::Args a) { return std::make_shared<HTMLCELL>(rt::Arg(a, 0)); });
  rt::ClassRegistry::Register("HTMLROW", [](rt::Args) { return std::make_shared<HTMLROW>(); });
  rt::ClassRegistry::Register("HTMLTABLE", [](rt::Args) { return std::make_shared<HTMLTABLE>(); });
}

}  // namespace quorvell
