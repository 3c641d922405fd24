#include "core/text/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Hex8AndTrim) {
  EXPECT_EQ(Ksv::hex8(0x1A2B), u"00001A2B");
  EXPECT_EQ(Ksv::hex8(0xFFFFFFFF), u"FFFFFFFF");
  EXPECT_EQ(Ksv::trim_controls(std::u16string(u"\0 \t1A \r", 7)), u"1A");
  EXPECT_EQ(Ksv::u16_to_utf8(Ksv::utf8_to_u16("Ванна 1 ✓")), "Ванна 1 ✓");
}

// Strict UTF-8: every ill-formed piece is one U+FFFD per maximal ill-formed start, so that a
// decode / encode round trip is stable and no other text can hide behind a long form.
TEST(Text, Utf8DecodingIsStrict) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong slash, three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong NUL",
       "a\xC1\x80"
       "b",
       u"a\uFFFD\uFFFDb"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
      {"stray continuation", "x\x80y", u"x\uFFFDy"},
      {"cut-off sequence at the end", "\xE2\x9C", u"\uFFFD"},
      {"cut-off sequence before ASCII", "\xE2\x9Cz", u"\uFFFDz"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"first after surrogates", "\xEE\x80\x80", u"\uE000"},
      {"two-byte smallest", "\xC2\x80", u"\u0080"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Ksv::utf8_to_u16(r.bytes), r.text) << r.name;
    const bool well_formed = r.text.find(u'\uFFFD') == std::u16string::npos;
    EXPECT_EQ(Ksv::is_valid_utf8(r.bytes), well_formed) << r.name;
    // Decoding what was encoded changes nothing.
    const std::u16string once = Ksv::utf8_to_u16(r.bytes);
    EXPECT_EQ(Ksv::utf8_to_u16(Ksv::u16_to_utf8(once)), once) << r.name;
  }
  // A lone surrogate in wide text encodes as U+FFFD.
  const std::u16string lone = {u'a', static_cast<char16_t>(0xD800), u'b'};
  EXPECT_EQ(Ksv::u16_to_utf8(lone),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
