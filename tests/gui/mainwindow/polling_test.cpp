// The polling rotation, the reply dispatch and the direct command line, in the main window.

#include "core/polling/polling.h"

#include <QLineEdit>
#include <QTest>

#include "core/stats/rstats.h"
#include "gui/graphs/graph_list.h"
#include "main_fixture.h"
#include "support/scripted_device.h"

// Adds a ready connection and short ways to read the polling traffic and the value column.
class Polling_window : public Main_fixture {
 protected:
  // Connected to the simulator, thermometers 1A, 2B, 3C configured, graphs on 1A.
  void start_connected(std::vector<std::uint32_t> config = {0x1A, 0x2B, 0x3C}) {
    write_ini_connecting();
    write_net_config(config);
    // Fixes the indexes used below: store().at(0) is (1A, 1), at(1) is (1A, 2) and at(2) is (2B,
    // 2). 3C is polled but has no graph.
    write_graphs({{0x1A, 1}, {0x1A, 2}, {0x2B, 2}});
    start();
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(frm->link().device(), sim->device());
  }
  // Rows are one ahead of the store: graph 0 is in row 1.
  QString value_cell(int row) {
    return frm->graphs().graph_list().cell_text(Graph_list::col_value, row);
  }
  std::vector<std::string> traffic_since(std::size_t mark) {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, so this is a prefix test. Refusals such
    // as "--->\ttime violation" pass it too.
    for (const std::string& l : log_since(mark))
      if (l.rfind("--->", 0) == 0 || l.rfind("<---", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(Polling_window, EveryStoredPointKeepsTheWallClockTimeOfItsReply) {
  start_connected();
  std::int64_t now = 1798699265123;
  // `now` is captured by reference, so the session sees each later change of it.
  frm.session().set_wall_clock([&now] { return Wall_time{now, 180}; });
  frm->graphs().RecordBtnClick();
  for (int i = 0; i < 3; ++i) {
    clock.advance(333);
    // Moved after the clock: the tick at 333 ms sends to 1A, and the reply, due 20 ms later,
    // arrives during the second advance, when `now` already stands at +333. The reply of 2B
    // likewise arrives in the third, at +666.
    now += 333;
  }
  // Long enough for the reply of 3C, too short for a fourth tick, so the count of 1A stays at 1.
  clock.advance(100);
  const Data_store& store = frm->graphs().store();
  ASSERT_EQ(store.at(0)->count(), 1);
  // The reply of 1A came back on the first tick, that of 2B on the second.
  EXPECT_EQ(store.at(0)->utc_ms(0), 1798699265123 + 333);
  EXPECT_EQ(store.at(1)->utc_ms(0), 1798699265123 + 333);
  EXPECT_EQ(store.at(2)->utc_ms(0), 1798699265123 + 666);
  EXPECT_EQ(store.utc_offset_min(), 180);
}

TEST_F(Polling_window, PeriodFromTheLoadedConfiguration) {
  start_connected();
  // Matches one second shared by three thermometers: 1000 / 3, rounded down.
  EXPECT_EQ(frm->polling().DataTimer().interval(), 333u);
  EXPECT_TRUE(logged("new timer period: 333 ms"));
}

TEST_F(Polling_window, PollingTimeZeroGivesTheLongerOfTimeoutAndPause) {
  // No adapter is switched on: the period follows from the configuration alone, without a
  // connection.
  write_file("ksvmon.ini", "[App]\nPolling_time=0\nLog=1\n");
  write_net_config({0x1A, 0x2B});
  start();
  EXPECT_EQ(frm->polling().DataTimer().interval(), 310u);
}

TEST_F(Polling_window, FourThermometersAtTheShortestPeriodAreAllPolledWithoutViolations) {
  // Regression: a period equal to the pause had every other tick refused.
  write_ini_connecting();
  write_net_config({0x1A, 0x2B, 0x3C, 0x4D});
  Sim_config c = quiet_sim({0x1A, 0x2B, 0x3C, 0x4D});
  start(c);
  frm->graphs().RecordBtnClick();
  const std::size_t mark = log_mark();
  // Eight ticks over four thermometers make two full rounds, hence exactly two requests to 4D
  // below. Taking the interval from the timer keeps the test on the shortest period, whatever its
  // value.
  for (int i = 0; i < 8; ++i) clock.advance(frm->polling().DataTimer().interval());
  clock.advance(100);
  const auto traffic = traffic_since(mark);
  EXPECT_EQ(std::count(traffic.begin(), traffic.end(), "--->\ttime violation"), 0);
  EXPECT_EQ(std::count(traffic.begin(), traffic.end(), "--->\t4D 01"), 2);
}

TEST_F(Polling_window, RecordingPollsEveryThermometerInTurnAndFeedsTheGraphs) {
  start_connected();
  frm->graphs().RecordBtnClick();
  ASSERT_TRUE(frm->polling().DataTimer().enabled());
  const std::size_t mark = log_mark();
  for (int i = 0; i < 3; ++i) clock.advance(333);
  clock.advance(100);
  const auto traffic = traffic_since(mark);
  // Three requests, each followed by its reply: requests sit at the even indexes, replies at the
  // odd ones.
  ASSERT_EQ(traffic.size(), 6u);
  EXPECT_EQ(traffic[0], "--->\t1A 01");
  EXPECT_EQ(traffic[1].rfind("<---\t1A 01 00 ", 0), 0u) << traffic[1];
  EXPECT_EQ(traffic[2], "--->\t2B 01");
  EXPECT_EQ(traffic[4], "--->\t3C 01");
  // After the last thermometer the index stands one past the end; it wraps only when the next tick
  // polls.
  EXPECT_EQ(frm->polling().poll_index(), 3u);
  EXPECT_EQ(frm->graphs().store().at(0)->count(), 1);
  EXPECT_EQ(frm->graphs().store().at(1)->count(), 1);
  EXPECT_EQ(frm->graphs().store().at(2)->count(), 1);
  EXPECT_EQ(value_cell(1).size(), 8);
  EXPECT_FALSE(value_cell(3).trimmed().isEmpty());

  // The rotation wraps to the first thermometer.
  const std::size_t mark2 = log_mark();
  clock.advance(333);
  EXPECT_EQ(traffic_since(mark2).at(0), "--->\t1A 01");

  // Stopped: no more requests.
  frm->graphs().RecordBtnClick();
  const std::size_t mark3 = log_mark();
  // About fifteen periods of 333 ms, so a timer left running would show up.
  clock.advance(5000);
  EXPECT_TRUE(traffic_since(mark3).empty());
}

TEST_F(Polling_window, TickWhileAReplyIsAwaitedIsATimeViolation) {
  start_connected();
  frm->graphs().RecordBtnClick();
  const std::size_t mark = log_mark();
  // Silence keeps the link busy until the time-out; the ticks meanwhile are refused.
  Sim_faults silent;
  // Every reply is withheld.
  silent.silence = 1.0;
  sim->network().set_faults(silent);
  clock.advance(333);
  clock.advance(200);
  // Called by hand at 533 ms, before the timer's own second tick at 666 ms, while the first
  // request is still unanswered.
  frm->polling().DataTimerTimer();
  const auto traffic = traffic_since(mark);
  ASSERT_GE(traffic.size(), 2u);
  EXPECT_EQ(traffic[0], "--->\t1A 01");
  EXPECT_EQ(traffic[1], "--->\ttime violation");
  EXPECT_EQ(frm->polling().poll_index(), 2u);  // skipped, not repeated
}

// "time violation" is the link's refusal only: a write that fails is logged as what it is.
TEST_F(Polling_window, AFailedWriteIsNoTimeViolation) {
  start_connected();
  frm->graphs().RecordBtnClick();
  Scripted_device broken;
  // The very first write fails. Nothing was sent before it, so the link is idle and has no ground
  // for a refusal.
  broken.fail_at_write = 0;
  frm->link().set_device(&broken);
  const std::size_t mark = log_mark();
  frm->polling().DataTimerTimer();
  EXPECT_EQ(traffic_since(mark), (std::vector<std::string>{
                                     "--->\t1A 01", "--->\tcommunication failed: transmit error"}));
  // `broken` dies with this test body, before the fixture ends the window, so the link must not
  // keep pointing to it.
  frm->link().set_device(sim->device());
}

struct Dispatch_case {
  const char* name;
  const char* line;
  int points_r, points_t;  // of the graphs (1A, 1) and (1A, 2)
  const char* cell_r;
  const char* cell_t;
  std::uint32_t power_resets;
  const char* logged;  // a line the dispatch writes, or empty
};

// Each case feeds one reply line to a fresh window with two graphs on 1A.
class Dispatch : public Polling_window, public ::testing::WithParamInterface<Dispatch_case> {};

TEST_P(Dispatch, ActsOnTheReplysOwnAddressRequestAndStatus) {
  const Dispatch_case c = GetParam();
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  write_graphs({{0x1A, 1}, {0x1A, 2}});
  start();
  const std::size_t mark = log_mark();
  // No request was sent, so the outcome can come only from the text of the reply itself.
  frm->polling().dispatch_reply(Ksv::ok, c.line);
  EXPECT_EQ(frm->graphs().store().at(0)->count(), c.points_r);
  EXPECT_EQ(frm->graphs().store().at(1)->count(), c.points_t);
  EXPECT_EQ(value_cell(1).toStdString(), c.cell_r);
  EXPECT_EQ(value_cell(2).toStdString(), c.cell_t);
  // Stays 0 when the statistics hold no entry for 1A, which counts as no power resets.
  std::uint32_t power = 0;
  for (const RStats::Entry& e : frm->stats().entries())
    if (e.address == 0x1A) power = e.pwr;
  EXPECT_EQ(power, c.power_resets);
  const auto since = log_since(mark);
  if (*c.logged)
    EXPECT_EQ(since, (std::vector<std::string>{c.logged}));
  else
    EXPECT_TRUE(since.empty());
}

// A line reads address, request, status, values. "1A 01 00 12.5 20.1" gives each graph a point and
// shows "   12.50", padded to eight characters. With a single value neither graph gets a point,
// status 01 here counts a power reset instead, and "1A 01" lacks the status and is logged as
// invalid. The names become test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    ::testing::Values(
        Dispatch_case{"Values", "1A 01 00 12.5 20.1", 1, 1, "   12.50", "   20.10", 0, ""},
        Dispatch_case{"OneValue", "1A 01 00 12.5", 0, 0, "", "", 0, ""},
        Dispatch_case{"PowerReset", "1A 01 01 02 12.5 20.1", 0, 0, "", "", 1, ""},
        Dispatch_case{"OtherRequest", "1A 02 00 1 2 3 4", 0, 0, "", "", 0, ""},
        Dispatch_case{"ErrorStatus", "1A 01 02 12.5 20.1", 0, 0, "", "", 0, ""},
        Dispatch_case{"OtherAddress", "2B 01 00 12.5 20.1", 0, 0, "", "", 0, ""},
        Dispatch_case{"TooShort", "1A 01", 0, 0, "", "", 0, "--->\tinvalid response format"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Polling_window, FailureCodesAreIgnoredByTheDispatch) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  write_graphs({{0x1A, 1}, {0x1A, 2}});
  start();
  const std::size_t mark = log_mark();
  // The same text as the "Values" case, which stores points when the code is ok; here the code
  // alone has to stop it.
  frm->polling().dispatch_reply(Ksv::timeout_elapsed, "1A 01 00 12.5 20.1");
  EXPECT_EQ(frm->graphs().store().at(0)->count(), 0);
  EXPECT_TRUE(log_since(mark).empty());
}

TEST_F(Polling_window, PointsAdvanceWithTheMonotonicClock) {
  start_connected();
  frm->polling().dispatch_reply(Ksv::ok, "1A 01 00 12.5 20.1");
  clock.advance(3600 * 1000);
  frm->polling().dispatch_reply(Ksv::ok, "1A 01 00 12.6 20.2");
  const Data_ptr g = frm->graphs().store().at(0);
  ASSERT_EQ(g->count(), 2);
  // x counts in days: one hour is 1/24. The tolerance of 1e-9 days is about 0.1 ms.
  EXPECT_NEAR(g->x(1) - g->x(0), 1.0 / 24, 1e-9);
}

TEST_F(Polling_window, CommandLineSendsTheTextAsItStandsAndRefusesASecondQuickSend) {
  start_connected();
  QLineEdit& ed = frm->log_page().command_edit();
  ed.setText(QStringLiteral("1A 01"));
  std::size_t mark = log_mark();
  QTest::keyClick(&ed, Qt::Key_Return);
  // The clock has not moved since the first key, so the link refuses this one.
  QTest::keyClick(&ed, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(traffic_since(mark), (std::vector<std::string>{"--->\t1A 01", "--->\ttime violation"}));
  EXPECT_EQ(ed.text().toStdString(), "1A 01");
  // The answer feeds the graphs of 1A although no recording is on.
  clock.advance(100);
  EXPECT_EQ(frm->graphs().store().at(0)->count(), 1);
  // The mark has not moved: request, refusal and now the reply.
  EXPECT_EQ(traffic_since(mark).size(), 3u);

  // With the 100 ms above, half a second has passed since the first send, enough for the link to
  // accept another.
  clock.advance(400);
  mark = log_mark();
  ed.setText(QStringLiteral("2B 01"));
  QTest::keyClick(&ed, Qt::Key_Enter, Qt::ControlModifier);
  EXPECT_EQ(traffic_since(mark), (std::vector<std::string>{"--->\t2B 01"}));
}

TEST_F(Polling_window, CommandLineWithoutAdapterSendsNothing) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  start();
  QLineEdit& ed = frm->log_page().command_edit();
  ed.setText(QStringLiteral("1A 01"));
  const std::size_t mark = log_mark();
  QTest::keyClick(&ed, Qt::Key_Return);
  // Checks the whole log, not just the traffic: not even a refusal may be written.
  EXPECT_TRUE(log_since(mark).empty());
}
