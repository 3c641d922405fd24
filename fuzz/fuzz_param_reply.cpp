// The parameters dialog's judging of a link event: the first byte picks the exchange code, the
// rest is the reply line. The verdict agrees with the parsed reply, counts a reset report once
// and only then, and never fills more than the dialog's four fields.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/params/param_sequence.h"
#include "core/protocol/ksv.h"
#include "core/stats/rstats.h"
#include "core/text/text.h"
#include "fuzz_check.h"

namespace {

std::uint64_t total(const RStats& stats) {
  std::uint64_t n = 0;
  for (const RStats::Entry& e : stats.entries()) n += e.total;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Mostly a reply that arrived; else every failure the link reports, and codes it never sends.
  static constexpr int codes[] = {Ksv::ok,
                                  Ksv::ok,
                                  Ksv::ok,
                                  Ksv::ok,
                                  Ksv::transmit_failed,
                                  Ksv::receive_failed,
                                  Ksv::timeout_elapsed,
                                  Ksv::time_violation,
                                  Ksv::no_adapter,
                                  1,
                                  2,
                                  3,
                                  -100,
                                  100};
  const auto code = static_cast<Ksv::Exchange_status>(codes[data[0] % std::size(codes)]);
  // A line as the link gives it: never a CR, LF or NUL in it (the link's own harness holds it).
  std::string text;
  for (std::size_t i = 1; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c != '\r' && c != '\n' && c != '\0') text += c;
  }

  RStats stats;
  stats.add(0x5EED, 1);
  const Ksv::Reply_verdict v = Ksv::judge_reply(code, text, stats);
  FUZZ_CHECK(v.values.size() <= 4);
  // Every code the link sends has its message (ones it never sends have none).
  // The dialog's own codes (1 to 3) are no link outcome, but have messages in the same table.
  const bool known = code >= Ksv::no_adapter && code <= 3;
  if (known) FUZZ_CHECK(v.failed == !v.message().empty());
  if (code != Ksv::ok) {
    FUZZ_CHECK(v.failed && v.link == code && !v.fault && v.values.empty());
    FUZZ_CHECK(total(stats) == 1);
    return 0;
  }

  const Ksv::Parsed_data reply = Ksv::parse_response(text);
  if (reply.invalid) {
    FUZZ_CHECK(v.failed && v.fault == Ksv::Reply_fault::invalid_response && v.values.empty());
    FUZZ_CHECK(total(stats) == 1);
    return 0;
  }
  const bool reset = reply.status == static_cast<std::uint8_t>(Ksv::Device_status::reset);
  FUZZ_CHECK(total(stats) == (reset ? 2u : 1u));
  if (reset && reply.addr != 0x5EED) {
    const auto entries = stats.entries();
    bool counted = false;
    for (const RStats::Entry& e : entries) counted |= e.address == reply.addr && e.total == 1;
    FUZZ_CHECK(counted);
  }
  if (v.failed) {
    FUZZ_CHECK(v.values.empty());
    FUZZ_CHECK(v.fault.has_value() && v.link == Ksv::ok);
    if (v.fault == Ksv::Reply_fault::device_status)
      FUZZ_CHECK(v.status == reply.status && reply.status > 1);
    if (v.fault != Ksv::Reply_fault::invalid_response) FUZZ_CHECK(reply.cmd != 0x01);
    return 0;
  }
  // Accepted: a 01 reply, a soft reset after a write, or status 0.
  FUZZ_CHECK(
      reply.cmd == 0x01 || reply.status == 0 ||
      (reset && Ksv::reset_cause(reply.data) == static_cast<unsigned>(Ksv::Reset_cause::soft)));
  const bool fills = reply.status == 0 && (reply.cmd >= 0x02 && reply.cmd <= 0x04);
  if (!fills) {
    FUZZ_CHECK(v.values.empty());
    return 0;
  }
  FUZZ_CHECK(v.values.size() == std::min<std::size_t>(reply.data.size(), 4));
  for (std::size_t i = 0; i < v.values.size(); ++i) {
    FUZZ_CHECK(v.values[i] == Ksv::utf8_to_u16(reply.data[i]));
    FUZZ_CHECK(v.values[i].find_first_of(u"\r\n") == std::u16string::npos);
  }
  return 0;
}
