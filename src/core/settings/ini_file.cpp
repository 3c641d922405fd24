/*
 * Holds an INI file as a list of lines plus three flags (byte-order mark, CRLF, final line end),
 * from which text() builds the file again. Nothing is indexed: reads and single writes go through
 * find_key, which scans the lines from the top, so an edit is visible to the next read at once. A
 * write changes the text after "=" or inserts a line, which is how comments and unknown keys
 * survive. Changes stay in memory until save; update wraps load, edit and save into one step.
 */
#include "core/settings/ini_file.h"

#include <string_view>

#include "core/fileio/atomic_file.h"
#include "core/settings/setting_ranges.h"
#include "core/text/text.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds A to Z only. Other bytes, such as those of UTF-8 letters, must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section named by a "[name]" line; false for any other line.
bool section_of(std::string_view line, std::string_view& name) {
  // Text after the "]" is ignored, so "[ Net ] x" names "Net". A "[" line without "]" is neither a
  // section nor a key, and the section before it goes on.
  const std::string_view t = trim(line);
  if (t.empty() || t.front() != '[') return false;
  const auto close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = trim(t.substr(1, close - 1));
  return true;
}

// A "key=value" line; comments (";" or "#") and lines without "=" are not keys.
bool key_of(std::string_view line, std::string_view& key, std::size_t& eq) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
  // The position is taken in the untrimmed line, so callers can cut the value from that same line
  // at eq + 1.
  eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(line.substr(0, eq));
  return !key.empty();
}

// Decimal, or hexadecimal after "0x", "0X" or "$" (a 32-bit pattern); an optional sign.
bool parse_int(std::string_view s, std::int32_t& out) {
  // `out` is set only on success; read_int relies on that to keep its default.
  s = trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : s) {
    int d = 99;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d >= base) return false;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checked after each digit, so the 64-bit value is below 2^32 before the next multiplication
    // and cannot overflow however long the text is.
    if (value > 0xFFFFFFFFull) return false;
  }
  std::int64_t v;
  if (base == 16) {
    // The pattern is taken as two's complement: "$FFFFFFFF" reads as -1.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  } else {
    v = static_cast<std::int64_t>(value);
    // 2147483648 passes only with a minus sign, as the lowest 32-bit value. `v` has 64 bits, so
    // negating it below cannot overflow.
    if (v > (negative ? 2147483648LL : 2147483647LL)) return false;
  }
  out = static_cast<std::int32_t>(negative ? -v : v);
  return true;
}

}  // namespace

Ksv::Load_result Ini_file::load(const std::filesystem::path& path) {
  std::string bytes;
  Ksv::Load_result r = Ksv::load_whole_file(path, bytes, Ksv::Ranges::max_settings_file);
  if (r.read()) parse(bytes);
  return r;
}

void Ini_file::parse(const std::string& text) {
  lines_.clear();
  std::string_view t = text;
  bom_ = t.substr(0, kBom.size()) == kBom;
  if (bom_) t.remove_prefix(kBom.size());
  const auto first_lf = t.find('\n');
  // The first line end decides for the whole file, and text() writes that kind everywhere. A text
  // without any line end counts as CRLF.
  crlf_ = first_lf == std::string_view::npos || (first_lf > 0 && t[first_lf - 1] == '\r');
  final_newline_ = t.empty() || t.back() == '\n';
  while (!t.empty()) {
    const auto lf = t.find('\n');
    std::string_view line = t.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    // Without a further line feed the rest is the last line. "a\nb" and "a\nb\n" both give two
    // lines; final_newline_ tells them apart.
    t.remove_prefix(lf == std::string_view::npos ? t.size() : lf + 1);
  }
}

std::string Ini_file::text() const {
  const std::string_view eol = crlf_ ? "\r\n" : "\n";
  std::string out;
  if (bom_) out += kBom;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || final_newline_) out += eol;
  }
  return out;
}

// The value is not trimmed here, so a token of blanks counts as a secret too.
bool Ini_file::holds_secret() const { return !read_string("Remote", "Token", u"").empty(); }

Ksv::Save_result Ini_file::save(const std::filesystem::path& path) const {
  return Ksv::save_result_of([&] {
    // holds_secret() looks at the lines about to be written, so a token added by the current edit
    // already counts for this save.
    Ksv::write_file_atomic(path, text(), Ksv::default_durability(), holds_secret());
    return true;
  });
}

Ksv::Save_result Ini_file::update(const std::filesystem::path& path,
                                  const std::function<bool(Ini_file&)>& edit) {
  // A missing file is no failure: `edit` then starts from an empty Ini_file. When it returns
  // false, its changes are dropped with this local object.
  Ini_file ini;
  if (Ksv::Load_result read = ini.load(path); read.failed())
    return Ksv::Save_result::failure(std::move(read.reason));
  return edit(ini) ? ini.save(path) : Ksv::Save_result::done();
}

// `inside` is set anew at each section line, so a key in a second block of the same section is
// found as well.
std::size_t Ini_file::find_key(const std::string& section, const std::string& key) const {
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name, k;
    std::size_t eq = 0;
    if (section_of(lines_[i], name)) {
      inside = same_name(name, section);
    } else if (inside && key_of(lines_[i], k, eq) && same_name(k, key)) {
      return i;
    }
  }
  return lines_.size();
}

bool Ini_file::has_key(const std::string& section, const std::string& key) const {
  return find_key(section, key) < lines_.size();
}

// Repeated keys are all returned, so a caller that stores them in turn ends with the last one,
// whereas read_string takes the first.
std::vector<std::pair<std::string, std::u16string>> Ini_file::entries(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::u16string>> out;
  bool inside = false;
  for (const std::string& line : lines_) {
    std::string_view name, k;
    std::size_t eq = 0;
    if (section_of(line, name))
      inside = same_name(name, section);
    else if (inside && key_of(line, k, eq))
      out.emplace_back(std::string(k), Ksv::utf8_to_u16(line.substr(eq + 1)));
  }
  return out;
}

void Ini_file::remove_key(const std::string& section, const std::string& key) {
  // Erasing shifts the later lines, so the index is searched afresh each time until find_key
  // reports the key absent.
  for (std::size_t i = find_key(section, key); i < lines_.size(); i = find_key(section, key))
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::u16string Ini_file::read_string(const std::string& section, const std::string& key,
                                     const std::u16string& def) const {
  const std::size_t i = find_key(section, key);
  if (i == lines_.size()) return def;
  // Blanks around the value are kept. "Key=" gives an empty string, not the default; that is for
  // an absent key.
  return Ksv::utf8_to_u16(lines_[i].substr(lines_[i].find('=') + 1));
}

std::int32_t Ini_file::read_int(const std::string& section, const std::string& key,
                                std::int32_t def) const {
  const std::size_t i = find_key(section, key);
  if (i == lines_.size()) return def;
  std::int32_t value = def;
  // The whole value must be a number: "80 ; note" gives the default, since a comment after a value
  // is not recognised.
  return parse_int(std::string_view(lines_[i]).substr(lines_[i].find('=') + 1), value) ? value
                                                                                       : def;
}

bool Ini_file::read_bool(const std::string& section, const std::string& key, bool def) const {
  // Words are not understood: "true" is no number and gives the default.
  return read_int(section, key, def ? 1 : 0) != 0;
}

void Ini_file::write_value(const std::string& section, const std::string& key,
                           const std::string& value) {
  std::size_t i = find_key(section, key);
  if (i < lines_.size()) {
    // The part up to "=" stays as the user spelled it: writing 7 over "port = 5" gives "port =7".
    lines_[i] = lines_[i].substr(0, lines_[i].find('=') + 1) + value;
    return;
  }
  const std::string line = key + "=" + value;
  // A new key goes after the last non-blank line of the first section of that name.
  for (i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (!section_of(lines_[i], name) || !same_name(name, section)) continue;
    std::size_t at = i + 1;
    for (std::size_t j = i + 1; j < lines_.size() && !section_of(lines_[j], name); ++j) {
      // Blank lines at the end of the section are passed over, so the empty line before the next
      // section still separates the two after the insertion.
      if (!trim(lines_[j]).empty()) at = j + 1;
    }
    if (at == lines_.size()) final_newline_ = true;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
    return;
  }
  lines_.push_back("[" + section + "]");
  lines_.push_back(line);
  final_newline_ = true;
}

namespace {
// A value as write_string puts it: a line break would end it early.
std::string value_text(const std::u16string& value) {
  std::string v = Ksv::u16_to_utf8(value);
  // Replaced byte by byte, so "\r\n" becomes two spaces. Bytes of multi-byte UTF-8 characters are
  // never CR or LF.
  for (char& c : v) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return v;
}
}  // namespace

// The new entries are not compared with the lines that stay, so `drop` must hold for their keys
// too; otherwise an old line remains, and being possibly first in the file, it would win in
// read_string.
void Ini_file::replace_keys(const std::string& section,
                            const std::function<bool(std::string_view)>& drop,
                            const std::vector<std::pair<std::string, std::u16string>>& entries) {
  std::vector<std::string> kept;
  kept.reserve(lines_.size() + entries.size() + 1);
  bool inside = false;
  for (std::string& line : lines_) {
    std::string_view name, k;
    std::size_t eq = 0;
    if (section_of(line, name)) {
      inside = same_name(name, section);
    } else if (inside && key_of(line, k, eq) && drop(k)) {
      continue;
    }
    // Moved only after the tests above, because `k` and `name` point into the line.
    kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
  // With nothing to add, a missing section is not created.
  if (entries.empty()) return;
  std::vector<std::string> added;
  added.reserve(entries.size());
  for (const auto& [key, value] : entries) added.push_back(key + "=" + value_text(value));
  // Where write_string would put the first new key; the others follow it.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (!section_of(lines_[i], name) || !same_name(name, section)) continue;
    std::size_t at = i + 1;
    for (std::size_t j = i + 1; j < lines_.size() && !section_of(lines_[j], name); ++j) {
      if (!trim(lines_[j]).empty()) at = j + 1;
    }
    if (at == lines_.size()) final_newline_ = true;
    // One insert for the whole block moves the lines after it once, not once per entry.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return;
  }
  lines_.push_back("[" + section + "]");
  lines_.insert(lines_.end(), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  final_newline_ = true;
}

void Ini_file::write_string(const std::string& section, const std::string& key,
                            const std::u16string& value) {
  write_value(section, key, value_text(value));
}

void Ini_file::write_int(const std::string& section, const std::string& key, std::int64_t value) {
  write_value(section, key, std::to_string(value));
}

void Ini_file::write_bool(const std::string& section, const std::string& key, bool value) {
  write_value(section, key, value ? "1" : "0");
}
