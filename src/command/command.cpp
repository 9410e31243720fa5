/*
 * Selects a command from a tree by the words of a command line, parses its flags, and runs it or
 * prints help or version text. Execute drives this on the root: it adds the help command, lets
 * Find descend the tree, parses into the merged set from AllFlags, then applies the checks and run
 * function of the selected command. Merged sets hold shared pointers to the same Flag objects, so
 * what parsing sets is visible through the command that defined the flag. Writers, contexts and
 * hooks are searched from a command towards the root, and the nearest one wins.
 */
#include "command/command.h"

#include <algorithm>
#include <cassert>
#include <ostream>
#include <streambuf>

namespace tovrik::command {
namespace {

using base::Error;

// The largest size_t, which cannot be the index of an argument.
constexpr size_t kNone = static_cast<size_t>(-1);

// Both overrides must report success: an end-of-file result or a short count would set the
// stream's error state, and Help would then return "output failed".
class DiscardBuf : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::ostream& Discard() {
  // Declared before the stream that points to it, so it is also destroyed after it.
  static DiscardBuf buf;
  static std::ostream stream(&buf);
  return stream;
}

// The index of the first positional word before "--", skipping the values of flags that take one. A flag
// the set does not know is assumed to take a value, as the parser would refuse it anyway.
size_t FirstWord(const Args& args, const FlagSet& flags) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") return kNone;
    // An empty argument and a lone "-" are positional words here, just as in FlagSet::Parse.
    if (a.size() < 2 || a[0] != '-') return i;
    if (a[1] == '-') {
      if (a.find('=') != std::string::npos) continue;
      const Flag* f = flags.Lookup(std::string_view(a).substr(2));
      // Together with the loop's own increment this steps over the value. If the flag is the last
      // argument, i passes the end and the result is kNone.
      if (f == nullptr || f->no_opt_default.empty()) ++i;
      continue;
    }
    for (size_t k = 1; k < a.size(); ++k) {
      if (a[k] == '=') break;
      const Flag* f = flags.LookupShorthand(std::string_view(a).substr(k, 1));
      if (f == nullptr || f->no_opt_default.empty()) {
        // In "-jr main analyze", where only r needs a value, r ends the cluster, so "main" is
        // skipped and index 2 is returned.
        if (k + 1 == a.size()) ++i;  // the next argument is the value
        break;                       // otherwise the rest of the cluster is
      }
    }
  }
  return kNone;
}

}  // namespace

std::string Command::Name() const {
  // Without a space, find gives npos and substr returns the whole usage line.
  size_t space = use.find(' ');
  return use.substr(0, space);
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  return parent_->CommandPath() + " " + Name();
}

std::string Command::UseLine() const {
  std::string line = parent_ == nullptr ? use : parent_->CommandPath() + " " + use;
  // Inherited flags count too, so a command that defines none of its own still shows "[flags]".
  bool has_flags = !local_.empty() || !persistent_.empty() || !InheritedFlags().empty();
  if (has_flags && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

// Takes ownership of the child. The returned reference stays valid when more children are added,
// because the vector moves only the owning pointers. Names are not checked for duplicates;
// FindChild returns the first one added.
Command& Command::AddCommand(std::unique_ptr<Command> child) {
  assert(child && child.get() != this);
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command& Command::Root() { return parent_ == nullptr ? *this : parent_->Root(); }
const Command& Command::Root() const { return parent_ == nullptr ? *this : parent_->Root(); }

std::vector<Command*> Command::SortedCommands() const {
  std::vector<Command*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  std::stable_sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return out;
}

Command* Command::FindChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->Name() == name) return c.get();
  }
  return nullptr;
}

bool Command::HasAvailableSubCommands() const {
  for (const auto& c : children_) {
    // The help command is passed over, so a tree with nothing else visible reports no subcommands.
    if (!c->hidden && c->Name() != "help") return true;
  }
  return false;
}

std::pair<Command*, Args> Command::Find(const Args& arguments) {
  Command* cmd = this;
  Args rest = arguments;
  for (;;) {
    // The default flags must exist before the scan; otherwise --help would be unknown and would
    // swallow the following command name as its value.
    cmd->InitDefaultFlags();
    size_t i = FirstWord(rest, cmd->AllFlags());
    if (i == kNone) break;
    Command* child = cmd->FindChild(rest[i]);
    if (child == nullptr) break;
    // Only the command name is removed. Flags before it stay in rest and are scanned again from
    // index 0 with the child's flags; one word goes per round, so the loop ends.
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    cmd = child;
  }
  return {cmd, std::move(rest)};
}

// AddFlag refuses a name already present, so the order of insertion decides shadowing. Differently
// named flags on one path must not share a shorthand letter, which AddFlag asserts.
FlagSet Command::AllFlags() const {
  FlagSet all;
  for (const auto& f : local_.InOrder()) all.AddFlag(f);
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    for (const auto& f : c->persistent_.InOrder()) all.AddFlag(f);
  }
  return all;
}

FlagSet Command::InheritedFlags() const {
  FlagSet inherited;
  for (const Command* c = parent_; c != nullptr; c = c->parent_) {
    for (const auto& f : c->persistent_.InOrder()) {
      // Flags shadowed by this command are filtered here; between two ancestors the nearer one
      // wins because AddFlag keeps the first.
      if (local_.Lookup(f->name) == nullptr && persistent_.Lookup(f->name) == nullptr) inherited.AddFlag(f);
    }
  }
  return inherited;
}

FlagSet Command::LocalFlags() const {
  FlagSet own;
  for (const auto& f : local_.InOrder()) own.AddFlag(f);
  for (const auto& f : persistent_.InOrder()) own.AddFlag(f);
  return own;
}

// The search stops at the first flag of that name even if it was not given, so a shadowed
// ancestor's flag is not consulted.
bool Command::Changed(std::string_view name) const {
  if (const Flag* f = local_.Lookup(name)) return f->changed;
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (const Flag* f = c->persistent_.Lookup(name)) return f->changed;
  }
  return false;
}

void Command::MarkFlagsMutuallyExclusive(std::vector<std::string> names) {
  exclusive_groups_.push_back(std::move(names));
}

// Can be called repeatedly, since each flag is added only when its name is not yet visible. If
// another flag holds the letter h or v, the default flag gets no shorthand.
void Command::InitDefaultFlags() {
  if (AllFlags().Lookup("help") == nullptr) {
    std::string shorthand = AllFlags().LookupShorthand("h") == nullptr ? "h" : "";
    // The flag keeps the address of this member, so the command has to stay where it is in memory.
    local_.Bool(&help_flag_value_, "help", shorthand, false, "help for " + Name());
  }
  if (parent_ == nullptr && !version.empty() && AllFlags().Lookup("version") == nullptr) {
    std::string shorthand = AllFlags().LookupShorthand("v") == nullptr ? "v" : "";
    local_.Bool(&version_flag_value_, "version", shorthand, false, "version for " + Name());
  }
}

std::ostream& Command::OutOrDiscard() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return Discard();
}

std::ostream& Command::ErrOrDiscard() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->err_ != nullptr) return *c->err_;
  }
  return Discard();
}

const base::Context& Command::Context() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->has_context_) return c->context_;
  }
  // Static, so the returned reference outlives the call.
  static const base::Context kBackground;
  return kBackground;
}

// Returns a pointer into the command that holds the hook, or null when no command up to the root
// has one.
const FlagErrorFunc* Command::NearestFlagErrorFunc() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->flag_error_) return &c->flag_error_;
  }
  return nullptr;
}

const HelpFunc* Command::NearestHelpFunc() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->help_) return &c->help_;
  }
  return nullptr;
}

Error Command::ValidateFlagGroups() const {
  FlagSet all = AllFlags();
  // Groups set on ancestors apply as well, but a group counts only if this command accepts all its
  // flags.
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    for (const auto& group : c->exclusive_groups_) {
      bool present = std::all_of(group.begin(), group.end(), [&](const std::string& n) { return all.Lookup(n); });
      if (!present) continue;
      std::vector<std::string> set;
      for (const auto& n : group) {
        if (all.Changed(n)) set.push_back(n);
      }
      // With the group {rev, tree}, giving only --rev leaves one name here and passes; giving both
      // leaves two and fails.
      if (set.size() < 2) continue;
      std::sort(set.begin(), set.end());
      auto join = [](const std::vector<std::string>& names) {
        std::string out;
        for (size_t i = 0; i < names.size(); ++i) out += (i ? " " : "") + names[i];
        return out;
      };
      return base::NewError("if any flags in the group [" + join(group) + "] are set none of the others can be; [" +
                            join(set) + "] were all set");
    }
  }
  return Error();
}

Error Command::Help() {
  std::ostream& out = OutOrDiscard();
  if (const HelpFunc* f = NearestHelpFunc()) return (*f)(*this, out);
  out << DefaultHelpText();
  // Flushing first makes a buffered write failure show in the stream state tested next.
  out.flush();
  if (!out) return base::NewError("write help: output failed");
  return Error();
}

Error Command::WriteVersion() {
  std::string text = version_template_.empty() ? "{{.Name}} version {{.Version}}\n" : version_template_;
  auto replace = [&text](std::string_view key, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains its own key cannot
    // cause an endless loop. With "prog {{.Version}}" and "9.9.9", the match is at 5 and the next
    // search starts at 10.
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + value.size())) {
      text.replace(pos, key.size(), value);
    }
  };
  replace("{{.Name}}", Name());
  replace("{{.Version}}", version);
  std::ostream& out = OutOrDiscard();
  out << text;
  out.flush();
  if (!out) return base::NewError("write version: output failed");
  return Error();
}

void Command::InitHelpCommand() {
  // Without children nothing is recorded, so a later call can still add the command. An existing
  // "help" child is kept.
  if (help_command_added_ || children_.empty() || FindChild("help") != nullptr) return;
  help_command_added_ = true;
  auto help = std::make_unique<Command>("help [command]");
  help->short_help = "Help about any command";
  help->long_help = "Help provides help for any command in the application.\nSimply type " + Name() +
                    " help [path to command] for full details.";
  help->run = [](Command& self, const Args& args) -> Error {
    // The topic words are walked from the root, because "help" has no children and Find leaves
    // them as arguments. With no words the root's own help is shown.
    Command* target = &self.Root();
    for (const auto& word : args) {
      Command* child = target->FindChild(word);
      if (child == nullptr)
        return base::NewError("unknown help topic \"" + word + "\" for \"" + target->CommandPath() + "\"");
      target = child;
    }
    // Find has only visited the root and "help", so the target may still lack the help flag that
    // its text should list.
    target->InitDefaultFlags();
    return target->Help();
  };
  AddCommand(std::move(help));
}

Command::Outcome Command::Execute(const Args& arguments) {
  assert(parent_ == nullptr && "Execute runs on the root command");
  // Must come before Find, which can only select "help" once it is a child.
  InitHelpCommand();
  auto [cmd, rest] = Find(arguments);
  cmd->InitDefaultFlags();
  FlagSet all = cmd->AllFlags();
  Error err = all.Parse(rest);
  // Copied before the error check, so a flag-error hook reads the ArgsLenAtDash of this parse.
  cmd->parsed_args_ = all.Args();
  cmd->args_len_at_dash_ = all.ArgsLenAtDash();
  if (err) {
    // The hook's result replaces the error. Even if it returns none, the command does not run.
    if (const FlagErrorFunc* hook = cmd->NearestFlagErrorFunc()) err = (*hook)(*cmd, err);
    return {err, cmd};
  }
  // Testing the value as well lets --help=false continue to the run. A "help" flag defined
  // elsewhere leaves this member false and has no effect here.
  if (all.Changed("help") && cmd->help_flag_value_) return {cmd->Help(), cmd};
  if (cmd == this && !version.empty() && version_flag_value_) return {WriteVersion(), cmd};
  // A command without a run function skips the argument rule and the group check.
  if (!cmd->run) return {cmd->Help(), cmd};
  if (cmd->args) {
    err = cmd->args(*cmd, cmd->parsed_args_);
    if (err) return {err, cmd};
  }
  err = cmd->ValidateFlagGroups();
  if (err) return {err, cmd};
  return {cmd->run(*cmd, cmd->parsed_args_), cmd};
}

}  // namespace tovrik::command
