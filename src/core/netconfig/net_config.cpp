#include "core/netconfig/net_config.h"

#include <algorithm>

#include "core/fileio/atomic_file.h"
#include "core/log/helper.h"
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

void Net_config::save(const std::filesystem::path& path) const {
  std::vector<std::u16string> lines;
  lines.reserve(nodes_.size() * 2);
  for (const Node& n : nodes_) {
    lines.push_back(Ksv::hex8(n.address));
    lines.push_back(n.description);
  }
  Ksv::write_file_atomic(path, Ksv::config_file_bytes(lines));
}

void Net_config::load(const std::filesystem::path& path) {
  std::string bytes;
  if (!Ksv::read_file(path, bytes)) return;
  const std::vector<std::u16string> lines = Ksv::read_config_lines(bytes);
  nodes_.clear();
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    std::uint32_t address = 0;
    str_to_uint(lines[i], address, 16);  // a line that is not a number leaves 0
    add(address, lines[i + 1]);          // a repeated address is dropped
  }
}

bool Net_config::operator==(const Net_config& other) const {
  return nodes_.size() == other.nodes_.size() &&
         std::equal(nodes_.begin(), nodes_.end(), other.nodes_.begin(),
                    [](const Node& a, const Node& b) {
                      return a.address == b.address && a.description == b.description;
                    });
}

namespace Ksv {

std::vector<std::u16string> read_config_lines(const std::string& file_bytes) {
  std::size_t i = 0;
  if (file_bytes.size() >= 2 && static_cast<unsigned char>(file_bytes[0]) == 0xFF &&
      static_cast<unsigned char>(file_bytes[1]) == 0xFE) {
    i = 2;
  }
  std::vector<std::u16string> lines;
  std::u16string line;
  bool open = false;  // characters since the last line ending
  bool after_cr = false;
  // A lone odd byte at the end is not a character and is dropped.
  for (; i + 1 < file_bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(file_bytes[i]) |
                                             (static_cast<unsigned char>(file_bytes[i + 1]) << 8));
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

}  // namespace Ksv
