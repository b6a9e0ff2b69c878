// Lexer and parser of key expressions. Precedence, lowest first: .OR.,
// .AND., .NOT., the comparisons, + and -, unary minus and plus, then
// operands (literals, fields, calls, parentheses, param:FIELD).

#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/dbf/key_expr_node.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf::expr_detail {

namespace rt = platform::runtime;

namespace {

// Texts from shared files are bounded, and so is the parser's recursion.
constexpr std::size_t kMaxTextLength = 4096;
// Depth counts one level on each entry to Expr, to a .NOT., to a sign and to a call, so a call
// with an argument takes two levels; the level past 64 raises the error before the stack can grow
// further.
constexpr int kMaxNesting = 64;

enum class Tok {
  kEnd,
  kNumber,
  kString,
  kDate,
  kIdent,
  kTrue,
  kFalse,
  kAnd,
  kOr,
  kNot,  // .NOT. and !
  kPlus,
  kMinus,
  kEq,
  kExactEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kDollar,
  kLParen,
  kRParen,
  kComma,
  kLBrace,
  kRBrace,
  kBar,
  kColon,
};

// pos is the 0-based offset of the token after the skipped blanks; error messages add one to it to
// show a 1-based character position.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // identifier (upper case) or string contents
  rt::Value value;   // number or date
  std::size_t pos = 0;
};

// Only ASCII letters and the underscore start a name, so a byte above 127, such as an umlaut in a
// name, falls to the default of Next's switch and is an unexpected character.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

struct FunctionInfo {
  const char* name;
  Fn fn;
  int minArgs;
  int maxArgs;
};

// Call scans the whole table for the name. TRIM and RTRIM share kRTrim, and IF shares kIif. The
// argument counts are checked only after the arguments are parsed, so "UPPER()" fails with a wrong
// count, not a syntax error.
constexpr FunctionInfo kFunctions[] = {
    {"UPPER", Fn::kUpper, 1, 1},     {"LOWER", Fn::kLower, 1, 1},     {"DTOS", Fn::kDToS, 1, 1},
    {"STR", Fn::kStr, 1, 3},         {"SUBSTR", Fn::kSubStr, 2, 3},   {"LEFT", Fn::kLeft, 2, 2},
    {"RIGHT", Fn::kRight, 2, 2},     {"TRIM", Fn::kRTrim, 1, 1},      {"RTRIM", Fn::kRTrim, 1, 1},
    {"LTRIM", Fn::kLTrim, 1, 1},     {"ALLTRIM", Fn::kAllTrim, 1, 1}, {"PADR", Fn::kPadR, 2, 3},
    {"VAL", Fn::kVal, 1, 1},         {"IIF", Fn::kIif, 3, 3},         {"IF", Fn::kIif, 3, 3},
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Only blanks and tabs are skipped. A digit, or a point followed by a digit, starts a number, so
  // ".5" is a number while ".T." goes to Dotted. Identifiers are upper-cased here, and names are
  // matched without regard to case because of this.
  Token Next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    Token t;
    t.pos = pos_;
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) return Number(t);
    if (c == '.') return Dotted(t);
    if (IsIdentStart(c)) {
      std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
      t.kind = Tok::kIdent;
      t.text = rt::Upper(text_.substr(start, pos_ - start));
      return t;
    }
    // A text runs to the next quote of the same kind, with no escape. A text cannot hold its own
    // quote, but "it's" in double quotes holds a single one. The contents keep their case.
    if (c == '"' || c == '\'') {
      auto close = text_.find(c, pos_ + 1);
      if (close == std::string_view::npos) Fail("Text ohne schließendes Anführungszeichen"_a);
      t.kind = Tok::kString;
      t.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return t;
    }
    // pos_ moves past c before the switch, so the lambda `next` looks at the character after it
    // and consumes it only for two-character operators such as "<>" or "<=".
    ++pos_;
    auto next = [&](char n) {
      if (pos_ < text_.size() && text_[pos_] == n) {
        ++pos_;
        return true;
      }
      return false;
    };
    switch (c) {
      case '+': t.kind = Tok::kPlus; return t;
      case '-':
        // Alias access "->" is refused here, so an alias name never reaches the field lookup.
        if (next('>')) Fail("Aliasnamen (->) sind nicht erlaubt");
        t.kind = Tok::kMinus;
        return t;
      case '=': t.kind = next('=') ? Tok::kExactEq : Tok::kEq; return t;
      // A lone "!" is the same token as .NOT., while "!=" is not-equal.
      case '!':
        t.kind = next('=') ? Tok::kNe : Tok::kNot;
        return t;
      case '#': t.kind = Tok::kNe; return t;
      case '<':
        if (next('>')) {
          t.kind = Tok::kNe;
        } else {
          t.kind = next('=') ? Tok::kLe : Tok::kLt;
        }
        return t;
      case '>': t.kind = next('=') ? Tok::kGe : Tok::kGt; return t;
      case '$': t.kind = Tok::kDollar; return t;
      case '(': t.kind = Tok::kLParen; return t;
      case ')': t.kind = Tok::kRParen; return t;
      case ',': t.kind = Tok::kComma; return t;
      case '{': t.kind = Tok::kLBrace; return t;
      case '}': t.kind = Tok::kRBrace; return t;
      case '|': t.kind = Tok::kBar; return t;
      // ":=" is refused. A lone ":" is only accepted by Name, after a block parameter.
      case ':':
        if (next('=')) Fail("Zuweisungen (:=) sind nicht erlaubt");
        t.kind = Tok::kColon;
        return t;
      default: break;
    }
    Fail(std::string("unerwartetes Zeichen '") + c + "'");
  }

  [[noreturn]] void Fail(std::string_view detail) const { ThrowExpressionError(text_, detail); }

 private:
  // 12, 12.50, .5 and the date literal 2024.12.31.
  Token Number(Token t) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    std::size_t point = std::string_view::npos;
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      point = pos_++;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) return DateLiteral(t, start);
    }
    std::string_view digits = text_.substr(start, pos_ - start);
    if (pos_ < text_.size() && IsIdentStart(text_[pos_])) Fail("unerwartetes Zeichen nach einer Zahl");
    t.kind = Tok::kNumber;
    // Eighteen digits always fit into int64, so from_chars cannot overflow here. Longer integers
    // go through double with 0 decimals.
    if (point == std::string_view::npos && digits.size() <= 18) {
      std::int64_t v = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), v);
      t.value = rt::Value(static_cast<long long>(v));
      return t;
    }
    double v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(pos_ - point - 1);
    t.value = rt::Value::Float(v, decimals);
    return t;
  }

  // On entry pos_ stands on the second point. Each of the three parts is read by from_chars. A
  // part longer than 4 digits, or an empty one, gives -1; for ".12.31" the year part is empty.
  // IsValidYmd then judges the triple.
  Token DateLiteral(Token t, std::size_t start) {
    ++pos_;  // the second point
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    std::string_view literal = text_.substr(start, pos_ - start);
    auto p1 = literal.find('.');
    auto p2 = literal.find('.', p1 + 1);
    auto part = [&](std::size_t from, std::size_t to) {
      int v = 0;
      auto piece = literal.substr(from, to - from);
      if (piece.size() > 4 || std::from_chars(piece.data(), piece.data() + piece.size(), v).ec != std::errc()) {
        return -1;
      }
      return v;
    };
    int year = part(0, p1), month = part(p1 + 1, p2), day = part(p2 + 1, literal.size());
    if (!rt::Date::IsValidYmd(year, month, day)) Fail("ungültiges Datum "_a + std::string(literal));
    t.kind = Tok::kDate;
    t.value = rt::Value(rt::Date::FromYmd(year, month, day));
    return t;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  Token Dotted(Token t) {
    auto close = text_.find('.', pos_ + 1);
    if (close != std::string_view::npos) {
      std::string word = rt::Upper(text_.substr(pos_ + 1, close - pos_ - 1));
      Tok kind = Tok::kEnd;
      if (word == "T" || word == "Y") kind = Tok::kTrue;
      if (word == "F" || word == "N") kind = Tok::kFalse;
      if (word == "AND") kind = Tok::kAnd;
      if (word == "OR") kind = Tok::kOr;
      if (word == "NOT") kind = Tok::kNot;
      if (kind != Tok::kEnd) {
        pos_ = close + 1;
        t.kind = kind;
        return t;
      }
    }
    Fail("unerwartetes Zeichen '.'");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A recursive-descent parser with one token of lookahead in tok_. The constructor loads the first
// token, so every method starts with tok_ as the first token not yet consumed and leaves it on the
// first token it did not use.
class Parser {
 public:
  Parser(std::string_view text, std::span<const FieldDef> structure)
      : text_(text), structure_(structure), lexer_(text) {
    Advance();
  }

  // A code block is only taken as the whole text. Any token left over after the parse is reported
  // at its 1-based position; "A B" fails at character 3.
  std::unique_ptr<Node> ParseTop() {
    std::unique_ptr<Node> root;
    if (tok_.kind == Tok::kLBrace) {
      root = Block();
    } else {
      root = Expr();
    }
    if (tok_.kind != Tok::kEnd) Fail("überzähliger Text ab Zeichen "_a + std::to_string(tok_.pos + 1));
    return root;
  }

 private:
  void Advance() { tok_ = lexer_.Next(); }

  void Expect(Tok kind, std::string_view what) {
    if (tok_.kind != kind) Fail("erwartet wird " + std::string(what));
    Advance();
  }

  [[noreturn]] void Fail(std::string_view detail) const { ThrowExpressionError(text_, detail); }

  // Guards the recursion of the parser against deeply nested texts.
  struct Depth {
    explicit Depth(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxNesting) parser.Fail("Ausdruck zu tief verschachtelt");
    }
    ~Depth() { --parser.depth_; }
    Parser& parser;
  };

  static std::unique_ptr<Node> Make(Op op) {
    auto n = std::make_unique<Node>();
    n->op = op;
    return n;
  }

  static std::unique_ptr<Node> Binary(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = Make(op);
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }

  // The parameters stay in params_ while the body is parsed, so Name resolves them before any
  // field of the same name. A repeated name is refused, and "{|| ...}" has none. The body is a
  // comma list of expressions, each one an element of args.
  std::unique_ptr<Node> Block() {
    Expect(Tok::kLBrace, "{");
    Expect(Tok::kBar, "|");
    if (!params_.empty()) Fail("Codeblock nur als ganzer Ausdruck erlaubt");
    while (tok_.kind == Tok::kIdent) {
      for (const auto& p : params_) {
        if (p == tok_.text) Fail("Parameter " + tok_.text + " doppelt");
      }
      params_.push_back(tok_.text);
      Advance();
      if (tok_.kind != Tok::kComma) break;
      Advance();
    }
    Expect(Tok::kBar, "|");
    auto block = Make(Op::kBlock);
    block->param = static_cast<int>(params_.size());
    block->args.push_back(Expr());
    while (tok_.kind == Tok::kComma) {
      Advance();
      block->args.push_back(Expr());
    }
    Expect(Tok::kRBrace, "}");
    return block;
  }

  // Expr takes the Depth level for the whole chain of precedences, because every parenthesis,
  // argument and block body passes through it. The loop makes .OR. left-associative: "A .OR. B
  // .OR. C" becomes OR(OR(A, B), C).
  std::unique_ptr<Node> Expr() {
    Depth guard(*this);
    auto left = AndExpr();
    while (tok_.kind == Tok::kOr) {
      Advance();
      left = Binary(Op::kOr, std::move(left), AndExpr());
    }
    return left;
  }

  std::unique_ptr<Node> AndExpr() {
    auto left = NotExpr();
    while (tok_.kind == Tok::kAnd) {
      Advance();
      left = Binary(Op::kAnd, std::move(left), NotExpr());
    }
    return left;
  }

  // .NOT. binds looser than the comparisons, so ".NOT. A = B" is NOT(A = B). Its recursion lets
  // ".NOT. .NOT. X" nest, and each .NOT. costs a Depth level.
  std::unique_ptr<Node> NotExpr() {
    if (tok_.kind == Tok::kNot) {
      Depth guard(*this);
      Advance();
      auto n = Make(Op::kNot);
      n->args.push_back(NotExpr());
      return n;
    }
    return Relation();
  }

  // Comparisons chain from left to right without complaint. "A < B = C" becomes Equal(Less(A, B),
  // C), and only evaluation decides whether those operand types fit.
  std::unique_ptr<Node> Relation() {
    auto left = Additive();
    for (;;) {
      Op op;
      switch (tok_.kind) {
        case Tok::kEq: op = Op::kEqual; break;
        case Tok::kExactEq: op = Op::kExactEqual; break;
        case Tok::kNe: op = Op::kNotEqual; break;
        case Tok::kLt: op = Op::kLess; break;
        case Tok::kLe: op = Op::kLessEqual; break;
        case Tok::kGt: op = Op::kGreater; break;
        case Tok::kGe: op = Op::kGreaterEqual; break;
        case Tok::kDollar: op = Op::kContains; break;
        default: return left;
      }
      Advance();
      left = Binary(op, std::move(left), Additive());
    }
  }

  // Left-associative: "A - B + C" becomes Add(Sub(A, B), C).
  std::unique_ptr<Node> Additive() {
    auto left = Unary();
    while (tok_.kind == Tok::kPlus || tok_.kind == Tok::kMinus) {
      Op op = tok_.kind == Tok::kPlus ? Op::kAdd : Op::kSub;
      Advance();
      left = Binary(op, std::move(left), Unary());
    }
    return left;
  }

  // A plus sign adds no node, while each minus adds a kNeg, so "--5" is Neg(Neg(5)). Every sign
  // costs a Depth level, so a long run of signs hits kMaxNesting.
  std::unique_ptr<Node> Unary() {
    if (tok_.kind == Tok::kMinus || tok_.kind == Tok::kPlus) {
      Depth guard(*this);
      bool minus = tok_.kind == Tok::kMinus;
      Advance();
      auto operand = Unary();
      if (!minus) return operand;
      auto n = Make(Op::kNeg);
      n->args.push_back(std::move(operand));
      return n;
    }
    return Operand();
  }

  // Parentheses return their inner node unchanged, so grouping leaves no node in the tree. Numbers
  // and dates take the value the lexer already built.
  std::unique_ptr<Node> Operand() {
    switch (tok_.kind) {
      case Tok::kNumber:
      case Tok::kDate: {
        auto n = Make(Op::kLiteral);
        n->literal = tok_.value;
        Advance();
        return n;
      }
      case Tok::kString: {
        auto n = Make(Op::kLiteral);
        n->literal = rt::Value(tok_.text);
        Advance();
        return n;
      }
      case Tok::kTrue:
      case Tok::kFalse: {
        auto n = Make(Op::kLiteral);
        n->literal = rt::Value(tok_.kind == Tok::kTrue);
        Advance();
        return n;
      }
      case Tok::kLParen: {
        Advance();
        auto inner = Expr();
        Expect(Tok::kRParen, ")");
        return inner;
      }
      case Tok::kIdent: return Name();
      case Tok::kLBrace: Fail("Codeblock nur als ganzer Ausdruck erlaubt");
      case Tok::kEnd: Fail("unvollständiger Ausdruck"_a);
      default: Fail("unerwartetes Zeichen an Stelle " + std::to_string(tok_.pos + 1));
    }
  }

  // A linear search comparing the upper-cased field name with the upper-cased token. The first
  // field that matches gives the 0-based position that kField and kParamField nodes keep.
  std::size_t FieldPosition(const std::string& name) const {
    for (std::size_t i = 0; i < structure_.size(); ++i) {
      if (rt::Upper(structure_[i].name) == name) return i;
    }
    Fail("unbekanntes Feld " + name);
  }

  // A name followed by "(" is always a call. Otherwise a block parameter wins, then NIL, which is
  // a literal holding a default Value, then a field. A field named NIL therefore cannot be
  // reached. "p:NAME(" is refused as a message, and "X:" with X not a parameter is an unknown
  // variable.
  std::unique_ptr<Node> Name() {
    std::string name = tok_.text;
    Advance();
    if (tok_.kind == Tok::kLParen) return Call(name);
    for (std::size_t i = 0; i < params_.size(); ++i) {
      if (params_[i] != name) continue;
      if (tok_.kind == Tok::kColon) {
        Advance();
        if (tok_.kind != Tok::kIdent) Fail("erwartet wird ein Feldname nach ':'");
        std::string message = tok_.text;
        Advance();
        if (tok_.kind == Tok::kLParen) Fail("unbekannte Nachricht " + message);
        auto n = Make(Op::kParamField);
        n->param = static_cast<int>(i);
        n->field = FieldPosition(message);
        return n;
      }
      auto n = Make(Op::kParam);
      n->param = static_cast<int>(i);
      return n;
    }
    if (name == "NIL") return Make(Op::kLiteral);
    if (tok_.kind == Tok::kColon) Fail("unbekannte Variable " + name);
    auto n = Make(Op::kField);
    n->field = FieldPosition(name);
    return n;
  }

  // The function table is checked before "(" is consumed. The lexer skipped any blanks before the
  // parenthesis, so "Upper (FELD1)" arrives here too. Empty parentheses give zero arguments, and
  // "LEFT(A)" then fails on the count of 1 against a minimum of 2.
  std::unique_ptr<Node> Call(const std::string& name) {
    const FunctionInfo* info = nullptr;
    for (const auto& f : kFunctions) {
      if (name == f.name) info = &f;
    }
    if (info == nullptr) Fail("unbekannte Funktion " + name);
    Depth guard(*this);
    Advance();  // (
    auto n = Make(Op::kCall);
    n->fn = info->fn;
    if (tok_.kind != Tok::kRParen) {
      n->args.push_back(Expr());
      while (tok_.kind == Tok::kComma) {
        Advance();
        n->args.push_back(Expr());
      }
    }
    Expect(Tok::kRParen, ")");
    const int count = static_cast<int>(n->args.size());
    if (count < info->minArgs || count > info->maxArgs) {
      Fail("falsche Anzahl von Argumenten für "_a + name);
    }
    return n;
  }

  std::string_view text_;
  std::span<const FieldDef> structure_;
  Lexer lexer_;
  Token tok_;
  std::vector<std::string> params_;
  int depth_ = 0;
};

}  // namespace

// Only the first 200 characters of the text go into the message, followed by "..." when it is
// longer, so a text of up to 4096 characters does not flood it.
void ThrowExpressionError(std::string_view text, std::string_view detail) {
  std::string shown(text.substr(0, 200));
  if (text.size() > 200) shown += "...";
  throw rt::RuntimeError("Fehler im Ausdruck \"" + shown + "\": " + std::string(detail));
}

// The length and control-character checks run before any lexing. NUL, CR and LF are refused
// anywhere, inside quoted texts too, which the lexer alone would let through.
std::unique_ptr<Node> Parse(std::string_view text, std::span<const FieldDef> structure) {
  if (text.size() > kMaxTextLength) ThrowExpressionError(text, "Ausdruck zu lang");
  for (char c : text) {
    if (c == '\0' || c == '\r' || c == '\n') ThrowExpressionError(text, "Steuerzeichen im Ausdruck");
  }
  Parser parser(text, structure);
  return parser.ParseTop();
}

}  // namespace platform::dbf::expr_detail
