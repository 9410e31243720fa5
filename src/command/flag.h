// Command-line flags: typed values, flag records and the flag-set parser.
//
// Syntax accepted by `FlagSet::Parse`:
//   --name value        a flag that takes a value (the next argument is the value, whatever it looks like)
//   --name=value        any flag, bool flags included (`--json=false`)
//   --name              a bool flag (sets "true") or any flag that has a no-value default
//   -x value, -xvalue, -x=value    shorthand letters; `-rHEAD` attaches the value
//   -jb                 a cluster of shorthand letters; a letter that takes a value ends the cluster and takes
//                       the rest (or, at the end of the cluster, the next argument) as its value
//   --                  ends the flags: everything after it is positional
//   -, or any word not starting with "-"   positional; positional arguments may sit between flags
//
// Value syntax of the built-in types (type names as `Value::Type` reports them):
//   bool         1 t T TRUE true True 0 f F FALSE false False
//   int, int64   decimal only, optional leading + or -, within the range of the type (int is 32-bit here)
//   string       any text
//   duration     a signed sequence of decimal numbers, each with an optional fraction and a unit
//                (ns, us, µs, ms, s, m, h), e.g. "10s", "1.5h", "2m30s", "-250ms"; "0" alone is zero.
//                Printed in the same form, e.g. "10s", "1m30s", "1.5s", "0s".
//   stringArray  repeatable; every occurrence adds one value as given (no splitting at commas); printed
//                "[a,b]", empty "[]"
//   string flags with choices (`FlagSet::Choice`, command/choice.h) parse as string: any text is taken, and the
//   command checks it against the choices when it runs
//
// The parser never prints and never reads the process's own arguments. Every failure is an error carrying a
// `ParseError` detail that classifies it (see `ParseErrorKind`) so that callers can rewrite the message.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tovrik::command {

class Choices;

// A flag's typed value: parses the text given on the command line and prints its current value.
class Value {
 public:
  virtual ~Value() = default;
  // The current value as text (the default text of a flag is this text at definition time).
  virtual std::string String() const = 0;
  // Parses and stores `text`; an error leaves the value unchanged.
  virtual base::Error Set(std::string_view text) = 0;
  // The type name: bool, int, int64, string, duration, stringArray, or a custom one.
  virtual std::string Type() const = 0;
  // Whether a bare `--name` may stand for "true"; informative only, the parser reads `Flag::no_opt_default`.
  virtual bool IsBoolFlag() const { return false; }
  // The declared choices of an enumerated flag; none for any other.
  virtual const Choices* choices() const { return nullptr; }
};

struct Flag {
  std::string name;       // without dashes
  std::string shorthand;  // one ASCII letter, or empty
  std::string usage;
  std::unique_ptr<Value> value;
  std::string default_text;    // value->String() when the flag was defined
  std::string no_opt_default;  // text used when the flag is given without a value; empty: a value is required
  bool changed = false;        // given on the command line
  bool hidden = false;
};

// What went wrong in a parse; carried as the detail of the parse error.
enum class ParseErrorKind {
  kUnknownShorthand,  // `name` holds the letter
  kUnknownFlag,       // `name` holds the long name, without dashes and without "=value"
  kInvalidValue,      // `name` the flag's name, `type` its type name, `value` the refused text
  kMissingValue,      // `name` the flag's name, `type` its type name
  kSyntax,            // `value` holds the offending argument
};

struct ParseError : base::ErrorDetail {
  ParseErrorKind kind;
  std::string name;
  std::string type;
  std::string value;
  ParseError(ParseErrorKind k, std::string n, std::string t, std::string v)
      : kind(k), name(std::move(n)), type(std::move(t)), value(std::move(v)) {}
};

// The parse error detail of `err`, or nullptr when it is not a parse error.
const ParseError* AsParseError(const base::Error& err);

struct ParseOptions {
  // Positional arguments may appear between flags; when false, the first positional ends the flags.
  bool interspersed = true;
  // Unknown flags are skipped instead of refused. An unknown `--name` without "=" also skips the next
  // argument when it does not start with "-"; an unknown letter at the end of a cluster does the same.
  bool skip_unknown = false;
};

// An ordered set of flags. Flags are shared (`std::shared_ptr<Flag>`) so that a command's merged view and
// its ancestors' persistent sets mark the same flag as changed.
class FlagSet {
 public:
  FlagSet() = default;
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;
  FlagSet(FlagSet&&) = default;
  FlagSet& operator=(FlagSet&&) = default;

  // Definition helpers: each binds the flag to `target`, stores `def` there and returns the new flag.
  Flag& Bool(bool* target, std::string name, std::string shorthand, bool def, std::string usage);
  // A bool flag kept elsewhere than in a bool field (one bit of a set): read by `get`, stored by `set`.
  Flag& BoolFunc(std::function<bool()> get, std::function<void(bool)> set, std::string name, std::string shorthand,
                 bool def, std::string usage);
  Flag& Int(int* target, std::string name, std::string shorthand, int def, std::string usage);
  Flag& Int64(int64_t* target, std::string name, std::string shorthand, int64_t def, std::string usage);
  Flag& String(std::string* target, std::string name, std::string shorthand, std::string def, std::string usage);
  Flag& Duration(std::chrono::nanoseconds* target, std::string name, std::string shorthand,
                 std::chrono::nanoseconds def, std::string usage);
  Flag& StringArray(std::vector<std::string>* target, std::string name, std::string shorthand,
                    std::vector<std::string> def, std::string usage);
  // A string flag named and limited by `choices`, which must outlive the flag. The parser takes any text: the
  // command checks it with `Choices::Check` at its own step of the run (a default that is no choice, such as an
  // empty text, stands for the flag left unset).
  Flag& Choice(std::string* target, const Choices& choices, std::string shorthand, std::string def, std::string usage);
  // A flag with a custom value; `default_text` is taken from the value.
  Flag& Var(std::unique_ptr<Value> value, std::string name, std::string shorthand, std::string usage);

  // Adds an existing flag (shared, not copied). A flag whose name is already present is ignored and false
  // returned. Redefining a name or a shorthand letter inside one set is a programming mistake.
  bool AddFlag(std::shared_ptr<Flag> flag);

  Flag* Lookup(std::string_view name) const;
  Flag* LookupShorthand(std::string_view letter) const;
  bool Changed(std::string_view name) const;
  bool empty() const { return flags_.empty(); }

  // Flags in definition order, and sorted by name.
  const std::vector<std::shared_ptr<Flag>>& InOrder() const { return flags_; }
  std::vector<std::shared_ptr<Flag>> Sorted() const;

  // Parses `args`. Stops at the first error and returns it; flags set before it stay set.
  base::Error Parse(const std::vector<std::string>& args, const ParseOptions& options = {});
  // The positional arguments of the last parse, in order.
  const std::vector<std::string>& Args() const { return args_; }
  // How many positional arguments came before "--"; -1 when there was none.
  int ArgsLenAtDash() const { return args_len_at_dash_; }

 private:
  base::Error ParseLong(std::string_view arg, std::vector<std::string>::const_iterator& next,
                        std::vector<std::string>::const_iterator end, const ParseOptions& options);
  base::Error ParseShortCluster(std::string_view arg, std::vector<std::string>::const_iterator& next,
                                std::vector<std::string>::const_iterator end, const ParseOptions& options);
  base::Error SetFlag(Flag& flag, std::string_view value);

  std::vector<std::shared_ptr<Flag>> flags_;
  std::map<std::string, std::shared_ptr<Flag>, std::less<>> by_name_;
  std::map<std::string, std::shared_ptr<Flag>, std::less<>> by_shorthand_;
  std::vector<std::string> args_;
  int args_len_at_dash_ = -1;
};

// The duration syntax above, exposed for tests and other users.
base::Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);
std::string FormatDuration(std::chrono::nanoseconds d);

// Whether `text` is the zero value of its type's text form (false, 0, "", 0s, []): such defaults are not
// shown in help.
bool IsZeroDefault(const Flag& flag);

}  // namespace tovrik::command
