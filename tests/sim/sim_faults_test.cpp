/*
 * Checks what a request comes to when the simulated network misbehaves. Most tests set one fault
 * rate to 1 through set_faults, so that the next exchange must hit it, and compare the reply or
 * the order of the recorded events. Sim_reports talks to the device directly to see the raw report
 * bytes, and Soak mixes the faults at low rates and counts how requests end. Faults set on the
 * network stay until the next set_faults.
 */
#include <set>

#include "sim_fixture.h"
#include "support/manual_timer_service.h"

namespace {

using Faults = Sim_link;

TEST_F(Faults, Silence) {
  Sim_faults f;
  f.silence = 1;
  sim->network().set_faults(f);
  EXPECT_EQ(exchange("1A 01").code, Ksv::timeout_elapsed);
}

TEST_F(Faults, GarbageIsDroppedOrDoesNotParse) {
  Sim_faults f;
  f.garbage = 1;
  sim->network().set_faults(f);
  // Garbage shows in two ways: a line that arrives but doesn't parse, kept as 0, or nothing usable
  // until the timeout. Thirty tries must show both.
  std::set<int> kinds;
  for (int i = 0; i < 30; ++i) {
    const Outcome o = exchange("1A 01");
    if (o.code == 0) {
      EXPECT_TRUE(o.reply.invalid) << o.line;
      kinds.insert(0);
    } else {
      EXPECT_EQ(o.code, Ksv::timeout_elapsed);
      kinds.insert(o.code);
    }
  }
  EXPECT_EQ(kinds.size(), 2u);
}

// One reset flag and the cause that Ksv::reset_cause must read from it.
struct Reset_case {
  std::uint32_t bits;
  unsigned cause;
};

class Reset_reports : public Sim_link, public ::testing::WithParamInterface<Reset_case> {};

TEST_P(Reset_reports, CarryTheChosenCause) {
  Sim_faults f;
  f.reset = 1;
  f.reset_bits = GetParam().bits;
  sim->network().set_faults(f);
  // A reset report keeps the address and command of the request it replaces; only the status, 1,
  // and the data tell it apart.
  const Outcome o = exchange("2B 02");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(o.reply.addr, 0x2Bu);
  EXPECT_EQ(o.reply.cmd, 2);
  EXPECT_EQ(o.reply.status, 1);
  EXPECT_EQ(Ksv::reset_cause(o.reply.data), GetParam().cause);
}

// Flag 0x20 belongs to none of the five named causes and so comes out as cause 0.
INSTANTIATE_TEST_SUITE_P(Causes, Reset_reports,
                         ::testing::Values(Reset_case{0x01, 1}, Reset_case{0x02, 2},
                                           Reset_case{0x08, 3}, Reset_case{0x10, 4},
                                           Reset_case{0x40, 5}, Reset_case{0x20, 0}));

TEST_F(Faults, RandomResetCausesCoverAll) {
  Sim_faults f;
  f.reset = 1;
  // With reset_bits 0 the network picks the flags itself; six different causes must turn up.
  f.reset_bits = 0;
  sim->network().set_faults(f);
  std::set<unsigned> causes;
  for (int i = 0; i < 60; ++i) causes.insert(Ksv::reset_cause(exchange("1A 01").reply.data));
  EXPECT_EQ(causes.size(), 6u);
}

TEST_F(Faults, ResetEndsTheWriteSession) {
  ASSERT_EQ(exchange(Ksv::login_cmd(0x1A, 0x1234)).line, "1A 07 00");
  Sim_faults f;
  f.reset = 1;
  sim->network().set_faults(f);
  EXPECT_EQ(exchange("1A 01").reply.status, 1);
  // The fault is cleared first, so that status 05 can only come from the lost session and not from
  // another reset.
  sim->network().set_faults({});
  EXPECT_EQ(exchange(Ksv::set_r_coeff_cmd(0x1A, {1, 0})).line, "1A 09 05");
}

TEST_F(Faults, DeviceStatusError) {
  Sim_faults f;
  f.status_error = 1;
  f.error_status = 2;
  sim->network().set_faults(f);
  EXPECT_EQ(exchange("1A 01").line, "1A 01 02");
}

// The open adapter drops off: one read error ends the request, then the removal; it comes back
// as a new device after the replug delay.
TEST_F(Faults, UnplugAndReplug) {
  Sim_faults f;
  f.unplug = 1;
  f.replug_ms = 500;
  sim->network().set_faults(f);
  // Drops the arrival recorded by the fixture's constructor, so the list below is exact.
  events.clear();
  Hid_device* before = plugged;
  EXPECT_EQ(exchange("1A 01").code, Ksv::receive_failed);
  EXPECT_EQ(events, (std::vector<std::string>{"reply -2", "removal"}));
  EXPECT_EQ(link->device(), nullptr);
  EXPECT_EQ(link->send("1A 01"), Ksv::no_adapter);
  EXPECT_EQ(sim->check_out(u"KSV Simulator", nullptr), nullptr);
  // Part of the delay has already run inside exchange, so 500 ms from here surely reaches the
  // replug.
  clock.advance(500);
  ASSERT_NE(plugged, nullptr);
  EXPECT_NE(plugged, before);
  EXPECT_EQ(events.back(), "arrival");
  // With the rate still at 1 the next request would pull the new device out again.
  sim->network().set_faults({});
  connect();
  EXPECT_EQ(exchange("1A 04").line, "1A 04 00 KSV-SIM-0000001A");
}

TEST_F(Faults, ManualUnplugOfAClosedAdapterIsJustARemoval) {
  // The link lets go before the device is checked in, the same order as in the fixture's removal
  // handler. With no open device there is no request to fail, hence no "reply -2".
  link->set_device(nullptr);
  sim->check_in(plugged);
  events.clear();
  sim->unplug();
  EXPECT_EQ(events, (std::vector<std::string>{"removal"}));
  clock.advance(100000);
  EXPECT_EQ(plugged, nullptr);  // stays away until replugged
  // replug() reports the arrival inside the call, so the clock needn't move.
  sim->replug();
  EXPECT_NE(plugged, nullptr);
}

TEST_F(Faults, UnplugDropsRepliesStillOnTheirWay) {
  clock.advance(301);
  ASSERT_EQ(link->send("1A 01"), 0);
  events.clear();
  // No time has passed since the send, so the reply is still pending. The request must end with
  // the read error alone, and the later 300 ms must bring no second reply.
  sim->unplug();
  clock.advance(300);
  EXPECT_EQ(events, (std::vector<std::string>{"reply -2", "removal"}));
}

// Reports as they leave the simulated adapter, seen without the link.
TEST(Sim_reports, RepliesAreSometimesSplitInTwo) {
  Manual_timer_service clock;
  Sim_config c;
  c.split_rate = 1;
  c.addresses = {0x1A};
  Sim_controller sim(c, clock);
  Hid_device* d = nullptr;
  sim.on_arrival = [&](Hid_device* dev) { d = dev; };
  sim.start();
  clock.advance(1);
  ASSERT_EQ(sim.check_out(c.product, d), d);
  std::vector<std::vector<std::uint8_t>> reports;
  d->set_data_handler([&](std::uint8_t id, const std::uint8_t* data, std::size_t size) {
    EXPECT_EQ(id, 0);
    reports.emplace_back(data, data + size);
  });
  std::uint8_t out[65] = {0, 8, 0};
  const std::string frame = ":1A 04 1\r";  // malformed on purpose: a short, known reply
  // Text starts at index 5 in an output report, after the id byte and four header bytes. Input
  // reports reach the handler without the id, so there it starts at 4.
  std::copy(frame.begin(), frame.end(), out + 5);
  out[1] = static_cast<std::uint8_t>(frame.size());
  ASSERT_TRUE(d->write_report(out, sizeof out));
  clock.advance(100);
  ASSERT_EQ(reports.size(), 2u);
  std::string got;
  for (const auto& r : reports) {
    ASSERT_EQ(r.size(), 64u);
    // The length is stored low byte first: 10 and 0 give 10, 1 and 1 would give 257.
    const std::size_t n = r[0] + 256u * r[1];
    ASSERT_GE(n, 1u);
    got.append(reinterpret_cast<const char*>(r.data()) + 4, n);
  }
  EXPECT_EQ(got, ":1A 04 06\r");
  // Reports with another id or too short to carry anything are refused.
  out[0] = 1;
  EXPECT_FALSE(d->write_report(out, sizeof out));
  out[0] = 0;
  // Five bytes hold just the id and the header, with no room for text.
  EXPECT_FALSE(d->write_report(out, 5));
}

// Every fault at once, many times: every accepted request still ends in exactly one reply.
class Soak : public Sim_link {
 protected:
  // Static because it runs before the base class is built; the faults are therefore active from
  // the first connect.
  static Sim_config noisy() {
    Sim_config c = quiet_config();
    c.split_rate = 0.5;
    c.apply_reset_rate = 0.3;
    c.noise = 0.01;
    c.faults.unplug = 0.02;
    c.faults.silence = 0.05;
    c.faults.garbage = 0.05;
    c.faults.reset = 0.05;
    c.faults.reset_bits = 0;
    c.faults.status_error = 0.05;
    c.faults.replug_ms = 700;
    return c;
  }
  Soak() : Sim_link(noisy()) {}
};

TEST_F(Soak, EveryAcceptedRequestEndsOnce) {
  static const char* const requests[] = {"1A 01", "2B 01", "1A 02",      "2B 03",
                                         "1A 04", "1A 05", "2B 07 1234", "1A 0B"};
  int accepted = 0;
  int answered = 0;
  int unplugs = 0;
  int codes[3] = {};
  replies.clear();
  for (int i = 0; i < 3000; ++i) {
    // The arrival handler only notes the new device, so the test has to open it after each replug.
    if (!link->device() && plugged) connect();
    clock.advance(301);
    const int r = link->send(requests[i % 8]);
    if (r == 0)
      ++accepted;
    else
      EXPECT_EQ(r, Ksv::no_adapter);
    // A round lasts 601 ms, less than the 700 ms replug delay, so the send after an unplug finds
    // no adapter and is refused. The wait also lets a request finish before the next one.
    clock.advance(300);
  }
  for (const auto& e : events) unplugs += e == "removal";
  for (const Outcome& o : replies) {
    ++answered;
    if (o.code == 0)
      ++codes[0];
    else if (o.code == Ksv::receive_failed)
      ++codes[1];
    else if (o.code == Ksv::timeout_elapsed)
      ++codes[2];
    else
      ADD_FAILURE() << o.code;
  }
  EXPECT_EQ(answered, accepted);
  EXPECT_GT(unplugs, 10);
  // Here the adapter drops out only while handling a request, so each removal costs exactly one
  // read error.
  EXPECT_EQ(codes[1], unplugs);
  EXPECT_GT(codes[0], accepted / 2);
  EXPECT_GT(codes[2], 0);
}

}  // namespace
