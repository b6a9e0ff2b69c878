#pragma once
// An HTML table built as objects and rendered as text: HTMLTABLE holds the
// table's attributes, an optional heading row and its rows; HTMLROW holds a
// row's attributes and its cells; HTMLCELL a cell's attributes and contents.
//
// Attributes are properties by name (Get/Set here, and through the class
// tables). Each has a write rule: plain (stored as given), a choice among
// listed words (stored in upper case, frame words in lower case; another
// word leaves the old value), or a size (a number stored as its decimal
// text, a text as given, any other value leaves the old one). Set answers
// the value now stored. Attribute values are inserted without quotation
// marks and without escaping, except STYLE, which is quoted.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/object.h"

namespace quorvell {

// The attributes of one of the three classes, with their write rules.
class HtmlAttributes {
 public:
  enum class Rule { kPlain, kChoice, kFrameChoice, kSize };
  struct Definition {
    const char* name;
    Rule rule;
    platform::runtime::Value initial;
    std::vector<std::string> words = {};  // the choices, in upper case
  };

  explicit HtmlAttributes(const std::vector<Definition>& definitions);

  platform::runtime::Value Get(platform::runtime::Symbol name) const;
  platform::runtime::Value Set(platform::runtime::Symbol name, const platform::runtime::Value& value);
  // " name=" + value for a text attribute that is not empty; nothing else.
  std::string Text(std::string_view markup, platform::runtime::Symbol name) const;
  // " name=" + the number when it is above 0.
  std::string Positive(std::string_view markup, platform::runtime::Symbol name) const;
  // " name=" + the number, also 0.
  std::string Number(std::string_view markup, platform::runtime::Symbol name) const;
  // " style=\"…\"" when not empty.
  std::string Style() const;

  // Adds an accessor and an assignment for every attribute to a class table.
  template <class T>
  static platform::runtime::ClassInfo& Describe(platform::runtime::ClassInfo& info,
                                                const std::vector<Definition>& definitions) {
    for (const Definition& d : definitions) {
      const platform::runtime::Symbol name(d.name);
      info.Prop<T>(
          name, [name](T& self) { return self.Get(name); },
          [name](T& self, const platform::runtime::Value& v) { self.Set(name, v); });
    }
    return info;
  }

 private:
  struct Entry {
    const Definition* definition;
    platform::runtime::Value value;
  };
  // The entry's index; entries_.size() when there is none.
  std::size_t IndexOf(platform::runtime::Symbol name) const;

  std::vector<Entry> entries_;
};

class HTMLCELL : public platform::runtime::Object {
 public:
  // Contents that are a text are kept as they are, other values (but nil)
  // in the run time's text form.
  explicit HTMLCELL(const platform::runtime::Value& contents = {});

  static platform::runtime::ClassInfo& StaticClass();  // "HTMLCELL"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  platform::runtime::Value Get(platform::runtime::Symbol name) const { return attributes_.Get(name); }
  platform::runtime::Value Set(platform::runtime::Symbol name, const platform::runtime::Value& value) {
    return attributes_.Set(name, value);
  }

  // "<td …>contents</td>" (or th for a heading cell) and CR LF.
  std::string SHOW(bool heading) const;

 private:
  HtmlAttributes attributes_;
};

class HTMLROW : public platform::runtime::Object {
 public:
  HTMLROW();

  static platform::runtime::ClassInfo& StaticClass();  // "HTMLROW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  platform::runtime::Value Get(platform::runtime::Symbol name) const { return attributes_.Get(name); }
  platform::runtime::Value Set(platform::runtime::Symbol name, const platform::runtime::Value& value) {
    return attributes_.Set(name, value);
  }

  // A missing cell is ignored.
  void ADDCELL(std::shared_ptr<HTMLCELL> cell);
  void CLEARROW() { cells_.clear(); }
  const std::vector<std::shared_ptr<HTMLCELL>>& Cells() const { return cells_; }

  // The row's markup; the empty text for a row without cells.
  std::string SHOW() const;

 private:
  HtmlAttributes attributes_;
  std::vector<std::shared_ptr<HTMLCELL>> cells_;
};

class HTMLTABLE : public platform::runtime::Object {
 public:
  HTMLTABLE();

  static platform::runtime::ClassInfo& StaticClass();  // "HTMLTABLE"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  platform::runtime::Value Get(platform::runtime::Symbol name) const { return attributes_.Get(name); }
  platform::runtime::Value Set(platform::runtime::Symbol name, const platform::runtime::Value& value) {
    return attributes_.Set(name, value);
  }

  // A missing row is ignored.
  void ADDROW(std::shared_ptr<HTMLROW> row);
  // One row per element: an array gives a cell per sub-element, any other
  // value one cell; cells hold the elements' text forms.
  void ADDARRAY(const platform::runtime::Array& elements);
  const std::vector<std::shared_ptr<HTMLROW>>& Rows() const { return rows_; }

  // The table's markup; the empty text for a table without rows. With a
  // file name the text also replaces that file's content (a failed write
  // is not reported; a table without rows writes nothing).
  std::string SHOW(std::string_view fileName = {}) const;

 private:
  HtmlAttributes attributes_;
  std::vector<std::shared_ptr<HTMLROW>> rows_;
};

// Makes the three classes creatable by name: HTMLCELL {contents},
// HTMLROW {}, HTMLTABLE {}.
void RegisterHtmlTableClasses();

}  // namespace quorvell
