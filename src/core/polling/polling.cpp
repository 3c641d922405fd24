#include "core/polling/polling.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "core/adapter/net_adapter.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/protocol/ksv.h"
#include "core/stats/rstats.h"
#include "core/text/text.h"

std::uint32_t poll_period(std::uint32_t timeout, std::uint32_t waiting, std::uint32_t update,
                          std::uint32_t polling_time_s, std::uint32_t n) {
  const std::uint32_t bound = std::max(timeout, waiting);
  std::uint32_t p = bound;
  if (p * n < update) p = update;
  std::uint32_t c = polling_time_s * 1000u;
  if (n > 0) c /= n;
  p = std::max(p, c);
  // The link refuses a request until MORE than the pause has passed, and is busy until the
  // reply time-out is over: a tick exactly at either bound would be refused about every other
  // time. The margin covers that and the jitter of the event loop. It is added last, so that it
  // does not move the point where `update` takes over.
  const std::uint32_t floor =
      bound > UINT32_MAX - poll_margin_ms ? UINT32_MAX : bound + poll_margin_ms;
  return std::max(p, floor);
}

Polling::Polling(Log& log, Net_adapter& link, const Net_config& config, RStats& stats,
                 const Start_settings& settings, Timer_service& timers)
    : log_(log),
      link_(link),
      config_(config),
      stats_(stats),
      settings_(settings),
      timers_(timers),
      data_timer_(timers) {
  data_timer_.set_interval(600);
  data_timer_.set_handler([this] { DataTimerTimer(); });
}

void Polling::DataTimerTimer() {
  // A tick already queued when the timer was stopped does nothing.
  if (!data_timer_.enabled()) return;
  const std::uint32_t n = config_.size();
  if (poll_index_ >= n) poll_index_ = 0;
  if (n == 0) return;
  if (link_.device() != nullptr) {
    const std::uint32_t address = config_.address(poll_index_);
    if (send_request(Ksv::get_data_cmd(address)) == Ksv::ok) {
      pending_poll_ = address;
      exchange_.polled(address);
    }
  }
  ++poll_index_;
}

Ksv::Exchange_status Polling::send_request(const std::string& request) {
  // Whatever this sends is not a poll until the tick says so.
  pending_poll_.reset();
  if (link_.device() == nullptr) return Ksv::no_adapter;
  const Ksv::Exchange_status code = link_.send(request);
  if (code == Ksv::time_violation)
    log_.write(std::string(Ksv::send_prefix) + std::string(Ksv::time_violation_text));
  return code;
}

void Polling::update_poll_period() {
  const std::uint32_t p = poll_period(static_cast<std::uint32_t>(settings_.timing.timeout),
                                      static_cast<std::uint32_t>(settings_.timing.waiting),
                                      static_cast<std::uint32_t>(settings_.net_params.update),
                                      settings_.app.polling_time, config_.size());
  if (data_timer_.interval() == p) return;
  data_timer_.set_interval(p);
  log_.write("new timer period: " + std::to_string(p) + " ms");
}

void Polling::dispatch_reply(Ksv::Exchange_status code, const std::string& text) {
  const std::optional<std::uint32_t> polled = std::exchange(pending_poll_, std::nullopt);
  // Read errors and time-outs were logged by the link.
  if (code != Ksv::ok) {
    if (polled && exchange_.missed(*polled)) {
      log_.write("no reply: " + Ksv::u16_to_utf8(Ksv::hex8(*polled)));
      if (on_silence_) on_silence_(*polled, true);
    }
    return;
  }
  const Ksv::Parsed_data reply = Ksv::parse_response(text);
  if (reply.invalid) {
    if (polled) exchange_.invalid(*polled);
    log_.write(std::string(Ksv::send_prefix) + std::string(Ksv::invalid_response_text));
    return;
  }
  if (exchange_.replied(reply.addr, reply.status, polled && *polled == reply.addr, timers_.now_ms(),
                        std::chrono::system_clock::now())) {
    log_.write("reply again: " + Ksv::u16_to_utf8(Ksv::hex8(reply.addr)));
    if (on_silence_) on_silence_(reply.addr, false);
  }
  if (Ksv::has_status(reply.status, Ksv::Device_status::reset)) {
    stats_.add(reply.addr, Ksv::reset_cause(reply.data));
  } else if (Ksv::has_status(reply.status, Ksv::Device_status::ok) &&
             Ksv::answers(reply.cmd, Ksv::Request::get_data)) {
    if (std::optional<Measurement> m = measurement_of(reply.addr, Ksv::to_values(reply.data))) {
      exchange_.values(m->address, m->r, m->t);
      if (on_values_) on_values_(*m);
    }
  }
}

void Polling::log_traffic(Ksv::Traffic_direction direction, const std::string& text) {
  log_.write(std::string(Ksv::traffic_prefix(direction)) + text);
}
