/*
 * Converts text between ANSI, HTML, RTF and umlaut-free forms, and encodes memo text so that it
 * holds no bytes 0 or 26. EncodeMemo picks two byte codes the text does not contain, stores them
 * in an 8-byte header between two copies of kMarker, and substitutes them for 0 and 26. DecodeMemo
 * reads the two codes back from the header and reverses the substitution.
 */
#include "library/util/text_conversion.h"

#include <array>
#include <bitset>

#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

namespace rt = platform::runtime;

// The HTML 4.01 Latin-1 entities of the codes 160 to 255, in code order.
constexpr std::array<const char*, 96> kLatin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr unsigned char kMarker[3] = {1, 239, 254};
constexpr std::size_t kHeaderLength = 8;

bool HasMarker(std::string_view text, std::size_t at) {
  for (std::size_t i = 0; i < 3; ++i)
    if (static_cast<unsigned char>(text[at + i]) != kMarker[i]) return false;
  return true;
}

bool HasHeader(std::string_view text) {
  // The length check comes first, so HasMarker never reads past the end of the text.
  return text.size() >= kHeaderLength && HasMarker(text, 0) && HasMarker(text, 5);
}

std::string Fail(bool& error, std::string& errorText, std::string message) {
  error = true;
  errorText = std::move(message);
  return {};
}

std::string EscapeHtml(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (quotes) {
          out += "&quot;";
          break;
        }
        // Without quotes, the double quote falls through and is copied unchanged.
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

std::string Substitute(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

}  // namespace

std::string Ansi2Html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Codes 0 to 31 and 127 to 159 are dropped, line breaks included. Codes 32 to 126 are copied
    // without escaping, so "a<b" stays as it is.
    if (c >= 32 && c <= 126) {
      out += ch;
    } else if (c >= 160) {
      out += '&';
      // Code 228 gives index 68, which produces "&auml;".
      out += kLatin1Entities[c - 160];
      out += ';';
    }
  }
  return out;
}

std::string EscapeHtmlText(std::string_view text) { return EscapeHtml(text, false); }

std::string EscapeHtmlAttribute(std::string_view text) { return EscapeHtml(text, true); }

std::string DataMarkup(std::string_view text) {
  std::string out;
  for (char c : EscapeHtmlText(text)) {
    // Escaping comes first, then each CR becomes "<BR>" and each LF is dropped: "a\r\nb" gives
    // "a<BR>b", and a lone LF vanishes without a break.
    if (c == '\r') {
      out += "<BR>";
    } else if (c != '\n') {
      out += c;
    }
  }
  return out;
}

std::string HtmlConvert(std::string_view text) {
  std::string out(text);
  out = rt::StrTran(out, "ä"_a, "&auml;");
  out = rt::StrTran(out, "ü"_a, "&uuml;");
  out = rt::StrTran(out, "ö"_a, "&ouml;");
  out = rt::StrTran(out, "Ä"_a, "&Auml;");
  out = rt::StrTran(out, "Ü"_a, "&Uuml;");
  out = rt::StrTran(out, "Ö"_a, "&Ouml;");
  return rt::StrTran(out, "ß"_a, "&szlig;");
}

std::string Transform_Umlaute(std::string_view text) {
  std::string out(text);
  // Only the upper-case umlauts and ß are replaced; a lower-case ä stays.
  out = rt::StrTran(out, "Ü"_a, "UE");
  out = rt::StrTran(out, "Ä"_a, "AE");
  out = rt::StrTran(out, "Ö"_a, "OE");
  return rt::StrTran(out, "ß"_a, "SS");
}

std::string Text2Rtf(std::string_view text) {
  // Blank text is returned as it is, with no RTF frame.
  if (rt::AllTrim(text).empty()) return std::string(text);
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
      "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
  // Only CRLF pairs become paragraph marks; a lone CR or LF is kept unchanged.
  out += rt::StrTran(text, "\r\n", "\\par\r");
  out += "\\par}";
  return out;
}

std::string Rtf2Text(std::string_view text, std::string_view rtf) {
  const std::size_t at = rt::At("\\fs20", rtf);
  // at holds the 1-based position of "\fs20", or 0 when it is absent. The "{\rtf" start is
  // compared case-insensitively.
  if (rt::Lower(rt::Left(rtf, 5)) == "{\\rtf" && at != 0) {
    // cut is the index just after "\fs20", so the text goes in before whatever follows it; without
    // both conditions, the text is simply placed in front.
    const std::size_t cut = at - 1 + 5;
    std::string out(rtf.substr(0, cut));
    out += text;
    out += rtf.substr(cut);
    return out;
  }
  std::string out(text);
  out += rtf;
  return out;
}

std::string EncodeMemo(std::string_view text, bool& error, std::string& errorText) {
  // Already encoded text is refused, so that a single DecodeMemo always gives back the original.
  if (HasHeader(text)) return Fail(error, errorText, "String ist bereits codiert!");
  std::bitset<256> present;
  for (char c : text) present.set(static_cast<unsigned char>(c));
  // The search skips 26 and every code present in the text, and never returns 0. For s26 it starts
  // above s0, so the two codes differ; a text holding codes 1 and 2 gets 3 and 4.
  auto freeCode = [&](unsigned from) -> unsigned {
    for (unsigned code = from; code <= 255; ++code)
      if (code != 26 && !present.test(code)) return code;
    return 0;
  };
  const unsigned s0 = freeCode(1);
  const unsigned s26 = s0 == 0 ? 0 : freeCode(s0 + 1);
  // Encoding fails when fewer than two codes from 1 to 255, other than 26, are missing from the
  // text.
  if (s0 == 0 || s26 == 0) return Fail(error, errorText, "String kann nicht codiert werden!");

  std::string out;
  out.reserve(text.size() + kHeaderLength);
  out.append(reinterpret_cast<const char*>(kMarker), 3);
  out += static_cast<char>(s0);
  out += static_cast<char>(s26);
  out.append(reinterpret_cast<const char*>(kMarker), 3);
  // s0 is absent from the text and is not 26, so the second substitution cannot touch the bytes
  // the first one wrote.
  out += Substitute(Substitute(text, '\0', static_cast<char>(s0)), '\x1A', static_cast<char>(s26));
  return out;
}

std::string DecodeMemo(std::string_view text, bool& error, std::string& errorText) {
  if (!HasHeader(text)) return Fail(error, errorText, "String ist nicht codiert!");
  // The two codes are taken from the header without checking, then s0 is replaced first and s26
  // second.
  const char s0 = text[3];
  const char s26 = text[4];
  return Substitute(Substitute(text.substr(kHeaderLength), s0, '\0'), s26, '\x1A');
}

}  // namespace tessaral
