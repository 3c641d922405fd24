/*
 * Builds a session host in a temporary directory and a page on top of it for each test. Tests edit
 * the configuration or the store first, then call start() or two_graphs(), and reach the list and
 * chart view through the accessors.
 */
#pragma once
// A graph page on a manual clock with scripted prompts, shown offscreen.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter/timer.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/prompt_service.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/session_host.h"
#include "support/dark_palette.h"
#include "support/manual_timer_service.h"
#include "support/scripted_prompt_service.h"

// Keeps every log line for later checks.
class Lines_view : public Log_view {
 public:
  void append_line(const std::u16string& line) override { lines.push_back(line); }
  // Matches the end of a line, so text in front of the message is ignored. The size test comes
  // first because the unsigned subtraction would wrap on a shorter line.
  bool has(const std::u16string& message) const {
    for (const auto& l : lines)
      if (l.size() >= message.size() &&
          l.compare(l.size() - message.size(), message.size(), message) == 0)
        return true;
    return false;
  }
  std::vector<std::u16string> lines;
};

// One minute as a fraction of a day.
constexpr double minute = 1.0 / 1440.0;

// The session's network configuration, edited as a whole.
class Session_config {
 public:
  explicit Session_config(Session*& session) : session_(session) {}
  void add(std::uint32_t address, const std::u16string& description) {
    // Works on a copy and sets it back whole, so the session is told of each change.
    Net_config c = session_->net_config();
    c.add(address, description);
    session_->set_net_config(c);
  }

 private:
  // A reference to the pointer itself, which is still null when the fixture's members are built
  // and is set in SetUp.
  Session*& session_;
};

// The page's log lines, from the session.
class Log_lines : public Session_observer {
 public:
  explicit Log_lines(Lines_view& view) : view_(view) {}
  void log_line(const std::u16string& line) override { view_.append_line(line); }

 private:
  Lines_view& view_;
};

class Page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    host = std::make_unique<Session_host>(dir.path().toStdString(), clock);
    session = &host->session();
    // Observed before the page exists, so lines logged while it is built are caught too.
    session->add_observer(log_lines);
    log = &session->log();
    page = std::make_unique<Graphs_page>(nullptr, prompts, *session, host->chart());
    page->resize(1100, 650);
    page->show();
  }
  void TearDown() override {
    // The page uses the host's session and chart, so it must go first.
    page.reset();
    host.reset();
  }

  // Start-up as the main window does it: one unlinked graph when the store is empty.
  void start(Chart_settings chart = {}) {
    // Graphs a test has already added are left alone.
    if (store().size() == 0) store().add(Series_id{});
    page->start_up(chart);
  }
  Data_store& store() { return page->store(); }
  Graph_list& list() { return page->graph_list(); }
  Chart_view& view() { return page->chart_view(); }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // Rows: (0x1A, 1), (0x1A, 2), unlinked.
  void two_graphs() {
    store().add(Series_id{0x1A, 1});
    store().add(Series_id{0x1A, 2});
    store().add(Series_id{});
    start();
  }

  QTemporaryDir dir;
  Lines_view log_view;
  Log_lines log_lines{log_view};
  Scripted_prompt_service prompts;
  Manual_timer_service clock;
  std::unique_ptr<Session_host> host;
  Session* session = nullptr;
  Log* log = nullptr;
  Session_config config{session};
  std::unique_ptr<Graphs_page> page;
};
