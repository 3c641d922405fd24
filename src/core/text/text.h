#pragma once
// Text helpers of core: UTF-8 <-> UTF-16 at the byte/wide boundary (log file, settings file) and
// the small forms the dialogs and files share.

#include <cstdint>
#include <string>
#include <string_view>

namespace Ksv {
// Trims U+0000..U+0020 from both ends (the input checks of the dialogs).
std::u16string trim_controls(const std::u16string& text);
// UTF-8 <-> UTF-16 for the byte/wide boundary inside core (log file, settings file). Strict:
// every ill-formed piece (overlong forms, encoded surrogates, code points past U+10FFFF, stray
// or missing continuation bytes) decodes as one U+FFFD per maximal ill-formed start, and a lone
// surrogate encodes as U+FFFD; so decoding what was encoded gives the same text.
std::u16string utf8_to_u16(const std::string& text);
std::string u16_to_utf8(const std::u16string& text);
// Whether the bytes are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view text);
// Whether every surrogate is half of a pair (high, then low).
bool is_valid_utf16(std::u16string_view text);
// Eight upper-case hexadecimal digits, zero-padded: the address text form.
std::u16string hex8(std::uint32_t value);
}  // namespace Ksv
