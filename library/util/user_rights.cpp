/*
 * Keeps one user's access text and 100-character rights text and answers questions about them, and
 * every method is also registered for calls by name. The user type is read only from the first
 * three characters, while GetAccess, SetAccess and RemoveAccess search the whole access text. The
 * constructor and the two string setters share the same defaulting, so access is never empty after
 * them, though RemoveAccess can still empty it later. kTypes serves GetTypeOfUser in its fixed
 * order and SetTypeOfUser as the list of accepted tags.
 */
#include "library/util/user_rights.h"

#include <array>
#include <utility>

#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace rt = platform::runtime;
using rt::Value;

namespace {

constexpr std::string_view kReadOnly = "{R}";
constexpr std::string_view kReadWrite = "{W}";

struct UserType {
  std::string_view tag;
  std::string_view text;
};

// In the order GetTypeOfUser asks; {W} and {R} are told apart last.
constexpr std::array<UserType, 9> kTypes = {{{"{S}", "Supervisor"},
                                             {"{M}", "Maintenance"},
                                             {"{D}", "Data Entry"},
                                             {"{C}", "Contributor"},
                                             {"{A}", "Abonnent"},
                                             {"{P}", "Premium"},
                                             {"{B}", "Blocked"},
                                             {"{W}", "Read and Write"},
                                             {"{R}", "Read Only"}}};

// An empty or non-text access becomes "{R}", so a fresh object reads as a read-only user.
std::string AccessOrDefault(const Value& access) {
  if (!access.IsString() || access.AsString().empty()) return std::string(kReadOnly);
  return access.AsString();
}

// PadR both pads and cuts, so "101" becomes "101" followed by 97 zeros, and a 120-character text
// keeps its first 100.
std::string RightsOrDefault(const Value& rights) {
  if (!rights.IsString() || rights.AsString().empty()) return std::string(UserRights::kRights, '0');
  return rt::PadR(rights.AsString(), UserRights::kRights, '0');
}

// Relies on At answering 0 when the tag does not occur. Any other position, including one that
// spans two tags, counts as present.
bool Occurs(std::string_view tag, std::string_view text) { return rt::At(tag, text) != 0; }

}  // namespace

// Builds the name table once, on first use, and returns the same instance afterwards.
rt::ClassInfo& UserRights::StaticClass() {
  using U = UserRights;
  static rt::ClassInfo info = rt::ClassTable("USERRIGHTS")
                                  .Def<&U::IsReadWrite>("ISREADWRITE")
                                  .Def<&U::IsSupervisor>("ISSUPERVISOR")
                                  .Def<&U::IsDataEntry>("ISDATAENTRY")
                                  .Def<&U::IsMaintenance>("ISMAINTENANCE")
                                  .Def<&U::IsReadOnly>("ISREADONLY")
                                  .Def<&U::IsContributor>("ISCONTRIBUTOR")
                                  .Def<&U::IsAbonnent>("ISABONNENT")
                                  .Def<&U::IsBlocked>("ISBLOCKED")
                                  .Def<&U::IsPremium>("ISPREMIUM")
                                  .Def<&U::GetRight>("GETRIGHT")
                                  .Def<&U::SetRight>("SETRIGHT")
                                  .Def<&U::GetAccess>("GETACCESS")
                                  .Def<&U::SetAccess>("SETACCESS")
                                  .Def<&U::RemoveAccess>("REMOVEACCESS")
                                  .Def<&U::GetAccessString>("GETACCESSSTRING")
                                  .Def<&U::GetRightsString>("GETRIGHTSSTRING")
                                  .Def<&U::SetAccessString>("SETACCESSSTRING")
                                  .Def<&U::SetRightsString>("SETRIGHTSSTRING")
                                  .Def<&U::GetTypeOfUser>("GETTYPEOFUSER")
                                  .Def<&U::SetTypeOfUser>("SETTYPEOFUSER");
  return info;
}

UserRights::UserRights(const Value& access, const Value& rights) {
  // Only a nil argument falls back to the application object. Any other value, even an empty text,
  // goes straight to the defaulting.
  access_ = AccessOrDefault(access.IsNil() ? Value(rt::AppText("USERACCESS")) : access);
  rights_ = RightsOrDefault(rights.IsNil() ? Value(rt::AppText("USERRIGHTS")) : rights);
}

// Compares only the first three characters. For example, "{X}{S}" is not a supervisor even though
// GetAccess("{S}") answers true for it.
bool UserRights::TypeIs(std::string_view tag) const { return std::string_view(access_).substr(0, 3) == tag; }

// True for any first tag except "{R}", including an access text that RemoveAccess has emptied:
// "{R}" with "{R}" removed is "" and reads as read-write.
bool UserRights::IsReadWrite() const { return !TypeIs(kReadOnly); }
bool UserRights::IsSupervisor() const { return TypeIs("{S}"); }
bool UserRights::IsDataEntry() const { return TypeIs("{D}"); }
bool UserRights::IsMaintenance() const { return TypeIs("{M}"); }
bool UserRights::IsReadOnly() const { return TypeIs(kReadOnly); }
bool UserRights::IsContributor() const { return TypeIs("{C}"); }
bool UserRights::IsAbonnent() const { return TypeIs("{A}"); }
bool UserRights::IsBlocked() const { return TypeIs("{B}"); }
bool UserRights::IsPremium() const { return TypeIs("{P}"); }

bool UserRights::GetRight(long position) const {
  // Positions count from 1, so position 1 is rights_[0], and 0 or 101 answer false.
  if (position < 1 || position > static_cast<long>(rights_.size())) return false;
  return rights_[static_cast<std::size_t>(position - 1)] == '1';
}

Value UserRights::SetRight(long position, const Value& granted) {
  if (granted.IsLogical() && position >= 1 && position <= static_cast<long>(rights_.size()))
    rights_[static_cast<std::size_t>(position - 1)] = granted.AsLogical() ? '1' : '0';
  return granted;
}

bool UserRights::GetAccess(std::string_view tag) const { return Occurs(tag, access_); }

std::string UserRights::SetAccess(std::string_view tag) {
  // The text is trimmed before the tag is appended, so "{R} " plus "{X}" gives "{R}{X}".
  if (!tag.empty() && !Occurs(tag, access_)) access_ = rt::AllTrim(access_) + std::string(tag);
  return std::string(tag);
}

std::string UserRights::RemoveAccess(std::string_view tag) {
  // Removing the first tag changes the user type. For example, "{S}{X}" without "{S}" becomes
  // "{X}", which then reads as {W}.
  if (!tag.empty() && Occurs(tag, access_)) access_ = rt::StrTran(access_, tag, "");
  return std::string(tag);
}

const std::string& UserRights::SetAccessString(const Value& access) {
  access_ = AccessOrDefault(access);
  return access_;
}

const std::string& UserRights::SetRightsString(const Value& rights) {
  rights_ = RightsOrDefault(rights);
  return rights_;
}

std::string UserRights::GetTypeOfUser(bool asText) const {
  const UserType* found = nullptr;
  for (const UserType& type : kTypes) {
    // Stops before {W} and {R}, because those two are decided by IsReadWrite and not by an exact
    // prefix match.
    if (type.tag == kReadWrite || type.tag == kReadOnly) break;
    if (TypeIs(type.tag)) {
      found = &type;
      break;
    }
  }
  // Index 7 is {W} and index 8 is {R} in kTypes. An unknown first tag such as "{X}" gives {W}.
  if (found == nullptr) found = &kTypes[IsReadWrite() ? 7 : 8];
  return std::string(asText ? found->text : found->tag);
}

Value UserRights::SetTypeOfUser(const Value& type) {
  if (!type.IsString()) return type;
  // " {s}{X}" becomes "{S}". An input like "{S" fails to match any type and is answered unchanged,
  // with no change made.
  const std::string tag = rt::Left(rt::Upper(rt::AllTrim(type.AsString())), 3);
  for (const UserType& known : kTypes) {
    if (known.tag == tag) {
      // SubStr from position 4 drops the old three-character type tag, so "{R}{X}" becomes
      // "{S}{X}".
      access_ = tag + rt::SubStr(access_, 4);
      break;
    }
  }
  return Value(tag);
}

}  // namespace tessaral
