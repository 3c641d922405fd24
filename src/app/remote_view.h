#pragma once
// The remote view of the window program: the window's measurements as a Remote_source, the
// HTTP server ([Remote] Enabled, Bind, Port, Token, Trusted) and the metrics file ([Remote]
// MetricsFile or --metrics-file). Everything on the GUI thread, read when a request comes.

#include <QStringList>
#include <filesystem>
#include <memory>

#include "core/settings/remote_settings.h"
#include "net/remote_source.h"

class Metrics_file;

class Remote_server;
class TMainFrm;
class Timer_service;

// "--metrics-file PATH" or "--metrics-file=PATH" among the program's arguments; empty when absent
// (the last one counts).
std::filesystem::path metrics_file_argument(const QStringList& arguments);

class Window_remote_source : public Remote_source {
 public:
  // `frm` and `clock` outlive the source.
  Window_remote_source(TMainFrm& frm, const Timer_service& clock);
  void thermometers(std::vector<Remote_thermometer>& out) const override;
  Remote_status status() const override;
  bool points_since(std::int64_t since_utc_ms, std::size_t max_points,
                    std::vector<Remote_series>& out) const override;

 private:
  TMainFrm& frm_;
  const Timer_service& clock_;
};

class Remote_view {
 public:
  // `metrics_file`: the command line's, which takes the place of [Remote] MetricsFile.
  Remote_view(TMainFrm& frm, Timer_service& timers, std::filesystem::path metrics_file);
  ~Remote_view();

  // Starts, restarts or stops the server and the metrics file as `s` says; what did not change
  // is left running. Every start and failure is logged.
  void apply(const Remote_settings& s);

  Remote_server* server() { return server_.get(); }
  Metrics_file* metrics_file() { return metrics_.get(); }
  const Remote_source& source() const { return source_; }

 private:
  TMainFrm& frm_;
  Timer_service& timers_;
  std::filesystem::path metrics_override_;
  Window_remote_source source_;
  std::unique_ptr<Remote_server> server_;
  std::unique_ptr<Metrics_file> metrics_;
  Remote_settings applied_;
  bool listening_applied_ = false;
};
