// The recorder's costs: CPU per reply of its whole path and memory per stored point, with
// 4 graphs of 1,000,000 points held (11.6 days of two thermometers, a point a second).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "app/recorder_status.h"
#include "core/data/compact_chart.h"
#include "core/netconfig/net_config.h"
#include "core/service/service_messages.h"
#include "core/service/service_notify.h"
#include "core/session/session.h"
#include "main_window_fixture.h"
#include "support/manual_timer_service.h"
#include "support/temp_dir.h"

namespace {

constexpr double second = 1.0 / 86400.0;

// The recorder's session as it runs: the compact chart, the log on and written, the journal
// (committing on its own thread), the limits, the recorder's status observer (its messages
// dropped, no service manager), a connected adapter and a recording on.
class Recorder_fixture {
 public:
  // `points` replies of both thermometers held before the recording goes on (as a continued
  // one: its record time goes on after them).
  explicit Recorder_fixture(int points)
      : session_(Session::Deps{dir_.path(), clock_, chart_, "bench"}),
        out_(-1, false),
        notifier_(""),
        status_(session_, notifier_, out_) {
    clock_.set_now(1000000);
    Start_settings s;
    s.app.log = true;
    session_.apply_settings(s);
    Net_config config;
    config.add(0x1A, u"bench");
    config.add(0x1B, u"bench");
    session_.set_net_config(config);
    for (const std::uint32_t a : {0x1Au, 0x1Bu}) {
      session_.store().add(Series_id{a, 1});
      session_.store().add(Series_id{a, 2});
    }
    hold(points);
    session_.journal().open();
    session_.add_observer(status_);
    session_.link().set_device(&device_);
    session_.adapter_connected(u"bench #1");
    session_.start_recording();
  }
  ~Recorder_fixture() { session_.finish(true); }

  void reply(const std::vector<std::uint8_t>& report) { device_.input(report); }
  void advance(std::uint64_t ms) { clock_.advance(ms); }
  Session& session() { return session_; }
  Recorder_status& status() { return status_; }

 private:
  void hold(int points) {
    for (int k = 0; k < points; ++k) {
      const double drift = std::sin(k / 3000.0);
      for (const std::uint32_t a : {0x1Au, 0x1Bu}) {
        const std::vector<float> v = {static_cast<float>(109.7 + 0.4 * drift + (a & 1) * 0.3),
                                      static_cast<float>(25.0 + drift + (a & 1))};
        session_.store().add_values(a, v, k * second, Wall_time{1798699265123LL + k * 1000LL, 180});
      }
    }
  }
  Temp_dir dir_;
  Manual_timer_service clock_;
  Compact_chart chart_;
  Session session_;
  Service_messages out_;
  Service_notifier notifier_;
  Recorder_status status_;
  Bench_device device_;
};

std::int64_t held_points(Session& s) {
  std::int64_t n = 0;
  for (const Data_ptr& g : s.store()) n += g->count();
  return n;
}

// One reply from its input report through the link, the polling's dispatch, the store, the
// journal, the limits and the recorder's status; the clock moves on a third of a second per
// reply. CPU time of the whole process (the journal's thread and the log's writes included).
void BM_recorder_cpu(benchmark::State& state) {
  Recorder_fixture f(1000000);
  const std::vector<std::uint8_t> report = input_report("1A 01 00 109.7351 25.0012");
  const std::int64_t before = held_points(f.session());
  for (auto _ : state) {
    f.advance(333);
    f.reply(report);
  }
  f.status().send_status();
  if (held_points(f.session()) != before + 2 * state.iterations())
    state.SkipWithError("the replies did not reach the store");
}
BENCHMARK(BM_recorder_cpu)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Heap bytes per stored point of the recorder's session (every allocation of the process).
void BM_recorder_memory(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t before = Alloc_count::live();
    Recorder_fixture f(static_cast<int>(state.range(0)));
    const std::size_t after = Alloc_count::live();
    state.counters["bytes_per_point"] =
        static_cast<double>(after - before) / static_cast<double>(held_points(f.session()));
  }
}
BENCHMARK(BM_recorder_memory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
