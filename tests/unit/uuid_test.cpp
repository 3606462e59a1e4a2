#include "platform/system/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace accbridge::platform {
namespace {

TEST(Uuid, SetsVersionAndVariantOverAnyBytes) {
  UuidBytes ones;
  ones.fill(0xFF);
  EXPECT_EQ(uuidV4Text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuidV4Text(UuidBytes{}), "00000000-0000-4000-8000-000000000000");
  const UuidBytes counting{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(uuidV4Text(counting), "00112233-4455-4677-8899-aabbccddeeff");
}

TEST(Uuid, FreshIdentifiersAreCanonicalAndDistinct) {
  const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = newUuidV4();
    ASSERT_TRUE(std::regex_match(id, canonical)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace accbridge::platform
