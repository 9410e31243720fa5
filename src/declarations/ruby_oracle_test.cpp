// The Gemfile and gemspec readers against Ruby itself: Bundler::Dsl evaluates fixture Gemfiles for each gem's
// groups and whether a group is optional, and Gem::Specification.load evaluates fixture gemspecs for the name
// and version. Both execute the fixture, so only files written here are given to them; without ruby (or
// Bundler) the tests skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "declarations/lines_test_util.h"
#include "declarations/ruby_reader.h"
#include "json/value.h"

namespace tovrik::declarations {
namespace {

using testing::Scratch;

// The reader's view of one gem in Bundler's terms: "name:group,group:optional" with the groups as the condition
// names ("default" for no group condition).
std::string ReaderGem(const Requirement& r) {
  // A gem with no group condition prints as "default", the name Bundler gives the group of a gem
  // declared outside any group block.
  std::string groups = "default";
  // The prefix is 14 characters long, so "gemfile-group:docs" becomes "docs" and
  // "gemfile-group:development,test" becomes "development,test".
  if (base::HasPrefix(r.Condition, "gemfile-group:")) groups = r.Condition.substr(14);
  // The reader uses "conditional" for optional groups and for if or unless conditions alike. It
  // can stand for "optional" here because no Gemfile fixture below has an if or unless.
  return r.Value + ":" + groups + ":" + (r.State == "conditional" ? "optional" : "required");
}

class RubyOracle : public ::testing::Test {
 protected:
  void SetUp() override { TOVRIK_REQUIRE_TOOL("ruby-bundler", "ruby -rbundler -e 'exit 0'"); }
  Scratch scratch_;
};

TEST_F(RubyOracle, GemfileGroups) {
  const std::vector<std::string> gemfiles = {
      "source 'https://rubygems.org'\ngem 'rails', '~> 7.1'\ngroup :development, :test do\n  gem 'rspec-rails'\n"
      "  platforms :mri, :mingw do\n    gem 'debug'\n  end\nend\ngroup :production do\n  gem 'pg'\nend\n",
      "group :docs, optional: true do\n  gem 'yard'\n  gem 'kramdown'\nend\ngroup \"ci\", 'lint' do # tools\n"
      "  gem 'rubocop', require: false\nend\ngem 'rake'\n",
      "source 'https://rubygems.org'\ngroup :test do gem 'minitest' end\ngroup :assets do\n"
      "  source 'https://gems.example' do\n    gem 'sassc'\n  end\nend\ngem 'puma' # web server\n",
      "group :bench, optional: true do\n  gem 'benchmark-ips'\nend\ngroup :tools do\n  gem 'pry'\nend\n",
  };
  std::vector<std::string> paths;
  // Each fixture gets its own numbered directory, since all of them must be named Gemfile. Paths
  // go in the order of gemfiles, so result i of the script belongs to fixture i.
  for (size_t i = 0; i < gemfiles.size(); ++i)
    paths.push_back(scratch_.Write(std::to_string(i) + "/Gemfile", gemfiles[i]));
  // The script prints one array per path, in argument order, of strings in the same form as
  // ReaderGem builds. A gem counts as optional only when every group it is in is optional.
  const char* script = R"(
require 'bundler'
require 'json'
out = ARGV.map do |path|
  ENV['BUNDLE_GEMFILE'] = path  # Bundler looks for its root beside the Gemfile
  dsl = Bundler::Dsl.new
  dsl.eval_gemfile(path)
  optional = dsl.instance_variable_get(:@optional_groups) || []
  dsl.dependencies.map do |d|
    groups = d.groups.map(&:to_s)
    "#{d.name}:#{groups.join(',')}:#{d.groups.all? { |g| optional.include?(g) } ? 'optional' : 'required'}"
  end
end
puts JSON.generate(out)
)";
  const std::vector<json::Value> oracle = scratch_.RunJson("ruby", script, paths, gemfiles.size());
  for (size_t i = 0; i < oracle.size(); ++i) {
    SCOPED_TRACE(gemfiles[i]);
    const std::vector<std::string> want = testing::Strings(oracle[i]);
    std::vector<std::string> got;
    const std::optional<Document> doc = ParseRuby("Gemfile", gemfiles[i]);
    for (const Requirement& r : doc->Project->Requirements) {
      // The requirements also hold the declaration-semantics entry, which has no counterpart in
      // Bundler, so only the gem entries are compared.
      if (r.Kind == "ruby-gem-dependency") got.push_back(ReaderGem(r));
    }
    // Order counts as well. The first fixture must give rails:default:required,
    // rspec-rails:development,test:required, debug:development,test:required and
    // pg:production:required; the platforms block around debug adds nothing.
    EXPECT_EQ(got, want);
  }
}

TEST_F(RubyOracle, GemspecNameAndVersion) {
  // The fixtures vary the block variable, the quotes and the spaces before the equals sign. The
  // last one sets the version before the name, so neither search may depend on where the other
  // value stands.
  const std::vector<std::string> specs = {
      "Gem::Specification.new do |s|\n  s.name = 'rack'\n  s.version = '3.1.8'\n  s.summary = 'x'\n"
      "  s.authors = ['a']\n  s.files = []\nend\n",
      "# frozen_string_literal: true\n\nGem::Specification.new do |spec|\n  spec.name          = \"foo-bar_baz\"\n"
      "  spec.version       = \"1.0.0.pre.2\"\n  spec.summary = %q{Foo}\n  spec.require_paths = [\"lib\"]\nend\n",
      "Gem::Specification.new do |gem|\n  gem.version = \"0.9\"\n  gem.name = \"late.name\"\nend\n",
  };
  std::vector<std::string> paths;
  for (size_t i = 0; i < specs.size(); ++i) paths.push_back(scratch_.Write(std::to_string(i) + "/x.gemspec", specs[i]));
  const char* script = R"(
require 'json'
puts JSON.generate(ARGV.map { |p| s = Gem::Specification.load(p); [s.name, s.version.to_s] })
)";
  const std::vector<json::Value> oracle = scratch_.RunJson("ruby", script, paths, specs.size());
  for (size_t i = 0; i < oracle.size(); ++i) {
    std::optional<Document> doc = ParseRuby("x.gemspec", specs[i]);
    // Item 0 is the name and item 1 the version, the order in which the script builds each pair.
    EXPECT_EQ(doc->Project->Name, oracle[i].items()[0].string_value()) << specs[i];
    EXPECT_EQ(doc->Project->Version, oracle[i].items()[1].string_value()) << specs[i];
  }
}

}  // namespace
}  // namespace tovrik::declarations
