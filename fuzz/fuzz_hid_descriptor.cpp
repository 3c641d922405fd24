// The HID report descriptor parser on any bytes (what a device's sysfs report_descriptor holds):
// no read past the end, lengths within what a HID report can be, and the same answer for the
// same reports in front of any number of items that declare nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "hid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: a read one byte past the end is caught by the sanitizers.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::optional<Report_lengths> r =
      parse_report_descriptor(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  if (size == 0) FUZZ_CHECK(!r);
  if (!r) return 0;
  // A report is at most 0xFFFF bytes of data after its id byte.
  FUZZ_CHECK(r->input <= 0xFFFF + 1 && r->output <= 0xFFFF + 1);
  FUZZ_CHECK(r->input != 1 && r->output != 1);  // a report with data has at least one byte

  // Usage Page and End Collection items change no report length: put in front, the answer
  // stays the same.
  std::vector<std::uint8_t> padded = {0x05, 0x01, 0xC0, 0x06, 0x00, 0xFF};
  padded.insert(padded.end(), bytes.begin(), bytes.end());
  const std::optional<Report_lengths> p = parse_report_descriptor(padded.data(), padded.size());
  FUZZ_CHECK(p.has_value());
  FUZZ_CHECK(p->input == r->input && p->output == r->output && p->numbered == r->numbered);
  return 0;
}
