#pragma once
// What one user may do: an access text of three-character tags ("{S}",
// "{X}" ...) whose first tag is the user type, and a rights text of 100 flag
// characters, "1" for a granted right.
//
// User types: {S} Supervisor, {M} Maintenance, {D} Data Entry,
// {C} Contributor, {A} Abonnent, {P} Premium, {B} Blocked, {W} Read and
// Write, {R} Read Only. Tag tests are substring tests: a tag matches
// wherever its characters occur, also across two tags; the empty tag never
// matches.

#include <string>
#include <string_view>

#include "platform/runtime/object.h"
#include "platform/runtime/value.h"

namespace tessaral {

// Every method can also be called by name (class "USERRIGHTS").
class UserRights : public platform::runtime::Object {
 public:
  static constexpr std::size_t kRights = 100;

  // An absent (nil) argument is read from the application object
  // (USERACCESS, USERRIGHTS); the program's object lacks both, which reads
  // as empty. An access text that is empty or no text gives "{R}"; rights
  // that are empty or no text give 100 times "0", others are padded with
  // "0" and cut to 100 characters.
  explicit UserRights(const platform::runtime::Value& access = {}, const platform::runtime::Value& rights = {});

  static platform::runtime::ClassInfo& StaticClass();  // "USERRIGHTS"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The user type is not read-only.
  bool IsReadWrite() const;
  bool IsSupervisor() const;
  bool IsDataEntry() const;
  bool IsMaintenance() const;
  bool IsReadOnly() const;
  bool IsContributor() const;
  bool IsAbonnent() const;
  bool IsBlocked() const;
  bool IsPremium() const;

  // The flag at a position 1 to 100; false outside.
  bool GetRight(long position) const;
  // With a logical, sets the flag to "1" or "0"; anything else, or a
  // position outside 1 to 100, changes nothing. Answers the argument.
  platform::runtime::Value SetRight(long position, const platform::runtime::Value& granted);

  // Whether the tag occurs in the access text.
  bool GetAccess(std::string_view tag) const;
  // Adds a tag that is not empty and does not occur yet behind the access
  // text (trimmed first). Answers the tag.
  std::string SetAccess(std::string_view tag);
  // Removes every occurrence of a tag that is not empty. Answers the tag.
  std::string RemoveAccess(std::string_view tag);

  const std::string& GetAccessString() const { return access_; }
  const std::string& GetRightsString() const { return rights_; }
  // Empty or no text: "{R}"; otherwise the text unchanged.
  const std::string& SetAccessString(const platform::runtime::Value& access);
  // Empty or no text: 100 times "0"; otherwise padded with "0" and cut to
  // 100 characters.
  const std::string& SetRightsString(const platform::runtime::Value& rights);

  // The user type as its tag, or as its text ("Supervisor" ...). A first tag
  // of no other type reads as {W}.
  std::string GetTypeOfUser(bool asText = false) const;
  // Replaces the user-type tag (the first three characters of the access
  // text) by the first three characters of the trimmed, upper-cased text
  // when they are one of the nine type tags; anything else, a piece of a
  // tag or two tags included, changes nothing. Answers those three
  // characters, or the argument itself when it is no text.
  platform::runtime::Value SetTypeOfUser(const platform::runtime::Value& type);

 private:
  bool TypeIs(std::string_view tag) const;

  std::string access_;
  std::string rights_;
};

}  // namespace tessaral
