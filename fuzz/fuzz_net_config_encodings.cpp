// Strict UTF-8 decoding (a decode / encode round trip is stable), and the network configuration
// reader in every encoding an editor may save it in: a configuration made from the input (its
// descriptions; addresses as the program writes them) is put into UTF-16 LE and BE and UTF-8,
// with and without the byte-order mark, and each form reads back as the same lines. A mark-less
// form has to be read so too, except where the bytes cannot tell: zero bytes in a UTF-8 text, or
// in UTF-16 as many characters U+0A00 / U+0D00 (a line end with its bytes swapped) as there are
// line ends.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/netconfig/net_config.h"
#include "core/text/text.h"
#include "fuzz_check.h"

namespace {

std::string utf16(const std::u16string& text, bool little_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  }
  return out;
}

void check_form(const std::string& bytes, const std::vector<std::u16string>& lines,
                bool must_read) {
  const std::optional<std::vector<std::u16string>> read = Ksv::read_config_lines(bytes);
  if (!must_read) return;  // run for the sanitizers only
  FUZZ_CHECK(read.has_value());
  FUZZ_CHECK(*read == lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The descriptions: the input as UTF-8 (strictly decoded), one per line.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::u16string input = Ksv::utf8_to_u16(raw);
  // Strict UTF-8: what was decoded encodes to well-formed UTF-8 that decodes to the same text,
  // and well-formed input comes back byte for byte.
  const std::string encoded = Ksv::u16_to_utf8(input);
  FUZZ_CHECK(Ksv::is_valid_utf8(encoded));
  FUZZ_CHECK(Ksv::utf8_to_u16(encoded) == input);
  if (Ksv::is_valid_utf8(raw)) FUZZ_CHECK(encoded == raw);
  std::vector<std::u16string> lines;
  std::u16string text;  // the file's text, CR LF after every line
  std::size_t zero_high = 0, zero_low = 0, nul = 0, ends = 0, swapped_ends = 0;
  const auto add = [&](const std::u16string& line) {
    lines.push_back(line);
    text += line;
    text += u"\r\n";
  };
  std::u16string description;
  unsigned node = 0;
  const auto flush = [&] {
    char address[16];
    std::snprintf(address, sizeof address, "%08X", 0x1A00u + node++);
    add(Ksv::utf8_to_u16(address));
    add(description);
    description.clear();
  };
  for (const char16_t c : input) {
    if (c == u'\r' || c == u'\n') {
      flush();
    } else {
      description += c;
    }
  }
  if (!description.empty() || lines.empty()) flush();
  for (const char16_t c : text) {
    if (c == 0) ++nul;
    if ((c >> 8) == 0) ++zero_high;
    if ((c & 0xFF) == 0) ++zero_low;
    if (c == u'\r' || c == u'\n') ++ends;
    if (c == 0x0D00 || c == 0x0A00) ++swapped_ends;
  }

  const std::string le = utf16(text, true), be = utf16(text, false);
  const std::string u8 = Ksv::u16_to_utf8(text);
  FUZZ_CHECK(Ksv::config_file_bytes(lines) == "\xFF\xFE" + le);
  check_form("\xFF\xFE" + le, lines, true);
  check_form("\xFE\xFF" + be, lines, true);
  check_form("\xEF\xBB\xBF" + u8, lines, true);
  // A UTF-8 text is told from UTF-16 by having no zero byte at all.
  check_form(u8, lines, nul == 0);
  // Mark-less UTF-16: the line ends decide the byte order, else the zero bytes' clear majority.
  const bool told = swapped_ends < ends || (swapped_ends == ends && zero_high > 4 * zero_low);
  check_form(le, lines, told);
  check_form(be, lines, told);
  return 0;
}
