// A recording on the simulated network with silences, garbage, reset reports and the adapter
// pulled out and put back, for 20,000 exchanges. What the graphs and the reset statistics end
// up holding is checked against the report bytes the adapter delivered, decoded here on their
// own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/adapter/net_adapter.h"
#include "core/adapter/timer.h"
#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/polling/polling.h"
#include "core/stats/rstats.h"
#include "sim/sim_controller.h"
#include "support/manual_timer_service.h"
#include "support/temp_dir.h"

namespace {

// Sits between the simulated adapter and the link: counts the requests written and decodes
// the frames of the input reports, as the oracle of the test.
class Tap_device : public Hid_device {
 public:
  // Takes the place of the inner device's handlers. The oracle collects its frames before passing
  // the bytes on, so it doesn't depend on how the link reacts to them.
  explicit Tap_device(Hid_device& inner) : inner_(inner) {
    inner_.set_data_handler([this](std::uint8_t id, const std::uint8_t* d, std::size_t n) {
      // The first four bytes are the header; a shorter report adds no text.
      if (n >= 4) {
        // The stated length is limited to what arrived: 44 and 1 state 300 characters, but a
        // 64-byte report yields at most 60.
        rx_.append(reinterpret_cast<const char*>(d) + 4,
                   std::min<std::size_t>(d[0] + 256u * d[1], n - 4));
      }
      // One report may end several frames or none; an unfinished rest stays in rx_ for the next
      // report.
      for (std::size_t end; (end = rx_.find('\r')) != std::string::npos;) {
        frames.push_back(rx_.substr(0, end));
        rx_.erase(0, end + 1);
      }
      deliver_data(id, d, n);
    });
    inner_.set_error_handler([this] { deliver_error(); });
  }
  // The handlers capture this tap, while the inner device belongs to the simulator and lives on,
  // so they have to be removed here.
  ~Tap_device() override {
    inner_.set_data_handler({});
    inner_.set_error_handler({});
  }

  std::u16string vendor_name() const override { return inner_.vendor_name(); }
  std::u16string product_name() const override { return inner_.product_name(); }
  std::u16string serial_number() const override { return inner_.serial_number(); }
  std::size_t output_report_length() const override { return inner_.output_report_length(); }
  std::size_t input_report_length() const override { return inner_.input_report_length(); }
  void set_input_buffers(int count) override { inner_.set_input_buffers(count); }
  bool write_report(const std::uint8_t* data, std::size_t length) override {
    // Only writes the device accepts count as requests, since only those are owed a reply.
    const bool ok = inner_.write_report(data, length);
    if (ok) {
      ++*writes;
      // The link starts every request with an empty line buffer; so does the oracle.
      rx_.clear();
    }
    return ok;
  }

  // Lets the removal handler match the simulator's device with the tap around it.
  Hid_device& inner() { return inner_; }
  std::vector<std::string> frames;  // without the CR, in arrival order
  // Must be set before the link gets the tap, because the first accepted write counts through it.
  int* writes = nullptr;

 private:
  Hid_device& inner_;
  std::string rx_;
};

std::vector<std::string> split_spaces(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Runs one past the end so that the last token is stored too. Two spaces in a row give an empty
  // token, which the number readers below refuse.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ' ') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The whole token must be a number: "1G" stops at the G and fails, and so does a value beyond 32
// bits. v may have been changed even then, so use it only after true.
bool hex_token(const std::string& s, std::uint32_t& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool float_token(const std::string& s, float& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// What the program should have made of the frames the adapter delivered.
struct Expected {
  // Resistance and temperature pairs by address, in order of arrival.
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> points;
  // Counts by address, indexed by cause 0 to 5.
  std::map<std::uint32_t, std::array<std::uint32_t, 6>> resets;
  int invalid = 0;  // lines with a colon that are no reply

  void take(const std::string& frame) {
    const auto colon = frame.find(':');
    if (colon == std::string::npos) return;  // dropped by the link
    // Text before the colon is skipped, so "xx:1A 01 00" reads like ":1A 01 00".
    const std::vector<std::string> t = split_spaces(frame.substr(colon + 1));
    std::uint32_t addr = 0, cmd = 0, status = 0;
    if (t.size() < 3 || !hex_token(t[0], addr) || !hex_token(t[1], cmd) ||
        !hex_token(t[2], status)) {
      ++invalid;
      return;
    }
    float r = 0, temp = 0;
    // Just a status 0 reply to command 1 with exactly two readable numbers becomes a point.
    if (cmd == 1 && status == 0 && t.size() == 5 && float_token(t[3], r) &&
        float_token(t[4], temp)) {
      points[addr].push_back({r, temp});
    } else if (status == 1) {
      std::uint32_t bits = 0;
      // A failed assertion only leaves this function; the test goes on, marked as failed.
      ASSERT_TRUE(t.size() == 4 && hex_token(t[3], bits)) << frame;
      // Written out here instead of calling Ksv::reset_cause, so that an error there can't hide in
      // both counts.
      static const std::map<std::uint32_t, unsigned> cause = {{0x00, 0}, {0x01, 1}, {0x02, 2},
                                                              {0x08, 3}, {0x10, 4}, {0x40, 5}};
      ASSERT_EQ(cause.count(bits), 1u) << frame;
      ++resets[addr][cause.at(bits)];
    } else {
      ADD_FAILURE() << "the simulator sent a reply the soak does not expect: " << frame;
    }
  }
};

// Counts the malformed replies the program itself reports in the log, to be held against
// Expected::invalid.
class Counting_view : public Log_view {
 public:
  void append_line(const std::u16string& line) override {
    if (line.find(u"invalid response format") != std::u16string::npos) ++invalid;
  }
  int invalid = 0;
};

TEST(FaultSoak, RecordingThroughSilencesGarbageResetsAndReplugs) {
  constexpr int exchanges = 20000;
  const std::vector<std::uint32_t> addresses = {0x1A, 0x2B, 0x3C};

  Sim_config sc;
  sc.addresses = addresses;
  sc.seed = 20240611;
  sc.reply_delay_ms = 20;
  sc.faults.silence = 0.10;
  sc.faults.garbage = 0.05;
  sc.faults.reset = 0.05;
  sc.faults.reset_bits = 0;  // every cause in turn
  Manual_timer_service clock;
  clock.set_now(5000);
  Sim_controller sim(sc, clock);
  // Declared before the link, which detaches from the last of them when it goes.
  std::vector<std::unique_ptr<Tap_device>> taps;

  const Temp_dir dir;
  Counting_view view;
  Log log(&view, dir.path());
  Net_adapter link(nullptr, {250, 300}, clock);
  Net_config config;
  for (const std::uint32_t a : addresses) config.add(a, u"soak");
  RStats stats;
  Start_settings settings;
  settings.timing = {250, 300};
  settings.net_params.update = 600;
  Polling polling(log, link, config, stats, settings, clock);
  polling.update_poll_period();

  In_memory_chart chart;
  Data_store store(chart, {});
  for (const std::uint32_t a : addresses) {
    // Value 1 is the resistance and value 2 the temperature.
    store.add({a, 1});
    store.add({a, 2});
  }
  // Graph times are in days from the start of the recording: 86,400,000 ms make 1.0, and 600 ms
  // about 0.0000069.
  const double offset = static_cast<double>(clock.now_ms()) / 86400000.0;
  polling.set_values_handler([&](Measurement& m) {
    m.time = static_cast<double>(clock.now_ms()) / 86400000.0 - offset;
    store.add_values(m);
  });

  int writes = 0, replies = 0, reply_errors = 0;
  bool waiting = false;  // an accepted request still waits for its one reply call
  link.set_handlers({[&](Ksv::Exchange_status code, const std::string& text) {
                       EXPECT_TRUE(waiting)
                           << "a reply call without a request: " << code << " " << text;
                       waiting = false;
                       ++replies;
                       if (code != Ksv::ok) ++reply_errors;
                       polling.dispatch_reply(code, text);
                     },
                     [&](Ksv::Traffic_direction direction, const std::string& text) {
                       polling.log_traffic(direction, text);
                     }});

  Expected expected;
  Tap_device* tap = nullptr;
  // Moves the collected frames into the expectation. Clearing them keeps a frame from counting
  // twice.
  const auto harvest = [&] {
    if (!tap) return;
    for (const std::string& f : tap->frames) expected.take(f);
    tap->frames.clear();
  };
  sim.on_arrival = [&](Hid_device* d) {
    Hid_device* open = sim.check_out(d->product_name(), d);
    ASSERT_EQ(open, d);
    taps.push_back(std::make_unique<Tap_device>(*open));
    tap = taps.back().get();
    // Set before the link can write through the tap.
    tap->writes = &writes;
    link.set_device(tap);
  };
  sim.on_removal = [&](Hid_device* d) {
    // Frames are collected while tap still points to the device being removed; after the reset
    // below they would be missed.
    harvest();
    if (tap && &tap->inner() == d) {
      // The link lets go of the device before it is checked in.
      link.set_device(nullptr);
      tap = nullptr;
    }
    sim.check_in(d);
  };
  sim.start();
  clock.advance(1);
  ASSERT_NE(tap, nullptr);
  // Polling starts only once an adapter is connected.
  polling.set_running(true);

  std::mt19937 rng(99);
  std::uniform_int_distribution<int> gap(200, 400);
  int next_unplug = gap(rng);
  std::uint64_t replug_at = 0;
  int unplugs = 0;
  while (writes < exchanges) {
    const int before = writes;
    // The step is shorter than the 20 ms reply delay, so a reply can't arrive in the step that
    // sent its request. That is why waiting may be set after the step.
    clock.advance(7);
    if (writes != before) {
      ASSERT_FALSE(waiting) << "a request went out before the last one had its reply";
      waiting = true;
    }
    harvest();
    // Comes after waiting is set, because pulling the adapter can end the pending request at once.
    if (writes >= next_unplug && tap) {
      sim.unplug();
      ++unplugs;
      next_unplug = writes + gap(rng);
      replug_at = clock.now_ms() + 1500;
    }
    if (!tap && replug_at != 0 && clock.now_ms() >= replug_at) {
      // Cleared so that one unplug leads to one replug.
      replug_at = 0;
      sim.replug();
      ASSERT_NE(tap, nullptr);
    }
  }
  polling.set_running(false);
  // Gives the last request time to end in a reply or a timeout before the counts are compared.
  clock.advance(1000);
  harvest();

  EXPECT_FALSE(waiting);
  EXPECT_EQ(replies, writes);
  // Unplugs are at most 400 requests apart, so 20,000 requests bring about 50 or more.
  EXPECT_GE(unplugs, exchanges / 400);
  // The faults did happen, in about the numbers asked for.
  EXPECT_GT(reply_errors, exchanges / 20);
  EXPECT_GT(expected.invalid, exchanges / 100);
  EXPECT_EQ(view.invalid, expected.invalid);

  std::size_t points = 0;
  for (const std::uint32_t a : addresses) {
    const std::vector<std::pair<float, float>>& want = expected.points[a];
    points += want.size();
    const Data_ptr r = store.find({a, 1});
    const Data_ptr t = store.find({a, 2});
    // The counts must agree before the loop uses the graph's index on want.
    ASSERT_EQ(r->count(), static_cast<int>(want.size())) << std::hex << a;
    ASSERT_EQ(t->count(), static_cast<int>(want.size())) << std::hex << a;
    for (int i = 0; i < r->count(); ++i) {
      // Exact comparison works because a float converts to double without loss.
      ASSERT_EQ(r->y(i), static_cast<double>(want[static_cast<std::size_t>(i)].first)) << i;
      ASSERT_EQ(t->y(i), static_cast<double>(want[static_cast<std::size_t>(i)].second)) << i;
      // Both values of a measurement are stored under one time.
      ASSERT_EQ(r->x(i), t->x(i));
      if (i > 0) {
        ASSERT_GT(r->x(i), r->x(i - 1));
      }
    }
  }
  // At least 14,000 points: the three fault rates add up to 20 percent, which leaves about 16,000,
  // less the few lost to unplugs.
  EXPECT_GT(points, static_cast<std::size_t>(exchanges) * 7 / 10);

  const std::vector<RStats::Entry> entries = stats.entries();
  // Checked before the loop, since operator[] there would add an address that had no resets.
  ASSERT_EQ(entries.size(), expected.resets.size());
  for (const RStats::Entry& e : entries) {
    const std::array<std::uint32_t, 6>& want = expected.resets[e.address];
    // The order of the fields matches cause numbers 0 to 5.
    const std::array<std::uint32_t, 6> got = {e.undef, e.ext, e.pwr, e.wdt, e.soft, e.flash};
    EXPECT_EQ(got, want) << std::hex << e.address;
    std::uint32_t total = 0;
    for (const std::uint32_t n : want) total += n;
    EXPECT_EQ(e.total, total);
    EXPECT_GT(total, 0u);
  }
}

}  // namespace
