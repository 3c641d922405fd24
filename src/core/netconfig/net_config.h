#pragma once
// The network configuration: thermometer addresses, unique, in the order they were added, each
// with a description. Its file (lnc.txt, .ncf) is UTF-16 LE with FF FE and CR LF after every
// line: the address line (8 upper-case hex digits), then the description line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/fileio/load_result.h"
#include "core/fileio/save_result.h"

class Net_config {
 public:
  struct Node {
    std::uint32_t address = 0;
    std::u16string description;
  };

  unsigned size() const { return static_cast<unsigned>(nodes_.size()); }
  std::uint32_t address(unsigned index) const;
  std::u16string description(unsigned index) const;
  // 0 appended; 1 the address exists already, nothing changed.
  int add(std::uint32_t address, const std::u16string& description);
  void clear() { nodes_.clear(); }
  const std::vector<Node>& nodes() const { return nodes_; }

  // Not saved, with the reason, when the file cannot be written (the old file stays whole).
  Ksv::Save_result save(const std::filesystem::path& path) const;
  // Read, or missing, or unreadable, or not understood (its text is none the reader knows),
  // with the reason; unless read, the content is unchanged.
  Ksv::Load_result load(const std::filesystem::path& path);

  bool operator==(const Net_config& other) const;

 private:
  std::vector<Node> nodes_;
};

namespace Ksv {

// The lines of a network configuration file (CR LF / CR / LF endings). Written as UTF-16 LE
// with its mark; read also as UTF-16 BE (mark FE FF) and UTF-8 (with or without EF BB BF), as
// editors save it. Without a mark the zero bytes tell UTF-16 from UTF-8. Nothing when the
// bytes are none of these (then the file must not be replaced by an empty configuration).
std::optional<std::vector<std::u16string>> read_config_lines(const std::string& file_bytes);
// Reads and decodes the file into `lines` (untouched unless read): missing when it does not
// exist, unreadable when it cannot be read or is larger than Ksv::Ranges::max_net_config_file,
// not understood when its text is none of these.
Load_result read_config_file(const std::filesystem::path& path, std::vector<std::u16string>& lines);
// The file bytes of these lines: FF FE, UTF-16 LE, CR LF after every line. A CR or LF inside
// a line is written as a space, so the line structure stays whole.
std::string config_file_bytes(const std::vector<std::u16string>& lines);
// Writes these lines as a configuration file, atomically; not saved, with the reason, when the
// file cannot be written (the old file stays whole).
Save_result save_config_file(const std::filesystem::path& path,
                             const std::vector<std::u16string>& lines);
}  // namespace Ksv
