/*
 * Checks the text writer by comparing its complete output for a small report with one expected
 * string, then by writing a report without locations and a null report. Wording, line order and
 * quoting are therefore all fixed by this test.
 */
#include "packageevidence/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "packageevidence/packageevidence.h"

namespace tovrik::packageevidence {
namespace {

TEST(PackageText, Lines) {
  Report r;
  // The provider name and the source match keep their defaults, which the expected text shows as
  // syft and unknown.
  r.provider.version = "1.2.3";
  r.status = "partial";
  r.report_sha256 = std::string(64, 'f');
  Package a;
  // The quote inside the name must come out escaped.
  a.name = "left\"pad";
  a.version = "1.0";
  a.type = "npm";
  a.basis = "manifest-declaration";
  Location matched;
  matched.association = "matched";
  a.locations = {matched, matched};
  Package b;
  b.type = "deb";
  b.basis = "unknown";
  Location external;
  external.association = "external";
  // Matched occurs in both packages, so its count of 3 shows that the totals span packages.
  b.locations = {external, matched};
  r.packages = {a, b};
  // The text needs just the number of relationships, so empty ones are enough.
  r.relationships.resize(3);
  r.diagnostics = {{"package-name-unavailable", 1}, {"redacted-package-name", 1}};
  std::ostringstream out;
  // An error tests true when it is set, so false means success.
  ASSERT_FALSE(writePackageEvidence(out, &r));
  EXPECT_EQ(out.str(),
            "Package evidence: syft 1.2.3; status: partial; source match: unknown\n"
            "2 packages; 3 relationships; report SHA-256: " +
                std::string(64, 'f') +
                "\n"
                "\"left\\\"pad\" \"1.0\" (npm; manifest-declaration)\n"
                "\"\" \"\" (deb; unknown)\n"
                "Package locations, external: 1\n"
                "Package locations, matched: 3\n"
                "package-name-unavailable: 1\n"
                "redacted-package-name: 1\n");

  // Without locations there are no location lines; an absent section writes nothing.
  r.packages = {b};
  r.packages[0].locations.clear();
  r.diagnostics.clear();
  std::ostringstream plain;
  ASSERT_FALSE(writePackageEvidence(plain, &r));
  EXPECT_EQ(plain.str().find("Package locations"), std::string::npos);
  std::ostringstream none;
  ASSERT_FALSE(writePackageEvidence(none, nullptr));
  EXPECT_TRUE(none.str().empty());
}

}  // namespace
}  // namespace tovrik::packageevidence
