// The pages an index holds by offset: an offset off the page grid finds
// nothing (a damaged reference must not reach the page beside it), a page
// stays where it is while others come and go, and emplace keeps what is
// held where put replaces it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/page_cache.h"

namespace dbf = platform::dbf;

namespace {

using Cache = dbf::PageCache<std::string, 512>;

TEST(PageCacheTest, OffsetsOffTheGridFindNothing) {
  Cache cache;
  cache.emplace(1024, "page at 1024");
  for (std::uint32_t offset : {1023u, 1025u, 1024u + 256u, 1535u, 512u, 1536u, 0xFFFFFE00u}) {
    EXPECT_EQ(cache.find(offset), nullptr) << offset;
    EXPECT_FALSE(cache.contains(offset)) << offset;
  }
  ASSERT_NE(cache.find(1024), nullptr);
  EXPECT_EQ(*cache.find(1024), "page at 1024");
  EXPECT_THROW(cache.emplace(1000, "off the grid"), std::invalid_argument);
  EXPECT_THROW(cache.at(1536), std::out_of_range);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(PageCacheTest, EmplaceKeepsWhatIsHeldAndPutReplacesIt) {
  Cache cache;
  EXPECT_EQ(cache.emplace(512, "first"), "first");
  EXPECT_EQ(cache.emplace(512, "second"), "first");
  EXPECT_EQ(cache.put(512, "third"), "third");
  EXPECT_EQ(cache.put(2048, "new"), "new");
  EXPECT_EQ(cache.size(), 2u);
  cache.erase(512);
  cache.erase(512);  // twice: nothing more to drop
  cache.erase(513);  // off the grid: nothing
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_FALSE(cache.contains(512));
  EXPECT_EQ(cache.at(2048), "new");
}

TEST(PageCacheTest, PagesStayPutWhileTheTableGrowsAndRetainDropsTheRest) {
  Cache cache;
  std::string& first = cache.emplace(512, "kept");
  const std::string* before = &first;
  // Far beyond the first: the table of pointers grows many times over.
  for (std::uint32_t n = 2; n < 5000; ++n) cache.emplace(n * 512, std::to_string(n));
  EXPECT_EQ(&cache.at(512), before);
  EXPECT_EQ(first, "kept");
  EXPECT_EQ(cache.size(), 4999u);

  std::vector<std::uint32_t> offered;
  cache.retain([&](std::uint32_t offset, const std::string& page) {
    offered.push_back(offset);
    return page == "kept" || offset % 1024 == 0;
  });
  EXPECT_EQ(offered.size(), 4999u);
  EXPECT_EQ(cache.size(), 1u + 2499u);  // 512, and the even pages 1024..4998*512
  EXPECT_EQ(&cache.at(512), before);
  EXPECT_FALSE(cache.contains(3 * 512));
  EXPECT_TRUE(cache.contains(4 * 512));
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.contains(512));
}

}  // namespace
