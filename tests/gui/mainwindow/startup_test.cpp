// Start-up, the window's layout, and the saves at close.

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include "gui/graphs/graph_list.h"
#include "gui/mainwindow/settings_autosave.h"
#include "main_fixture.h"

class Startup : public Main_fixture {
 protected:
  // The prompts other than the question about the simulated adapter, which no [Adapters] key of
  // these tests names.
  std::vector<Scripted_prompt_service::Record> boxes() const {
    std::vector<Scripted_prompt_service::Record> out;
    for (const auto& r : prompts.records)
      if (!r.text.startsWith(QStringLiteral("Найден адаптер"))) out.push_back(r);
    return out;
  }
  // What was posted is handled, and the settings' write delay has passed.
  void settle() {
    QApplication::processEvents();
    clock.advance(Settings_autosave::delay_ms);
    frm->wait_for_settings();
  }
  // The window started without a network configuration, after one error box about lnc.txt
  // whose text begins with `start`.
  void expect_net_config_error(const QString& start) {
    EXPECT_EQ(frm->net_config().size(), 0u);
    EXPECT_EQ(frm->status_panel(1).text().toStdString(), "Сеть не сконфигурирована");
    const auto records = boxes();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, Prompt_service::Kind::error);
    EXPECT_TRUE(records[0].text.startsWith(start));
    EXPECT_TRUE(records[0].text.contains(QStringLiteral("lnc.txt")));
  }
};

TEST_F(Startup, FirstStartWithoutSettingsUsesDefaultsAndWritesExactlyTheCloseKeys) {
  start();
  EXPECT_EQ(frm->width(), 800);
  EXPECT_EQ(frm->height(), 600);
  EXPECT_EQ(frm->x(), 0);
  EXPECT_EQ(frm->y(), 0);
  EXPECT_FALSE(frm->isMaximized());
  // The log starts enabled, writes the separator, then [App] Log 0 switches it off.
  EXPECT_EQ(log(), (std::vector<std::string>{std::string(32, '-'), "log disabled"}));
  EXPECT_EQ(frm->status_panel(0).text().toStdString(), "Адаптер: не выбран");
  EXPECT_EQ(frm->status_panel(1).text().toStdString(), "Сеть не сконфигурирована");
  EXPECT_EQ(frm->polling().DataTimer().interval(), 1000u);  // Polling_time 1, no thermometers
  EXPECT_FALSE(frm->polling().DataTimer().enabled());
  EXPECT_FALSE(frm->action("ParamBtn").isEnabled());
  EXPECT_FALSE(frm->graphs().record_button().isEnabled());
  EXPECT_EQ(frm->graphs().store().size(), 1u);  // the unlinked graph
  EXPECT_EQ(frm->graphs().chart_settings().max_y, 2000);
  EXPECT_EQ(frm->graphs().chart_settings().frame, 1);

  close();
  EXPECT_FALSE(frm->isVisible());
  const auto keys = ini();
  std::set<std::string> written;
  for (const auto& [section, entries] : keys)
    for (const auto& [key, value] : entries) written.insert(section + "." + key);
  EXPECT_EQ(written, (std::set<std::string>{"App.NetCfg", "App.GraphCfg", "App.Adapter", "App.Log",
                                            "App.Export2txt", "App.Polling_time", "App.Resume",
                                            "App.AutoRecord", "Form.maximized", "Form.width",
                                            "Form.height", "Form.left", "Form.top", "Calc.Ro1",
                                            "Calc.Ro2", "Chart.RAxis", "Chart.Frame", "Chart.MaxY",
                                            // asked once: no thermometers yet
                                            "App.NetConfigOffered"}));
  EXPECT_EQ(prompts.net_offers, 1);
  EXPECT_EQ(keys.at("Form").at("width"), "800");
  EXPECT_EQ(keys.at("Form").at("maximized"), "0");
  EXPECT_EQ(keys.at("App").at("Log"), "0");
  EXPECT_EQ(keys.at("App").at("Polling_time"), "1");
  EXPECT_EQ(keys.at("Chart").at("MaxY"), "2000");
  EXPECT_EQ(keys.at("Calc").at("Ro1"), "100.5");  // from the parameters dialog
  // lnc.txt: an empty configuration is the byte-order mark alone.
  EXPECT_EQ(read_file("lnc.txt"), std::string("\xFF\xFE"));
  EXPECT_TRUE(exists("lgc.txt"));
}

// A folder without thermometers offers the network configuration dialog once, whatever the
// answer; "Да" opens it, and what it returns is the network. A folder with a network is not
// asked.
TEST_F(Startup, AFirstStartWithoutANetworkOffersTheNetworkDialogOnce) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  Net_config c;
  c.add(0x1A, u"Bath");
  dialogs.net_answer = c;
  prompts.net_offer_answers.push_back(Prompt_service::Answer::yes);
  start();
  EXPECT_EQ(prompts.net_offers, 1);
  EXPECT_EQ(dialogs.shown, std::vector<std::string>{"net"});
  EXPECT_EQ(frm->net_config(), c);
  EXPECT_EQ(ini().at("App").at("NetConfigOffered"), "1");
  EXPECT_EQ(ini().at("App").at("Log"), "1") << "the rest of the file kept";
  close();

  // "Нет" is not asked again either: the key counts, not the network.
  frm.reset();
  write_net_config({});
  start();
  EXPECT_EQ(prompts.net_offers, 1);
  EXPECT_EQ(dialogs.shown, std::vector<std::string>{"net"});
}

TEST_F(Startup, NoNetworkOfferWithANetworkOrWithoutTheNetworkFile) {
  write_net_config({0x1A});
  start();
  EXPECT_EQ(prompts.net_offers, 0);
  EXPECT_FALSE(ini().count("App") && ini().at("App").count("NetConfigOffered"));
  frm.reset();
  // lnc.txt not read by choice ([App] NetCfg=0): not a first start to judge.
  write_file("ksvmon.ini", "[App]\nNetCfg=0\n");
  start();
  EXPECT_EQ(prompts.net_offers, 0);
  EXPECT_TRUE(frm->net_config().nodes().empty());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Startup, MaximizedIgnoresTheStoredGeometryAndIsWrittenBack) {
  write_file("ksvmon.ini", "[Form]\nmaximized=1\nwidth=300\nheight=200\nleft=40\ntop=50\n");
  start();
  EXPECT_TRUE(frm->isMaximized());
  EXPECT_NE(frm->width(), 300);
  close();
  EXPECT_EQ(ini().at("Form").at("maximized"), "1");
  EXPECT_EQ(ini().at("Form").at("width"), std::to_string(frm->width()));
}

TEST_F(Startup, StoredGeometryIsUsed) {
  write_file("ksvmon.ini", "[Form]\nwidth=700\nheight=500\nleft=30\ntop=20\n");
  start();
  EXPECT_EQ(frm->size(), QSize(700, 500));
  EXPECT_EQ(frm->pos(), QPoint(30, 20));
}

// The window stays inside the available screen (1280 x 1024 here): a size that does not fit
// starts at the default size, a window partly off the screen is moved in, and the close writes
// what the window is, so a hand-edited giant size is gone after one run.
TEST_F(Startup, GeometryIsKeptInsideTheScreenAndWrittenBackSo) {
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_GE(avail.width(), 800);
  ASSERT_GE(avail.height(), 600);
  struct Row {
    const char* form;
    QSize size;
    QPoint pos;
  };
  const int right = avail.right() + 1, bottom = avail.bottom() + 1;
  const Row rows[] = {
      {"width=2147483647\nheight=2147483647\nleft=0\ntop=0\n", QSize(800, 600),
       QPoint(avail.left(), avail.top())},
      {"width=32767\nheight=300\nleft=10\ntop=10\n", QSize(800, 600),
       QPoint(std::min(10, right - 800), std::min(10, bottom - 600))},
      {"width=700\nheight=500\nleft=-200\ntop=-100\n", QSize(700, 500),
       QPoint(avail.left(), avail.top())},
      {"width=700\nheight=500\n", QSize(700, 500), QPoint(avail.left(), avail.top())},
  };
  for (const Row& r : rows) {
    write_file("ksvmon.ini", std::string("[Form]\n") + r.form);
    start();
    EXPECT_EQ(frm->size(), r.size) << r.form;
    EXPECT_EQ(frm->pos(), r.pos) << r.form;
    close();
    EXPECT_EQ(ini().at("Form").at("width"), std::to_string(r.size.width())) << r.form;
    EXPECT_EQ(ini().at("Form").at("height"), std::to_string(r.size.height())) << r.form;
    frm.reset();
    sim.reset();
  }
  // Partly off the right and bottom edges: moved in just so far, its frame included.
  write_file("ksvmon.ini", "[Form]\nwidth=700\nheight=500\nleft=" + std::to_string(right - 100) +
                               "\ntop=" + std::to_string(bottom - 50) + "\n");
  start();
  QApplication::processEvents();
  const QSize frame = frm->frameGeometry().size() - frm->size();
  EXPECT_GT(frame.height(), 0);
  EXPECT_EQ(frm->pos(), QPoint(right - 700 - frame.width(), bottom - 500 - frame.height()));
  EXPECT_TRUE(avail.contains(frm->frameGeometry()));
}

TEST_F(Startup, PositionOffEveryScreenMovesToTheTopLeftCorner) {
  write_file("ksvmon.ini", "[Form]\nwidth=700\nheight=500\nleft=-9000\ntop=5000\n");
  start();
  EXPECT_EQ(frm->size(), QSize(700, 500));
  EXPECT_EQ(frm->pos(), QPoint(0, 0));
}

TEST_F(Startup, ScalePositionOutOfRangeStartsAtTheNearerBoundAndIsWrittenSo) {
  write_file("ksvmon.ini", "[Chart]\nRAxis=15\nMaxY=1500\n");
  start();
  EXPECT_EQ(frm->graphs().chart_settings().raxis, 9);
  close();
  EXPECT_EQ(ini().at("Chart").at("RAxis"), "9");
  EXPECT_EQ(ini().at("Chart").at("MaxY"), "1500");
}

TEST_F(Startup, UnknownKeysAndLastAdapterSurviveACloseWithoutAdapter) {
  write_file("ksvmon.ini",
             "; comment\n[PrevSettings]\nLastAdapter=Old #1\n[Timing]\ntimeout=400\n[Own]\nx=y\n");
  start();
  close();
  const auto keys = ini();
  EXPECT_EQ(keys.at("PrevSettings").at("LastAdapter"), "Old #1");
  EXPECT_EQ(keys.at("Timing").at("timeout"), "400");
  EXPECT_EQ(keys.at("Own").at("x"), "y");
  EXPECT_NE(read_file("ksvmon.ini").find("; comment"), std::string::npos);
}

TEST_F(Startup, TheFolderOfTheLastFileChosenIsKeptAcrossRuns) {
  start();
  close();
  const auto keys = ini();
  EXPECT_TRUE(keys.count("PrevSettings") == 0 || keys.at("PrevSettings").count("Dir") == 0)
      << "nothing chosen, nothing written";
  frm.reset();
  sim.reset();

  const std::filesystem::path first = dir / "замеры", second = dir / "отчёты";
  std::filesystem::create_directory(first);
  std::filesystem::create_directory(second);
  write_file("ksvmon.ini", "[PrevSettings]\nDir=" + first.string() + "\n");
  start();
  frm->graphs().open_graphs();  // cancelled
  ASSERT_EQ(prompts.file_dialogs.size(), 1u);
  EXPECT_EQ(prompts.file_dialogs[0].directory.toStdString(), first.string());
  prompts.files.push_back(QString::fromStdString((second / "a.txt").string()));
  frm->graphs().export_values();
  close();
  EXPECT_EQ(ini().at("PrevSettings").at("Dir"), second.string());
}

// A setting the user changes is in ksvmon.ini at once (a quarter of a second later, one write
// for a burst), not only after a close: a kill -9 keeps it. Nothing the user did not change is
// written.
TEST_F(Startup, SettingsTheUserChangesAreWrittenAtOnce) {
  write_file("ksvmon.ini", "[App]\nLog=1\n; mine\n");
  write_graphs({{0x1A, 1}, {0x1A, 2}});
  start();
  settle();
  const std::string before = read_file("ksvmon.ini");
  QTest::mouseClick(frm.get(), Qt::LeftButton);  // input that changes nothing
  settle();
  EXPECT_EQ(read_file("ksvmon.ini"), before);

  // The scale slider, by key.
  QSlider* scale = frm->findChild<QSlider*>();
  ASSERT_NE(scale, nullptr);
  const int position = scale->value();
  QTest::keyClick(scale, Qt::Key_End);
  if (scale->value() == position) QTest::keyClick(scale, Qt::Key_Home);
  ASSERT_NE(scale->value(), position);
  QApplication::processEvents();
  EXPECT_EQ(read_file("ksvmon.ini"), before);  // not before the delay: a burst is one write
  settle();
  EXPECT_EQ(ini().at("Chart").at("RAxis"), std::to_string(scale->value()));

  // A limit from "Пределы…", answered by the prompt without any input event.
  Graph_watch answer;
  answer.limits.alarm = Limit_pair{std::nullopt, 30.5};
  limit_prompts.answers.push_back(answer);
  frm->graphs().LimitsActionExecute(1);
  settle();
  EXPECT_EQ(ini().at("Limits").at("(00001a 1)"), ";30.5");

  // The folder of a file chosen.
  const std::filesystem::path folder = dir / "замеры";
  std::filesystem::create_directory(folder);
  prompts.files.push_back(QString::fromStdString((folder / "a.txt").string()));
  frm->graphs().export_values();
  settle();
  EXPECT_EQ(ini().at("PrevSettings").at("Dir"), folder.string());
  EXPECT_NE(read_file("ksvmon.ini").find("; mine"), std::string::npos);

  // The settings dialog's OK.
  dialogs.settings_answer = true;
  frm->app_settings().export2txt = false;
  frm->SettingsBtnClick();
  settle();
  EXPECT_EQ(ini().at("App").at("Export2txt"), "0");
}

// DataTimer starts at 600 ms: start-up logs its first period only when it is another.
TEST_F(Startup, TheFirstPeriodIsLoggedWhenItDiffersFromTheTimersInitialOne) {
  const struct {
    const char* polling_time;
    std::vector<std::string> lines;
  } cases[] = {{"1", {"new timer period: 1000 ms"}}, {"0", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.polling_time);
    write_file("ksvmon.ini", std::string("[App]\nLog=1\nPolling_time=") + c.polling_time + "\n");
    write_net_config({0x1A});
    start();
    std::vector<std::string> periods;
    for (const std::string& l : log())
      if (l.rfind("new timer period", 0) == 0) periods.push_back(l);
    EXPECT_EQ(periods, c.lines);
    close();
    frm.reset();
    sim.reset();
    std::filesystem::remove(dir / "log.txt");
  }
}

TEST_F(Startup, NetworkAndGraphConfigurationsAreLoadedAndGraphPointsNeverSaved) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  write_net_config({0x1A, 0x2B});
  write_graphs({{0x1A, 1}, {0x1A, 2}});
  start();
  EXPECT_EQ(frm->net_config().size(), 2u);
  EXPECT_EQ(frm->status_panel(1).text().toStdString(), "Сеть сконфигурирована");
  EXPECT_EQ(frm->graphs().store().size(), 2u);
  const auto lines = log();
  EXPECT_EQ(lines.at(1), "net configuration changed");
  EXPECT_EQ(lines.at(2), "new timer period: 500 ms");
  frm->polling().dispatch_reply(Ksv::ok, "1A 01 00 12.5 20.1");
  EXPECT_EQ(frm->graphs().store().at(0)->count(), 1);
  frm->graphs().mark_saved();
  close();
  EXPECT_EQ(read_file("lgc.txt").find("12.5"), std::string::npos);
  In_memory_chart chart;
  Data_store back(chart, {});
  EXPECT_TRUE(Ksv::load_graph_file(dir / "lgc.txt", back).good);
  EXPECT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at(0)->count(), 0);
}

TEST_F(Startup, ConfigurationsAreNotLoadedWhenSwitchedOffButOverwrittenAtClose) {
  write_file("ksvmon.ini", "[App]\nNetCfg=0\nGraphCfg=0\n");
  write_net_config({0x1A});
  write_graphs({{0x1A, 1}, {0x1A, 2}});
  start();
  EXPECT_EQ(frm->net_config().size(), 0u);
  EXPECT_EQ(frm->graphs().store().size(), 1u);
  close();
  EXPECT_EQ(read_file("lnc.txt"), std::string("\xFF\xFE"));
  In_memory_chart chart;
  Data_store back(chart, {});
  Ksv::load_graph_file(dir / "lgc.txt", back);
  EXPECT_EQ(back.size(), 1u);
}

TEST_F(Startup, UnreadableNetConfigurationIsToldAndStartsEmpty) {
  std::filesystem::create_directory(dir / "lnc.txt");
  start();
  ASSERT_NO_FATAL_FAILURE(
      expect_net_config_error(QStringLiteral("Не удалось открыть файл конфигурации сети.\n")));
}

TEST_F(Startup, UnreadableNetConfigurationIsNotOverwrittenAtClose) {
  std::filesystem::create_directory(dir / "lnc.txt");
  start();
  prompts.clear_records();
  close();
  EXPECT_FALSE(frm->isVisible());
  // Nothing was tried on it, so no error either: the list it holds survives the run.
  EXPECT_TRUE(prompts.records.empty()) << prompts.texts().join(u'|').toStdString();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "lnc.txt"));
  EXPECT_TRUE(exists("lgc.txt"));
}

// An lnc.txt an editor saved as UTF-8 is read; one whose text is not understood is told at
// start and kept as it is at close, until the user sets a configuration.
TEST_F(Startup, NetConfigurationInUtf8IsReadAndOneNotUnderstoodIsKept) {
  write_file("lnc.txt",
             "\xEF\xBB\xBF"
             "0000001A\r\nБаня\r\n");
  start();
  ASSERT_EQ(frm->net_config().size(), 1u);
  EXPECT_TRUE(frm->net_config().description(0) == u"Баня");
  EXPECT_TRUE(boxes().empty());
  close();
  frm.reset();
  sim.reset();

  const std::string garbage = "0000001A\r\n\xC0\xAF\xFF\r\n";
  write_file("lnc.txt", garbage);
  start();
  ASSERT_NO_FATAL_FAILURE(
      expect_net_config_error(QStringLiteral("Не удалось прочитать файл конфигурации сети")));
  prompts.clear_records();
  close();
  EXPECT_TRUE(boxes().empty()) << prompts.texts().join(u'|').toStdString();
  EXPECT_EQ(read_file("lnc.txt"), garbage);
}

// Random bytes read as UTF-16 (lone surrogates) are not a configuration: told in a box and in
// the log, and the file is left as it was.
TEST_F(Startup, RandomBytesAsNetConfigurationAreToldAndKept) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  std::string bytes = "\xFF\xFE";
  for (int i = 0; i < 50000; ++i) bytes += i % 7 == 0 ? std::string("\x00\xD8", 2) : "a\x04";
  write_file("lnc.txt", bytes);
  start();
  ASSERT_NO_FATAL_FAILURE(
      expect_net_config_error(QStringLiteral("Не удалось прочитать файл конфигурации сети")));
  const std::vector<std::string> lines = log();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.rfind("net configuration not understood, kept: ", 0) == 0;
                          }),
            1);
  close();
  EXPECT_EQ(read_file("lnc.txt"), bytes);
}

// A damaged lgc.txt is never written over from the part that could be read: the graphs
// before the damage are shown, and the file itself goes aside, told in a box and the log.
TEST_F(Startup, DamagedGraphConfigurationIsToldAndMovedAside) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  const std::string good = "(00001a 1) ff 1\r\n(00001a 2) ff00 1\r\n";
  const std::string damages[] = {
      good + "(00002b 1) ff0000 1\r\nnan inf\r\n",
      good + std::string("\x01\xFE random \x00 bytes (\x7F", 20),
      good + "(00002b 1) ff0000 1\r\n0.1 1e999\r\n",
  };
  for (const std::string& damaged : damages) {
    SCOPED_TRACE(&damaged - damages);
    write_file("lgc.txt", damaged);
    start();
    ASSERT_GE(frm->graphs().store().size(), 2u);
    EXPECT_EQ(frm->graphs().store().at(0)->id(), (Series_id{0x1A, 1}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].text.startsWith(QStringLiteral("Файл конфигурации графиков повреждён")));
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("lgc-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(boxes()[0].text.contains(QString::fromStdString(aside[0].string())));
    EXPECT_EQ(read_file(aside[0].filename().string()), damaged);
    EXPECT_TRUE(logged("graph configuration damaged: " + (dir / "lgc.txt").string() +
                       ", moved aside to " + aside[0].filename().string()));
    close();
    // What was read is written again; the damaged file stays beside it.
    In_memory_chart chart;
    Data_store back(chart, {});
    EXPECT_TRUE(Ksv::load_graph_file(dir / "lgc.txt", back).good);
    EXPECT_GE(back.size(), 2u);
    std::filesystem::remove(aside[0]);
    frm.reset();
    sim.reset();
    prompts.clear_records();
  }
}

// Nothing but white space is no damage (a file another tool emptied): nothing is said.
TEST_F(Startup, BlankGraphConfigurationIsNoDamage) {
  write_file("lgc.txt", " \r\n");
  start();
  EXPECT_TRUE(boxes().empty()) << prompts.texts().join(u'|').toStdString();
  EXPECT_EQ(frm->graphs().store().size(), 1u);
  close();
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind("lgc-", 0), 0u) << e.path();
}

// log.txt a link (in a folder others can write): nothing reaches the link's target, the
// status bar and the log view say so once.
TEST_F(Startup, LogFileThatIsALinkIsRefusedAndTheStatusBarSaysSo) {
  write_file("target.txt", "");
  std::filesystem::create_symlink(dir / "target.txt", dir / "log.txt");
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  start();
  frm->log().write(u"one more");
  EXPECT_EQ(read_file("target.txt"), "");
  const QLabel& panel = frm->status_panel(3);
  EXPECT_FALSE(panel.isHidden());
  EXPECT_TRUE(panel.text().startsWith(QStringLiteral("Лог не записывается: ")))
      << panel.text().toStdString();
  int told = 0;
  for (const std::string& line : log())
    if (line.rfind("log file not written: ", 0) == 0) ++told;
  EXPECT_EQ(told, 1);
}

TEST_F(Startup, FailingSavesAtCloseAreShownOnceAndTheOtherSavesStillRun) {
  start();
  // Directories where the files should be: both saves fail, the settings still get written.
  std::filesystem::create_directory(dir / "lnc.txt");
  std::filesystem::create_directory(dir / "lgc.txt");
  close();
  EXPECT_FALSE(frm->isVisible());
  const auto records = boxes();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, Prompt_service::Kind::error);
  const QString text = records[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral("lnc.txt"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("lgc.txt"))) << text.toStdString();
  EXPECT_EQ(text.count(QLatin1Char('\n')), 1);
  EXPECT_EQ(ini().at("Form").at("width"), "800");
}

TEST_F(Startup, CancelledDiscardKeepsTheWindowOpenAndWritesNothing) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  write_graphs({{0x1A, 1}, {0x1A, 2}});
  start();
  frm->polling().dispatch_reply(Ksv::ok, "1A 01 00 12.5 20.1");
  prompts.answers.push_back(Prompt_service::Answer::cancel);
  close();
  EXPECT_TRUE(frm->isVisible());
  EXPECT_FALSE(exists("lnc.txt"));
  EXPECT_EQ(frm->graphs().store().at(0)->count(), 1);
}

TEST_F(Startup, WindowLayoutToolbarAndStatusBar) {
  start();
  EXPECT_EQ(frm->windowTitle().toStdString(), "Utility for network laboratory thermometer");
  struct Button {
    const char* caption;
    const char* hint;
  };
  const std::vector<Button> expected{{"Открыть", "Открыть графики"},
                                     {"Сохранить", "Сохранить графики"},
                                     {"Печать", "Печать графиков"},
                                     {"Копировать", "Копировать графики в буфер обмена"},
                                     {"Экспорт", "Экспортировать значения в файл"},
                                     {nullptr, nullptr},
                                     {"Настройки", "Настройки программы"},
                                     {nullptr, nullptr},
                                     {"Адаптеры", "Список подключенных адаптеров"},
                                     {"Сеть", "Конфигурирование сети термометров"},
                                     {"Параметры", "Настроить параметры термометров"},
                                     {nullptr, nullptr},
                                     {"Статистика", "Статистика сбросов"}};
  const QList<QAction*> actions = frm->toolbar().actions();
  ASSERT_EQ(actions.size(), static_cast<int>(expected.size()));
  for (int i = 0; i < actions.size(); ++i) {
    const Button& b = expected[static_cast<std::size_t>(i)];
    if (b.caption == nullptr) {
      EXPECT_TRUE(actions[i]->isSeparator()) << i;
      continue;
    }
    EXPECT_EQ(actions[i]->iconText().toStdString(), b.caption);
    // The hint; the tooltip adds the shortcut where there is one.
    EXPECT_EQ(actions[i]->statusTip().toStdString(), b.hint);
    EXPECT_TRUE(actions[i]->toolTip().startsWith(QString::fromUtf8(b.hint)));
    EXPECT_FALSE(actions[i]->icon().pixmap(32, 32).toImage().isNull());
  }
  auto* adapters = qobject_cast<QToolButton*>(frm->toolbar().widgetForAction(actions[8]));
  ASSERT_NE(adapters, nullptr);
  EXPECT_EQ(adapters->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(&frm->adapters_popup(), actions[8]->menu());

  const std::map<const char*, QKeySequence> keys{
      {"OpenAction", QKeySequence("Ctrl+O")},   {"SaveAction", QKeySequence("Ctrl+S")},
      {"PrintAction", QKeySequence("Ctrl+P")},  {"CopyAction", QKeySequence("Ctrl+C")},
      {"ExportAction", QKeySequence("Ctrl+E")}, {"FindAction", QKeySequence("Ctrl+F")},
      {"FindNexAction", QKeySequence("F3")}};
  for (const auto& [name, key] : keys) EXPECT_EQ(frm->action(name).shortcut(), key) << name;

  EXPECT_EQ(frm->pages().count(), 3);
  EXPECT_EQ(frm->pages().tabText(0).toStdString(), "Графики");
  EXPECT_EQ(frm->pages().tabText(1).toStdString(), "Лог");
  EXPECT_EQ(frm->pages().tabText(2).toStdString(), "Состояние");
  EXPECT_EQ(frm->status_panel(0).width(), 350);
  EXPECT_EQ(frm->status_panel(1).width(), 350);
  EXPECT_GE(frm->status_panel(2).width(), 50);
}

TEST_F(Startup, DialogButtonsPauseTheTimerAndApplyWhatTheDialogsReturn) {
  write_ini_connecting();
  write_net_config({0x1A});
  start();
  frm->graphs().RecordBtnClick();
  ASSERT_TRUE(frm->graphs().recording());
  EXPECT_FALSE(frm->action("NetBtn").isEnabled());
  EXPECT_FALSE(frm->action("OpenAction").isEnabled());

  // The parameters dialog holds the polling, and the window and the log say so.
  bool running_inside = true;
  QString told_inside;
  std::size_t mark = log_mark();
  dialogs.during = [&] {
    running_inside = frm->polling().DataTimer().enabled();
    if (frm->status_panel(7).isVisibleTo(frm.get())) told_inside = frm->status_panel(7).text();
  };
  frm->ParamBtnClick();
  EXPECT_FALSE(running_inside);
  EXPECT_EQ(told_inside.toStdString(), "Опрос приостановлен: открыт диалог параметров");
  EXPECT_FALSE(frm->status_panel(7).isVisibleTo(frm.get()));
  EXPECT_TRUE(frm->polling().DataTimer().enabled());
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"polling paused", "polling resumed"}));

  // Settings OK: log switch and polling period applied at once.
  dialogs.settings_answer = true;
  frm->app_settings().polling_time = 10;
  mark = log_mark();
  frm->SettingsBtnClick();
  EXPECT_FALSE(running_inside);
  EXPECT_TRUE(frm->polling().DataTimer().enabled());
  EXPECT_EQ(frm->polling().DataTimer().interval(), 10000u);
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"new timer period: 10000 ms"}));
  frm->app_settings().log = false;
  frm->SettingsBtnClick();
  EXPECT_TRUE(logged("log disabled"));

  frm->graphs().RecordBtnClick();
  EXPECT_FALSE(frm->polling().DataTimer().enabled());
  frm->SettingsBtnClick();
  EXPECT_FALSE(frm->polling().DataTimer().enabled());
  EXPECT_TRUE(frm->action("NetBtn").isEnabled());
  // Without a recording there is no polling to hold: nothing to tell.
  told_inside.clear();
  mark = log_mark();
  frm->ParamBtnClick();
  EXPECT_TRUE(told_inside.isEmpty());
  EXPECT_TRUE(log_since(mark).empty());
}

TEST_F(Startup, NetworkDialogOkAppliesTheConfigurationCancelKeepsIt) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  start();
  Net_config c;
  c.add(0x1A, u"Bath");
  c.add(0x2B, u"");
  dialogs.net_answer = c;
  std::size_t mark = log_mark();
  frm->NetBtnClick();
  EXPECT_EQ(frm->net_config(), c);
  EXPECT_EQ(frm->status_panel(1).text().toStdString(), "Сеть сконфигурирована");
  EXPECT_EQ(log_since(mark),
            (std::vector<std::string>{"net configuration changed", "new timer period: 500 ms"}));
  // The same configuration again: the period does not change, so no period line.
  mark = log_mark();
  frm->NetBtnClick();
  EXPECT_EQ(log_since(mark), (std::vector<std::string>{"net configuration changed"}));
  dialogs.net_answer.reset();
  mark = log_mark();
  frm->NetBtnClick();
  EXPECT_TRUE(log_since(mark).empty());
  EXPECT_EQ(frm->net_config().size(), 2u);
}

// The keys a desktop user expects: every toolbar button with a shortcut names it in its
// tooltip, F1 shows the help page (the README's user part), Ctrl+Q closes as the close box does.
TEST_F(Startup, ToolTipsNameTheShortcutsF1ShowsHelpCtrlQCloses) {
  start();
  int with_keys = 0;
  for (QAction* a : frm->toolbar().actions()) {
    if (a->shortcut().isEmpty()) continue;
    ++with_keys;
    EXPECT_EQ(a->toolTip(), a->statusTip() + QStringLiteral(" (") +
                                a->shortcut().toString(QKeySequence::NativeText) +
                                QLatin1Char(')'));
  }
  EXPECT_EQ(with_keys, 5);
  EXPECT_EQ(frm->action("OpenAction").toolTip().toStdString(), "Открыть графики (Ctrl+O)");

  QAction& help = frm->action("HelpAction");
  EXPECT_EQ(help.shortcut(), QKeySequence(Qt::Key_F1));
  help.trigger();
  auto* window = frm->findChild<QDialog*>(QStringLiteral("HelpWindow"));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  const QString text = window->findChild<QTextBrowser*>(QStringLiteral("HelpView"))->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Состояние")));
  EXPECT_TRUE(text.contains(QStringLiteral("journal.sqlite")));
  EXPECT_FALSE(text.contains(QStringLiteral("bash scripts/")));  // not the developers' part

  QAction& quit = frm->action("QuitAction");
  EXPECT_EQ(quit.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit.trigger();
  QApplication::processEvents();
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(exists("ksvmon.ini"));  // closed as the close box closes: the settings written
}

// The graph list's columns and its room beside the chart are the user's: dragged, kept in
// ksvmon.ini, back at the next start. A damaged list of widths gives the list's own.
TEST_F(Startup, GraphListColumnsAndSplitterAreDraggedAndKept) {
  write_file("ksvmon.ini",
             "[Form]\nwidth=1200\n[Chart]\nListColumns=40,150,48,32,80,24\nListWidth=380\n");
  start();
  QTableWidget& grid = frm->graphs().findChild<Graph_list*>()->grid();
  auto* splitter = frm->graphs().findChild<QSplitter*>(QStringLiteral("GraphSplitter"));
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(grid.columnWidth(1), 150);
  EXPECT_EQ(splitter->sizes().value(0), 380);

  // "Описание" widened by dragging the border after it, the list by dragging the splitter.
  QHeaderView* header = grid.horizontalHeader();
  const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
  const int y = header->height() / 2;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
  QTest::mouseMove(header->viewport(), QPoint(border + 60, y));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 60, y));
  EXPECT_EQ(grid.columnWidth(1), 210);
  QSplitterHandle* handle = splitter->handle(1);
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(1, 10));
  QTest::mouseMove(handle, QPoint(41, 10));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(41, 10));
  EXPECT_EQ(splitter->sizes().value(0), 420);
  close();
  EXPECT_EQ(ini().at("Chart").at("ListColumns"), "40,210,48,32,80,24");
  EXPECT_EQ(ini().at("Chart").at("ListWidth"), "420");
  frm.reset();
  sim.reset();

  write_file("ksvmon.ini", "[Chart]\nListColumns=40,x,48\n");
  start();
  EXPECT_EQ(frm->graphs().findChild<Graph_list*>()->grid().columnWidth(1), 100);
}
