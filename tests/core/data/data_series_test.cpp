/*
 * Checks the store of graphs behind a chart: lookup by id, lifetime, values coming in, colours,
 * swapping and the newest time. Each graph owns a line in the chart it was made on, so the tests
 * count the chart's lines to see whether graphs have really gone. Ids are normally unique, but
 * append and set_id can duplicate them, and lookups then go by the first match; a long run of
 * random edits compares the index with a plain search. The last test runs point batches on both
 * kinds of core line.
 */
#include "core/data/data_series.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/data/compact_chart.h"
#include "support/line_batches.h"

namespace {

// Blue is the high byte and red the low one.
constexpr std::uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x00FF00, kBlack = 0x000000,
                        kMagenta = 0xFF00FF;

// Members are destroyed in reverse order, so both charts and the list of clicks outlive the store,
// whose lines and click handler use them.
struct Store_fixture : ::testing::Test {
  In_memory_chart chart;
  In_memory_chart other_chart;  // outlives the store, which may end up holding its lines
  std::vector<std::pair<const Chart_line*, int>> clicks;
  Data_store store{chart,
                   [this](Chart_line& line, int index) { clicks.emplace_back(&line, index); }};

  std::vector<Series_id> ids() const {
    std::vector<Series_id> out;
    for (const auto& g : store) out.push_back(g->id());
    return out;
  }
};

TEST_F(Store_fixture, AddRefusesAnIdThatIsPresentIncludingTheEmptyId) {
  store.add({});
  store.add({0x1A, 1});
  store.add({0x1A, 2});
  // A default id equals {0, 0}, so the second one is refused like any other duplicate.
  store.add({});
  store.add({0x1A, 1});
  EXPECT_EQ(ids(), (std::vector<Series_id>{{0, 0}, {0x1A, 1}, {0x1A, 2}}));
  // A refused add must not leave a line behind in the chart.
  EXPECT_EQ(chart.line_count(), 3);
}

TEST_F(Store_fixture, FindAtAndRemoveTakeTheFirstMatch) {
  store.add({1, 1});
  store.add({2, 1});
  store.at(1)->set_id({1, 1});  // set_id may break uniqueness; lookups then take the first
  store.add({3, 2});
  EXPECT_EQ(store.find({1, 1}), store.at(0));
  EXPECT_FALSE(store.find({9, 9}));
  EXPECT_FALSE(store.at(store.size()));
  EXPECT_FALSE(store.at(1000));
  // Only the first of the two equal ids goes; the one left over was made by set_id.
  store.remove({1, 1});
  EXPECT_EQ(ids(), (std::vector<Series_id>{{1, 1}, {3, 2}}));
  store.remove({7, 7});
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(chart.line_count(), 2);
}

// The index by id against the plain first-match search of the list, through every kind of edit,
// duplicates (appended, or made by set_id) included.
TEST_F(Store_fixture, LookupsByIdMatchAFirstMatchSearchThroughAnyEdits) {
  // On the same chart as the store, so swapping exchanges only the lists of graphs.
  Data_store other(chart, {});
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    // A small generator of its own gives the same edits on every platform. The high bits are used
    // because the low bits of such a generator repeat after a short period.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Only 4 x 3 = 12 ids exist, so duplicates, hits and misses all come up often.
  auto some_id = [&] { return Series_id{next(4), static_cast<std::int32_t>(next(3))}; };
  for (int step = 0; step < 3000; ++step) {
    switch (next(6)) {
      case 0:
        store.add(some_id());
        break;
      case 1:
        // Unlike add, append takes an id that is already present.
        store.append(some_id());
        break;
      case 2:
        store.remove(some_id());
        break;
      case 3:
      case 4:
        // An empty store is passed over: next(0) would divide by zero.
        if (store.size() > 0) store.at(next(store.size()))->set_id(some_id());
        break;
      default:
        store.swap(other);
        break;
    }
    // After each step all 12 ids are looked up, absent ones too, so an index that goes stale is
    // caught at the edit that caused it.
    for (std::uint32_t a = 0; a < 4; ++a) {
      for (std::int32_t n = 0; n < 3; ++n) {
        const Series_id id{a, n};
        int expected = -1;
        for (unsigned i = 0; i < store.size() && expected < 0; ++i) {
          if (store.at(i)->id() == id) expected = static_cast<int>(i);
        }
        ASSERT_EQ(store.index_of(id), expected) << "step " << step;
        ASSERT_EQ(store.find(id),
                  expected < 0 ? Data_ptr() : store.at(static_cast<unsigned>(expected)));
      }
    }
  }
}

TEST_F(Store_fixture, AGraphLivesAsLongAsAHolder) {
  store.add({5, 1});
  // The held pointer shares the graph, so removing it from the store takes it off the list but
  // leaves its line in the chart until reset().
  Data_ptr held = store.find({5, 1});
  store.remove({5, 1});
  EXPECT_EQ(chart.line_count(), 1);
  held.reset();
  EXPECT_EQ(chart.line_count(), 0);
}

TEST_F(Store_fixture, PointAccessOutsideTheLineIsZero) {
  store.add({});
  const Data_ptr g = store.at(0);
  g->add_point(0.5, 23.25);
  EXPECT_EQ(g->count(), 1);
  EXPECT_EQ(g->x(0), 0.5);
  EXPECT_EQ(g->y(0), 23.25);
  EXPECT_EQ(g->x(1), 0.0);
  EXPECT_EQ(g->y(1), 0.0);
  EXPECT_EQ(g->x(-1), 0.0);
}

TEST_F(Store_fixture, AddValuesFeedsValueOneAndTwoOfTheAddressOnly) {
  store.add({0x1A, 2});
  store.add({0x1A, 1});
  store.add({0x1B, 1});
  store.add({0x1A, 0});
  store.find({0x1A, 2})->set_visible(false);  // hidden graphs still receive points

  store.add_values(0x1A, {108.25f}, 0.1);  // one value: nothing
  // The first value goes to number 1 and the second to number 2, whatever order the graphs were
  // added in. The third must not end up in number 0. 108.25 and 21.5 are exact as floats, so the
  // checks below can use equality.
  store.add_values(0x1A, {108.25f, 21.5f, 99.0f}, 0.2);
  store.add_values(0x77, {1.0f, 2.0f}, 0.3);  // no graph linked

  const Data_ptr r = store.find({0x1A, 1}), t = store.find({0x1A, 2});
  ASSERT_EQ(r->count(), 1);
  ASSERT_EQ(t->count(), 1);
  EXPECT_EQ(r->x(0), 0.2);
  EXPECT_EQ(r->y(0), 108.25);
  EXPECT_EQ(t->y(0), 21.5);
  EXPECT_EQ(store.find({0x1B, 1})->count(), 0);
  EXPECT_EQ(store.find({0x1A, 0})->count(), 0);
}

TEST_F(Store_fixture, PaletteCycleIsProcessWideAndCountsDiscardedGraphs) {
  // Tests that ran earlier in the process have moved the cycle on, so the expected colours are
  // counted from here.
  const unsigned start = Data_series::palette_position();
  std::vector<std::uint32_t> colours;
  {
    // This graph is gone before the next ones are made, yet the colour it took is not given back.
    Data_store temporary(chart, {});
    temporary.add({1, 1});
    colours.push_back(temporary.at(0)->color());
  }
  for (std::int32_t n = 1; n <= 5; ++n) {
    store.add({0x10, n});
    colours.push_back(store.at(static_cast<unsigned>(n - 1))->color());
  }
  std::vector<std::uint32_t> expected;
  // start + i can pass the end of the five colours, so palette() has to wrap: with start = 3 the
  // third graph gets colour 5 % 5 = 0.
  for (unsigned i = 0; i < 6; ++i) expected.push_back(Data_series::palette(start + i));
  EXPECT_EQ(colours, expected);
  EXPECT_EQ(colours[0], colours[5]);
  EXPECT_EQ(Data_series::palette_position(), (start + 6) % 5);
  EXPECT_EQ((std::vector<std::uint32_t>{Data_series::palette(0), Data_series::palette(1),
                                        Data_series::palette(2), Data_series::palette(3),
                                        Data_series::palette(4)}),
            (std::vector<std::uint32_t>{kBlue, kRed, kGreen, kBlack, kMagenta}));
}

TEST_F(Store_fixture, ClearValuesKeepsGraphsIdsColoursAndVisibility) {
  store.add({1, 1});
  store.add({1, 2});
  // A colour outside the palette, so that keeping it cannot be confused with being given a new
  // one.
  store.at(0)->set_color(0x123456);
  store.at(1)->set_visible(false);
  store.add_values(1, {1.0f, 2.0f}, 0.5);
  store.clear_values();
  EXPECT_EQ(ids(), (std::vector<Series_id>{{1, 1}, {1, 2}}));
  EXPECT_EQ(store.at(0)->color(), 0x123456u);
  EXPECT_TRUE(store.at(0)->visible());
  EXPECT_FALSE(store.at(1)->visible());
  EXPECT_EQ(store.at(0)->count(), 0);
  EXPECT_EQ(store.at(1)->count(), 0);
}

TEST_F(Store_fixture, SwapThenDestroyingTheOtherStoreRemovesTheOldLines) {
  store.add({1, 1});
  store.add({1, 2});
  {
    Data_store temporary(other_chart, {});
    temporary.add({2, 1});
    // The graphs change stores but each store keeps its own chart. The lines stay in the chart
    // they were made on, so the temporary store now holds two lines of the fixture's chart.
    store.swap(temporary);
    EXPECT_EQ(&temporary.chart(), &other_chart);
    EXPECT_EQ(temporary.size(), 2u);
  }
  // Destroying the temporary store took the two old graphs and their lines with it; the one
  // swapped in still has its line in other_chart.
  EXPECT_EQ(chart.line_count(), 0);
  EXPECT_EQ(other_chart.line_count(), 1);
  EXPECT_EQ(ids(), (std::vector<Series_id>{{2, 1}}));
  EXPECT_EQ(&store.chart(), &chart);
}

TEST_F(Store_fixture, LinesCarryTheStoresClickHandler) {
  store.add({});
  // The cast holds because the fixture's chart makes lines of this type; click() stands in for the
  // user's click on a point.
  auto& line = static_cast<In_memory_line&>(store.at(0)->line());
  line.click(3);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, &line);
  EXPECT_EQ(clicks[0].second, 3);
}

TEST_F(Store_fixture, NewestTimeIsTheLargestXOfShownGraphs) {
  EXPECT_EQ(store.newest_time(), 0.0);
  store.add({1, 1});
  store.add({1, 2});
  store.add({2, 1});
  EXPECT_EQ(store.newest_time(), 0.0);
  store.at(0)->add_point(0.4, 1);
  store.at(0)->add_point(0.2, 1);  // not the last point but the largest X counts
  store.at(1)->add_point(0.9, 1);
  store.at(1)->set_visible(false);
  EXPECT_EQ(store.newest_time(), 0.4);
  store.at(0)->set_visible(false);
  // With every graph hidden the answer is 0, the same as for an empty store.
  EXPECT_EQ(store.newest_time(), 0.0);
  store.at(1)->set_visible(true);
  EXPECT_EQ(store.newest_time(), 0.9);
  // The shown graph now has no points, and the hidden one with 0.4 must not step in for it.
  store.at(1)->clear();
  EXPECT_EQ(store.newest_time(), 0.0);
}

// Both kinds of line go through the same shared check; the callbacks are empty, as nothing is
// added to it here.
TEST(Data_series, PointsInBatchesLandAsPointByPointOnEveryCoreLine) {
  In_memory_chart memory;
  line_batches::expect_batches_as_points(memory, [](const Chart_line&, const Chart_line&) {});
  Compact_chart compact;
  line_batches::expect_batches_as_points(compact, [](const Chart_line&, const Chart_line&) {});
}

}  // namespace
