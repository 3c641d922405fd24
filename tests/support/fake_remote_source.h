/*
 * Answers from plain public fields, copying them out on each request, so a test changes what the
 * caller sees by assigning to them. The factory fills in a set of thermometers and a status but
 * leaves the graphs empty.
 */
#pragma once
// A Remote_source whose thermometers, flags and points the test sets directly.

#include <algorithm>

#include "net/remote_source.h"

class Fake_remote_source : public Remote_source {
 public:
  std::vector<Remote_thermometer> list;
  Remote_status state;
  std::vector<Remote_series> graphs;
  mutable int reads = 0;  // calls of thermometers()

  void thermometers(std::vector<Remote_thermometer>& out) const override {
    ++reads;
    out = list;
  }
  Remote_status status() const override { return state; }
  // The limit is shared by all graphs: with max_points 3 and two graphs of 2 new points each, the
  // second gives one point and the result is true. A graph without new points still gets an entry.
  bool points_since(std::int64_t since, std::size_t max_points,
                    std::vector<Remote_series>& out) const override {
    out.clear();
    bool more = false;
    std::size_t n = 0;
    for (const auto& g : graphs) {
      Remote_series s{g.address, g.value_number, {}};
      for (const auto& p : g.points) {
        if (p.utc_ms <= since) continue;
        // Tested after the time filter, so reaching the limit exactly with nothing newer left
        // returns false.
        if (n == max_points) {
          more = true;
          break;
        }
        s.points.push_back(p);
        ++n;
      }
      out.push_back(std::move(s));
    }
    return more;
  }

  // `count` thermometers 00000001.. with values and replies.
  static Fake_remote_source with(int count) {
    Fake_remote_source f;
    for (int i = 1; i <= count; ++i) {
      Remote_thermometer t;
      t.address = static_cast<std::uint32_t>(i);
      t.description = "Термометр " + std::to_string(i);
      t.has_values = true;
      t.r = 100 + i * 0.25;
      t.t = 20 + i * 0.1;
      t.has_reply = true;
      t.last_reply_utc_ms = 1767225600000 + i;
      t.age_ms = 500;
      t.replies = 1000 + static_cast<std::uint64_t>(i);
      t.timeouts = static_cast<std::uint64_t>(i);
      f.list.push_back(t);
    }
    f.state.now_utc_ms = 1767225601000;
    f.state.recording = true;
    f.state.adapter_connected = true;
    return f;
  }
};
