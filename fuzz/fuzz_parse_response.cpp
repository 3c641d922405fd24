// Ksv::parse_response and the consumers of its result on any reply line.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/protocol/ksv.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const Ksv::Parsed_data r = Ksv::parse_response(line);
  if (r.invalid) {
    FUZZ_CHECK(r.addr == 0 && r.cmd == 0 && r.status == 0 && r.data.empty());
    return 0;
  }
  for (const std::string& token : r.data) {
    FUZZ_CHECK(!token.empty());
    FUZZ_CHECK(token.find_first_of(" \t") == std::string::npos);
  }
  for (const float v : Ksv::to_values(r.data)) FUZZ_CHECK(std::isfinite(v));
  FUZZ_CHECK(Ksv::reset_cause(r.data) <= 5);
  (void)Ksv::device_status_text(r.status);

  // Written back in the request field form, the reply parses to the same fields.
  std::string again =
      Ksv::format_int(r.addr) + ' ' + Ksv::format_int(r.cmd) + ' ' + Ksv::format_int(r.status);
  for (const std::string& token : r.data) again += ' ' + token;
  const Ksv::Parsed_data r2 = Ksv::parse_response(again);
  FUZZ_CHECK(!r2.invalid);
  FUZZ_CHECK(r2.addr == r.addr && r2.cmd == r.cmd && r2.status == r.status);
  FUZZ_CHECK(r2.data == r.data);
  return 0;
}
