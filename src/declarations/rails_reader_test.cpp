/*
 * Checks how a Rails application file becomes a document, both through the general Parse dispatch
 * and by calling ParseRailsApp directly. The first test covers which module lines give a name; the
 * second holds the content and name limits at their exact edges. Results are mostly compared as
 * one summary text, in which "none" stands for no document.
 */
#include "declarations/rails_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "declarations/lines_test_util.h"
#include "declarations/readers.h"

namespace tovrik::declarations {
namespace {

using testing::PadTo;
using testing::Summary;

TEST(RailsReader, ApplicationModule) {
  // The shape of a generated config/application.rb.
  const std::string app =
      "require_relative 'boot'\n\nrequire 'rails/all'\n\nBundler.require(*Rails.groups)\n\nmodule Conduit # the "
      "app\n  class Application < Rails::Application\n    config.load_defaults 5.1\n  end\nend\n\nmodule Second\nend\n";
  // Goes through the name table on the base name "application.rb". The text has two modules, and
  // the first must win.
  std::optional<Document> doc = Parse("config/application.rb", app);
  EXPECT_EQ(Summary(doc), "ruby-rails-app Conduit -");
  EXPECT_EQ(doc->Project->Root, "config");
  EXPECT_EQ(Summary(ParseRailsApp("config/application.rb", "module Admin::Panel\nend\n")), "none");
  EXPECT_EQ(Summary(ParseRailsApp("config/application.rb", "module lower\nend\n")), "none");
  EXPECT_EQ(Summary(ParseRailsApp("config/application.rb", "# no module\n")), "none");
  // Text that is not UTF-8 is not refused: the pattern reads ASCII only.
  EXPECT_EQ(Summary(ParseRailsApp("config/application.rb", "# \xff\nmodule Blog\n")), "ruby-rails-app Blog -");
}

TEST(RailsReader, Limits) {
  EXPECT_EQ(Summary(ParseRailsApp("config/application.rb", PadTo("module Blog", 65536))), "ruby-rails-app Blog -");
  EXPECT_EQ(Summary(ParseRailsApp("config/application.rb", PadTo("module Blog", 65537))), "none");
  // One "M" and 127 "x" make exactly 128 bytes, the longest name accepted; the added "y" below
  // makes 129.
  const std::string m128 = "M" + std::string(127, 'x');
  EXPECT_EQ(ParseRailsApp("config/application.rb", "module " + m128 + "\n")->Project->Name, m128);
  EXPECT_FALSE(ParseRailsApp("config/application.rb", "module " + m128 + "y\n").has_value());
}

}  // namespace
}  // namespace tovrik::declarations
