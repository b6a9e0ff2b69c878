#pragma once
// Message boxes and hints: the hint box of the whole system (Info__),
// warnings, errors, yes/no questions, two bare system boxes, two beeps, and
// the status-line and title-line texts taken from prompt entries.
//
// Functions ending in _Am show the library's own box (dlgTextbox); those
// ending in _Tm, and ShowMsg, ShowError, Sy_YesNo and Sy_Correct, show the
// platform's TEXTBOX. All boxes are modal and have no owner window. A
// missing caption takes the default of the function, a missing text is the
// empty text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/box.h"
#include "platform/runtime/value.h"

namespace tessaral {

using Caption = std::optional<std::string>;

// The library's message box: the platform's text box whose SHOW answers the
// reply code (Yes 6, OK 4, Cancel 1, Abort 0, No 3, Retry 5, Ignore 2; -1
// when the box could not be shown).
class dlgTextbox : public platform::gui::TEXTBOX {
 public:
  explicit dlgTextbox(QWidget* owner = nullptr, std::string caption = {}, std::string text = {},
                      unsigned type = platform::gui::kBoxOk);
  platform::gui::BoxReply Show() override;
};

// The common hint box: "Information", information icon, OK.
void Info__(std::string_view text);

// A box's text followed by why, in a paragraph of its own ("\r\n\r\n"),
// its Windows paths spelled as the user spells them; the text alone when
// there is no reason.
std::string WithReason(std::string_view text, std::string_view reason);

void Sy_Info_Am(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Info_Tm(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Msg_Am(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Msg_Tm(const Caption& caption = std::nullopt, std::string_view text = {});
void ShowMsg(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Alert_Am(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Alert_Tm(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Error_Am(const Caption& caption = std::nullopt, std::string_view text = {});
void Sy_Error_Tm(const Caption& caption = std::nullopt, std::string_view text = {});
void ShowError(const Caption& caption = std::nullopt, std::string_view text = {});

// Yes/No questions with the question icon; true only for Yes.
bool Sy_YesNo_Am(const Caption& caption = std::nullopt, std::string_view text = {});
bool Sy_YesNo_Tm(const Caption& caption = std::nullopt, std::string_view text = {});
bool Sy_YesNo(const Caption& caption = std::nullopt, std::string_view text = {});

// OK/Cancel with the stop icon, text first; a missing caption stays empty.
// True only for OK.
bool Sy_Correct(std::string_view text = {}, const Caption& caption = std::nullopt);
bool Sy_Save(std::string_view text = {}, const Caption& caption = std::nullopt);

// Bare task-modal system boxes; the answer is the Windows button id (OK 1),
// 0 when the box could not be shown.
int Msg_E(std::string_view text);  // "Error", stop icon
int Msg_I(std::string_view text);  // "PDF Test", no icon

// System sounds; true when the sound was started.
bool Beep__();
bool ErrorBeep__();

// Prompt entries ("<kind>,<caption>,<text>"; kind S status line, I
// information, W warning, E error box) come from a string-resource file that
// this platform does not have: the loader finds no entry unless one is
// installed, and the functions then fall back to the prompt id itself.
using PromptLoader = std::function<std::string(std::string_view id)>;

class ScopedPromptLoader {
 public:
  explicit ScopedPromptLoader(PromptLoader loader);
  ~ScopedPromptLoader();
  ScopedPromptLoader(const ScopedPromptLoader&) = delete;
  ScopedPromptLoader& operator=(const ScopedPromptLoader&) = delete;

 private:
  PromptLoader previous_;
};

// Shows the entry's text: kind S in the window's status line (its
// STATUSMESSAGE with mode 1), I/W/E in an information, warning or error box
// captioned with the entry's caption; any other kind shows nothing.
void Sy_StatLin(const platform::runtime::Value& window, std::string_view promptId);
// The text of the entry; the id itself when there is no entry.
std::string Sy_TitLin(std::string_view promptId);

}  // namespace tessaral
