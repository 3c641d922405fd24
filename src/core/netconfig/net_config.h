#pragma once
// The network configuration: thermometer addresses, unique, in the order they were added, each
// with a description. Its file (lnc.txt, .ncf) is UTF-16 LE with FF FE and CR LF after every
// line: the address line (8 upper-case hex digits), then the description line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

  // Throws Ksv::File_error when the file cannot be written (the old file stays whole).
  void save(const std::filesystem::path& path) const;
  // Does nothing when no file exists; throws Ksv::File_error when it exists but cannot be read.
  void load(const std::filesystem::path& path);

  bool operator==(const Net_config& other) const;

 private:
  std::vector<Node> nodes_;
};

namespace Ksv {
// The lines of a network configuration file (mark skipped, CR LF / CR / LF endings).
std::vector<std::u16string> read_config_lines(const std::string& file_bytes);
// The file bytes of these lines: FF FE, UTF-16 LE, CR LF after every line. A CR or LF inside
// a line is written as a space, so the line structure stays whole.
std::string config_file_bytes(const std::vector<std::u16string>& lines);
}  // namespace Ksv
