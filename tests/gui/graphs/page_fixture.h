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
#include "support/manual_timer_service.h"
#include "support/scripted_prompt_service.h"

class Lines_view : public Log_view {
 public:
  void append_line(const std::u16string& line) override { lines.push_back(line); }
  bool has(const std::u16string& message) const {
    for (const auto& l : lines)
      if (l.size() >= message.size() &&
          l.compare(l.size() - message.size(), message.size(), message) == 0)
        return true;
    return false;
  }
  std::vector<std::u16string> lines;
};

constexpr double minute = 1.0 / 1440.0;

class Page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    log = std::make_unique<Log>(&log_view, dir.path().toStdString());
    page = std::make_unique<Graphs_page>(nullptr, prompts, *log, clock, config, settings);
    page->resize(1100, 650);
    page->show();
  }
  void TearDown() override { page.reset(); }

  // Start-up as the main window does it: one unlinked graph when the store is empty.
  void start(Chart_settings chart = {}) {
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
  std::unique_ptr<Log> log;
  Scripted_prompt_service prompts;
  Manual_timer_service clock;
  Net_config config;
  App_settings settings;
  std::unique_ptr<Graphs_page> page;
};
