/*
 * Pins the graph file format from both sides: the bytes that write_graph_data makes, and what
 * read_graph_data and read_graph_stream accept, repair or refuse. A block is a header with id,
 * colour and visible flag, followed by lines of x and y. Most read tests turn the store into plain
 * Graph_view values and compare those, also after a failed read, since the graphs before the
 * damage are kept. The stream tests vary the block size, cancel or break the second pass, and the
 * round trips join writing and reading, in the end through a real file.
 */
#include "core/data/graph_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "core/fileio/atomic_file.h"
#include "support/temp_dir.h"

namespace {

// ---- number form -------------------------------------------------------------------------

class General6 : public ::testing::TestWithParam<double> {};

// The largest finite results need far less than 64 characters, as %g keeps six significant digits
// and moves to an exponent for very large or small values.
TEST_P(General6, MatchesPrintfByteForByte) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%g", GetParam());
  EXPECT_EQ(Ksv::format_general6(GetParam()), expected);
}

// Several values sit at the edges of the form: 0.0001 is still written plainly but 1e-5 gets an
// exponent, and 999999.4 gives 999999 while 999999.5 rounds up to 1e+06.
INSTANTIATE_TEST_SUITE_P(Table, General6,
                         ::testing::Values(10.0 / 86400, 1.0 / 24, 23.45678, 100.0, 0.0, -0.0, 1e-5,
                                           0.0001, 0.00012345678, 123456.0, 999999.4, 999999.5,
                                           1234567.0, -3.14159, 1e100, -2.5e-300, 5e-324, 1.5, 1e15,
                                           HUGE_VAL, -HUGE_VAL));

// Literal texts, so the form is pinned without printf as well. 10/86400 is 0.00011574074..., cut
// to six significant digits; 1234567 has seven digits before the point and so takes an exponent.
TEST(General6, KnownForms) {
  EXPECT_EQ(Ksv::format_general6(10.0 / 86400), "0.000115741");
  EXPECT_EQ(Ksv::format_general6(1.0 / 24), "0.0416667");
  EXPECT_EQ(Ksv::format_general6(23.45678), "23.4568");
  EXPECT_EQ(Ksv::format_general6(100), "100");
  EXPECT_EQ(Ksv::format_general6(1e-5), "1e-05");
  EXPECT_EQ(Ksv::format_general6(1234567), "1.23457e+06");
}

// ---- store helpers -----------------------------------------------------------------------

struct Graph_view {
  Series_id id;
  std::uint32_t color;
  bool visible;
  std::vector<std::pair<double, double>> points;
  // Compares the doubles exactly, so expected points must be the very values the reader parses.
  bool operator==(const Graph_view&) const = default;
};

// Copies the values out of the store, so a view taken before a read stays as it was and can be
// compared with one taken after it.
std::vector<Graph_view> view_of(const Data_store& store) {
  std::vector<Graph_view> out;
  for (const auto& g : store) {
    Graph_view v{g->id(), g->color(), g->visible(), {}};
    for (int i = 0; i < g->count(); ++i) v.points.emplace_back(g->x(i), g->y(i));
    out.push_back(v);
  }
  return out;
}

// GoogleTest finds this by its name and namespace and uses it in failure messages. It shows only
// the number of points, so two views that differ just in a point print alike.
void PrintTo(const Graph_view& v, std::ostream* os) {
  *os << "(" << std::hex << v.id.address << std::dec << " " << v.id.value_number << ") " << std::hex
      << v.color << std::dec << " " << v.visible << " points " << v.points.size();
}

// ---- writing -----------------------------------------------------------------------------

TEST(Graph_write, GoldenBytes) {
  In_memory_chart chart;
  Data_store store(chart, {});
  // An empty store writes nothing, yet the reader refuses an empty text, so this one case does not
  // survive a round trip.
  EXPECT_EQ(Ksv::write_graph_data(store), "");
  store.add({0x1A, 1});
  // The address is hex padded to at least six digits, so 1a becomes 00001a while ffffffff keeps
  // its eight. The value number is signed decimal and written as it is, though the reader turns -3
  // into 0.
  store.add({0xFFFFFFFF, -3});
  store.add({});
  store.at(0)->set_color(0xFF0000);
  store.at(0)->add_point(10.0 / 86400, 23.45678);
  store.at(0)->add_point(1.0 / 24, 100);
  store.at(1)->set_color(0xFFFFFFFF);
  store.at(2)->set_color(0xFF);
  store.at(2)->set_visible(false);
  store.at(2)->add_point(1e-5, -1234567);
  EXPECT_EQ(Ksv::write_graph_data(store),
            "(00001a 1) ff0000 1\r\n"
            "0.000115741 23.4568\r\n"
            "0.0416667 100\r\n"
            "(ffffffff -3) ffffffff 1\r\n"
            "(000000 0) ff 0\r\n"
            "1e-05 -1.23457e+06\r\n");
}

// ---- reading -----------------------------------------------------------------------------

struct Read_case {
  // Becomes the last part of the test's name, so it must be unique and hold no spaces or
  // punctuation.
  const char* name;
  const char* text;
  bool good;
  // What the store must hold afterwards, also when good is false.
  std::vector<Graph_view> graphs;
};

class Graph_read : public ::testing::TestWithParam<Read_case> {};

TEST_P(Graph_read, StoreAndState) {
  In_memory_chart chart;
  Data_store store(chart, {});
  EXPECT_EQ(Ksv::read_graph_data(GetParam().text, store), GetParam().good);
  EXPECT_EQ(view_of(store), GetParam().graphs);
  // The chart must hold one line per graph, so a refused block may not leave a line behind.
  EXPECT_EQ(chart.line_count(), static_cast<int>(store.size()));
}

// Read in blocks, down to one byte, a file gives what the whole text gives: every field may
// straddle a block's end.
TEST_P(Graph_read, SameFromAStreamInBlocksOfAnySize) {
  // Blocks this small split headers, numbers and line breaks at many places; 4096 takes each of
  // these texts in one piece.
  for (const std::size_t block : {1, 2, 3, 5, 8, 4096}) {
    In_memory_chart chart;
    Data_store store(chart, {});
    std::istringstream in{std::string(GetParam().text)};
    const auto r = Ksv::read_graph_stream(in, store, {}, block);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.good, GetParam().good) << "block " << block;
    EXPECT_EQ(view_of(store), GetParam().graphs) << "block " << block;
  }
}

const Series_id kR{0x1A, 1};

// The cases draw the line between a file cut short and a damaged one. A number broken off by the
// end of the text, such as "1e" or "3.5 -", is dropped and the read stays good; the same kind of
// break followed by more text, as in "3 4e x", fails. A lone x is dropped, at the end or before a
// new header. Value numbers 7 and -1 become 0. A block with the empty id gives way to the next
// block, points included, so "(000000 0)" followed by "(00001a 1)" leaves one graph.
INSTANTIATE_TEST_SUITE_P(
    Table, Graph_read,
    ::testing::Values(
        Read_case{"EmptyTextFails", "", false, {}},
        Read_case{"OnlySpaceFails", " \r\n\t", false, {}},
        Read_case{"Example",
                  "(00001a 1) ff0000 1\r\n0.000115741 23.4567\r\n0.000127315 23.4571\r\n",
                  true,
                  {{kR, 0xFF0000, true, {{0.000115741, 23.4567}, {0.000127315, 23.4571}}}}},
        Read_case{"LastPointWithoutLineBreak",
                  "(00001a 1) ff0000 1\r\n1 2\r\n3 4",
                  true,
                  {{kR, 0xFF0000, true, {{1, 2}, {3, 4}}}}},
        Read_case{"HeaderOnlyWithoutLineBreak", "(000000 0) ff 0", true, {{{}, 0xFF, false, {}}}},
        Read_case{"LfTabsUpperCaseAndExponents",
                  "(00001A 2)\tFF00FF\t1\n1e-05\t-2.5E+01\n+.5 7.\n",
                  true,
                  {{{0x1A, 2}, 0xFF00FF, true, {{1e-5, -25}, {0.5, 7}}}}},
        Read_case{"TrailingSpaceAfterTheLastBlock",
                  "(00001a 1) ff 1\r\n1 2\r\n\r\n  ",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{
            "ValueNumberSevenBecomesZero", "(00001a 7) ff 1", true, {{{0x1A, 0}, 0xFF, true, {}}}},
        Read_case{"NegativeValueNumberBecomesZero",
                  "(00001a -1) ff 1",
                  true,
                  {{{0x1A, 0}, 0xFF, true, {}}}},
        Read_case{"FirstCharacterNotParenthesisFails", "x(00001a 1) ff 1\r\n1 2\r\n", false, {}},
        Read_case{"VisibleFlagTwoFails", "(00001a 1) ff 2\r\n", false, {}},
        Read_case{"ColourBeyond32BitsFails", "(00001a 1) 1ffffffff 1\r\n", false, {}},
        Read_case{"HeaderCutShortFails", "(00001a 1) ff", false, {}},
        Read_case{"LaterRejectedHeaderKeepsEarlierGraphs",
                  "(00001a 1) ff 1\r\n1 2\r\n(00001a 2 ff 1\r\n",
                  false,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"NonNumberEndsTheBlockAndRejectsTheNext",
                  "(00001a 1) ff 1\r\n1 2\r\nabc 3\r\n",
                  false,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"DanglingXAtTheEndIsDropped",
                  "(00001a 1) ff 1\r\n1 2\r\n3",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"CutInsideTheSignOfYKeepsTheGraphs",
                  "(00001a 1) ff 1\r\n1 2\r\n3.5 -",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"CutInsideTheExponentOfXKeepsTheGraphs",
                  "(00001a 1) ff 1\r\n1 2\r\n(00001b 1) ff 1\r\n1e",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}, {{0x1B, 1}, 0xFF, true, {}}}},
        Read_case{"CutInsideTheExponentSignOfYKeepsTheGraphs",
                  "(00001a 1) ff 1\r\n1 2\r\n3 4e+",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"CutAfterALonePointKeepsTheGraphs",
                  "(00001a 1) ff 1\r\n1 2\r\n.",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"MalformedExponentBeforeMoreTextFails",
                  "(00001a 1) ff 1\r\n1 2\r\n3 4e x\r\n",
                  false,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"DanglingXBeforeTheNextHeaderIsDropped",
                  "(00001a 1) ff 1\r\n1 2\r\n3\r\n(00001b 1) ff 0\r\n5 6\r\n",
                  true,
                  {{kR, 0xFF, true, {{1, 2}}}, {{0x1B, 1}, 0xFF, false, {{5, 6}}}}},
        Read_case{"EmptyIdBlockIsReusedByTheNextBlock",
                  "(000000 0) ff 1\r\n1 2\r\n(00001a 1) ff00 0\r\n3 4\r\n",
                  true,
                  {{kR, 0xFF00, false, {{3, 4}}}}},
        // A number out of the range of a double, or none at all, is damage, not a point.
        Read_case{"OutOfRangeNumberFails",
                  "(00001a 1) ff 1\r\n1 2\r\n3 1e999\r\n",
                  false,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"NanAndInfFail",
                  "(00001a 1) ff 1\r\n1 2\r\nnan inf\r\n",
                  false,
                  {{kR, 0xFF, true, {{1, 2}}}}},
        Read_case{"SameIdTwiceGivesTwoGraphs",
                  "(00001a 1) ff 1\r\n(00001a 1) ff00 1\r\n",
                  true,
                  {{kR, 0xFF, true, {}}, {kR, 0xFF00, true, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused text must add neither a graph nor a chart line to a store already in use. Reading
// adds to what is there, so the old graph has to survive.
TEST(Graph_read, RejectedBlockLeavesAFilledStoreAsItWas) {
  In_memory_chart chart;
  Data_store store(chart, {});
  store.add({5, 1});
  store.at(0)->add_point(1, 1);
  const auto before = view_of(store);
  EXPECT_FALSE(Ksv::read_graph_data("[bad", store));
  EXPECT_EQ(view_of(store), before);
  EXPECT_EQ(chart.line_count(), 1);
}

// Times out of order (a file joined from several recordings) are sorted once per block; equal
// times keep their order in the file.
TEST(Graph_read, PointsOutOfTimeOrderAreSortedEqualTimesKeepingTheirOrder) {
  const std::string text =
      "(00001a 1) ff 1\r\n3 30\r\n1 10\r\n2 20\r\n1 11\r\n"
      "(00001a 2) ff 1\r\n5 1\r\n6 2\r\n";
  // Three bytes split the lines across blocks, while 1 << 20 takes the whole text at once; the
  // order must come out the same. Times out of order do not make the read bad.
  for (const std::size_t block : {3, 1 << 20}) {
    In_memory_chart chart;
    Data_store store(chart, {});
    std::istringstream in(text);
    ASSERT_TRUE(Ksv::read_graph_stream(in, store, {}, block).good);
    const auto v = view_of(store);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].points,
              (std::vector<std::pair<double, double>>{{1, 10}, {1, 11}, {2, 20}, {3, 30}}));
    EXPECT_EQ(v[1].points, (std::vector<std::pair<double, double>>{{5, 1}, {6, 2}}));
  }
}

// The progress hears the bytes of the file (both passes, each half of them), in order, and
// may stop the read.
TEST(Graph_read, ProgressCountsBothPassesAndCancels) {
  // The header takes 17 bytes and the points 428890, so a block of 65536 bytes needs seven reads
  // per pass, enough for several calls in each.
  std::string text = "(00001a 1) ff 1\r\n";
  for (int i = 0; i < 40000; ++i) text += std::to_string(i) + " 1.5\r\n";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> heard;
  auto listen = [&](std::uint64_t done, std::uint64_t total) {
    heard.emplace_back(done, total);
    return true;
  };
  {
    In_memory_chart chart;
    Data_store store(chart, {});
    std::istringstream in(text);
    EXPECT_TRUE(Ksv::read_graph_stream(in, store, listen, 65536).good);
    EXPECT_EQ(store.at(0)->count(), 40000);
  }
  ASSERT_GE(heard.size(), 4u);
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].second, text.size());
    EXPECT_LE(heard[i].first, heard[i].second);
    if (i > 0) {
      EXPECT_GE(heard[i].first, heard[i - 1].first);
    }
  }
  // One block of the first pass counts for half its bytes: 65536 read are told as 32768.
  EXPECT_EQ(heard[std::size_t{0}].first, 65536u / 2);
  // The last call need not reach the total, so only nine tenths are asked for.
  EXPECT_GT(heard.back().first, text.size() * 9 / 10);
  In_memory_chart chart;
  Data_store store(chart, {});
  std::istringstream in(text);
  // Halfway through the second pass.
  const auto r = Ksv::read_graph_stream(
      in, store, [&](std::uint64_t done, std::uint64_t) { return done < text.size() * 3 / 4; },
      65536);
  // The callback stops at three quarters of the total. The first pass accounts for the first half,
  // so the stop falls in the second pass, where points are already going into the store.
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.good);
  // Cancelling does not undo anything: the graph stays with part of its points, and a caller that
  // wants all or nothing must throw the store away.
  ASSERT_EQ(store.size(), 1u);
  EXPECT_GT(store.at(0)->count(), 0);
  EXPECT_LT(store.at(0)->count(), 40000);
}

// Serves a text and fails (as a disk read error does) once the second pass has read `fail_at`
// bytes: read_graph_stream seeks back to the start for its second pass.
class Failing_second_pass : public std::streambuf {
 public:
  Failing_second_pass(std::string text, std::size_t fail_at)
      : text_(std::move(text)), fail_at_(fail_at) {}

 protected:
  // Offers one byte at a time through ch_ and leaves pos_ alone; uflow calls this and then counts
  // the byte.
  int_type underflow() override {
    // The end is tested before the failure, so a fail_at equal to the text's length never throws.
    if (pos_ >= text_.size()) return traits_type::eof();
    // std::istream catches what its buffer throws and sets badbit, so the reader sees a failed
    // stream and not an exception.
    if (starts_ > 1 && pos_ >= fail_at_) throw std::runtime_error("read error");
    ch_ = text_[pos_];
    setg(&ch_, &ch_, &ch_ + 1);
    // to_int_type keeps a byte of 0xFF apart from eof, which a plain conversion of a signed char
    // would not.
    return traits_type::to_int_type(ch_);
  }
  // Takes one byte and empties the get area again, so the next read has to come back here and pos_
  // stays equal to the bytes taken. At the end pos_ does not move.
  int_type uflow() override {
    const int_type c = underflow();
    if (c != traits_type::eof()) ++pos_;
    setg(nullptr, nullptr, nullptr);
    return c;
  }
  // All three directions are turned into a position from the start and go through seekpos, so
  // starts_ is counted in one place. Seeking to the end with offset 0 gives the text's length,
  // which is how a reader can learn the size.
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
    const off_type base = dir == std::ios::beg   ? 0
                          : dir == std::ios::end ? static_cast<off_type>(text_.size())
                                                 : static_cast<off_type>(pos_);
    return seekpos(pos_type(base + off), std::ios::in);
  }
  // Drops any byte still on offer, which would otherwise be served from the old position.
  pos_type seekpos(pos_type to, std::ios::openmode) override {
    pos_ = static_cast<std::size_t>(to);
    setg(nullptr, nullptr, nullptr);
    // Any move that lands on 0 counts as a start, and underflow may fail only from the second one
    // on. The test thus depends on the reader seeking to the start before its first pass too.
    if (pos_ == 0) ++starts_;
    return to;
  }

 private:
  std::string text_;
  std::size_t fail_at_;
  std::size_t pos_ = 0;
  int starts_ = 0;
  // Has to be a member, because the get area still points at it after underflow has returned.
  char ch_ = 0;
};

// A read error in the second pass is no good read of a shorter file.
TEST(Graph_read, StreamFailingInTheSecondPassIsNotAGoodRead) {
  const std::string text = "(00001a 1) ff 1\r\n1 2\r\n(00001b 1) ff 1\r\n3 4\r\n";
  // The text has 44 bytes. Failing at 20 comes just after the point "1 2", and at 41 between the
  // last x and its y. Taken for a plain end of file, both would pass as good reads of a shorter
  // file, which is what must not happen.
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{20}, text.size() - 3}) {
    Failing_second_pass buf(text, fail_at);
    std::istream in(&buf);
    In_memory_chart chart;
    Data_store store(chart, {});
    const auto r = Ksv::read_graph_stream(in, store, {}, 8);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.good) << fail_at;
  }
  // The counter-check: with fail_at at the end nothing is thrown, so the failures above come from
  // the read error and not from the buffer class.
  Failing_second_pass whole(text, text.size());
  std::istream in(&whole);
  In_memory_chart chart;
  Data_store store(chart, {});
  EXPECT_TRUE(Ksv::read_graph_stream(in, store, {}, 8).good);
  EXPECT_EQ(store.size(), 2u);
}

// A field longer than any number (here 2 MiB of leading zeros before a valid "1.5") is damage:
// the read never holds more than a bounded window of a line, whatever its length.
TEST(Graph_read, FieldLongerThanTheWindowIsDamage) {
  const std::string head = "(00001a 1) ff 1\r\n1 2\r\n";
  const std::string text = head + std::string(std::size_t{2} << 20, '0') + "1.5 3\r\n";
  std::istringstream in(text);
  In_memory_chart chart;
  Data_store store(chart, {});
  const auto r = Ksv::read_graph_stream(in, store);
  EXPECT_FALSE(r.good);
  EXPECT_TRUE(r.damaged());
  // The point before the overlong field stays, as with other damage after a good block start.
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store.at(0)->count(), 1);
  // Shorter than the window, the same zeros are a number like any other.
  std::istringstream shorter(head + std::string(1000, '0') + "1.5 3\r\n");
  // With blocks of 64 bytes the 1000 zeros run over many blocks, so a field may be longer than a
  // block and still be read; it gives the point (1.5, 3).
  Data_store again(chart, {});
  EXPECT_TRUE(Ksv::read_graph_stream(shorter, again, {}, 64).good);
  EXPECT_EQ(again.at(0)->count(), 2);
}

// ---- round trips -------------------------------------------------------------------------

struct Round_trip : ::testing::Test {
  In_memory_chart chart;
  Data_store store{chart, {}};
  void SetUp() override {
    store.add({0x1A, 1});
    store.add({0x1A, 2});
    store.add({0xABCDEF12, 1});
    // The graph with the empty id has to stay last: on reading, such a block is reused by the one
    // after it, and the stores would then differ in size.
    store.add({});
    store.at(1)->set_visible(false);
    store.at(2)->set_color(0x123456);
    for (int i = 0; i < 500; ++i) {
      // The times start at 0.3 and step by about 0.0000116. Six significant digits still resolve
      // 0.000001 there, so neighbouring times stay distinct and in order once written.
      const double t = i * 1.0 / 86400.0 + 0.3;
      store.add_values(0x1A, {100.0f + 0.01f * static_cast<float>(i), -20.123456f}, t);
    }
  }
};

TEST_F(Round_trip, PointsSurviveToSixSignificantDigits) {
  const std::string text = Ksv::write_graph_data(store);
  Data_store back(chart, {});
  ASSERT_TRUE(Ksv::read_graph_data(text, back));
  const auto a = view_of(store), b = view_of(back);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t g = 0; g < a.size(); ++g) {
    EXPECT_EQ(a[g].id, b[g].id);
    EXPECT_EQ(a[g].color, b[g].color);
    EXPECT_EQ(a[g].visible, b[g].visible);
    ASSERT_EQ(a[g].points.size(), b[g].points.size());
    for (std::size_t i = 0; i < a[g].points.size(); ++i) {
      // Rounding to six significant digits moves a value by at most half a unit of the sixth
      // digit, which is at most 5e-6 of the value: near 100 that is 0.0005.
      EXPECT_NEAR(b[g].points[i].first, a[g].points[i].first,
                  5e-6 * std::abs(a[g].points[i].first));
      EXPECT_NEAR(b[g].points[i].second, a[g].points[i].second,
                  5e-6 * std::abs(a[g].points[i].second));
    }
  }
  // A second pass writes the same text: the 6-digit form is a fixed point.
  EXPECT_EQ(Ksv::write_graph_data(back), text);
}

TEST_F(Round_trip, AfterClearValuesOnlyHeadersAreWrittenAndRestored) {
  // A different colour per graph, ff00 to ff03, shows that each header keeps its own.
  for (unsigned i = 0; i < store.size(); ++i) store.at(i)->set_color(0xFF00 + i);
  store.clear_values();
  const std::string text = Ksv::write_graph_data(store);
  EXPECT_EQ(text,
            "(00001a 1) ff00 1\r\n"
            "(00001a 2) ff01 0\r\n"
            "(abcdef12 1) ff02 1\r\n"
            "(000000 0) ff03 1\r\n");
  Data_store back(chart, {});
  ASSERT_TRUE(Ksv::read_graph_data(text, back));
  // Exact comparison works here because no points are left that writing could have rounded.
  EXPECT_EQ(view_of(back), view_of(store));
}

TEST_F(Round_trip, SaveAndLoadFile) {
  Temp_dir dir;
  const auto path = dir / "graphs.ngd";
  EXPECT_TRUE(Ksv::save_graph_file(path, store).saved);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(path, bytes));
  EXPECT_EQ(bytes, Ksv::write_graph_data(store));
  Data_store back(chart, {});
  const auto r = Ksv::load_graph_file(path, back);
  EXPECT_TRUE(r.opened);
  EXPECT_TRUE(r.good);
  EXPECT_EQ(back.size(), store.size());

  Data_store none(chart, {});
  // A file that cannot be opened reports opened as false and adds nothing, so the same empty store
  // can serve for the folder below.
  const auto missing = Ksv::load_graph_file(dir / "missing.ngd", none);
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(Ksv::load_graph_file(dir.path(), none).opened);  // a folder cannot be read
}

}  // namespace
