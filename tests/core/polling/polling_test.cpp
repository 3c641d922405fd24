// The polling period.

#include "core/polling/polling.h"

#include <gtest/gtest.h>

namespace {

struct Period_case {
  std::uint32_t timeout, waiting, update, polling_time, n, expected;
};

class Poll_period : public ::testing::TestWithParam<Period_case> {};

TEST_P(Poll_period, FollowsTheSettingsAndTheNumberOfThermometers) {
  const Period_case c = GetParam();
  EXPECT_EQ(poll_period(c.timeout, c.waiting, c.update, c.polling_time, c.n), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Poll_period,
    ::testing::Values(Period_case{250, 300, 600, 1, 0, 1000},
                      Period_case{250, 300, 600, 1, 1, 1000}, Period_case{250, 300, 600, 1, 2, 500},
                      Period_case{250, 300, 600, 1, 3, 333}, Period_case{250, 300, 600, 1, 4, 310},
                      Period_case{250, 300, 600, 1, 7, 310}, Period_case{250, 300, 600, 0, 0, 600},
                      Period_case{250, 300, 600, 0, 1, 600}, Period_case{250, 300, 600, 0, 2, 310},
                      Period_case{250, 300, 600, 0, 4, 310},
                      // A longer time-out sets the bound, too.
                      Period_case{500, 300, 600, 0, 3, 510},
                      // `update` takes over as soon as the bound times n falls short of it.
                      Period_case{250, 300, 610, 0, 2, 610},
                      Period_case{250, 300, 1210, 0, 4, 1210},
                      Period_case{250, 300, 305, 0, 1, 310},
                      // Negative settings read from the file are huge unsigned numbers.
                      Period_case{0xFFFFFFFF, 300, 600, 1, 1, 0xFFFFFFFF},
                      Period_case{250, 300, 600, 5000000, 1, 5000000u * 1000u}));

}  // namespace
