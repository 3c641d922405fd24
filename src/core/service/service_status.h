#pragma once
// The recorder's one line of status for the service manager (systemctl status shows it), in
// plain English for the administrator: "recording 4 thermometers, 12,345 points", "waiting for
// the adapter", ...

#include <cstdint>
#include <string>

struct Service_state {
  bool connected = false;  // an adapter is attached
  bool recording = false;  // points are being recorded
  bool paused = false;     // a recording waits for its lost adapter
  std::size_t thermometers = 0;
  std::uint64_t points = 0;  // stored in the recording so far
};

// 12345 as "12,345".
std::string grouped(std::uint64_t n);
std::string service_status_text(const Service_state& s);
