// Adapter arrival, removal, selection and the automatic reconnection.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <cmath>

#include "core/adapter/hid_controllers.h"
#include "core/session/session_journal.h"
#include "gui/chart/qcp_chart.h"
#include "gui/mainwindow/adapters_menu.h"
#include "main_fixture.h"

using Adapters = Main_fixture;
using Answer = Prompt_service::Answer;

namespace {
// Disabled actions are left out, so an empty result means that nothing can be chosen, not that the
// menu holds no actions. The checked entry is marked, e.g. "KSV Simulator #SIM0001 *".
std::vector<std::string> entries(QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* a : menu.actions())
    if (a->isEnabled()) out.push_back(a->text().toStdString() + (a->isChecked() ? " *" : ""));
  return out;
}
}  // namespace

TEST_F(Adapters, ReconnectsToTheLastAdapterWhenSwitchedOn) {
  write_ini_connecting();
  start();
  const auto lines = log();
  // Only the last two lines are compared, so anything logged earlier in the start does not matter;
  // at least two lines must exist for the iterator arithmetic to be valid.
  const std::vector<std::string> tail(lines.end() - 2, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{std::string("arrival: ") + sim_name,
                                            std::string("connected to the adapter: ") + sim_name}));
  EXPECT_EQ(frm->status_panel(0).text().toStdString(), std::string("Адаптер: ") + sim_name);
  EXPECT_EQ(frm->link().device(), sim->device());
  EXPECT_EQ(sim->device()->input_buffers(), 128);
  EXPECT_TRUE(frm->action("ParamBtn").isEnabled());
  EXPECT_TRUE(frm->graphs().record_button().isEnabled());
  EXPECT_EQ(entries(frm->adapters_popup()),
            (std::vector<std::string>{std::string(sim_name) + " *"}));
  close();
  EXPECT_EQ(ini().at("PrevSettings").at("LastAdapter"), sim_name);
}

TEST_F(Adapters, WithAutomaticConnectionOffOnlyTheArrivalIsLogged) {
  write_ini_connecting();
  std::string text = read_file("ksvmon.ini");
  // 9 is the length of "Adapter=1". If the text is not there, find gives npos and replace throws,
  // so the test cannot go on with an unchanged setting.
  text.replace(text.find("Adapter=1"), 9, "Adapter=0");
  write_file("ksvmon.ini", text);
  start();
  EXPECT_EQ(log().back(), std::string("arrival: ") + sim_name);
  EXPECT_EQ(frm->link().device(), nullptr);
  EXPECT_EQ(frm->status_panel(0).text().toStdString(), "Адаптер: не выбран");
  EXPECT_EQ(entries(frm->adapters_popup()), (std::vector<std::string>{sim_name}));

  // The user picks the entry; picking it again changes nothing.
  frm->adapters_popup().actions().at(0)->trigger();
  EXPECT_EQ(frm->link().device(), sim->device());
  EXPECT_EQ(log().back(), std::string("connected to the adapter: ") + sim_name);
  // The mark is taken after the first connection has been logged, so a repeated connection would
  // be the thing that shows up after it.
  const std::size_t mark = log_mark();
  frm->adapters_popup().actions().at(0)->trigger();
  EXPECT_TRUE(log_since(mark).empty());
}

TEST_F(Adapters, AnotherLastAdapterIsNotConnected) {
  write_ini_connecting();
  std::string text = read_file("ksvmon.ini");
  // The product name stays the same and the serial alone differs, so this checks that the last
  // adapter is matched by its serial too.
  text.replace(text.find("#SIM0001"), 8, "#SIM0002");
  write_file("ksvmon.ini", text);
  start();
  EXPECT_EQ(frm->link().device(), nullptr);
}

// Two simulated adapters: the one used last, arriving again while the user works on the other,
// does not take the link over.
TEST_F(Adapters, TheLastAdapterArrivingWhileAnotherIsConnectedIsOnlyListed) {
  // A1 holds the product name without a serial and so covers both simulators, while LastAdapter
  // carries the serial and picks out the second.
  write_file("ksvmon.ini",
             "[App]\nAdapter=1\nLog=1\n[PrevSettings]\nLastAdapter=KSV Simulator #SIM0002\n"
             "[Adapters]\nA1=KSV Simulator\n");
  Hid_controller_group group;
  Sim_config first = quiet_sim(), second = quiet_sim();
  second.serial = u"SIM0002";
  Sim_controller& one = group.add(std::make_unique<Sim_controller>(first, clock));
  Sim_controller& two = group.add(std::make_unique<Sim_controller>(second, clock));
  // The window goes before the controllers it uses, also when an assertion ends the test.
  struct Window_first {
    // Locals are destroyed in reverse order of declaration, so this guard has to stay declared
    // after group. A failed ASSERT returns from the test early, and the destructor still runs
    // then.
    Window_holder& frm;
    ~Window_first() { frm.reset(); }
  } window_first{frm};
  frm.make(dir, prompts, clock, group);
  frm->set_dialogs(&dialogs);
  frm->start_adapters();
  frm->show();
  QApplication::processEvents();
  clock.advance(1);
  ASSERT_EQ(frm->link().device(), two.device()) << "the one used last, by itself";

  // The entry is looked up by its device and not by its position, so the order of the menu does
  // not matter here.
  QAction* entry = frm->adapters().entry_of(one.device());
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  ASSERT_EQ(frm->link().device(), one.device());
  two.unplug();
  clock.advance(5);
  two.replug();
  clock.advance(5);
  EXPECT_TRUE(logged("arrival: KSV Simulator #SIM0002"));
  EXPECT_EQ(frm->link().device(), one.device());
  EXPECT_NE(frm->adapters().entry_of(two.device()), nullptr) << "listed";
}

// A KALVOS adapter that no [Adapters] key names is asked about once; "Нет" changes nothing and
// logs nothing, as for another vendor's device.
TEST_F(Adapters, UnlistedProductRefusedChangesNothing) {
  write_file("ksvmon.ini", "[App]\nLog=1\n[Adapters]\nA1=Other adapter\n");
  // There are more answers than the one question expected: a repeated question would still be
  // answered and then be caught by the count below.
  prompts.answers = {Answer::no, Answer::no, Answer::no};
  start();
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("Найден адаптер «KSV Simulator #SIM0001», которого нет в "
                                       "списке [Adapters]. Принимать такие адаптеры?")});
  sim->unplug();
  sim->replug();
  EXPECT_EQ(prompts.texts().size(), 1) << "asked once per product name";
  // This runs after the replug, so it covers both arrivals of the refused adapter, the one at the
  // start and the later one.
  for (const std::string& l : log()) EXPECT_EQ(l.find("arrival"), std::string::npos) << l;
  EXPECT_TRUE(entries(frm->adapters_popup()).empty());
  EXPECT_EQ(read_file("ksvmon.ini").find("KSV Simulator"), std::string::npos);
}

// "Да": the adapter is listed and arrives at once, and its name is the next [Adapters] key, so
// the next start recognises it without asking.
TEST_F(Adapters, UnlistedProductAcceptedIsAddedToTheList) {
  write_file("ksvmon.ini", "[App]\nLog=1\n[Adapters]\nA1=Other adapter\n");
  prompts.answers = {Answer::yes};
  start();
  EXPECT_TRUE(logged("adapter accepted: KSV Simulator"));
  EXPECT_TRUE(logged("arrival: KSV Simulator #SIM0001"));
  EXPECT_EQ(entries(frm->adapters_popup()).size(), 1u);
  // A1 is taken, so the new name goes under A2. Indexing with [] yields an empty string for an
  // absent key, which fails the comparison instead of throwing as at() would.
  EXPECT_EQ(ini()["Adapters"]["A2"], "KSV Simulator");
  EXPECT_EQ(ini()["Adapters"]["A1"], "Other adapter");
}

// With [App] Resume (the default) the recording waits for its adapter and goes on when it is
// back, and the log calls that a pause; without it the recording ends for good.
class Adapter_lost : public Adapters, public ::testing::WithParamInterface<bool> {};

TEST_P(Adapter_lost, RemovalDuringARecordingStopsItInOrder) {
  const bool resume = GetParam();
  // With resume the extra text is empty, so that case runs on the default and not on an explicit
  // Resume=1.
  write_ini_connecting(resume ? "" : "[App]\nResume=0\n");
  write_net_config({0x1A});
  start();
  frm->graphs().RecordBtnClick();
  ASSERT_TRUE(frm->graphs().recording());
  // Kept for the last check: the identifier must be the same after the adapter has come back.
  const std::int64_t recording = frm->journal().store_journal().recording();
  const std::size_t mark = log_mark();
  sim->unplug();
  clock.advance(5);
  QApplication::processEvents();
  std::vector<std::string> lines;
  // Lines that begin with an arrow are dropped so that the exact comparison below covers only the
  // events and their order. rfind with position 0 tests for a prefix.
  for (const std::string& l : log_since(mark))
    if (l.rfind("--->", 0) != 0 && l.rfind("<---", 0) != 0) lines.push_back(l);
  // The order is part of the check: the link is let go first, then the recording is paused or
  // stopped, and the removal is logged last.
  EXPECT_EQ(lines,
            (std::vector<std::string>{std::string("disconnected from the adapter: ") + sim_name,
                                      resume ? "recording paused: no adapter" : "stop record",
                                      std::string("removal: ") + sim_name}));
  EXPECT_FALSE(frm->graphs().recording());
  EXPECT_FALSE(frm->polling().DataTimer().enabled());
  EXPECT_FALSE(frm->action("ParamBtn").isEnabled());
  EXPECT_FALSE(frm->graphs().record_button().isEnabled());
  EXPECT_EQ(frm->link().device(), nullptr);
  EXPECT_TRUE(entries(frm->adapters_popup()).empty());
  EXPECT_EQ(frm->status_panel(0).text().toStdString(), "Адаптер: не выбран");
  // isVisibleTo tells whether the panel would show if the window did, so the result does not
  // depend on the window itself being on screen.
  EXPECT_EQ(frm->status_panel(5).isVisibleTo(frm.get()), resume);
  if (resume) {
    EXPECT_EQ(frm->status_panel(5).text().toStdString(), "Запись приостановлена: нет адаптера");
  }

  // Plugged in again, it is reconnected by itself, and the recording goes on when asked to.
  const std::size_t back = log_mark();
  sim->replug();
  clock.advance(5);
  EXPECT_EQ(frm->link().device(), sim->device());
  std::vector<std::string> expected{std::string("arrival: ") + sim_name,
                                    std::string("connected to the adapter: ") + sim_name};
  if (resume) expected.push_back("recording resumed");
  EXPECT_EQ(log_since(back), expected);
  // The link comes back in both cases; the recording and its polling timer come back only with
  // Resume.
  EXPECT_EQ(frm->graphs().recording(), resume);
  EXPECT_EQ(frm->polling().DataTimer().enabled(), resume);
  EXPECT_FALSE(frm->status_panel(5).isVisibleTo(frm.get()));
  // One recording in the journal across the pause.
  EXPECT_EQ(frm->journal().store_journal().recording(), recording);
}

INSTANTIATE_TEST_SUITE_P(Resume, Adapter_lost, ::testing::Bool());

TEST_F(Adapters, APressOfStopOrAClearWhileTheAdapterIsAwayEndsTheWait) {
  write_ini_connecting();
  write_net_config({0x1A});
  start();
  frm->graphs().RecordBtnClick();
  sim->unplug();
  clock.advance(5);
  // Queued before the click, so that the clear gets a "yes" if it asks for confirmation.
  prompts.answers.push_back(Prompt_service::Answer::yes);
  frm->graphs().ClearBtnClick();
  // The notice has to go with the clear itself, while the adapter is still unplugged, and not only
  // on its return.
  EXPECT_FALSE(frm->status_panel(5).isVisibleTo(frm.get()));
  sim->replug();
  clock.advance(5);
  EXPECT_EQ(frm->link().device(), sim->device());
  // Resume is left at its default here, so without the clear the replug would have set the
  // recording going again.
  EXPECT_FALSE(frm->graphs().recording());
}

TEST_F(Adapters, RemovalOfAnAdapterNotConnectedOnlyLogsTheRemoval) {
  write_ini_connecting();
  std::string text = read_file("ksvmon.ini");
  text.replace(text.find("Adapter=1"), 9, "Adapter=0");
  write_file("ksvmon.ini", text);
  start();
  const std::size_t mark = log_mark();
  sim->unplug();
  clock.advance(5);
  // The full list is compared: with no link there must be no "disconnected" line and no line about
  // a recording.
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{std::string("removal: ") + sim_name}));
  EXPECT_TRUE(entries(frm->adapters_popup()).empty());
}

TEST_F(Adapters, ChoosingAnotherAdapterMovesTheLinkAndTheRecordingGoesOn) {
  write_ini_connecting();
  write_net_config({0x1A});
  // Both simulators are set up with 0x1A, the same as the net config, so that they differ in the
  // serial alone.
  Sim_config second = quiet_sim({0x1A});
  second.serial = u"SIM0002";
  Hid_controller_group group;
  Sim_controller& first_sim = group.add(std::make_unique<Sim_controller>(quiet_sim({0x1A}), clock));
  Sim_controller& second_sim = group.add(std::make_unique<Sim_controller>(second, clock));
  frm.make(dir, prompts, clock, group);
  frm->start_adapters();
  clock.advance(1);
  ASSERT_EQ(frm->link().device(), first_sim.device());
  EXPECT_EQ(entries(frm->adapters_popup()),
            (std::vector<std::string>{std::string(sim_name) + " *", "KSV Simulator #SIM0002"}));
  frm->graphs().RecordBtnClick();

  const std::size_t mark = log_mark();
  frm->adapters_popup().actions().at(1)->trigger();
  EXPECT_EQ(frm->link().device(), second_sim.device());
  // A single line is expected: changing over logs neither a disconnection nor a stop or pause of
  // the recording.
  EXPECT_EQ(log_since(mark),
            (std::vector<std::string>{"connected to the adapter: KSV Simulator #SIM0002"}));
  EXPECT_TRUE(frm->graphs().recording());
  EXPECT_EQ(entries(frm->adapters_popup()),
            (std::vector<std::string>{sim_name, "KSV Simulator #SIM0002 *"}));
  // The first one was given back and can be chosen again.
  frm->adapters_popup().actions().at(0)->trigger();
  EXPECT_EQ(frm->link().device(), first_sim.device());
  // One whole polling interval and 100 ms more, so that a poll falls due on the adapter just
  // chosen again.
  clock.advance(frm->polling().DataTimer().interval() + 100);
  EXPECT_TRUE(logged("--->\t1A 01"));
  // The group is a local of this test while frm belongs to the fixture, so the window must be
  // dropped here, before its controllers are destroyed.
  frm.reset();
}

// An outage is seen on the chart: the record time goes on while the adapter is away and the
// line breaks across the outage, while the points themselves stay as they were measured.
TEST_F(Adapters, OutageBreaksTheLineAndTheRecordTimeGoesOn) {
  write_ini_connecting();
  write_net_config({0x1A});
  write_graphs({{0x1A, 1}});
  start();
  frm->graphs().RecordBtnClick();
  // Time moves in steps of 50 ms, so run(5000) makes 100 steps. A value that is not a multiple of
  // 50 is rounded up: 120 would advance 150 ms. Qt events are processed once, after the last step.
  const auto run = [this](std::uint64_t ms) {
    for (std::uint64_t t = 0; t < ms; t += 50) clock.advance(50);
    QApplication::processEvents();
  };
  run(5000);
  const Data_ptr g = frm->graphs().store().find({0x1A, 1});
  ASSERT_TRUE(g);
  // The count before the outage doubles as an index: before - 1 is the last point measured ahead
  // of it and before is the first one after it.
  const int before = g->count();
  ASSERT_GE(before, 3);
  sim->unplug();
  run(60000);
  EXPECT_TRUE(frm->status_panel(5).isVisibleTo(frm.get()));
  sim->replug();
  run(5000);
  // This must be an ASSERT, since without a new point g->x(before) below would read past the end.
  ASSERT_GT(g->count(), before);
  // x is in days, so the difference times 86400 is in seconds. The 60 s outage must appear as a
  // gap of more than 60 / 86400, about 0.00069 of a day.
  EXPECT_GT((g->x(before) - g->x(before - 1)) * 86400.0, 60.0) << "no time was taken out";
  for (int i = 0; i < g->count(); ++i) ASSERT_FALSE(std::isnan(g->y(i)));

  // A cast to a reference throws if the line is of another type, so the test fails there instead
  // of going on with a null pointer.
  const auto& line = dynamic_cast<const Qcp_line&>(g->line());
  int breaks = 0;
  // QCustomPlot interrupts a line at a NaN value. Each such point adds 1, and the sum must be
  // exactly 1: one break for the whole outage, not one for each missed measurement.
  for (const QCPGraphData& p : line.graph()->drawn_points()) breaks += std::isnan(p.value);
  EXPECT_EQ(breaks, 1);
}
