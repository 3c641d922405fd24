/*
 * Reads the remote view's settings over the defaults of Remote_settings and writes back the
 * switch, address, port and token. A value that fails its check leaves the default in place and
 * raises no error. The trusted list and the metrics file are read but not written here, so their
 * lines stay as the user typed them.
 */
#include "core/settings/remote_settings.h"

#include <algorithm>
#include <random>

#include "core/settings/ini_file.h"
#include "core/text/text.h"

namespace {

constexpr const char* section = "Remote";

std::string trimmed(const std::u16string& text) {
  std::string s = Ksv::u16_to_utf8(text);
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
  return s;
}

bool visible_ascii(const std::string& s) {
  // Bytes of non-ASCII characters fail whether char is signed or not. An empty string passes,
  // hence the separate test for the address.
  return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

}  // namespace

Remote_settings read_remote_settings(const Ini_file& ini) {
  Remote_settings s;
  s.enabled = ini.read_bool(section, "Enabled", s.enabled);
  const std::string bind = trimmed(ini.read_string(section, "Bind", u""));
  if (!bind.empty() && visible_ascii(bind)) s.bind = bind;
  const std::int32_t port = ini.read_int(section, "Port", s.port);
  if (port >= 0 && port <= 65535) s.port = port;
  const std::string token = trimmed(ini.read_string(section, "Token", u""));
  if (visible_ascii(token)) s.token = token;
  // "Trusted=" sets an empty list, while an absent key keeps the default.
  if (ini.has_key(section, "Trusted"))
    s.trusted = trimmed(ini.read_string(section, "Trusted", u""));
  s.metrics_file = Ksv::utf8_to_u16(trimmed(ini.read_string(section, "MetricsFile", u"")));
  return s;
}

void write_remote_settings(Ini_file& ini, const Remote_settings& s) {
  // Leaves the file untouched while the feature is unused. Once "Enabled" is there, switching off
  // must be written too.
  if (!s.enabled && s.token.empty() && !ini.has_key(section, "Enabled")) return;
  ini.write_bool(section, "Enabled", s.enabled);
  ini.write_string(section, "Bind", Ksv::utf8_to_u16(s.bind));
  ini.write_int(section, "Port", s.port);
  ini.write_string(section, "Token", Ksv::utf8_to_u16(s.token));
}

namespace Ksv {

std::string new_remote_token() {
  // std::random_device reads the kernel's random source (getrandom) in libstdc++.
  std::random_device rd;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = rd();
    // Highest digit first with leading zeros kept: each word gives 8 digits, the token always 32.
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(word >> shift) & 0xF];
  }
  return out;
}

}  // namespace Ksv
