#pragma once
// A Session (the window program's or the recorder's) as the remote view's source: its network
// configuration with the exchange counters, last values, limit alarms and reset counts, its
// recording, adapter and journal state, and the points of its store. On the session's thread.

#include "net/remote_source.h"

class Session;

class Session_remote_source : public Remote_source {
 public:
  // `session` outlives the source.
  explicit Session_remote_source(Session& session) : session_(session) {}
  void thermometers(std::vector<Remote_thermometer>& out) const override;
  Remote_status status() const override;
  bool points_since(std::int64_t since_utc_ms, std::size_t max_points,
                    std::vector<Remote_series>& out) const override;

 private:
  Session& session_;
};
