#pragma once
// ksvmon.ini: UTF-8 INI text. Keeps every line it does not change (comments, unknown keys and
// sections, order) and rewrites only the values it is told to write.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Ini_file {
 public:
  Ini_file() = default;
  // Reads the file; a missing file gives an empty one. Throws Ksv::File_error when it exists
  // but cannot be read or is larger than Ksv::Ranges::max_settings_file.
  explicit Ini_file(const std::filesystem::path& path);

  // Values: booleans "1"/"0" read as integers (non-zero is true); integers in decimal or in
  // hexadecimal after "0x", "0X" or "$"; strings are the rest of the line after "=".
  // Absent keys and invalid numbers give the default. Section and key names match without
  // regard to ASCII case, as INI files on the lab's machines do; the first match counts.
  std::u16string read_string(const std::string& section, const std::string& key,
                             const std::u16string& def) const;
  std::int32_t read_int(const std::string& section, const std::string& key, std::int32_t def) const;
  bool read_bool(const std::string& section, const std::string& key, bool def) const;
  bool has_key(const std::string& section, const std::string& key) const;
  // The keys of every section of that name, in file order, with their values.
  std::vector<std::pair<std::string, std::u16string>> entries(const std::string& section) const;
  // Removes every line of the key in sections of that name; other lines stay.
  void remove_key(const std::string& section, const std::string& key);
  // In one pass: removes the lines of every key of sections of that name for which `drop`
  // holds, then writes `entries` as write_string would one by one (after the last non-blank
  // line of the first such section, or in a new section at the end). Linear in the lines,
  // for sections of thousands of keys.
  void replace_keys(const std::string& section, const std::function<bool(std::string_view)>& drop,
                    const std::vector<std::pair<std::string, std::u16string>>& entries);

  void write_string(const std::string& section, const std::string& key,
                    const std::u16string& value);
  void write_int(const std::string& section, const std::string& key, std::int64_t value);
  void write_bool(const std::string& section, const std::string& key, bool value);

  // The file text as it would be saved, and the atomic save (throws Ksv::File_error).
  std::string text() const;
  void save(const std::filesystem::path& path) const;
  // The remote view's token is a secret: a settings file that holds one is its owner's alone.
  bool holds_secret() const;
  void parse(const std::string& text);

 private:
  // Index of the key's line, or lines_.size() when absent.
  std::size_t find_key(const std::string& section, const std::string& key) const;
  void write_value(const std::string& section, const std::string& key, const std::string& value);

  std::vector<std::string> lines_;  // UTF-8, without line ends
  bool crlf_ = true;
  bool bom_ = false;           // the file began with a UTF-8 byte-order mark
  bool final_newline_ = true;  // the last line had a line end
};
