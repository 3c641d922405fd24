/*
 * Fills the remote view's plain structs from the session's live objects. thermometers joins the
 * configuration, exchange counters, limits, stability and reset statistics by address, one element
 * for each configured node; points_since hands its work to store_points_since. Nothing is cached
 * here, so a call shows the session as it is at that moment.
 */
#include "net/session_source.h"

#include <algorithm>
#include <chrono>

#include "core/session/session.h"
#include "core/text/text.h"
#include "net/store_points.h"

void Session_remote_source::thermometers(std::vector<Remote_thermometer>& out) const {
  const auto& nodes = session_.net_config().nodes();
  const Exchange_stats& exchange = session_.exchange();
  const Graph_limits& limits = session_.limits();
  const std::vector<RStats::Entry> resets = session_.stats().entries();  // in address order
  const std::uint64_t now = session_.timers().now_ms();
  out.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Remote_thermometer& t = out[i];
    // The caller reuses `out`, so the slot is reset first; a node without counters or reset
    // reports would otherwise show what the previous call left there.
    t = Remote_thermometer{};
    t.address = nodes[i].address;
    t.description = Ksv::u16_to_utf8(nodes[i].description);
    if (const Exchange_counters* c = exchange.find(t.address)) {
      t.has_values = c->has_values;
      t.r = c->r;
      t.t = c->t;
      t.has_reply = c->has_reply;
      t.last_reply_utc_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                c->last_reply_time.time_since_epoch())
                                .count();
      // The times are unsigned: a last reply at 1005 with `now` at 1000 gives 0 instead of
      // wrapping to a huge age.
      t.age_ms = now > c->last_reply_ms ? now - c->last_reply_ms : 0;
      t.replies = c->replies;
      t.timeouts = c->timeouts;
      t.silent = c->silent;
    }
    t.alarm_r = limits.alarmed({t.address, 1});
    t.alarm_t = limits.alarmed({t.address, 2});
    for (std::int32_t k : {Series_id::r_value, Series_id::t_value}) {
      const Series_id id{t.address, k};
      // Value numbers start at 1 and the array at 0: R (1) goes to stability[0], T (2) to
      // stability[1].
      Remote_thermometer::Stability& s = t.stability[static_cast<std::size_t>(k - 1)];
      s.judged = session_.stability().config(id).judged();
      s.stable = s.judged && session_.stability().stable(id);
      if (const auto f = session_.stability().figures(id); f && f->n > 0) {
        s.has_figures = true;
        s.sd = f->sd;
        // A slope of 7.2 per hour becomes 0.002 per second.
        s.slope_per_s = f->slope_per_h / 3600.0;
      }
    }
    // The binary search relies on the entries being in address order; the nodes themselves may
    // come in any order. Without a match the reset counts stay 0.
    const auto r =
        std::lower_bound(resets.begin(), resets.end(), t.address,
                         [](const RStats::Entry& e, std::uint32_t a) { return e.address < a; });
    if (r != resets.end() && r->address == t.address)
      t.resets = {r->undef, r->ext, r->pwr, r->wdt, r->soft, r->flash};
  }
}

Remote_status Session_remote_source::status() const {
  Remote_status s;
  s.now_utc_ms = session_.wall_time().utc_ms;
  s.recording = session_.recording();
  s.adapter_connected = session_.adapter_connected();
  s.journal_ok = session_.journal().health() == Journal_health::ok;
  return s;
}

bool Session_remote_source::points_since(std::int64_t since_utc_ms, std::size_t max_points,
                                         std::vector<Remote_series>& out) const {
  return Remote::store_points_since(session_.store(), since_utc_ms, max_points, out);
}
