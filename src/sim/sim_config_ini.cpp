/*
 * Fills a Sim_config from the [Simulator] section, starting from the struct's defaults and
 * overwriting them with the values it can accept. The small readers share one rule: they write
 * their output after the parse and the range check, so a bad entry leaves what was there. Order
 * matters for the addresses, where the count is applied before the explicit list.
 */
#include "core/settings/ini_file.h"
#include "core/text/numbers.h"
#include "core/text/text.h"
#include "sim/sim_config.h"

namespace {

constexpr char section[] = "Simulator";

std::string narrow(const Ini_file& ini, const char* key) {
  return Ksv::u16_to_utf8(Ksv::trim_controls(ini.read_string(section, key, u"")));
}

void read_rate(const Ini_file& ini, const char* key, double& out) {
  float v = 0;
  if (str_to_float(narrow(ini, key), v) && v >= 0 && v <= 1) out = v;
}

void read_hex(const Ini_file& ini, const char* key, std::uint32_t& out) {
  std::uint32_t v = 0;
  if (str_to_uint(narrow(ini, key), v, 16)) out = v;
}

void read_ms(const Ini_file& ini, const char* key, unsigned& out) {
  // -1 stands for an absent key and fails the range test, so `out` keeps its default.
  const std::int32_t v = ini.read_int(section, key, -1);
  if (v >= 0 && v <= 60000) out = static_cast<unsigned>(v);
}

// A list of hexadecimal addresses separated by commas, spaces or semicolons.
bool parse_addresses(const std::string& text, std::vector<std::uint32_t>& out) {
  std::vector<std::uint32_t> list;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == ';')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != ';') ++i;
    // Reached after trailing separators, as in "1, 2;", where no further address follows.
    if (i == start) break;
    std::uint32_t v = 0;
    // One unreadable item refuses the whole list, and `out` stays as it was.
    if (!str_to_uint(text.substr(start, i - start), v, 16)) return false;
    list.push_back(v);
  }
  if (list.empty()) return false;
  out = std::move(list);
  return true;
}

}  // namespace

Sim_config read_sim_config(const Ini_file& ini) {
  Sim_config c;
  c.enabled = ini.read_bool(section, "Enabled", false);
  if (const auto p = ini.read_string(section, "Product", u""); !p.empty()) c.product = p;
  // An empty serial number is accepted when the key exists, unlike an empty product name, which
  // keeps the default.
  if (ini.has_key(section, "Serial")) c.serial = ini.read_string(section, "Serial", c.serial);

  const std::int32_t count = ini.read_int(section, "Thermometers", 0);
  if (count >= 1 && count <= 64) {
    c.addresses.clear();
    for (std::int32_t i = 1; i <= count; ++i) c.addresses.push_back(static_cast<std::uint32_t>(i));
  }
  // A readable list replaces the numbered addresses: Thermometers=3 alone gives 1, 2, 3, but with
  // Addresses=A,10 the network has 0x0A and 0x10.
  parse_addresses(narrow(ini, "Addresses"), c.addresses);

  read_hex(ini, "Password", c.password);
  read_hex(ini, "Seed", c.seed);
  read_ms(ini, "ReplyDelay", c.reply_delay_ms);
  float v = 0;
  if (str_to_float(narrow(ini, "Temperature"), v) && v >= -200 && v <= 800) c.temperature = v;
  if (str_to_float(narrow(ini, "Step"), v) && v >= -100 && v <= 100) c.step = v;
  if (str_to_float(narrow(ini, "Ro"), v) && v >= 1 && v <= 100000) c.ro = v;
  if (str_to_float(narrow(ini, "Noise"), v) && v >= 0 && v <= 10) c.noise = v;
  read_rate(ini, "SplitRate", c.split_rate);
  read_rate(ini, "ApplyResetRate", c.apply_reset_rate);
  if (str_to_float(narrow(ini, "CoeffError"), v) && v >= -0.5f && v <= 0.5f) c.coeff_error = v;

  Sim_faults& f = c.faults;
  read_rate(ini, "UnplugRate", f.unplug);
  read_rate(ini, "SilenceRate", f.silence);
  read_rate(ini, "GarbageRate", f.garbage);
  read_rate(ini, "ResetRate", f.reset);
  read_rate(ini, "StatusErrorRate", f.status_error);
  read_hex(ini, "ResetBits", f.reset_bits);
  std::uint32_t status = 0;
  read_hex(ini, "ErrorStatus", status);
  // 0 also means an absent or unreadable key; like 1 and anything above a byte, it leaves the
  // default in place.
  if (status >= 2 && status <= 0xFF) f.error_status = static_cast<std::uint8_t>(status);
  read_ms(ini, "ReplugDelay", f.replug_ms);
  return c;
}
