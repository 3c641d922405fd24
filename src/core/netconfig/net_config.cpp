#include "core/netconfig/net_config.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "core/fileio/atomic_file.h"
#include "core/settings/setting_ranges.h"
#include "core/text/numbers.h"
#include "core/text/text.h"

std::uint32_t Net_config::address(unsigned index) const {
  return index < nodes_.size() ? nodes_[index].address : 0;
}

std::u16string Net_config::description(unsigned index) const {
  return index < nodes_.size() ? nodes_[index].description : std::u16string();
}

int Net_config::add(std::uint32_t address, const std::u16string& description) {
  const bool present = std::any_of(nodes_.begin(), nodes_.end(),
                                   [&](const Node& n) { return n.address == address; });
  if (present) return 1;
  nodes_.push_back({address, description});
  return 0;
}

Ksv::Save_result Net_config::save(const std::filesystem::path& path) const {
  std::vector<std::u16string> lines;
  lines.reserve(nodes_.size() * 2);
  for (const Node& n : nodes_) {
    lines.push_back(Ksv::hex8(n.address));
    lines.push_back(n.description);
  }
  return Ksv::save_config_file(path, lines);
}

Ksv::Load_result Net_config::load(const std::filesystem::path& path) {
  std::vector<std::u16string> lines;
  Ksv::Load_result r = Ksv::read_config_file(path, lines);
  if (!r.read()) return r;
  nodes_.clear();
  // Addresses seen so far, so that a long file is not read in quadratic time.
  std::unordered_set<std::uint32_t> seen;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    std::uint32_t address = 0;
    str_to_uint(lines[i], address, 16);  // a line that is not a number leaves 0
    if (seen.insert(address).second)     // a repeated address is dropped
      nodes_.push_back({address, std::move(lines[i + 1])});
  }
  return r;
}

bool Net_config::operator==(const Net_config& other) const {
  return nodes_.size() == other.nodes_.size() &&
         std::equal(nodes_.begin(), nodes_.end(), other.nodes_.begin(),
                    [](const Node& a, const Node& b) {
                      return a.address == b.address && a.description == b.description;
                    });
}

namespace Ksv {

namespace {

constexpr const char* not_understood = "not a text in UTF-16 or UTF-8";

enum class Encoding { utf16le, utf16be, utf8, unknown };

// The mark decides; without one, zero bytes give UTF-16 away (the high bytes of the ASCII
// address lines and line ends), its byte order then taken from where the line ends fall, and a
// text without zero bytes is UTF-8 when it is well-formed. Anything else is not understood.
Encoding detect(std::string_view b, std::size_t& skip) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  skip = 0;
  if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    skip = 2;
    return Encoding::utf16le;
  }
  if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    skip = 2;
    return Encoding::utf16be;
  }
  if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    skip = 3;
    return is_valid_utf8(b.substr(3)) ? Encoding::utf8 : Encoding::unknown;
  }
  std::size_t zero_even = 0, zero_odd = 0;
  std::size_t ends_le = 0, ends_be = 0;  // CR and LF code units read either way
  const auto line_end = [](unsigned char c) { return c == '\r' || c == '\n'; };
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] == 0) ++(i % 2 == 0 ? zero_even : zero_odd);
    if (i % 2 == 0 && i + 1 < b.size()) {
      if (line_end(at(i)) && at(i + 1) == 0) ++ends_le;
      if (at(i) == 0 && line_end(at(i + 1))) ++ends_be;
    }
  }
  if (zero_even == 0 && zero_odd == 0) return is_valid_utf8(b) ? Encoding::utf8 : Encoding::unknown;
  // Every line of the file ends in CR LF: the byte order that gives line ends decides. Text in
  // a script whose characters have a zero low byte (U+0100, U+4E00) would fool a count of zero
  // bytes alone.
  if (ends_le != ends_be) return ends_le > ends_be ? Encoding::utf16le : Encoding::utf16be;
  // Not settled so (a single line): the clear majority of the zero bytes decides.
  if (zero_odd > 4 * zero_even) return Encoding::utf16le;
  if (zero_even > 4 * zero_odd) return Encoding::utf16be;
  return Encoding::unknown;
}

// Splits at CR LF, a lone CR or a lone LF; a last line without an ending still counts.
std::vector<std::u16string> split_lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  bool open = false;  // characters since the last line ending
  bool after_cr = false;
  for (const char16_t c : text) {
    if (c == u'\n' && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = c == u'\r';
    if (c == u'\r' || c == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::optional<std::vector<std::u16string>> read_config_lines(const std::string& file_bytes) {
  std::size_t i = 0;
  const Encoding e = detect(file_bytes, i);
  if (e == Encoding::unknown) return std::nullopt;
  std::u16string text;
  if (e == Encoding::utf8) {
    text = utf8_to_u16(file_bytes.substr(i));
  } else {
    text.reserve((file_bytes.size() - i) / 2);
    const unsigned hi = e == Encoding::utf16le ? 1 : 0;
    // A lone odd byte at the end is not a character and is dropped.
    for (; i + 1 < file_bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(file_bytes[i + 1 - hi]) |
                                           (static_cast<unsigned char>(file_bytes[i + hi]) << 8)));
    }
    // Refused like ill-formed UTF-8: random bytes with zeros in them would otherwise pass.
    if (!is_valid_utf16(text)) return std::nullopt;
  }
  return split_lines(text);
}

Load_result read_config_file(const std::filesystem::path& path,
                             std::vector<std::u16string>& lines) {
  std::string bytes;
  Load_result r = load_whole_file(path, bytes, Ranges::max_net_config_file);
  if (!r.read()) return r;
  std::optional<std::vector<std::u16string>> read = read_config_lines(bytes);
  if (!read) return Load_result::not_understood(path.string() + ": " + not_understood);
  lines = std::move(*read);
  return r;
}

std::string config_file_bytes(const std::vector<std::u16string>& lines) {
  std::string out = "\xFF\xFE";
  const auto put = [&out](char16_t c) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  };
  for (const auto& line : lines) {
    // A line break inside a line would shift every later address/description pair.
    for (const char16_t c : line) put(c == u'\r' || c == u'\n' ? u' ' : c);
    put(u'\r');
    put(u'\n');
  }
  return out;
}

Save_result save_config_file(const std::filesystem::path& path,
                             const std::vector<std::u16string>& lines) {
  return save_result_of([&] {
    write_file_atomic(path, config_file_bytes(lines));
    return true;
  });
}

}  // namespace Ksv
