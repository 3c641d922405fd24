// ksvmon.ini with large values and a large file, built from a short script so that the fuzzer
// reaches both within a few bytes: every record sets one integer key to a long, signed,
// hexadecimal or garbled number, or repeats a block of lines (up to past the size limit). The
// file is read from the disk as the program reads it. Every setting comes out inside its range,
// and what the close writes back is in range too and reads back as written.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/app_settings.h"
#include "core/settings/ini_file.h"
#include "core/settings/setting_ranges.h"
#include "fuzz_check.h"
#include "support/temp_dir.h"

namespace {

namespace R = Ksv::Ranges;

struct Key {
  const char* section;
  const char* name;
};
constexpr Key keys[] = {
    {"Form", "width"},     {"Form", "height"},      {"Form", "left"},     {"Form", "top"},
    {"Form", "maximized"}, {"App", "Polling_time"}, {"App", "Net_nodes"}, {"App", "NetCfg"},
    {"Timing", "timeout"}, {"Timing", "waiting"},   {"Timing", "update"}, {"Net", "pass"},
    {"Net", "broadcast"},  {"Chart", "MaxY"},       {"Chart", "RAxis"},   {"Chart", "Frame"},
    {"Adapters", "A1"},    {"Adapters", "A64"},
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A number as a user or a broken tool might write it: many digits, a sign, a base prefix.
std::string number(Reader& in) {
  const std::uint8_t form = in.byte();
  std::string v;
  if (form & 0x01) v += '-';
  if (form & 0x02) v += '+';
  if (form & 0x04) v += (form & 0x08) ? "0x" : "$";
  const std::size_t digits = 1 + in.byte() % 40;
  static constexpr char hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < digits; ++i) {
    const std::uint8_t b = in.byte();
    v += (form & 0x04) ? hex[b % 16] : static_cast<char>('0' + b % 10);
  }
  if (form & 0x10) v += static_cast<char>(in.byte());  // a stray character: not a number
  if (form & 0x20) v = " " + v + "\t";
  return v;
}

std::filesystem::path scratch() {
  static const Temp_dir dir;
  return dir / "ksvmon.ini";
}

void check_ranges(const Start_settings& s) {
  FUZZ_CHECK(R::form_width.contains(s.form.width) && R::form_height.contains(s.form.height));
  FUZZ_CHECK(R::form_left.contains(s.form.left) && R::form_top.contains(s.form.top));
  FUZZ_CHECK(R::polling_time.contains(s.app.polling_time));
  FUZZ_CHECK(R::net_nodes.contains(s.app.net_nodes));
  FUZZ_CHECK(R::timeout.contains(s.timing.timeout) && R::waiting.contains(s.timing.waiting));
  FUZZ_CHECK(R::update.contains(s.net_params.update));
  FUZZ_CHECK(s.chart.max_y >= R::max_y.min && s.chart.max_y <= R::max_y.max);
  FUZZ_CHECK(R::raxis.contains(s.chart.raxis) && R::frame.contains(s.chart.frame));
  FUZZ_CHECK(s.product_names.size() <= R::max_adapters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  std::string text;
  std::string last_block;
  while (in.more()) {
    const std::uint8_t op = in.byte();
    if (op >= 0xF0) {
      // Repeat what was written since the last repeat, up to a little past the size limit.
      const std::size_t times = 1 + static_cast<std::size_t>(in.byte()) * 256;
      const std::string block =
          last_block.empty() ? std::string("; a comment line\r\n") : last_block;
      const std::size_t most = R::max_settings_file + (64u << 10);
      const std::size_t room = most > text.size() ? most - text.size() : 0;
      const std::size_t n = std::min(times, room / block.size());
      for (std::size_t i = 0; i < n; ++i) text += block;
      last_block.clear();
      continue;
    }
    const Key& k = keys[op % std::size(keys)];
    const std::string line =
        std::string("[") + k.section + "]\r\n" + k.name + "=" + number(in) + "\r\n";
    text += line;
    last_block += line;
  }

  const std::filesystem::path path = scratch();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  Ini_file ini;
  if (ini.load(path).failed()) {
    // Refused for its size only: the program then starts with the defaults.
    FUZZ_CHECK(text.size() > R::max_settings_file);
    return 0;
  }
  FUZZ_CHECK(text.size() <= R::max_settings_file);
  const Start_settings s = load_start_settings(ini);
  check_ranges(s);

  // What is written back at close is the value in use, in range, and reads back so.
  Close_settings c;
  c.app = s.app;
  c.form = s.form;
  c.chart.raxis = s.chart.raxis;
  c.chart.frame = s.chart.frame;
  c.chart.max_y = s.chart.max_y;
  store_close_settings(ini, c);
  const Start_settings r = load_start_settings(ini);
  check_ranges(r);
  FUZZ_CHECK(r.app.polling_time == s.app.polling_time);
  FUZZ_CHECK(r.form.width == s.form.width && r.form.height == s.form.height);
  FUZZ_CHECK(r.form.left == s.form.left && r.form.top == s.form.top);
  FUZZ_CHECK(r.chart.max_y == s.chart.max_y && r.chart.raxis == s.chart.raxis);
  FUZZ_CHECK(r.chart.frame == s.chart.frame);
  return 0;
}
