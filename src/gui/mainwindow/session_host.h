#pragma once
// A session on a window's chart: the chart widget (which the graph page lays out), the chart its
// store draws on, and the session. The widget and the chart outlive the session's lines, so the
// window can be destroyed first. GUI thread only.

#include <filesystem>
#include <memory>

class Chart_plot;
class Qcp_chart;
class Session;
class Timer_service;

class Session_host {
 public:
  Session_host(const std::filesystem::path& dir, Timer_service& timers);
  ~Session_host();
  Session_host(const Session_host&) = delete;
  Session_host& operator=(const Session_host&) = delete;

  Qcp_chart& chart() { return *chart_; }
  Session& session() { return *session_; }

 private:
  std::unique_ptr<Chart_plot> plot_;
  std::unique_ptr<Qcp_chart> chart_;
  std::unique_ptr<Session> session_;
};
