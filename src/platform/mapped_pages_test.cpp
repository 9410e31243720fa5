/*
 * Maps a real file, releases several ranges of its pages in turn and checks after each that the
 * whole mapping still equals what was written.
 */
#include "platform/mapped_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "testsupport/test_support.h"

namespace tovrik::platform {
namespace {

// Pages given back are read again unchanged, whole or in part, at any alignment.
TEST(MappedPagesTest, BytesStayReadableAfterRelease) {
  testsupport::TempDir dir;
  std::string content;
  for (int i = 0; content.size() < 300000; ++i) content += std::to_string(i * 7919) + ",";
  testsupport::WriteFile(dir.path() + "/f", content);
  auto fs = NewOSFileSystem(dir.path());
  ASSERT_TRUE(fs.ok());
  auto file = (*fs)->Open("f");
  ASSERT_TRUE(file.ok());
  auto mapped = (*file)->Map(false);
  ASSERT_NE(mapped, nullptr);
  const std::string_view bytes = mapped->Bytes();
  ASSERT_EQ(bytes, content);
  // The odd starts exercise the rounding inward to page boundaries; {100, 10} is too short to hold
  // a whole page, so that release returns early.
  for (auto [from, n] : {std::pair<size_t, size_t>{0, bytes.size()}, {1, 5000}, {4095, 70000}, {100, 10}}) {
    ReleaseMappedPages(bytes.substr(from, n));
    EXPECT_EQ(bytes, content);
  }
}

}  // namespace
}  // namespace tovrik::platform
