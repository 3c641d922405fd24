/*
 * Converts whole strings between UTF-8 and UTF-16, checks that they are well-formed, and makes the
 * trimmed and hexadecimal forms. The UTF-8 decoder and the UTF-8 check advance with the same step
 * function, so they agree on what is ill-formed. The conversions do not report bad input but put
 * U+FFFD in its place; a caller that must refuse it asks the checks. No state is kept between
 * calls.
 */
#include "core/text/text.h"

#include <string_view>

namespace Ksv {

// Both loops stop where b meets e, so a text of nothing but spaces and controls gives an empty
// string.
std::u16string trim_controls(const std::u16string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] <= u' ') ++b;
  while (e > b && text[e - 1] <= u' ') --e;
  return text.substr(b, e - b);
}

namespace {

// One UTF-8 sequence at s[i]: its code point and length, or U+FFFD for the longest start of a
// well-formed sequence (at least one byte). Overlong forms, surrogates and code points past
// U+10FFFF are not well-formed, so decoding and encoding again gives the same text.
char32_t next_code_point(std::string_view s, std::size_t i, std::size_t& n, bool& ok) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = byte(0);
  ok = true;
  n = 1;
  if (c < 0x80) return c;
  std::size_t len = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
    if (c == 0xE0) lo = 0xA0;  // overlong below U+0800
    if (c == 0xED) hi = 0x9F;  // U+D800..U+DFFF
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
    if (c == 0xF0) lo = 0x90;  // overlong below U+10000
    if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    ok = false;  // a continuation byte, C0, C1 or F5..FF
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < len; ++k) {
    // The text ends inside the sequence: the k bytes accepted so far become one U+FFFD.
    if (i + k >= s.size()) {
      n = k;
      ok = false;
      return 0xFFFD;
    }
    const unsigned char b = byte(k);
    const bool in = k == 1 ? b >= lo && b <= hi : b >= 0x80 && b <= 0xBF;
    if (!in) {
      // The offending byte is not consumed, as it may start a character itself: E2 82 41 gives n =
      // 2, and 41 is then read as "A".
      n = k;
      ok = false;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  n = len;
  return cp;
}

}  // namespace

std::u16string utf8_to_u16(const std::string& s) {
  std::u16string out;
  // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = 1;
    bool ok = true;
    char32_t cp = next_code_point(s, i, n, ok);
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    bool ok = true;
    next_code_point(s, i, n, ok);
    if (!ok) return false;
    i += n;
  }
  return true;
}

bool is_valid_utf16(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    // Fails on a low half first, or a high half at the end or without a low half after it. The end
    // is tested before s[i + 1] is read.
    if (c > 0xDBFF || i + 1 == s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
    ++i;
  }
  return true;
}

std::string u16_to_utf8(const std::u16string& s) {
  std::string out;
  // Only a starting size: one unit may need three bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Fills from the last digit backwards, so unused places keep their zero: 0x1A gives "0000001A".
std::u16string hex8(std::uint32_t value) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string out(8, u'0');
  for (int i = 7; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    value >>= 4;
  }
  return out;
}

}  // namespace Ksv
