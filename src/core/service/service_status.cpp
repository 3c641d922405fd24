/*
 * Turns a Service_state into one English line; recording is tested first, then paused, then the
 * missing adapter, so the first that holds decides the text.
 */
#include "core/service/service_status.h"

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  // The first group takes the one to three leading digits: 12345 gives "12" and then ",345", while
  // 123456 starts with a full "123".
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    out += ',';
    out.append(digits, i, 3);
  }
  return out;
}

namespace {
std::string counted(std::uint64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::string service_status_text(const Service_state& s) {
  const std::string points = counted(s.points, "point", "points");
  if (s.recording)
    return "recording " + counted(s.thermometers, "thermometer", "thermometers") + ", " + points;
  if (s.paused) return "paused, waiting for the adapter; " + points + " so far";
  if (!s.connected) return "waiting for the adapter";
  return "connected, not recording";
}
