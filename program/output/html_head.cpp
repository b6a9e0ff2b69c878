// The head block of an HTML document and the tags of its page frame.

#include <string>

#include "platform/runtime/clock.h"
#include "program/output/html_escape.h"
#include "program/output/html_writer.h"
#include "program/output/output_settings.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

const std::string& TextOrEmpty(const rt::Value& value) {
  static const std::string kEmpty;
  return value.IsString() ? value.AsString() : kEmpty;
}

}  // namespace

std::string QVHTM::HTTPTITLE(const rt::Value& title, const rt::Value& /*unused*/, const rt::Value& iconPrefix,
                             const rt::Value& stylesheetPrefix) const {
  const OutputSettings& settings = GetOutputSettings();
  // The settings are plain text; the page's own title is markup.
  const std::string author = AttributeMarkup(settings.AuthorLine);
  const std::string pageTitle =
      title.IsString() ? title.AsString()
                       : TextMarkup(settings.SiteName) + " &middot; " + TextMarkup(settings.AuthorLine);
  const std::string& icons = TextOrEmpty(iconPrefix);
  const std::string& styles = TextOrEmpty(stylesheetPrefix);
  const std::string year = std::to_string(rt::Today().Year());

  std::string block;
  auto line = [&block](const std::string& text, bool blankAfter = false) {
    block += text;
    block += "\r\n";
    if (blankAfter) block += "\r\n";
  };
  line("<head>", true);
  line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
  line("<META NAME=\"author\" CONTENT=\"" + author + "\">");
  line("<META NAME=\"publisher\" CONTENT=\"" + author + "\">");
  line("<META NAME=\"copyright\" CONTENT=\"(C) " + year + " by " + author + "\">");
  line("<META NAME=\"keywords\" CONTENT=\"" + AttributeMarkup(settings.HtmlKeywords) + "\">");
  line("<META NAME=\"description\" CONTENT=\"" + AttributeMarkup(settings.HtmlDescription) + "\">");
  line("<META NAME=\"page-topic\" CONTENT=\"Recht (Law)\">");
  line("<META NAME=\"robots\" CONTENT=\"INDEX,FOLLOW\">");
  line("<meta name=\"revisit-after\" content=\"7 days\">");
  line("<title>" + pageTitle + "</title>", true);
  line("<base target=\"_self\">", true);
  line("<link rel=\"stylesheet\" type=\"text/css\" href=\"" + styles + "mrl.css\">", true);
  line("<link rel=\"shortcut icon\" href=\"" + icons + "favicon.ico\" type=\"image/x-icon\">");
  line("<link rel=\"icon\" href=\"" + icons + "favicon.ico\" type=\"image/x-icon\">", true);
  line("<link rel=\"apple-touch-icon\" sizes=\"120x120\" href=\"/apple-touch-icon-120x120-precomposed.png\" />");
  line("<link rel=\"apple-touch-icon\" sizes=\"152x152\" href=\"/apple-touch-icon-152x152-precomposed.png\" />",
       true);
  line("</head>");
  return block;
}

QVHTM& QVHTM::HEADCGI(std::string_view title) {
  PUTOUT_(HTTPTITLE(std::string(title)));
  return *this;
}

std::string QVHTM::HTTPHEADER() { return "Content-Type: text/html\r\n\r\n"; }

QVHTM& QVHTM::HEAD(bool open, std::string_view title) {
  if (open) {
    PUTOUT_("<HEAD>");
    PUTOUT_("<TITLE>" + std::string(title) + "</TITLE>");
  } else {
    PUTOUT_("</HEAD>");
  }
  return *this;
}

QVHTM& QVHTM::HEAD1(std::string_view title) {
  HEAD(true, title);
  return HEAD(false);
}

QVHTM& QVHTM::BODY(bool open, std::string_view attributes) {
  if (!open) {
    PUTOUT_("</body>");
  } else if (IsBlankPiece(attributes)) {
    PUTOUT_("<body>");
  } else {
    PUTOUT_("<body " + std::string(attributes) + ">");
  }
  return *this;
}

QVHTM& QVHTM::BODY_BG(std::string_view image) {
  PUTOUT_("<BODY BACKGROUND = \"" + std::string(image) + "\">");
  return *this;
}

}  // namespace quorvell
