/*
 * Converts narrow and UTF-16 text to 32-bit unsigned integers and floats. The public overloads
 * turn their argument into a pointer and length, or a view, and hand it to to_uint or
 * text_to_float; UTF-16 float text is first narrowed by u16_float. Leading white space and one
 * sign are accepted, but anything left after the number fails the conversion. The output is
 * written only on success, so a caller's default survives a failure.
 */
#include "core/text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

bool is_c_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int digit_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // Above the largest base, 36, so any other character ends the digits.
  return 99;
}

// The classic strtoul rules on a 32-bit unsigned long: white space, sign with modulo negation,
// "0x" in base 16, saturation; success only when the whole text is consumed.
template <typename Char>
bool to_uint(const Char* text, std::size_t len, std::uint32_t& out, int base) {
  if (text == nullptr || len == 0) return false;
  if (base < 2 || base > 36) return false;
  std::size_t i = 0;
  while (i < len && is_c_space(static_cast<char16_t>(text[i]))) ++i;
  bool negative = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hexadecimal digit follows. For a bare "0x" the zero is read
  // as a digit, the x stops the loop and the text fails as not fully consumed.
  if (base == 16 && i + 1 < len && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < len && digit_value(static_cast<char16_t>(text[i + 2])) < 16) {
    i += 2;
  }
  const std::size_t first_digit = i;
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < len; ++i) {
    const int d = digit_value(static_cast<char16_t>(text[i]));
    if (d >= base) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // The value is held at the limit so that the 64-bit product cannot wrap however many digits
    // follow, and the loop goes on because trailing characters must still be checked.
    if (value > 0xFFFFFFFFull) {
      overflow = true;
      value = 0xFFFFFFFFull;
    }
  }
  if (i == first_digit) return false;
  if (i != len) return false;
  std::uint32_t result = static_cast<std::uint32_t>(value);
  // Overflow wins over the sign: "-1" gives 4294967295, and "-4294967296" gives the same by
  // saturation.
  if (overflow)
    result = 0xFFFFFFFFu;
  else if (negative)
    result = static_cast<std::uint32_t>(0u - result);
  out = result;
  return true;
}

// The decimal magnitude of a number text that from_chars found out of range: positive for an
// overflow, negative for an underflow.
int decimal_magnitude(std::string_view s) {
  std::size_t i = 0;
  int int_digits = 0, lead_frac_zeros = 0;
  bool seen_nonzero = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (s[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (!seen_nonzero) {
        if (s[i] != '0')
          seen_nonzero = true;
        else
          ++lead_frac_zeros;
      }
    }
  }
  long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Stops growing at six digits, so a very long exponent cannot overflow.
      if (exp < 100000) exp = exp * 10 + (s[i] - '0');
    }
    if (neg) exp = -exp;
  }
  const long mag = (int_digits > 0 ? int_digits : -lead_frac_zeros) + exp;
  return mag > 0 ? 1 : -1;
}

bool text_to_float(std::string_view s, float& out) {
  if (s.empty()) return false;
  std::size_t i = 0;
  while (i < s.size() && is_c_space(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::string_view rest = s.substr(i);
  // from_chars takes no sign of its own; a second sign is left over and fails below.
  if (rest.empty() || rest[0] == '+' || rest[0] == '-') return false;
  double value = 0.0;
  const auto [ptr, ec] =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (ptr == rest.data()) return false;
  if (ptr != rest.data() + rest.size()) return false;
  // from_chars reports too large and too small alike and leaves value untouched. Too large fails;
  // too small becomes zero.
  if (ec == std::errc::result_out_of_range) {
    if (decimal_magnitude(rest) > 0) return false;
    value = 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  if (negative) value = -value;
  const float f = static_cast<float>(value);
  // Refuses the "inf" and "nan" that from_chars accepts, and numbers such as 1e39 that fit a
  // double but not a float.
  if (!std::isfinite(f)) return false;
  out = f;
  return true;
}

// Needs a terminated, non-null text; the callers test for null first.
std::size_t length_of(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

bool u16_float(const char16_t* text, std::size_t len, float& out) {
  if (text == nullptr || len == 0) return false;
  std::string narrow;
  narrow.reserve(len);
  for (std::size_t i = 0; i < len; ++i) {
    // A character beyond ASCII can never be part of a number: the conversion stops there.
    if (text[i] > 0x7F) return false;
    narrow.push_back(static_cast<char>(text[i]));
  }
  return text_to_float(narrow, out);
}

}  // namespace

bool str_to_uint(const char* text, std::uint32_t& out, int base) {
  return text != nullptr && to_uint(text, std::char_traits<char>::length(text), out, base);
}
bool str_to_uint(const std::string& text, std::uint32_t& out, int base) {
  return to_uint(text.data(), text.size(), out, base);
}
bool str_to_uint(const char16_t* text, std::uint32_t& out, int base) {
  return text != nullptr && to_uint(text, length_of(text), out, base);
}
// The stored length counts, not a terminator: a zero character inside the string makes the
// conversion fail instead of ending the text early.
bool str_to_uint(const std::u16string& text, std::uint32_t& out, int base) {
  return to_uint(text.data(), text.size(), out, base);
}

bool str_to_float(const char* text, float& out) {
  return text != nullptr && text_to_float(std::string_view(text), out);
}
bool str_to_float(const std::string& text, float& out) { return text_to_float(text, out); }
bool str_to_float(const char16_t* text, float& out) {
  return text != nullptr && u16_float(text, length_of(text), out);
}
bool str_to_float(const std::u16string& text, float& out) {
  return u16_float(text.data(), text.size(), out);
}
