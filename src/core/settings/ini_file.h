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

#include "core/fileio/load_result.h"
#include "core/fileio/save_result.h"

class Ini_file {
 public:
  Ini_file() = default;
  // Reads the file into this one: read, or missing, or unreadable (it exists but cannot be read
  // or is larger than Ksv::Ranges::max_settings_file) with the reason. Unless read, the content
  // is unchanged (a new Ini_file stays empty).
  Ksv::Load_result load(const std::filesystem::path& path);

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

  // The file text as it would be saved, and the atomic save: not saved, with the reason, when
  // the file cannot be written (the old file stays whole).
  std::string text() const;
  Ksv::Save_result save(const std::filesystem::path& path) const;
  // Reads the file again (keys others wrote meanwhile are kept), lets `edit` change it and saves
  // it when `edit` returns true (false: nothing to write, not a failure). A file that exists and
  // cannot be read is never written over: a failure with the read's reason.
  static Ksv::Save_result update(const std::filesystem::path& path,
                                 const std::function<bool(Ini_file&)>& edit);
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
