#include "core/text/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Hex8AndTrim) {
  EXPECT_EQ(Ksv::hex8(0x1A2B), u"00001A2B");
  EXPECT_EQ(Ksv::hex8(0xFFFFFFFF), u"FFFFFFFF");
  EXPECT_EQ(Ksv::trim_controls(std::u16string(u"\0 \t1A \r", 7)), u"1A");
  EXPECT_EQ(Ksv::u16_to_utf8(Ksv::utf8_to_u16("Ванна 1 ✓")), "Ванна 1 ✓");
}

}  // namespace
