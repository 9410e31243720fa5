// A pull tokenizer for XML 1.0 documents: the one XML reader of the program.
//
//   xml::Tokenizer tok(text);
//   for (;;) {
//     TOVRIK_ASSIGN_OR_RETURN(xml::Token t, tok.Next());
//     if (t.kind == xml::TokenKind::kEnd) break;
//     if (t.kind == xml::TokenKind::kStartElement && t.name.local == "project") ...
//   }
//
// What it accepts is strict XML 1.0 at the token level:
//   - names, attributes (quoted values, white space between them), comments (no "--" inside), processing
//     instructions, CDATA sections and character data with every character checked against the XML Char range;
//     input must be UTF-8 (after the character-set hook, below);
//   - only the five predefined entities (&amp; &lt; &gt; &apos; &quot;) and character references (&#N; &#xN;);
//     any other entity is an error (kErrEntity);
//   - a document type declaration or any other "<!" directive is refused (kErrDirective) unless
//     Options::allow_directives makes it a kDirective token;
//   - an "xml" declaration whose version is not 1.0 is refused (kErrVersion); one that declares an encoding
//     other than UTF-8 (any letter case) is refused (kErrEncoding) unless Options::charset converts the text;
//   - an end tag must close the innermost open element; the end of input inside markup, or with elements
//     still open, is "unexpected EOF" (kErrUnexpectedEOF).
// Rules of the whole document (one root element, no text outside it, where the declaration stands) are the
// caller's: the tokenizer reports what it sees, so a reader can choose its own answer (as the format census does).
//
// Namespaces are resolved here: a prefix bound by an "xmlns:p" attribute in scope gives `Name::space` its URI,
// an unprefixed element name takes the default namespace ("xmlns" attribute), "xml" maps to the XML namespace;
// an unbound prefix is kept as written in `space`. Unprefixed attributes have no namespace. The declarations
// themselves stay visible as attributes: `xmlns:p` has space "xmlns" and local "p"; `xmlns` has an empty
// space and local "xmlns". Two attributes of one element with equal space and local name are refused
// (kErrDuplicateAttribute) unless Options::allow_duplicate_attributes lets them through (`HasDuplicateAttribute`
// finds them again).
//
// Tokens. `<a/>` gives a kStartElement (self_closing set) and then a kEndElement with an empty span at the end
// of the tag. Character data is unescaped, with "\r\n" and a lone "\r" turned into "\n" (attribute values
// too); CDATA content is a separate kCData token (line ends turned the same way); comments, processing
// instructions and directives are given as written. A processing instruction's target is `name.local`, its
// content (after the white space that follows the target) is `text`. Every token carries the byte offsets
// [begin, end) of its markup in `input()`.
//
// Lifetimes: the views of a token (names, attribute values, text) stay valid until the next call of Next.
//
// The character-set hook: when a declaration names an encoding other than UTF-8 and Options::charset is set,
// the hook is called once with the encoding's label as written and the bytes that follow the declaration, and
// its UTF-8 result replaces them; from then on `input()` and all offsets refer to the converted text (the
// bytes up to the declaration's end are kept). A hook error ends tokenizing with that error. Only one
// conversion happens per document; a later declaration of another non-UTF-8 encoding is kErrEncoding.
//
// Budgets (Options) are checked as the text is read: the input size before anything else, the depth of open
// elements, the number of tokens, the attributes of one element. Errors carry an `ErrorAt` detail (byte offset
// and 1-based line). Texts: "xml syntax error on line N: <what>" for syntax, entity, directive, duplicate
// attribute and EOF errors; "xml: unsupported version \"1.1\"; only version 1.0 is supported"; "xml: encoding
// \"ISO-8859-1\" declared but no character-set conversion is available"; "xml: <limit text>" for budgets. After an
// error the tokenizer stays failed and returns the same error.
//
// The work is iterative (an explicit stack of open elements) and linear in the input; a Tokenizer is used by
// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace tovrik::xml {

inline const base::Error kErrSyntax = base::NewSentinel("xml syntax error");
inline const base::Error kErrUnexpectedEOF = base::WrapWithText(kErrSyntax, "unexpected EOF");
inline const base::Error kErrEntity = base::WrapWithText(kErrSyntax, "invalid character entity");
inline const base::Error kErrDirective = base::WrapWithText(kErrSyntax, "directive not supported");
inline const base::Error kErrDuplicateAttribute = base::WrapWithText(kErrSyntax, "duplicate attribute");
inline const base::Error kErrMismatchedTag = base::WrapWithText(kErrSyntax, "mismatched end element");
inline const base::Error kErrVersion = base::NewSentinel("unsupported XML version");
inline const base::Error kErrEncoding = base::NewSentinel("unsupported XML encoding");
inline const base::Error kErrLimit = base::NewSentinel("XML limit exceeded");
inline const base::Error kErrSizeLimit = base::WrapWithText(kErrLimit, "input size limit exceeded");
inline const base::Error kErrDepthLimit = base::WrapWithText(kErrLimit, "element depth limit exceeded");
inline const base::Error kErrTokenLimit = base::WrapWithText(kErrLimit, "token count limit exceeded");
inline const base::Error kErrAttributeLimit = base::WrapWithText(kErrLimit, "attribute count limit exceeded");

inline constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";

// Where an error was found.
struct ErrorAt : base::ErrorDetail {
  ErrorAt(size_t o, size_t l) : offset(o), line(l) {}
  size_t offset;
  size_t line;
};

inline constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

// Converts the text that follows a declaration of `label` (as written, e.g. "ISO-8859-1") to UTF-8.
using CharsetReader = std::function<base::Result<std::string>(std::string_view label, std::string_view rest)>;

struct Options {
  CharsetReader charset;                    // empty: a declared encoding other than UTF-8 is kErrEncoding
  bool allow_directives = false;            // true: "<!DOCTYPE ...>" and the like are kDirective tokens
  bool allow_duplicate_attributes = false;  // true: repeated attributes pass (see HasDuplicateAttribute)
  size_t max_input_bytes = kNoLimit;        // the input, and the converted text
  size_t max_depth = 10000;                 // open elements
  size_t max_tokens = kNoLimit;             // tokens returned (kEnd not counted)
  size_t max_attributes = kNoLimit;         // attributes of one element
};

enum class TokenKind : uint8_t {
  kEnd,  // the end of input with no element open
  kStartElement,
  kEndElement,
  kCharData,
  kCData,
  kComment,
  kProcInst,
  kDirective,
};

// Lower-case name of a token kind ("start element", "char data", ...).
std::string_view TokenKindName(TokenKind kind);

struct Name {
  std::string_view space;   // the namespace URI; the prefix as written when it is unbound; empty for none
  std::string_view local;   // the part after the prefix
  std::string_view prefix;  // the prefix as written, empty when none
  std::string_view qname;   // the whole name as written ("p:local")
};

struct Attr {
  Name name;
  std::string_view value;  // unescaped
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  Name name;                    // start and end elements; a processing instruction's target in `local`/`qname`
  std::span<const Attr> attrs;  // start elements
  std::string_view text;        // char data, CDATA, comment, processing instruction content, directive
  bool self_closing = false;    // the start and end tokens of an empty-element tag
  size_t begin = 0;             // byte offsets of the token's markup in input()
  size_t end = 0;
};

// True when two attributes of a start element have the same space and local name.
bool HasDuplicateAttribute(std::span<const Attr> attrs);

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view input, Options options = Options());
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  base::Result<Token> Next();

  // The text the offsets refer to (the converted text after a character-set conversion).
  std::string_view input() const { return input_; }
  // Offset of the first byte not yet consumed.
  size_t offset() const { return pos_; }
  // Elements open after the last token (an end token's element no longer counts).
  size_t depth() const { return open_.size() - (pop_pending_ ? 1 : 0); }
  // The deepest depth reached so far.
  size_t max_depth_seen() const { return max_depth_seen_; }
  // Tokens returned so far (kEnd not counted).
  size_t token_count() const { return tokens_; }

 private:
  struct Open {
    size_t qbegin;  // the element's name in input_
    size_t qlen;
    size_t bindings;  // namespace bindings in scope before this element
  };
  struct Binding {
    std::string prefix;
    std::string uri;
  };
  struct RawAttr {
    size_t qbegin, qlen;
    size_t vbegin, vlen;  // in input_ (in_scratch false) or scratch_
    bool in_scratch;
  };

  base::Error Step(Token* t);
  std::shared_ptr<const ErrorAt> Where(size_t at) const;
  base::Error Fail(size_t at, std::string_view what, const base::Error& cause = kErrSyntax);
  base::Error FailEOF();
  base::Error ScanText(Token* t);
  base::Error ScanMarkup(Token* t);
  base::Error ScanStart(Token* t);
  base::Error ScanEnd(Token* t);
  base::Error ScanProcInst(Token* t);
  base::Error ScanComment(Token* t);
  base::Error ScanCData(Token* t);
  base::Error ScanDirective(Token* t);
  base::Error CheckDeclaration(std::string_view content, size_t end);
  // Reads character text from pos_ up to `stop` ('<' for content, the quote for attribute values); the
  // unescaped text is a view of input_ or a range of scratch_.
  base::Error ReadText(char stop, size_t* vbegin, size_t* vlen, bool* in_scratch);
  base::Error ReadEntity(std::string* out);
  base::Error CheckChars(size_t from, size_t to);
  bool ReadName(size_t* len);
  // ReadName from byte i of the name at pos_ on (`first`: i is the name's first byte), decoding each character.
  bool ReadNameFrom(size_t i, bool first, size_t* len);
  void SkipSpace();
  Name Resolve(std::string_view qname, bool element) const;
  void PopElement();

  std::string_view input_;
  std::string converted_;
  Options options_;
  size_t pos_ = 0;
  size_t tokens_ = 0;
  size_t max_depth_seen_ = 0;
  bool converted_once_ = false;
  bool self_close_pending_ = false;
  bool pop_pending_ = false;
  base::Error error_;
  std::vector<Open> open_;
  std::deque<Binding> bindings_;
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // prefix -> indexes into bindings_, innermost last; the default namespace ("xmlns") apart, since every
  // unprefixed element name looks it up
  std::unordered_map<std::string, std::vector<size_t>, StringHash, std::equal_to<>> scopes_;
  std::vector<size_t> default_scope_;
  std::vector<RawAttr> raw_;
  std::vector<Attr> attrs_;
  std::string scratch_;
  size_t self_close_at_ = 0;
};

}  // namespace tovrik::xml
