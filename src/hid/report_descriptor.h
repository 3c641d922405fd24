#pragma once
// Report lengths from a HID report descriptor (on Linux: the report_descriptor file of the
// hidraw device in sysfs). Pure: no device needed.

#include <cstddef>
#include <cstdint>
#include <optional>

struct Report_lengths {
  // Whole report lengths in bytes with the report id byte (present or not, hidapi puts one in
  // front), the longest report of each kind; 0 when the device has none of that kind.
  std::size_t input = 0;
  std::size_t output = 0;
  bool numbered = false;  // the descriptor declares report ids
};

// Sums Report Size x Report Count of the Input and Output main items per report id (global
// items with Push and Pop). Nothing when the descriptor is empty, truncated or declares an
// absurd report.
std::optional<Report_lengths> parse_report_descriptor(const std::uint8_t* data, std::size_t size);

// What the controller uses when the descriptor cannot be read.
inline constexpr std::size_t fallback_report_length = 65;
