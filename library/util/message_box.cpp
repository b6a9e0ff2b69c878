/*
 * Shows modal message boxes and beeps through the platform's box presenter, and reads status-line
 * and title texts from prompt entries. Most public functions pick a default caption, a box type
 * and a box class, either the library's dlgTextbox or the platform's TEXTBOX, and hand them to
 * ShowBox. Msg_E and Msg_I skip the box classes and pass a request straight to the presenter.
 * Prompt texts come from one process-wide loader that ScopedPromptLoader swaps in and out, and
 * ParsePrompt splits each entry into kind, caption and text.
 */
#include "library/util/message_box.h"

#include <utility>

#include "platform/os/path.h"
#include "platform/runtime/object.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using gui::BoxReply;

// Each type ORs one button set with one icon flag; the trailing numbers are the combined codes.
constexpr unsigned kInfoType = gui::kBoxOk | gui::kBoxIconInformation;    // 64
constexpr unsigned kAlertType = gui::kBoxOk | gui::kBoxIconExclamation;   // 48
constexpr unsigned kErrorType = gui::kBoxOk | gui::kBoxIconStop;          // 16
constexpr unsigned kYesNoType = gui::kBoxYesNo | gui::kBoxIconQuestion;   // 36
constexpr unsigned kCorrectType = gui::kBoxOkCancel | gui::kBoxIconStop;  // 17
// No button flag is added to the task-modal flag, so these boxes use the presenter's default
// buttons.
constexpr unsigned kSystemErrorType = gui::kBoxTaskModal | gui::kBoxIconStop;
constexpr unsigned kSystemInfoType = gui::kBoxTaskModal;

// Only an absent caption takes the fallback; a caption that is present but empty stays empty.
std::string CaptionOr(const Caption& caption, const char* fallback) {
  return caption ? *caption : std::string(fallback);
}

// Creates the box without owner, sets its type where one is given, shows it
// and drops it.
template <class Box>
BoxReply ShowBox(std::string caption, std::string_view text, std::optional<unsigned> type) {
  Box box(nullptr, std::move(caption), std::string(text));
  // Without a type, the box keeps the type its constructor gave it.
  if (type) box.SetType(*type);
  return box.Show();
}

// A function-local static, created on first use and shared by the whole process; it starts as an
// empty std::function, so no entry is found until a loader is installed.
PromptLoader& InstalledLoader() {
  static PromptLoader loader;
  return loader;
}

// The entry of a prompt id: kind letter, caption and text. Without an entry
// the kind is "S", the caption stays and the text is the id itself.
std::string ParsePrompt(std::string_view id, std::string& kind, std::string& caption) {
  // The emptiness test comes first because calling an empty std::function throws
  // std::bad_function_call.
  const std::string entry = InstalledLoader() ? InstalledLoader()(id) : std::string();
  // An entry made only of blanks counts as no entry.
  if (rt::AllTrim(entry).empty()) {
    kind = "S";
    return std::string(id);
  }
  // For "W,Cap,Body" the kind is "W", the caption "Cap" and the text "Body". Kinds are compared
  // case-sensitively later, so "w" matches nothing.
  kind = entry.substr(0, 1);
  const std::size_t first = entry.find(',');
  if (first == std::string::npos) {
    // An entry without commas holds no caption; what follows the kind is
    // taken as its text.
    caption.clear();
    // Only the kind letter is dropped: "SReady" gives "Ready". A caption passed in by the caller
    // is cleared.
    return rt::RTrim(std::string_view(entry).substr(1));
  }
  const std::size_t second = entry.find(',', first + 1);
  if (second == std::string::npos) {
    caption.clear();
    // With one comma, "I,Body" gives the text "Body" and an empty caption.
    return rt::RTrim(std::string_view(entry).substr(first + 1));
  }
  // Commas after the second stay in the text: "E,Cap,a,b" gives the caption "Cap" and the text
  // "a,b". Only trailing blanks are trimmed; blanks after a comma remain.
  caption = rt::RTrim(std::string_view(entry).substr(first + 1, second - first - 1));
  return rt::RTrim(std::string_view(entry).substr(second + 1));
}

}  // namespace

dlgTextbox::dlgTextbox(QWidget* owner, std::string caption, std::string text, unsigned type)
    : TEXTBOX(owner, std::move(caption), std::move(text), type) {}

// Every box setting reaches the presenter through Request(), so anything set on the box before
// Show is part of the request.
BoxReply dlgTextbox::Show() {
  // The presenter plays the default sound before the box opens when the
  // beep flag is set, and answers NotShown when no box could be shown.
  return gui::GetBoxPresenter().Show(Request());
}

void Info__(std::string_view text) { Sy_Info_Am(std::nullopt, text); }

// Only the reason goes through DisplayPathsIn; the text is copied unchanged.
std::string WithReason(std::string_view text, std::string_view reason) {
  std::string out(text);
  if (!reason.empty()) out += "\r\n\r\n" + platform::os::DisplayPathsIn(reason);
  return out;
}

void Sy_Info_Am(const Caption& caption, std::string_view text) {
  ShowBox<dlgTextbox>(CaptionOr(caption, "Information"), text, kInfoType);
}

void Sy_Info_Tm(const Caption& caption, std::string_view text) {
  ShowBox<gui::TEXTBOX>(CaptionOr(caption, "Information"), text, kInfoType);
}

void Sy_Msg_Am(const Caption& caption, std::string_view text) {
  ShowBox<dlgTextbox>(CaptionOr(caption, "Information"), text, std::nullopt);
}

void Sy_Msg_Tm(const Caption& caption, std::string_view text) {
  ShowBox<gui::TEXTBOX>(CaptionOr(caption, "Information"), text, std::nullopt);
}

void ShowMsg(const Caption& caption, std::string_view text) { Sy_Msg_Tm(caption, text); }

void Sy_Alert_Am(const Caption& caption, std::string_view text) {
  ShowBox<dlgTextbox>(CaptionOr(caption, "Warnung!"), text, kAlertType);
}

void Sy_Alert_Tm(const Caption& caption, std::string_view text) {
  ShowBox<gui::TEXTBOX>(CaptionOr(caption, "Warnung!"), text, kAlertType);
}

void Sy_Error_Am(const Caption& caption, std::string_view text) {
  ShowBox<dlgTextbox>(CaptionOr(caption, "Fehlermeldung!"), text, kErrorType);
}

void Sy_Error_Tm(const Caption& caption, std::string_view text) {
  ShowBox<gui::TEXTBOX>(CaptionOr(caption, "Fehlermeldung!"), text, kErrorType);
}

void ShowError(const Caption& caption, std::string_view text) { Sy_Error_Tm(caption, text); }

bool Sy_YesNo_Am(const Caption& caption, std::string_view text) {
  // Any reply other than Yes, NotShown included, gives false.
  return ShowBox<dlgTextbox>(CaptionOr(caption, "Frage:"), text, kYesNoType) == BoxReply::Yes;
}

bool Sy_YesNo_Tm(const Caption& caption, std::string_view text) {
  return ShowBox<gui::TEXTBOX>(CaptionOr(caption, "Frage:"), text, kYesNoType) == BoxReply::Yes;
}

bool Sy_YesNo(const Caption& caption, std::string_view text) { return Sy_YesNo_Tm(caption, text); }

bool Sy_Correct(std::string_view text, const Caption& caption) {
  // No default caption here: an absent caption becomes the empty text.
  return ShowBox<gui::TEXTBOX>(caption.value_or(std::string()), text, kCorrectType) == BoxReply::Ok;
}

bool Sy_Save(std::string_view text, const Caption& caption) { return Sy_Correct(text, caption); }

int Msg_E(std::string_view text) {
  // The request is owner, caption, text and type. WindowsReply turns the presenter's BoxReply into
  // the integer this function returns.
  return gui::WindowsReply(gui::GetBoxPresenter().Show({nullptr, "Error", std::string(text), kSystemErrorType}));
}

int Msg_I(std::string_view text) {
  return gui::WindowsReply(gui::GetBoxPresenter().Show({nullptr, "PDF Test", std::string(text), kSystemInfoType}));
}

bool Beep__() { return gui::GetBoxPresenter().Beep(gui::kSoundSimple); }

bool ErrorBeep__() { return gui::GetBoxPresenter().Beep(gui::kSoundStop); }

// The current loader is moved into previous_ before the new one is installed, and the destructor
// moves it back. Nested scopes therefore restore correctly only when they end in reverse order of
// creation.
ScopedPromptLoader::ScopedPromptLoader(PromptLoader loader) : previous_(std::move(InstalledLoader())) {
  InstalledLoader() = std::move(loader);
}

ScopedPromptLoader::~ScopedPromptLoader() { InstalledLoader() = std::move(previous_); }

void Sy_StatLin(const rt::Value& window, std::string_view promptId) {
  std::string kind = "S";
  std::string caption;
  const std::string text = ParsePrompt(promptId, kind, caption);
  if (kind == "S") {
    // Kind S shows nothing when the window holds no object or the object lacks a STATUSMESSAGE
    // method.
    auto target = window.AsObject();
    if (target && target->hasMethod("STATUSMESSAGE")) target->send("STATUSMESSAGE", {rt::Value(text), rt::Value(1)});
  } else if (kind == "I") {
    // The caption is the entry's own, which is empty when the entry has fewer than two commas.
    gui::INFOBOX(nullptr, caption, text).Show();
  } else if (kind == "W") {
    gui::WARNINGBOX(nullptr, caption, text).Show();
  } else if (kind == "E") {
    gui::ERRORBOX(nullptr, caption, text).Show();
  }
}

// Kind and caption are parsed but not used; only the text is returned.
std::string Sy_TitLin(std::string_view promptId) {
  std::string kind = "S";
  std::string caption;
  return ParsePrompt(promptId, kind, caption);
}

}  // namespace tessaral
