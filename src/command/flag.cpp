/*
 * Keeps sets of command-line flags and parses argument lists into them. A set holds each flag by
 * shared pointer in a list and in maps by name and by letter, so several sets can share one flag
 * and see the same value and changed mark. Parse walks the arguments and hands flags to ParseLong
 * or ParseShortCluster, which may consume the next argument as a value and store it through
 * SetFlag. Positional arguments are gathered in args_, and the first error ends the parse.
 */
#include "command/flag.h"

#include <algorithm>
#include <cassert>

#include "base/utf8.h"

namespace tovrik::command {
namespace {

using base::Error;
using Iter = std::vector<std::string>::const_iterator;

// Attaches a ParseError to the message, so callers can read the kind and flag name through
// AsParseError instead of the text. Fields that do not apply are passed as empty strings.
Error MakeParseError(ParseErrorKind kind, std::string text, std::string name, std::string type, std::string value,
                     Error cause = Error()) {
  return base::WithDetail(std::move(text),
                          std::make_shared<const ParseError>(kind, std::move(name), std::move(type), std::move(value)),
                          std::move(cause));
}

// Gives "-r, --rev" for a flag with a letter and "--tree" for one without.
std::string FlagDisplay(const Flag& flag) {
  if (flag.shorthand.empty()) return "--" + flag.name;
  return "-" + flag.shorthand + ", --" + flag.name;
}

}  // namespace

const ParseError* AsParseError(const base::Error& err) { return base::As<ParseError>(err); }

Flag& FlagSet::Var(std::unique_ptr<Value> value, std::string name, std::string shorthand, std::string usage) {
  auto flag = std::make_shared<Flag>();
  flag->name = std::move(name);
  flag->shorthand = std::move(shorthand);
  flag->usage = std::move(usage);
  // Has to be read before the value is moved into the flag on the next line; it records the text
  // of the initial value.
  flag->default_text = value->String();
  flag->value = std::move(value);
  // The call stays outside the assert, so the flag is added even when asserts are compiled out.
  [[maybe_unused]] bool added = AddFlag(flag);
  assert(added && "flag defined twice in one set");
  return *flag;
}

bool FlagSet::AddFlag(std::shared_ptr<Flag> flag) {
  assert(flag && flag->value && !flag->name.empty());
  assert(flag->shorthand.size() <= 1);
  // A taken name is refused before the letter is registered, so the set stays unchanged.
  // Command::AllFlags relies on this to let nearer flags shadow farther ones.
  if (by_name_.count(flag->name) != 0) return false;
  if (!flag->shorthand.empty()) {
    [[maybe_unused]] bool fresh = by_shorthand_.emplace(flag->shorthand, flag).second;
    assert(fresh && "shorthand letter defined twice in one set");
  }
  by_name_.emplace(flag->name, flag);
  // Moved last, because the lines above still use the pointer.
  flags_.push_back(std::move(flag));
  return true;
}

Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

Flag* FlagSet::LookupShorthand(std::string_view letter) const {
  auto it = by_shorthand_.find(letter);
  return it == by_shorthand_.end() ? nullptr : it->second.get();
}

bool FlagSet::Changed(std::string_view name) const {
  const Flag* f = Lookup(name);
  // An unknown name counts as not given.
  return f != nullptr && f->changed;
}

std::vector<std::shared_ptr<Flag>> FlagSet::Sorted() const {
  // Copies the pointers only; the set keeps its order of definition and the flags are shared.
  std::vector<std::shared_ptr<Flag>> out = flags_;
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
  return out;
}

Error FlagSet::SetFlag(Flag& flag, std::string_view value) {
  Error err = flag.value->Set(value);
  if (err) {
    return MakeParseError(ParseErrorKind::kInvalidValue,
                          "invalid argument \"" + std::string(value) + "\" for \"" + FlagDisplay(flag) +
                              "\" flag: " + err.message(),
                          flag.name, flag.value->Type(), std::string(value), err);
  }
  // Reached only after the value was accepted, so a rejected value does not mark the flag as
  // given.
  flag.changed = true;
  return Error();
}

Error FlagSet::ParseLong(std::string_view arg, Iter& next, Iter end, const ParseOptions& options) {
  std::string_view body = arg.substr(2);
  // Rejects forms such as "---x" and "--=x". A plain "--" does not get here, as Parse handles it
  // first.
  if (body.empty() || body[0] == '-' || body[0] == '=') {
    return MakeParseError(ParseErrorKind::kSyntax, "bad flag syntax: " + std::string(arg), "", "", std::string(arg));
  }
  size_t eq = body.find('=');
  // Without "=", eq is npos and the name is the whole body.
  std::string_view name = body.substr(0, eq);
  Flag* flag = Lookup(name);
  if (flag == nullptr) {
    if (options.skip_unknown) {
      // Without "=value" the unknown flag may own the next argument; skip it unless it looks like a flag.
      if (eq == std::string_view::npos && next != end && !(next->size() > 0 && (*next)[0] == '-')) ++next;
      return Error();
    }
    return MakeParseError(ParseErrorKind::kUnknownFlag, "unknown flag: --" + std::string(name), std::string(name), "",
                          "");
  }
  std::string value;
  if (eq != std::string_view::npos) {
    // "--rev=" yields an empty value, which is still passed to the flag.
    value = body.substr(eq + 1);
  } else if (!flag->no_opt_default.empty()) {
    // Such a flag leaves the next argument alone: in "--json false" the word "false" stays
    // positional.
    value = flag->no_opt_default;
  } else if (next != end) {
    // The next argument is taken even if it starts with a dash, so "--rev --json" sets rev to
    // "--json".
    value = *next++;
  } else {
    return MakeParseError(ParseErrorKind::kMissingValue, "flag needs an argument: " + std::string(arg), flag->name,
                          flag->value->Type(), "");
  }
  return SetFlag(*flag, value);
}

// Handles letters from left to right until one takes a value. With j needing none, "-jrmain" sets
// j to its no_opt_default and gives "main" to r.
Error FlagSet::ParseShortCluster(std::string_view arg, Iter& next, Iter end, const ParseOptions& options) {
  std::string_view letters = arg.substr(1);
  while (!letters.empty()) {
    std::string_view letter = letters.substr(0, 1);
    Flag* flag = LookupShorthand(letter);
    if (flag == nullptr && static_cast<unsigned char>(letters[0]) >= 0x80) {
      // Name a mistyped non-ASCII letter whole rather than by its first byte.
      letter = letters.substr(0, static_cast<size_t>(base::utf8::DecodeRune(letters).width));
    }
    if (flag == nullptr) {
      if (options.skip_unknown) {
        if (letters.size() > letter.size() && letters[letter.size()] == '=') return Error();  // "-x=value": all skipped
        // Only the last letter of a cluster can own the next argument, and one that starts with a
        // dash is kept as a flag.
        if (letters.size() == letter.size() && next != end && !(next->size() > 0 && (*next)[0] == '-')) ++next;
        letters.remove_prefix(letter.size());
        continue;
      }
      return MakeParseError(ParseErrorKind::kUnknownShorthand,
                            "unknown shorthand flag: '" + std::string(letter) + "' in " + std::string(arg),
                            std::string(letter), "", "");
    }
    std::string value;
    // Tested before no_opt_default, so that "-j=true" takes the written value instead of reading
    // "=" as another letter.
    if (letters.size() >= 2 && letters[1] == '=') {
      value = letters.substr(2);
      letters = {};
    } else if (!flag->no_opt_default.empty()) {
      value = flag->no_opt_default;
      letters.remove_prefix(1);
    } else if (letters.size() > 1) {
      value = letters.substr(1);
      letters = {};
    } else if (next != end) {
      value = *next++;
      letters = {};
    } else {
      return MakeParseError(ParseErrorKind::kMissingValue,
                            "flag needs an argument: '" + std::string(letter) + "' in " + std::string(arg), flag->name,
                            flag->value->Type(), "");
    }
    // Returns on failure; letters already handled in this cluster keep their new values.
    TOVRIK_RETURN_IF_ERROR(SetFlag(*flag, value));
  }
  return Error();
}

Error FlagSet::Parse(const std::vector<std::string>& args, const ParseOptions& options) {
  // Only the positional results are reset; flag values and changed marks remain from earlier
  // parses.
  args_.clear();
  args_len_at_dash_ = -1;
  Iter it = args.begin();
  const Iter end = args.end();
  while (it != end) {
    // The iterator moves on before the argument is handled, so it already points at a possible
    // value. The helpers advance it by reference, and a consumed value is not visited again.
    const std::string& arg = *it++;
    // An empty argument and a lone "-" are positional.
    if (arg.size() < 2 || arg[0] != '-') {
      args_.push_back(arg);
      // Without interspersing, the first positional argument ends flag parsing and the rest is
      // copied unread.
      if (!options.interspersed) {
        args_.insert(args_.end(), it, end);
        return Error();
      }
      continue;
    }
    if (arg == "--") {
      // For "a b -- c" this stores 2 and the positional arguments become a, b and c; the "--"
      // itself is dropped.
      args_len_at_dash_ = static_cast<int>(args_.size());
      args_.insert(args_.end(), it, end);
      return Error();
    }
    if (arg[1] == '-') {
      TOVRIK_RETURN_IF_ERROR(ParseLong(arg, it, end, options));
    } else {
      TOVRIK_RETURN_IF_ERROR(ParseShortCluster(arg, it, end, options));
    }
  }
  return Error();
}

}  // namespace tovrik::command
