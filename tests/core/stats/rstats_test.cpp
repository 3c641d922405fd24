/*
 * Adds reset causes to an RStats object by address and compares the resulting entries with
 * expected counters. Each entry is flattened by one helper into a vector of address, six cause
 * counters and total, so a single comparison also catches a count that landed in the wrong place.
 * The last suite starts one step earlier: it parses a reply line, decodes its data into a cause
 * and adds that, so parsing, decoding and counting are checked as one path.
 */
#include "core/stats/rstats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol/ksv.h"

namespace {

using Ksv::Reset_cause;

// The order matters: index 0 is the address, 1 to 6 are the causes in the numeric order of
// Reset_cause, 7 is the total. The reply test finds its counter by position, so moving a field
// here breaks it.
std::vector<std::uint32_t> counters(const RStats::Entry& e) {
  return {e.address, e.undef, e.ext, e.pwr, e.wdt, e.soft, e.flash, e.total};
}

TEST(RStats, CountsPerCauseWithTotal) {
  RStats s;
  s.add(0x1A2B, static_cast<unsigned>(Reset_cause::soft));
  s.add(0x1A2B, static_cast<unsigned>(Reset_cause::wdt));
  const auto e = s.entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(counters(e[0]), (std::vector<std::uint32_t>{0x1A2B, 0, 0, 0, 1, 1, 0, 2}));
}

TEST(RStats, EveryCauseHasItsOwnCounterAndSixAndAboveAreIgnored) {
  RStats s;
  for (unsigned cause = 0; cause < 6; ++cause) {
    // Cause c is added c + 1 times, so the counters become 1 to 6 and a swapped pair would show;
    // 1+2+3+4+5+6 gives the total of 21.
    for (unsigned k = 0; k <= cause; ++k) s.add(5, cause);
  }
  s.add(5, 6);
  // Address 9 is new, so an ignored cause must not create an entry either; the size check below
  // depends on it.
  s.add(9, 100);
  const auto e = s.entries();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(counters(e[0]), (std::vector<std::uint32_t>{5, 1, 2, 3, 4, 5, 6, 21}));
}

TEST(RStats, EntriesInAscendingUnsignedAddressOrderAndClearStartsAgain) {
  RStats s;
  // The two addresses with the top bit set would come first if they were compared as signed
  // numbers.
  for (const std::uint32_t a : {0x10u, 0xFFFFFFFFu, 0x2u, 0x80000000u}) s.add(a, 1);
  std::vector<std::uint32_t> order;
  for (const auto& e : s.entries()) order.push_back(e.address);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0x2, 0x10, 0x80000000u, 0xFFFFFFFFu}));
  s.clear();
  EXPECT_TRUE(s.entries().empty());
  s.add(0x10, 2);
  ASSERT_EQ(s.entries().size(), 1u);
  EXPECT_EQ(counters(s.entries()[0]), (std::vector<std::uint32_t>{0x10, 0, 0, 1, 0, 0, 0, 1}));
}

// Replies with status 1 feed the counters through the protocol's cause decoding.
struct Reply_case {
  const char* line;
  Reset_cause cause;
};
class RStats_from_reply : public ::testing::TestWithParam<Reply_case> {};

TEST_P(RStats_from_reply, Cause) {
  const Ksv::Parsed_data p = Ksv::parse_response(GetParam().line);
  ASSERT_FALSE(p.invalid);
  RStats s;
  s.add(p.addr, Ksv::reset_cause(p.data));
  const auto e = s.entries();
  ASSERT_EQ(e.size(), 1u);
  std::vector<std::uint32_t> expected{p.addr, 0, 0, 0, 0, 0, 0, 1};
  // The shift by one skips the address: pwr is cause 2, so index 3 gets the 1.
  expected[1 + static_cast<unsigned>(GetParam().cause)] = 1;
  EXPECT_EQ(counters(e[0]), expected);
}

// Data 02, 03 and 0A all count as pwr, but 09 is undef. Absent or unreadable data also counts as
// undef, and the reply itself must still parse as valid.
INSTANTIATE_TEST_SUITE_P(Table, RStats_from_reply,
                         ::testing::Values(Reply_case{"1A 01 01 02", Reset_cause::pwr},
                                           Reply_case{"1A 01 01 03", Reset_cause::pwr},
                                           Reply_case{"1A 01 01 0A", Reset_cause::pwr},
                                           Reply_case{"1A 01 01 01", Reset_cause::ext},
                                           Reply_case{"1A 01 01 08", Reset_cause::wdt},
                                           Reply_case{"1A 01 01 10", Reset_cause::soft},
                                           Reply_case{"1A 01 01 40", Reset_cause::flash},
                                           Reply_case{"1A 01 01 09", Reset_cause::undef},
                                           Reply_case{"1A 01 01 00", Reset_cause::undef},
                                           Reply_case{"1A 01 01", Reset_cause::undef},
                                           Reply_case{"1A 01 01 1G", Reset_cause::undef}));

}  // namespace
