#pragma once
// [Remote] of ksvmon.ini: the remote view (HTTP page, JSON and /metrics) and the metrics file.
// Off by default and bound to loopback; the token is made when the user first switches the view
// on in the settings dialog. Shared by the window program and the recorder service.

#include <cstdint>
#include <string>

class Ini_file;

struct Remote_settings {
  bool enabled = false;            // Enabled
  std::string bind = "127.0.0.1";  // Bind: the address to listen on
  std::int32_t port = 9466;        // Port, 1..65535
  std::string token;               // Token: visible ASCII, no spaces; empty: trusted set only
  std::string trusted = "127.0.0.1,::1";  // Trusted: addresses and subnets needing no token
  std::u16string metrics_file;            // MetricsFile: empty for none
  bool operator==(const Remote_settings&) const = default;
};

// Absent or malformed keys give their defaults (a port out of range, a token with spaces or
// control characters).
Remote_settings read_remote_settings(const Ini_file& ini);
// Writes Enabled, Bind, Port and Token (Trusted and MetricsFile are the file's own: they stay as
// they are); nothing while the view was never switched on nor given a token, so that files of
// programs that never used it are not filled with it.
void write_remote_settings(Ini_file& ini, const Remote_settings& s);

namespace Ksv {
// 128 bits of the system's random source as 32 lower-case hexadecimal digits.
std::string new_remote_token();
}  // namespace Ksv
