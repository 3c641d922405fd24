#pragma once
// The metrics written to a file every 10 s, for node_exporter's textfile collector (a ".prom"
// file in its folder, Debian's /var/lib/prometheus/node-exporter): the text format 0.0.4, put
// in place atomically so that the collector never reads half a file. A failed write is logged
// once, and its end once; the next write tries again. On the timer service's thread.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/adapter/timer.h"
#include "net/remote_source.h"

class Metrics_file {
 public:
  static constexpr unsigned interval_ms = 10000;
  using Log_fn = std::function<void(const std::u16string&)>;

  // Writes at once, then every interval_ms. `source` and `timers` outlive the writer.
  Metrics_file(const Remote_source& source, Timer_service& timers, std::filesystem::path path,
               Log_fn log);

  // True when the file was written.
  bool write_now();
  const std::filesystem::path& path() const { return path_; }

 private:
  const Remote_source& source_;
  std::filesystem::path path_;
  Log_fn log_;
  Timer timer_;
  bool failing_ = false;
  std::vector<Remote_thermometer> thermometers_;
  std::string text_;
};
