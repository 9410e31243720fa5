/*
 * Feeds inline Gemfiles and gemspecs to the Ruby readers and compares one-line summaries of the
 * resulting documents. A summary gives the kind, name and version, with "-" for an empty field,
 * then the requirements with their state in square brackets and condition in parentheses, then the
 * diagnostics. Gemfile contents mostly go through Gems, which checks and strips the part they have
 * in common. The limit tests pair input that just fits with input one byte longer, so a moved
 * bound shows on one side or the other.
 */
#include "declarations/ruby_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

// A Gemfile states no name or version of its own, hence the two dashes. The first requirement
// records which reading rules were used.
constexpr std::string_view kHead = "ruby-bundler - -; req declaration-semantics=gemfile-static-v1";

std::string Gems(std::string_view content) {
  std::string s = Summary(ParseRuby("Gemfile", content));
  EXPECT_EQ(s.substr(0, kHead.size()), kHead) << s;
  // The extra 2 skips the "; " between the head and the first gem. A document without gems ends at
  // the head and gives an empty string.
  return s.size() > kHead.size() + 2 ? s.substr(kHead.size() + 2) : "";
}

TEST(GemfileReader, RealShapedGemfiles) {
  struct Case {
    std::string content;
    std::string want;
  };
  // A platforms: option on a gem line adds no condition, as byebug and tzinfo-data show. In the
  // case with an if block, else neither opens nor closes anything, so old stays under if_block and
  // the single end closes both branches.
  const Case cases[] = {
      // The shape of the Rails RealWorld example's Gemfile.
      {"source 'https://rubygems.org'\n\n# Bundle edge Rails instead: gem 'rails', github: 'rails/rails'\ngem "
       "'rails', '~> 5.1.4'\ngem 'sqlite3'\ngem 'puma', '~> 3.7'\n\ngroup :development, :test do\n  # Call 'byebug' "
       "anywhere in the code\n  gem 'byebug', platforms: [:mri, :mingw, :x64_mingw]\n  gem 'rspec-rails', '~> "
       "3.6'\nend\n\ngroup :development do\n  gem 'listen', '>= 3.0.5', '< 3.2'\n  gem 'spring'\nend\n\n# Windows "
       "does not include zoneinfo files\ngem 'tzinfo-data', platforms: [:mingw, :mswin, :x64_mingw, :jruby]\n",
       "req ruby-gem-dependency=rails; req ruby-gem-dependency=sqlite3; req ruby-gem-dependency=puma; req "
       "ruby-gem-dependency=byebug (gemfile-group:development,test); req ruby-gem-dependency=rspec-rails "
       "(gemfile-group:development,test); req ruby-gem-dependency=listen (gemfile-group:development); req "
       "ruby-gem-dependency=spring (gemfile-group:development); req ruby-gem-dependency=tzinfo-data"},
      {"group :docs, optional: true do\n  gem \"yard\"\nend\ngroup 'lint', \"ci\" do # tools\n  gem 'rubocop'\nend\n",
       "req ruby-gem-dependency=yard [conditional] (gemfile-group:docs); req ruby-gem-dependency=rubocop "
       "(gemfile-group:lint,ci)"},
      // An if block inside a group, then the group again; neutral blocks are transparent.
      {"group :test do\n  if RUBY_VERSION >= '3'\n    gem 'new'\n  else\n    gem 'old'\n  end\n  gem 'after'\n  "
       "platforms :jruby do\n    gem 'jdbc'\n  end\n  source 'https://gems.example' do\n    gem 'private'\n  "
       "end\nend\ngem 'top'\n",
       "req ruby-gem-dependency=new [conditional] (if_block); req ruby-gem-dependency=old [conditional] (if_block); "
       "req ruby-gem-dependency=after (gemfile-group:test); req ruby-gem-dependency=jdbc (gemfile-group:test); req "
       "ruby-gem-dependency=private (gemfile-group:test); req ruby-gem-dependency=top"},
      // A trailing condition wins over the blocks.
      {"group :dev do\n  gem 'pry' if ENV['PRY']\n  gem 'win32' unless Gem.win_platform?\nend\n",
       "req ruby-gem-dependency=pry [conditional] (if_modifier); req ruby-gem-dependency=win32 [conditional] "
       "(if_modifier)"},
      // A one-line block leaves the stack unchanged.
      {"group :test do gem 'minitest' end\ngem 'rake'\n",
       "req ruby-gem-dependency=minitest (gemfile-group:test); req ruby-gem-dependency=rake"},
      // group( is not a group block but a neutral one ending in do.
      {"group(:test) do\n  gem 'capybara'\nend\n", "req ruby-gem-dependency=capybara"},
      // Comments, text after " #", and names the pattern refuses.
      {"# gem 'commented'\ngem 'kept' # gem 'hidden'\ngem '_private'\ngem name_from_variable\n  gem \"indented\"\n",
       "req ruby-gem-dependency=kept; req ruby-gem-dependency=indented"},
      // A group without names; an end with nothing open; a gem named twice.
      {"group *extra_groups do\n  gem 'a'\nend\nend\ngem 'b'\ngem 'b'\n",
       "req ruby-gem-dependency=a (gemfile-group:unknown); req ruby-gem-dependency=b; req ruby-gem-dependency=b"},
      {"def helper\n  gem 'in_def'\nend\ncase x\nwhen 1\n  gem 'in_case'\nend\n",
       "req ruby-gem-dependency=in_def; req ruby-gem-dependency=in_case [conditional] (if_block)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Gems(c.content), c.want) << c.content;
}

TEST(GemfileReader, Limits) {
  // A line of 8192 bytes is read; one of 8193 ends the reading, with no diagnostic.
  EXPECT_EQ(Gems("gem 'a'\n#" + std::string(8191, 'x') + "\ngem 'b'\n"),
            "req ruby-gem-dependency=a; req ruby-gem-dependency=b");
  // The # and 8192 more bytes make 8193, so reading stops there and b is not reached, although the
  // long line is only a comment.
  EXPECT_EQ(Gems("gem 'a'\n#" + std::string(8192, 'x') + "\ngem 'b'\n"), "req ruby-gem-dependency=a");
  // The text "gem 'b' #" takes 9 bytes, and 9 + 8183 = 8192. This last line has no newline and is
  // still read.
  EXPECT_EQ(Gems("gem 'a'\ngem 'b' #" + std::string(8183, 'x')),
            "req ruby-gem-dependency=a; req ruby-gem-dependency=b");
  // Here 9 + 8184 = 8193. The limit applies to the raw line, before its comment is cut off, so b
  // is lost even though the gem call itself is short.
  EXPECT_EQ(Gems("gem 'a'\ngem 'b' #" + std::string(8184, 'x')), "req ruby-gem-dependency=a");
  EXPECT_TRUE(ParseRuby("Gemfile", PadTo("gem 'a'", 1048576))->Parsed);
  // The first input is one byte over the limit. The second breaks off a three-byte UTF-8 sequence
  // after two bytes, with the closing quote where the third byte belongs. Both give the same
  // diagnostic.
  for (const std::string& refused : {PadTo("gem 'a'", 1048577), std::string("gem '\xe2\x82'")}) {
    std::optional<Document> doc = ParseRuby("Gemfile", refused);
    EXPECT_EQ(Summary(doc), "ruby-bundler - - unparsed; diag invalid-ruby-gemfile");
    EXPECT_EQ(doc->Diagnostics[0].Message, "Gemfile exceeds the byte limit or is not valid UTF-8.");
  }
  std::string many;
  // Each line is short and the text is far below the byte limit, so only the number of
  // requirements can stop the reading.
  for (int i = 0; i < 3000; ++i) many += "gem 'g" + std::to_string(i) + "'\n";
  std::optional<Document> doc = ParseRuby("Gemfile", many);
  EXPECT_TRUE(doc->Parsed);
  EXPECT_TRUE(doc->limited);
  // One of the 2048 requirements is the declaration-semantics entry, which leaves 2047 gems, g0 to
  // g2046. The document stays parsed, and limited marks that it was cut short.
  EXPECT_EQ(doc->Project->Requirements.size(), 2048u);
  EXPECT_EQ(doc->Project->Requirements.back().Value, "g2046");
}

TEST(GemspecReader, Manifests) {
  struct Case {
    std::string path;
    std::string content;
    std::string want;
  };
  // A version taken from a constant leaves the field empty without a diagnostic, while a name
  // taken from one gives missing-ruby-gem-name. An assignment inside an if is still found, because
  // the search does not follow Ruby's control flow.
  const Case cases[] = {
      {"rack.gemspec",
       "# frozen_string_literal: true\n\nrequire_relative 'lib/rack/version'\n\nGem::Specification.new do |s|\n  "
       "s.name = \"rack\"\n  s.version = \"3.1.8\"\n  s.platform = Gem::Platform::RUBY\n  s.summary = \"a modular "
       "Ruby webserver interface\"\nend\n",
       "ruby-gem rack 3.1.8; req declaration-semantics=gemspec-static-v1; req ruby-gem-name=rack"},
      {"x/foo.gemspec",
       "Gem::Specification.new do |spec|\n  spec.name          = 'foo-bar_baz.x'\n  spec.version "
       "= Foo::VERSION\n  spec.metadata.name = 'no'\nend\n",
       "ruby-gem foo-bar_baz.x -; req declaration-semantics=gemspec-static-v1; req ruby-gem-name=foo-bar_baz.x"},
      {"v.gemspec", "NAME = 'v'\nGem::Specification.new do |s|\n  s.name = NAME\nend\n",
       "ruby-gem - -; req declaration-semantics=gemspec-static-v1; diag missing-ruby-gem-name"},
      {"n.gemspec", "Gem::Specification.new do |s|\n  if true\n    s.name = 'nested'\n  end\nend\n",
       "ruby-gem nested -; req declaration-semantics=gemspec-static-v1; req ruby-gem-name=nested"},
  };
  // These cases go through the general Parse and not ParseRuby, so the choice of reader by path is
  // exercised too.
  for (const Case& c : cases) EXPECT_EQ(Summary(Parse(c.path, c.content)), c.want) << c.content;
  // Empty content is not refused. It passes the first checks, and only the missing name is
  // reported.
  EXPECT_EQ(Parse("v.gemspec", "")->Diagnostics[0].Message,
            "A static .name= assignment was not found; gemspec was not executed.");
  // The base name must equal Gemfile exactly, so the lock file gets no document at all, not even
  // an unparsed one.
  EXPECT_FALSE(ParseRuby("Gemfile.lock", "GEM").has_value());
  std::optional<Document> big = ParseRuby("x.gemspec", PadTo("s.name = 'x'", 1048577));
  EXPECT_EQ(Summary(big), "ruby-gem - - unparsed; diag invalid-ruby-gemspec");
  EXPECT_EQ(big->Diagnostics[0].Message, "Gemspec exceeds the byte limit or is not valid UTF-8.");
  // At exactly 1048576 bytes the content is accepted and searched, so the name is present.
  EXPECT_EQ(ParseRuby("x.gemspec", PadTo("s.name = 'x'", 1048576))->Project->Name, "x");
}

}  // namespace
}  // namespace tovrik::declarations
