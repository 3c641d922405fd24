#pragma once
// The polling cycle and the reply dispatch of the main window: DataTimer asks the configured
// thermometers for their values in rotation, one per tick; every reply of the adapter link is
// dispatched by its own address, request number and status (never matched to a request). Plain
// C++ on the GUI thread; what happens with the values is the owner's handler.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/adapter/timer.h"
#include "core/data/measurement.h"
#include "core/protocol/ksv.h"
#include "core/settings/app_settings.h"
#include "core/stats/exchange_stats.h"

class Log;
class Net_adapter;
class Net_config;
class RStats;

// Added to the longer of reply time-out and pause, so that every tick finds the link free.
inline constexpr std::uint32_t poll_margin_ms = 10;

// The polling period in ms, all in unsigned 32-bit arithmetic: the longer of reply time-out and
// pause, raised to `update` when that bound times n (thermometers) falls short of it, and to the
// polling time spread over them; never less than the bound plus poll_margin_ms.
std::uint32_t poll_period(std::uint32_t timeout, std::uint32_t waiting, std::uint32_t update,
                          std::uint32_t polling_time_s, std::uint32_t n);

class Polling {
 public:
  // A measured-values reply, parsed; its times are the owner's to set.
  using Values_handler = std::function<void(Measurement& m)>;

  // All references are the owner's (the session's) members and outlive the cycle. The period
  // follows `settings` ([Timing], [Net] update, [App] Polling_time) at update_poll_period.
  Polling(Log& log, Net_adapter& link, const Net_config& config, RStats& stats,
          const Start_settings& settings, Timer_service& timers);

  // A thermometer went silent (missed Exchange_stats::silence_polls polls in a row; `silent`)
  // or answered again after a silence (not `silent`). Told once per change.
  using Silence_handler = std::function<void(std::uint32_t address, bool silent)>;

  // A measured-values reply (status 0, request 01) with at least two values.
  void set_values_handler(Values_handler h) { on_values_ = std::move(h); }
  void set_silence_handler(Silence_handler h) { on_silence_ = std::move(h); }
  // The exchange counters of every thermometer; cleared by the owner when a recording starts
  // and when the values are cleared.
  Exchange_stats& exchange() { return exchange_; }
  const Exchange_stats& exchange() const { return exchange_; }

  Timer& DataTimer() { return data_timer_; }
  const Timer& DataTimer() const { return data_timer_; }
  // Runs DataTimer exactly when `on`.
  void set_running(bool on) { data_timer_.set_enabled(on); }
  std::uint32_t poll_index() const { return poll_index_; }

  void DataTimerTimer();
  // The link's result (ok: sent; no_adapter also without a device).
  Ksv::Exchange_status send_request(const std::string& request);
  void update_poll_period();
  void dispatch_reply(Ksv::Exchange_status code, const std::string& text);
  void log_traffic(Ksv::Traffic_direction direction, const std::string& text);

 private:
  Log& log_;
  Net_adapter& link_;
  const Net_config& config_;
  RStats& stats_;
  const Start_settings& settings_;
  Timer_service& timers_;
  Timer data_timer_;
  std::uint32_t poll_index_ = 0;
  // The address of the poll whose exchange is under way; the link takes one request at a time,
  // so the next end of an exchange (reply, read error, time-out) belongs to it.
  std::optional<std::uint32_t> pending_poll_;
  Exchange_stats exchange_;
  Silence_handler on_silence_;
  Values_handler on_values_;
};
