#pragma once
// dbShellServer: the base of every table class of the application. A
// subclass declares the table's structure (FieldArray, rows {name, type,
// length, decimals}) and its indexes (IndexArray) and then calls Init with
// the table's file name. Init creates the table from FieldArray when the
// file is missing, opens it, completes the index rows, and opens the
// indexes when every index file is there. Otherwise the table stays open
// without indexes, and IndexChecked, IndexItems, IsCDX and IndexArray tell
// the shell what to build before it calls IndexCheck and IndexOpen again.
//
// Index rows:
//   single-index files (DBFNTX): {caption, index file, key text, key block, unique}
//   compound index (DBFCDX):     {caption, bag file, tag, key text, key block, unique}
// Init appends the driver's extension to a file name without "." and FALSE
// to a row whose last element is not a logical, in place, so the array the
// subclass assigned holds the completed rows.

#include <cstdint>
#include <string>

#include "library/data/db_dynamic.h"
#include "platform/runtime/object.h"

namespace tessaral {

// A key block that reads one field: called with a data server (or any
// object that answers FIELDGET), that server's field; without one, nil.
platform::runtime::Value FieldKeyBlock(const std::string& field);

class dbShellServer : public dbDynamic {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "DBSHELLSERVER", derived from "DBDYNAMIC"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // A closed server; the subclass assigns FieldArray and IndexArray, then
  // calls Init.
  dbShellServer();

  // Opens the table with its indexes (see the top of this file). The
  // driver: nil for the default one. A name without any "." gets ".DBF".
  bool Init(const platform::runtime::Value& file, const platform::runtime::Value& shared = {},
            const platform::runtime::Value& readOnly = {}, const platform::runtime::Value& driver = {}) override;

  // Sets IndexChecked and, for every missing index file, adds the records
  // still to take in to IndexItems (with a compound bag missing: assigns
  // the record count times the number of rows).
  void IndexCheck();
  // When the last check found every file: opens them (SetIndex) and sets
  // IndexOpened.
  void IndexOpen();
  // One pair {caption, order name} per index row.
  platform::runtime::Value IndexArray2Dim() const;

  const platform::runtime::ArrayRef& IndexArray() const { return indexArray_; }
  // Only arrays are taken; anything else leaves the list as it is.
  void SetIndexArray(const platform::runtime::Value& rows);
  const platform::runtime::ArrayRef& FieldArray() const { return fieldArray_; }
  void SetFieldArray(const platform::runtime::Value& rows);
  bool IndexChecked() const { return indexChecked_; }
  bool IndexOpened() const { return indexOpened_; }
  bool IsCDX() const { return isCdx_; }
  std::int64_t IndexItems() const { return indexItems_; }
  // A list a subclass may fill; nullptr (no array) unless it does.
  const platform::runtime::ArrayRef& FieldCargo() const { return fieldCargo_; }

  // The folder of the table file, ending in "\".
  const std::string& IndexFolder() const { return indexFolder_; }

 protected:
  void SetFieldCargo(platform::runtime::ArrayRef cargo) { fieldCargo_ = std::move(cargo); }
  // For a subclass that built the missing indexes itself.
  void SetIndexItems(std::int64_t items) { indexItems_ = items; }

 private:
  // The index file (or bag) of a row.
  std::string RowFile(const platform::runtime::Array& row) const;

  platform::runtime::ArrayRef indexArray_ = std::make_shared<platform::runtime::Array>();
  platform::runtime::ArrayRef fieldArray_;
  platform::runtime::ArrayRef fieldCargo_;
  bool indexChecked_ = false;
  bool indexOpened_ = false;
  bool isCdx_ = false;
  std::int64_t indexItems_ = 0;
  std::size_t indexFiles_ = 0;
  std::string indexFolder_;
};

}  // namespace tessaral
