// A session without a window: the simulated network on the manual clock, an in-memory chart, a
// real journal in a scratch folder.

#include "core/session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/data/chart_line.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_writer.h"
#include "core/journal/sqlite_db.h"
#include "core/text/text.h"
#include "sim/sim_controller.h"
#include "support/manual_timer_service.h"
#include "support/scripted_spawner.h"
#include "support/temp_dir.h"

namespace {

// Record times are kept in days, so this is one second on the graphs' x axis; 60 * second is the
// minute the adapter is away.
constexpr double second = 1.0 / 86400.0;

// Everything the session tells, as lines, and the measurements themselves.
class Recorder : public Session_observer {
 public:
  // Kept in the order the replies were stored, which lets a test compare the n-th measurement of
  // one address with point n of its graph.
  void values_stored(const Measurement& m) override { values.push_back(m); }
  // The recording flag is looked at before the pause flag, so {false, true} reads "paused" and
  // {false, false} reads "stopped".
  void recording_changed(const Recording_state& s) override {
    events.push_back(s.on ? "recording" : s.paused ? "paused" : "stopped");
  }
  void counters_restarted() override { events.push_back("counters"); }
  void graphs_replaced() override { events.push_back("graphs"); }
  // A lost adapter comes with an empty name and leaves "adapter " with its trailing space, which
  // the pause test expects to the letter.
  void adapter_changed(const std::u16string& name) override {
    events.push_back("adapter " + Ksv::u16_to_utf8(name));
  }
  // The value is left out, so expected lists need no measured number; whatever is not a raise is
  // written as cleared.
  void limit_changed(Series_id id, const Graph_limits::Change& c, double) override {
    events.push_back(std::string(c.kind == Graph_limits::Change::raised ? "raised " : "cleared ") +
                     Ksv::series_caption(id));
  }
  void alarm_acknowledged(Series_id id) override {
    events.push_back("acknowledged " + Ksv::series_caption(id));
  }
  void stability_changed(Series_id id, bool stable) override {
    events.push_back((stable ? "stable " : "unstable ") + Ksv::series_caption(id));
  }
  void silence_changed(std::uint32_t address, bool silent) override {
    events.push_back((silent ? "silent " : "answers ") + std::to_string(address));
  }
  void settings_changed(const Start_settings&) override { events.push_back("settings"); }
  void poll_cycle_changed(std::uint64_t ms) override {
    events.push_back("cycle " + std::to_string(ms));
  }
  void polling_paused_changed(bool paused) override {
    events.push_back(paused ? "polling paused" : "polling resumed");
  }
  // A log line begins with a time that ends in "]" and a tab. Both characters are skipped, so
  // tests compare the bare message; a line without that mark is kept whole. The rfind calls with
  // position 0 test for a prefix only.
  void log_line(const std::u16string& line) override {
    const std::string text = Ksv::u16_to_utf8(line);
    const std::size_t tab = text.find("]\t");
    const std::string message = tab == std::string::npos ? text : text.substr(tab + 2);
    // The traffic lines say nothing of the session's own decisions.
    if (message.rfind("--->", 0) != 0 && message.rfind("<---", 0) != 0) log.push_back(message);
  }

  std::vector<Measurement> values;
  std::vector<std::string> events;
  // Tests clear the events between steps but never this list, so a size taken as a mark stays
  // valid for log_since().
  std::vector<std::string> log;
};

// Builds a session wired to the simulator as the window would do it, with two thermometers and
// three graphs, and leaves it open but not connected. Time moves only through connect(), run_for()
// and clock.advance(), so a test decides exactly which polls, holds and timers have come due
// before it looks at what Recorder gathered.
class Session_test : public ::testing::Test {
 protected:
  Session_test() {
    clock.set_now(1000000);
    Sim_config config;
    config.addresses = {0x1A, 0x2B};
    // With no noise the readings follow a slow ramp alone, which the stability test relies on for
    // the figures in its log line.
    config.split_rate = 0;
    config.apply_reset_rate = 0;
    config.noise = 0;
    config.reply_delay_ms = 20;
    sim = std::make_unique<Sim_controller>(config, clock);
    // The session works on the clock, chart and spawner of the fixture, so these must outlive it.
    session = std::make_unique<Session>(Session::Deps{dir.path(), clock, chart, "test", &spawner});
    // The adapter's arrival and removal as the window's adapter menu handles them.
    sim->on_arrival = [this](Hid_device* d) {
      // The device goes into the link first, so that the session finds it there when it hears of
      // the connection and may start or resume a recording at once.
      Hid_device* device = sim->check_out(sim->config().product, d);
      session->link().set_device(device);
      session->adapter_connected(u"KSV Simulator #SIM0001");
    };
    sim->on_removal = [this](Hid_device* d) {
      // The removal of a device the link does not hold is no loss for this session. For its own,
      // the session is told while the link still has the device, then the link lets go, and only
      // then does the simulator get it back.
      if (session->link().device() != d) return;
      session->adapter_disconnecting();
      session->link().set_device(nullptr);
      sim->check_in(d);
    };
    // Observing starts before the settings are applied, since that already tells the poll cycle
    // and the net configuration is the first line of the log.
    session->add_observer(seen);
    Start_settings s;
    s.app.log = true;
    s.timing = {100, 100};
    s.app.alarm_command = "/usr/local/bin/ksv-alarm";
    session->apply_settings(s);
    Net_config net;
    net.add(0x1A, u"первый");
    net.add(0x2B, u"второй");
    session->set_net_config(net);
    // Value 1 is R and 2 is T. 0000002B gets R only, so a reply from 0000001A adds two points and
    // one from 0000002B adds one.
    for (Series_id id : {Series_id{0x1A, 1}, Series_id{0x1A, 2}, Series_id{0x2B, 1}})
      session->store().add(id);
    // What these tests look at is what the journal commits, not that it reached the disk.
    session->journal().set_durable(false);
    session->journal().open();
    // The default polling time of 1 s is shorter than 600 ms x 2 thermometers = 1200 ms, so the
    // longer bound becomes the cycle. The event is checked and then cleared, and each test begins
    // with an empty list.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"cycle 1200"}))
        << "the update bound of 600 ms, two thermometers";
    seen.events.clear();
  }
  // The session is ended here and not left to the members' own order: seen is declared after
  // session and would be destroyed before it, while the session may still tell its observers
  // something. The link drops the device before the session goes, and the simulator outlives both.
  ~Session_test() override {
    session->finish(false);
    session->link().set_device(nullptr);
    session.reset();
  }

  // One millisecond on the clock lets the arrival reach on_arrival; the session is connected when
  // this returns.
  void connect() {
    sim->start();
    clock.advance(1);
  }
  // Moves in steps of 10 ms, so that timers and replies which set each other going fall due in
  // turn. A length that is no multiple of 10 is rounded up: 25 runs 30 ms.
  void run_for(std::uint64_t ms) {
    for (std::uint64_t t = 0; t < ms; t += 10) clock.advance(10);
  }
  // The messages added since the caller noted seen.log.size(); the mark must not be beyond the
  // present size.
  std::vector<std::string> log_since(std::size_t mark) const {
    return {seen.log.begin() + static_cast<long>(mark), seen.log.end()};
  }
  // The graph must be in the store, as the result of find() is used unchecked.
  Data_series& graph(Series_id id) { return *session->store().find(id); }
  // Waits until the writer has committed what was queued, then reads the texts over a second,
  // read-only connection as one line joined by commas, such as "start,pause,resume". Without the
  // wait the newest events could be absent.
  std::string journal_events() {
    EXPECT_TRUE(session->journal().store_journal().writer()->sync(std::chrono::seconds(30)));
    Sqlite_db db(dir / "journal.sqlite", SQLITE_OPEN_READONLY);
    return db.scalar_text("SELECT group_concat(text, ',') FROM events");
  }

  // Declared first and so destroyed last, after the session has closed its journal and log in the
  // folder.
  Temp_dir dir;
  Manual_timer_service clock;
  Scripted_spawner spawner;
  In_memory_chart chart;
  std::unique_ptr<Sim_controller> sim;
  std::unique_ptr<Session> session;
  Recorder seen;
};

TEST_F(Session_test, RecordsEveryReplyIntoStoreJournalAndObservers) {
  connect();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"adapter KSV Simulator #SIM0001"}));
  ASSERT_TRUE(session->start_recording());
  run_for(3000);
  ASSERT_TRUE(session->recording());
  // Three seconds hold at least two full cycles of 1200 ms with two replies each: 2 x 2 = 4.
  ASSERT_GE(seen.values.size(), 4u);

  // Each measurement went once into both of its graphs, at its record time, in reply order.
  int count_1a = 0;
  for (const Measurement& m : seen.values) {
    ASSERT_TRUE(m.when);
    // count_1a moves only with replies of 0000001A, so it is the index of the matching point in
    // both of its graphs.
    if (m.address != 0x1A) continue;
    EXPECT_EQ(graph({0x1A, 1}).y(count_1a), m.r);
    EXPECT_EQ(graph({0x1A, 2}).y(count_1a), m.t);
    EXPECT_EQ(graph({0x1A, 2}).x(count_1a), m.time);
    ++count_1a;
  }
  EXPECT_EQ(graph({0x1A, 1}).count(), count_1a);
  // There are only two thermometers, so whatever did not come from 0000001A must be in the graph
  // of 0000002B.
  EXPECT_EQ(graph({0x2B, 1}).count(), static_cast<int>(seen.values.size()) - count_1a);

  // The journal holds exactly the store's points.
  ASSERT_TRUE(session->journal().store_journal().writer()->sync(std::chrono::seconds(30)));
  const Journal_reader reader(dir / "journal.sqlite");
  const std::vector<Journal_recording> recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  // The journal counts a point for each graph's value, not for each reply, so a reply of 0000001A
  // counts twice.
  EXPECT_EQ(recs[0].points,
            graph({0x1A, 1}).count() + graph({0x1A, 2}).count() + graph({0x2B, 1}).count());
  EXPECT_EQ(seen.log.front(), "net configuration changed");
  EXPECT_NE(std::find(seen.log.begin(), seen.log.end(), "start record"), seen.log.end());
}

TEST_F(Session_test, LostAdapterPausesTheRecordingAndItsReturnResumesItWithTheTimeGoingOn) {
  connect();
  ASSERT_TRUE(session->start_recording());
  run_for(2000);
  const int before = graph({0x1A, 1}).count();
  ASSERT_GT(before, 0);
  const double last_before = graph({0x1A, 1}).x(before - 1);
  // Kept to prove at the end that the resumed points went into the same journal recording and not
  // into a new one.
  const std::int64_t recording = session->journal().store_journal().recording();

  std::size_t mark = seen.log.size();
  seen.events.clear();
  sim->unplug();
  clock.advance(5);
  EXPECT_EQ(log_since(mark),
            (std::vector<std::string>{"disconnected from the adapter: KSV Simulator #SIM0001",
                                      "recording paused: no adapter"}));
  // The pause is told before the adapter's name turns empty, because the session hears of the loss
  // while the device is still in the link.
  EXPECT_EQ(seen.events, (std::vector<std::string>{"paused", "adapter "}));
  EXPECT_EQ(session->recording_state(), (Recording_state{false, true}));
  EXPECT_FALSE(session->polling().DataTimer().enabled());

  // A minute away: no points, and the record time goes on.
  run_for(60000);
  // Graphs keep their points during the pause, so the index before will belong to the first point
  // after the return.
  EXPECT_EQ(graph({0x1A, 1}).count(), before);
  mark = seen.log.size();
  seen.events.clear();
  sim->replug();
  clock.advance(5);
  EXPECT_EQ(log_since(mark),
            (std::vector<std::string>{"connected to the adapter: KSV Simulator #SIM0001",
                                      "recording resumed"}));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"adapter KSV Simulator #SIM0001", "recording"}))
      << "the same recording: its counters go on";
  run_for(2000);
  ASSERT_GT(graph({0x1A, 1}).count(), before);
  // The count checked above makes point before exist. It lies more than 60 s after the last one,
  // so the time away shows as a gap on the graph.
  EXPECT_GT(graph({0x1A, 1}).x(before) - last_before, 60 * second);
  EXPECT_EQ(session->journal().store_journal().recording(), recording);
  EXPECT_EQ(journal_events(), "start,pause,resume");
}

TEST_F(Session_test, WithoutResumeALostAdapterEndsTheRecording) {
  // Changed on the live settings without announcing it; the session looks at the option when the
  // adapter is lost.
  session->app_settings().resume = false;
  connect();
  ASSERT_TRUE(session->start_recording());
  run_for(500);
  const std::size_t mark = seen.log.size();
  sim->unplug();
  clock.advance(5);
  EXPECT_EQ(log_since(mark),
            (std::vector<std::string>{"disconnected from the adapter: KSV Simulator #SIM0001",
                                      "stop record"}));
  EXPECT_EQ(session->recording_state(), (Recording_state{false, false}));
  sim->replug();
  clock.advance(5);
  // The loss ended the recording for good, so the returning adapter finds no pause to resume.
  EXPECT_FALSE(session->recording());
  EXPECT_EQ(journal_events(), "start,stop");
}

TEST_F(Session_test, UsersOwnStopAndStartLeaveNoGapAndEndAPause) {
  connect();
  ASSERT_TRUE(session->start_recording());
  run_for(2000);
  session->stop_recording();
  run_for(60000);
  ASSERT_TRUE(session->start_recording());
  // The user's stop holds the record time, unlike a pause: after a minute stopped, the new start
  // goes on from the newest point as if no time had passed.
  EXPECT_NEAR(session->record_time(), session->store().newest_time(), 1e-9);

  sim->unplug();
  clock.advance(5);
  ASSERT_TRUE(session->recording_state().paused);
  seen.events.clear();
  session->stop_recording();  // the user's decision: no resume when the adapter is back
  // A paused recording is not running, yet stopping it still changes the state from {false, true}
  // to {false, false} and is told.
  EXPECT_EQ(seen.events, (std::vector<std::string>{"stopped"}));
  sim->replug();
  clock.advance(5);
  EXPECT_FALSE(session->recording());
}

// The adapter came before the start-up armed the recording (during the restore after a crash):
// the recording starts once armed, and a connection after that starts nothing more.
TEST_F(Session_test, AutoRecordArmedAfterTheConnectionStartsAtOnce) {
  connect();
  EXPECT_FALSE(session->recording());
  session->arm_auto_record(true);
  EXPECT_TRUE(session->recording());
  session->stop_recording();
  // Disarming leaves the session as it is, even though the adapter is still connected.
  session->arm_auto_record(false);
  EXPECT_FALSE(session->recording());
}

TEST_F(Session_test, LimitCrossingIsToldAndLoggedOncePerCrossing) {
  connect();
  ASSERT_TRUE(session->start_recording());
  run_for(1000);
  ASSERT_GT(graph({0x1A, 1}).count(), 0);
  // The newest R is the base for the bounds: an upper limit of r - 1000 is surely crossed and one
  // of r + 1000 surely is not, whatever the simulator gave.
  const double r = graph({0x1A, 1}).y(graph({0x1A, 1}).count() - 1);
  seen.events.clear();
  const std::size_t mark = seen.log.size();
  // Judged at once against the newest point: beyond the new level, it starts the hold (10 s),
  // then it is raised once, however long the value stays outside.
  session->set_limits({0x1A, 1}, Limit_pair{std::nullopt, r - 1000});
  run_for(9000);
  // Nine seconds are short of the 10 s hold. The next twelve bring the total to 21 s, long past
  // the hold, and there must still be one event only.
  EXPECT_TRUE(seen.events.empty());
  run_for(12000);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"raised 0000001A-R"}));
  ASSERT_FALSE(log_since(mark).empty());
  // Only the start of the message is compared, since the measured value follows it; " > " shows
  // that the upper bound was the one crossed.
  EXPECT_EQ(log_since(mark).front().rfind("alarm: 0000001A-R ", 0), 0u) << log_since(mark).front();
  EXPECT_NE(log_since(mark).front().find(" > "), std::string::npos);

  // Back inside: cleared and logged; a new recording judges afresh without a log line.
  session->set_limits({0x1A, 1}, Limit_pair{std::nullopt, r + 1000});
  // Clearing needs no hold: no time has passed since the new limit was set, and the line is
  // already there.
  EXPECT_EQ(seen.log.back(), "alarm cleared: 0000001A-R");
  session->set_limits({0x1A, 1}, Limit_pair{std::nullopt, r - 1000});
  run_for(14000);  // the hold, and the next point after it
  seen.events.clear();
  session->stop_recording();
  ASSERT_TRUE(session->start_recording());
  // The order matters to a view: the counters restart and the old alarm is cleared before the new
  // recording is announced.
  EXPECT_EQ(seen.events,
            (std::vector<std::string>{"stopped", "counters", "cleared 0000001A-R", "recording"}));
}

TEST_F(Session_test, AlarmReachesTheCommandIsAcknowledgedAndJournaled) {
  connect();
  ASSERT_TRUE(session->start_recording());
  run_for(1000);
  const double r = graph({0x1A, 1}).y(graph({0x1A, 1}).count() - 1);
  Limit_config c;
  // The first place of the pair is the lower bound, left open here, and the second is the upper
  // one.
  c.alarm = {std::nullopt, r - 1000};
  c.hold_s = 2;
  session->set_limit_config({0x1A, 1}, c);
  run_for(3000);
  // Exactly one run, although several points lie beyond the bound in this time. It is an ASSERT
  // because the lines below take element 0.
  ASSERT_EQ(spawner.started.size(), 1u);
  // A reference into the first run's record, so it is read before a second run is added.
  const auto& env = spawner.started[0].env;
  EXPECT_EQ(spawner.started[0].program, "/usr/local/bin/ksv-alarm");
  EXPECT_EQ(env.at("KSV_EVENT"), "alarm");
  EXPECT_EQ(env.at("KSV_ADDRESS"), "0000001A");
  // The description is the thermometer's name from the net configuration, handed over as UTF-8.
  EXPECT_EQ(env.at("KSV_DESCRIPTION"), "первый");
  EXPECT_EQ(env.at("KSV_VALUE_KIND"), "R");
  EXPECT_EQ(env.at("KSV_LIMIT"), Ksv::format_number(r - 1000));
  EXPECT_EQ(session->limits().shown({0x1A, 1}), Graph_limits::Level::alarm);

  seen.events.clear();
  // Acknowledging marks the alarm as seen and does not end it: the graph still counts as alarmed
  // below, and the second call finds nothing new to tell.
  session->acknowledge_alarms();
  session->acknowledge_alarms();  // nothing left to acknowledge
  EXPECT_EQ(seen.events, (std::vector<std::string>{"acknowledged 0000001A-R"}));
  EXPECT_EQ(seen.log.back(), "alarm acknowledged: 0000001A-R");
  EXPECT_TRUE(session->limits().alarmed({0x1A, 1}));

  // Back inside: cleared, told to the command; the journal has every step.
  session->set_limits({0x1A, 1}, Limit_pair{std::nullopt, r + 1000});
  run_for(500);
  // Two runs in all: the raise and the clearing. The acknowledgement in between started no
  // command.
  ASSERT_EQ(spawner.started.size(), 2u);
  EXPECT_EQ(spawner.started[1].env.at("KSV_EVENT"), "cleared");
  const std::string events = journal_events();
  // The leading comma shows that another event came before the alarm. In the second search the
  // acknowledgement and the clearing stand side by side, so nothing was journaled between them.
  EXPECT_NE(events.find(",alarm 0000001A-R "), std::string::npos) << events;
  EXPECT_NE(events.find(",acknowledged 0000001A-R,cleared 0000001A-R "), std::string::npos)
      << events;
  // The command's end is logged.
  EXPECT_NE(std::find(seen.log.begin(), seen.log.end(),
                      "alarm command (alarm 0000001A-R): exit status 0"),
            seen.log.end());
}

TEST_F(Session_test, SettledLineIsStableOnceLoggedAndToldToTheCommand) {
  connect();
  // The simulator without noise gives a slow ramp of T (about 6.4 degrees an hour, sd 0.03 over
  // a minute): stable for these bounds once a full window has passed.
  session->set_stability({0x1A, 2}, Stability_config{1, 0.1, 0.5});
  ASSERT_TRUE(session->start_recording());
  run_for(30000);
  // Half of the one-minute window is not enough to judge, however steady the line; the 40 s that
  // follow make 70 s, more than a full window.
  EXPECT_FALSE(session->stability().stable({0x1A, 2}));
  run_for(40000);
  EXPECT_TRUE(session->stability().stable({0x1A, 2}));
  // Each later point is judged again, but only the change to stable is told.
  EXPECT_EQ(std::count(seen.events.begin(), seen.events.end(), "stable 0000001A-T"), 1);
  EXPECT_EQ(std::count_if(seen.log.begin(), seen.log.end(),
                          [](const std::string& l) {
                            // The figures are matched by their first digits only, as the last ones
                            // depend on where the window falls. The prefix test comes first and
                            // guarantees that the line is long enough for the substr at the end.
                            return l.rfind("stable: 0000001A-T sd 0.0", 0) == 0 &&
                                   l.find(" slope 6.") != std::string::npos &&
                                   l.substr(l.size() - 2) == "/h";
                          }),
            1);
  ASSERT_FALSE(spawner.started.empty());
  EXPECT_EQ(spawner.started.back().env.at("KSV_EVENT"), "stable");
  EXPECT_EQ(spawner.started.back().env.at("KSV_VALUE_KIND"), "T");
  // A tighter drift bound: the ramp is no longer stable, told, logged and run once.
  const std::size_t runs = spawner.started.size();
  // The ramp of 6.4 degrees an hour is about 0.107 a minute, which is below the former bound of
  // 0.5 and above 0.05. The new bound is judged at once against the figures at hand, without
  // waiting for a point.
  session->set_stability({0x1A, 2}, Stability_config{1, 0.1, 0.05});
  EXPECT_FALSE(session->stability().stable({0x1A, 2}));
  EXPECT_EQ(seen.events.back(), "unstable 0000001A-T");
  EXPECT_EQ(seen.log.back().rfind("unstable: 0000001A-T sd ", 0), 0u) << seen.log.back();
  ASSERT_EQ(spawner.started.size(), runs + 1);
  EXPECT_EQ(spawner.started.back().env.at("KSV_EVENT"), "unstable");
  // Graphs without bounds keep their figures all the same.
  ASSERT_TRUE(session->stability().figures({0x1A, 1}));
  // At one reply in 1.2 s, 70 s bring about 58 points, so 10 is far below what a working window
  // holds.
  EXPECT_GT(session->stability().figures({0x1A, 1})->n, 10u);
}

TEST_F(Session_test, PollingPausedForTheParametersDialogIsToldOnlyWhileRecording) {
  connect();
  session->pause_polling();
  session->resume_polling();
  // Both calls went through, but the adapter's own event is still the only one.
  EXPECT_EQ(seen.events, (std::vector<std::string>{"adapter KSV Simulator #SIM0001"}))
      << "not recording: nothing to tell";

  ASSERT_TRUE(session->start_recording());
  run_for(1000);
  seen.events.clear();
  const std::size_t mark = seen.log.size();
  session->pause_polling();
  // Pausing stops the poll timer itself, so the five seconds below can bring no new measurement.
  EXPECT_FALSE(session->polling().DataTimer().enabled());
  const std::size_t stored = seen.values.size();
  run_for(5000);
  EXPECT_EQ(seen.values.size(), stored) << "no polls while the dialog is open";
  session->resume_polling();
  EXPECT_TRUE(session->polling().DataTimer().enabled());
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"polling paused", "polling resumed"}));
  EXPECT_EQ(seen.events, (std::vector<std::string>{"polling paused", "polling resumed"}));

  // The recording ended by a lost adapter while the dialog was open: the resume is still told.
  session->pause_polling();
  sim->unplug();
  clock.advance(5);
  seen.events.clear();
  session->resume_polling();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"polling resumed"}));
  // Ending the dialog's pause does not start the timer while there is no adapter to poll.
  EXPECT_FALSE(session->polling().DataTimer().enabled());
}

TEST_F(Session_test, AutoRecordStartsOnTheFirstConnectionOnly) {
  // Armed with no adapter present, the request waits for the connection that connect() brings.
  session->arm_auto_record(true);
  connect();
  EXPECT_TRUE(session->recording());
  session->stop_recording();
  sim->unplug();
  clock.advance(5);
  sim->replug();
  clock.advance(5);
  // The request was used up by the first connection, so a stop by the user is not undone by
  // plugging the adapter in again.
  EXPECT_FALSE(session->recording());
}

TEST_F(Session_test, ChangedOptionsAreToldAndThePollCycleAndLineBreaksFollow) {
  // The setting is in seconds and the cycle in milliseconds. 10 s is above the bound of 1200 ms,
  // so this time the setting decides and the cycle is 10000.
  session->app_settings().polling_time = 10;
  session->app_settings_changed();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"cycle 10000", "settings"}));
  // With a cycle of 10 s a line is broken at a gap of 30 s, given in days like the record time.
  EXPECT_DOUBLE_EQ(session->line_break_days(), 30.0 / 86400.0);
  seen.events.clear();
  session->app_settings_changed();
  EXPECT_EQ(seen.events, (std::vector<std::string>{"settings"})) << "the cycle is told on change";
}

TEST_F(Session_test, ClearRestartsTimeCountersAndTheJournalRecording) {
  connect();
  ASSERT_TRUE(session->start_recording());
  run_for(2000);
  // The journal's number of the recording before the clear; a different one afterwards shows that
  // the cleared points were not continued.
  const std::int64_t first = session->journal().store_journal().recording();
  seen.events.clear();
  session->clear_values();
  EXPECT_EQ(graph({0x1A, 1}).count(), 0);
  EXPECT_NEAR(session->record_time(), 0.0, 1e-9);
  EXPECT_EQ(seen.events, (std::vector<std::string>{"counters", "graphs"}));
  // The exchange forgets the last reply as well, so no value from before the clear can be shown as
  // current.
  EXPECT_EQ(session->exchange().find(0x1A), nullptr);
  EXPECT_NE(session->journal().store_journal().recording(), first);
  EXPECT_TRUE(session->recording()) << "a clear does not stop the recording";
}

// The log as its view shows it, without the times.
struct Log_lines : Log_view {
  void append_line(const std::u16string& line) override {
    const std::string text = Ksv::u16_to_utf8(line);
    const std::size_t tab = text.find("]\t");
    lines.push_back(tab == std::string::npos ? text : text.substr(tab + 2));
  }
  // Matches a whole message, not a part of one.
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<std::string> lines;
};

// The store the journal's tests record into: R and T of 0000001A.
struct Two_graphs {
  // Two graphs of one thermometer: one reply with two values makes two points, which is why the
  // committed counts in the tests go up in twos.
  Two_graphs() {
    store.add({0x1A, 1});
    store.add({0x1A, 2});
  }
  // The store is built on this chart, so the chart must stay declared before it.
  In_memory_chart chart;
  Data_store store{chart, {}};
};

// Commits ride on the changes that queue them (at once when half the 750 ms period has gone
// since the last), so a steady recording wakes no timer of its own; a change left waiting is
// committed a period on; with everything written no timer runs; a failure is seen without
// another change.
TEST(Session_journal_commits, ComeWithTheChangesAndWaitAPeriodAtMost) {
  using namespace std::chrono_literals;
  Temp_dir dir;
  Manual_timer_service timers;
  Two_graphs graphs;
  Data_store& store = graphs.store;
  // Atomic because the hook reads it from the writer's side while the test changes it.
  std::atomic<bool> failing{false};
  Journal_writer::Options o;
  // Runs before each commit. An exception makes that commit fail, and its text is the reason given
  // in the log.
  o.before_commit = [&](const std::atomic<bool>&) {
    if (failing) throw std::runtime_error("disk gone");
  };
  Log_lines lines;
  Log log(&lines, dir.path());
  // The wall clock stands still here; the commit period follows the manual timers alone.
  Session_journal journal(dir.path(), log, timers, [] { return std::int64_t{1798750790000}; },
                          "test", {});
  journal.set_durable(false);
  journal.open(o);
  Store_journal& sj = journal.store_journal();
  Journal_writer& w = *sj.writer();
  int replies = 0;
  // Reply n has R = 100 + n and T = 20 at record time n seconds. The store takes it first, then
  // the journal is told of the same values, as the session does it.
  const auto reply = [&] {
    const std::vector<float> v{100.0f + static_cast<float>(replies), 20.0f};
    const double t = replies++ / 86400.0;
    store.add_values(0x1A, v, t, Wall_time{1798750790000, 0});
    sj.values_added(store, 0x1A, v, t, 1798750790000);
  };
  // Waits in real time for the writer to finish what it was asked to do, then reads the count.
  // Without the wait the result would depend on how fast the writer is.
  const auto committed = [&] {
    EXPECT_TRUE(w.settle(30s));
    return w.committed_points();
  };
  sj.record_started(store);  // the first change is asked for at once
  // The start of a recording is committed without any points, and the period is counted from here.
  EXPECT_EQ(committed(), 0u);
  reply();
  timers.advance(300);
  reply();
  // Half of the period is 375 ms, so the replies at 0 and 300 ms are only queued.
  EXPECT_EQ(committed(), 0u) << "300 ms after the last commit asked for";
  timers.advance(100);
  reply();
  // 400 ms is past the half, so the third reply takes the two waiting ones along: 3 replies x 2
  // values = 6 points.
  EXPECT_EQ(committed(), 6u) << "400 ms on: with the third reply, no timer";
  timers.advance(749);
  // The last commit was asked for at 400 ms. 749 ms later the timer still runs, and at 750 ms it
  // finds nothing to write and stops.
  EXPECT_EQ(timers.running_count(), 1u);
  timers.advance(1);
  EXPECT_EQ(timers.running_count(), 0u) << "everything written: nothing wakes";
  timers.advance(5000);
  reply();
  EXPECT_EQ(committed(), 8u) << "a lone reply after a pause, at once";
  timers.advance(100);
  reply();
  timers.advance(649);
  // 100 + 649 = 749 ms since the commit of the lone reply, one short of the period; the next
  // millisecond brings the two waiting points, 8 + 2 = 10.
  EXPECT_EQ(committed(), 8u);
  timers.advance(1);
  EXPECT_EQ(committed(), 10u) << "left waiting: a period after the last commit asked for";

  failing = true;
  timers.advance(5000);
  reply();
  EXPECT_TRUE(w.settle(30s));
  // The writer has failed by now, but the journal notices it only at its next timer, so the log is
  // still silent.
  EXPECT_FALSE(lines.has("journal cannot be written: disk gone"));
  timers.advance(750);
  EXPECT_TRUE(lines.has("journal cannot be written: disk gone")) << "seen with no change";
  failing = false;
  timers.advance(3000);  // the retry
  // The retry runs on the writer, and its success too is only seen one period later.
  EXPECT_TRUE(w.settle(30s));
  timers.advance(750);
  EXPECT_TRUE(lines.has("journal is written again"));
  // 10 + 2: the reply whose commit failed stayed queued and was written by the retry.
  EXPECT_EQ(w.committed_points(), 12u);
  journal.finish(false);
}

// The disk holds the last commit past the close's time: the close says so and keeps what was not
// committed; the next start puts it into the journal first, and its restore has every point.
TEST(Session_journal_end, ACommitCutOffAtCloseLosesNoPoint) {
  using namespace std::chrono_literals;
  Temp_dir dir;
  Manual_timer_service timers;
  Two_graphs graphs;
  Data_store& store = graphs.store;
  std::int64_t now = 1798750790000;
  std::atomic<bool> disk_held{false};
  Journal_writer::Options o;
  // Stands for a disk that does not answer: it lets commits through until disk_held is set, then
  // keeps the writer busy until the close gives up on it, and ends the commit with an error.
  o.before_commit = [&](const std::atomic<bool>& given_up) {
    if (!disk_held) return;
    while (!given_up) std::this_thread::yield();
    throw std::runtime_error("interrupted");
  };
  // Lives outside the block, so the messages of the close can be read after the journal and its
  // log are gone.
  Log_lines closing;
  {
    Log log(&closing, dir.path());
    Session_journal journal(dir.path(), log, timers, [&] { return now; }, "test", {});
    journal.set_durable(false);
    // No time is granted to the last commit, so the close gives up at once and the test need not
    // wait.
    journal.set_close_limit(0ms);
    journal.open(o);
    Store_journal& sj = journal.store_journal();
    sj.record_started(store);
    for (int i = 0; i < 10; ++i) {
      const std::vector<float> v{100.0f + static_cast<float>(i), 20.0f + static_cast<float>(i)};
      store.add_values(0x1A, v, i / 86400.0, Wall_time{now, 0});
      sj.values_added(store, 0x1A, v, i / 86400.0, now);
      now += 1000;
      // Replies 0 to 5 are surely committed, 6 x 2 = 12 points, before the disk is held. The four
      // after them, 4 x 2 = 8 points, can only reach the file kept for the next start.
      if (i == 5) {
        ASSERT_TRUE(sj.writer()->sync(30s));
        disk_held = true;
      }
    }
    journal.finish(true);
  }
  EXPECT_TRUE(
      closing.has("journal not committed at close within 2 s: the last points are not in it; the "
                  "write-ahead log is left for the next start"));
  EXPECT_TRUE(closing.has(
      "journal: 8 points not committed kept in journal.sqlite-pending for the next start"));

  // The next start, once the last one has let the folder go.
  Folder_lock lock;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The writer left behind may hold the folder a little longer than the close. The lock is tried
  // until it is free, with a deadline in real time so that a stuck writer fails the test instead
  // of hanging it.
  while (!(lock = take_folder_lock(dir.path())).lock.held())
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer let go never ended";
  Log_lines starting;
  Log log(&starting, dir.path());
  Session_journal journal(dir.path(), log, timers, [&] { return now; }, "test", {});
  journal.set_durable(false);
  // The lock already taken is handed over, so the folder is never free between the wait and the
  // opening.
  journal.open(std::move(lock));
  EXPECT_TRUE(starting.has("journal: 8 points kept at the last close applied"));
  const auto rec = journal.restorable();
  ASSERT_TRUE(rec);
  // The 12 points committed before and the 8 applied now: 10 replies x 2 values.
  EXPECT_EQ(rec->points, 20);
  In_memory_chart chart2;
  // Begins without graphs; the two found below were made by the restore itself.
  Data_store restored(chart2, {});
  journal.restore(*rec, restored);
  ASSERT_EQ(restored.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const Data_series& g = *restored.at(k);
    ASSERT_EQ(g.count(), 10);
    // Compared point by point with the store that recorded them, so a lost, doubled or reordered
    // point would show and not only a wrong total.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g.y(i), store.at(k)->y(i)) << k << " " << i;
  }
  // Ended before the objects it works on leave the scope.
  journal.finish(false);
}

}  // namespace
