/*
 * Checks the simulated thermometers as a host sees them: device arrival, measurements, coefficient
 * reads, password-protected writes and refusals. Most tests send command text through exchange()
 * and compare the whole reply line, whose third field is the status. Write commands depend on
 * order, since a login opens a session that a later step can end. The last test takes the
 * resistance curve and its inverse on their own, without a network.
 */
#include <cmath>

#include "sim/platinum.h"
#include "sim_fixture.h"
#include "support/manual_timer_service.h"

namespace {

using Requests = Sim_link;

TEST_F(Requests, AdapterArrivesFromTheEventLoopOnly) {
  // A clock and controller of its own, hiding the fixture's, whose device has already arrived.
  Manual_timer_service clock;
  Sim_controller s(quiet_config(), clock);
  int arrivals = 0;
  s.on_arrival = [&](Hid_device* d) {
    ++arrivals;
    EXPECT_EQ(d->vendor_name(), u"KALVOS");
    EXPECT_EQ(d->product_name(), u"KSV Simulator");
    EXPECT_EQ(d->serial_number(), u"SIM0001");
    EXPECT_EQ(d->output_report_length(), 65u);
    EXPECT_EQ(d->input_report_length(), 65u);
  };
  clock.advance(100);
  EXPECT_EQ(arrivals, 0);
  s.start();
  // A second start must not announce the device twice; the count stays 1.
  s.start();
  EXPECT_EQ(arrivals, 0);
  clock.advance(1);
  EXPECT_EQ(arrivals, 1);
  clock.advance(1000);
  EXPECT_EQ(arrivals, 1);
}

TEST_F(Requests, CheckOutHandsTheDeviceOutOnce) {
  EXPECT_EQ(sim->check_out(u"KSV Simulator", nullptr), nullptr);  // out already
  sim->check_in(plugged);
  // The link still holds the pointer here, so the send is tried and fails at the device, unlike
  // no_adapter for a link without one.
  EXPECT_EQ(link->send("1A 01"), Ksv::transmit_failed);  // a closed device writes nothing
  EXPECT_EQ(sim->check_out(u"Other", nullptr), nullptr);
  // With nullptr the product name alone decides which device is handed out.
  EXPECT_EQ(sim->check_out(u"KSV Simulator", nullptr), plugged);
}

TEST_F(Requests, MeasurementFollowsThePlatinumCurve) {
  const Outcome o = exchange("1A 01");
  ASSERT_EQ(o.code, 0) << o.line;
  EXPECT_EQ(o.reply.addr, 0x1Au);
  EXPECT_EQ(o.reply.cmd, 1);
  EXPECT_EQ(o.reply.status, 0);
  const auto v = Ksv::to_values(o.reply.data);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[1], 20.0, 0.5);
  double t = 0;
  // The values are resistance, then temperature. Turning the resistance back with the default
  // coefficients must give the temperature sent with it, so the two belong to one reading.
  ASSERT_TRUE(Sim::cvd_temperature({}, v[0], t));
  EXPECT_NEAR(t, v[1], 1e-3);
  // The second thermometer sits 1.5 degC warmer.
  const auto w = Ksv::to_values(exchange("2B 01").reply.data);
  ASSERT_EQ(w.size(), 2u);
  // The tolerance is wide because the two readings are taken separately and each may stray from
  // its nominal value.
  EXPECT_NEAR(w[1] - v[1], 1.5, 0.7);
}

// A Pt100 network with its thermometers 20 degC apart: R and T as the curve gives them, and the
// T coefficients read back with the sensors' Ro.
class Pt100_requests : public Sim_link {
 protected:
  static Sim_config pt100() {
    Sim_config c = quiet_config();
    c.ro = 100;
    c.step = 20;
    c.temperature = 15;
    return c;
  }
  Pt100_requests() : Sim_link(pt100()) {}
};

TEST_F(Pt100_requests, ResistanceAndStepFollowTheSettings) {
  const auto v = Ksv::to_values(exchange("1A 01").reply.data);
  const auto w = Ksv::to_values(exchange("2B 01").reply.data);
  ASSERT_EQ(v.size(), 2u);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_NEAR(v[1], 15.0, 0.5);
  // The second thermometer lies one step above the first: 15 + 20 = 35.
  EXPECT_NEAR(w[1], 35.0, 0.5);
  Sim::Cvd_coeffs pt100;
  pt100.ro = 100;
  // The resistance is compared at the temperature actually reported, not at the nominal 15, so a
  // stray in temperature doesn't count against the curve.
  EXPECT_NEAR(v[0], Sim::cvd_resistance(pt100, v[1]), 0.05);
  EXPECT_NEAR(w[0], Sim::cvd_resistance(pt100, w[1]), 0.05);
  const auto k = Ksv::to_values(exchange("1A 02").reply.data);
  ASSERT_EQ(k.size(), 4u);
  EXPECT_FLOAT_EQ(k[0], 100.0f);
}

TEST_F(Requests, ReadsOfCoefficientsAndSignature) {
  EXPECT_EQ(exchange("1A 02").line,
            "1A 02 00 1.000000E+03 3.908300E-03 -5.775000E-07 -4.183000E-12");
  EXPECT_EQ(exchange("1A 03").line, "1A 03 00 1.000000E+00 0.000000E+00");
  EXPECT_EQ(exchange("1A 04").line, "1A 04 00 KSV-SIM-0000001A");
  // The broadcast address reaches the first thermometer, which answers under its own address.
  EXPECT_EQ(exchange("FFFFFFFF 04").line, "1A 04 00 KSV-SIM-0000001A");
}

TEST_F(Requests, WritesNeedTheRightPassword) {
  // Without a login, or after a wrong one, writes end in status 05. The read at the end of this
  // block shows that the refused coefficients weren't stored.
  EXPECT_EQ(exchange(Ksv::set_r_coeff_cmd(0x1A, {2.0f, 0.0f})).line, "1A 09 05");
  EXPECT_EQ(exchange(Ksv::login_cmd(0x1A, 0x1235)).line, "1A 07 05");
  EXPECT_EQ(exchange(Ksv::set_password_cmd(0x1A, 0x99)).line, "1A 0A 05");
  EXPECT_EQ(exchange(Ksv::set_addr_cmd(0x1A, 0x3C)).line, "1A 06 05");
  EXPECT_EQ(exchange(Ksv::set_t_coeff_cmd(0x1A, {500, 4e-3f, 0, 0})).line, "1A 08 05");
  EXPECT_EQ(exchange("1A 03").line, "1A 03 00 1.000000E+00 0.000000E+00");

  const auto before = Ksv::to_values(exchange("1A 01").reply.data);
  EXPECT_EQ(exchange(Ksv::login_cmd(0x1A, 0x1234)).line, "1A 07 00");
  EXPECT_EQ(exchange(Ksv::set_r_coeff_cmd(0x1A, {2.0f, 0.5f})).line, "1A 09 00");
  EXPECT_EQ(exchange("1A 03").line, "1A 03 00 2.000000E+00 5.000000E-01");
  // R shown = A * R + B.
  const auto after = Ksv::to_values(exchange("1A 01").reply.data);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  // At 20 degC a 1000 ohm sensor has about 1077.9 ohm, which A = 2 and B = 0.5 turn into about
  // 2156.4.
  EXPECT_NEAR(after[0], 2 * before[0] + 0.5, 0.05);

  EXPECT_EQ(exchange(Ksv::set_t_coeff_cmd(0x1A, {500.136f, 3.9e-3f, -5.8e-7f, 0})).line,
            "1A 08 00");
  EXPECT_EQ(exchange("1A 02").line,
            "1A 02 00 5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00");
  // The session is open, so these fail on their values, with status 03: an Ro of 0 and a negative
  // A.
  EXPECT_EQ(exchange(Ksv::set_t_coeff_cmd(0x1A, {0, 3.9e-3f, 0, 0})).line, "1A 08 03");
  EXPECT_EQ(exchange(Ksv::set_r_coeff_cmd(0x1A, {-1, 0})).line, "1A 09 03");

  EXPECT_EQ(exchange(Ksv::set_password_cmd(0x1A, 0xABCDEF01)).line, "1A 0A 00");
  EXPECT_EQ(exchange("1A 05").line, "1A 05 00");
  // Applying ended the session.
  EXPECT_EQ(exchange(Ksv::set_r_coeff_cmd(0x1A, {1, 0})).line, "1A 09 05");
  // The old password no longer opens a session, only the one set above does.
  EXPECT_EQ(exchange(Ksv::login_cmd(0x1A, 0x1234)).line, "1A 07 05");
  EXPECT_EQ(exchange(Ksv::login_cmd(0x1A, 0xABCDEF01)).line, "1A 07 00");
  // A wrong password ends a session too.
  EXPECT_EQ(exchange(Ksv::login_cmd(0x1A, 0)).line, "1A 07 05");
  EXPECT_EQ(exchange(Ksv::set_r_coeff_cmd(0x1A, {1, 0})).line, "1A 09 05");
}

TEST_F(Requests, NewAddressAnswersFromTheNextRequest) {
  ASSERT_EQ(exchange(Ksv::login_cmd(0x1A, 0x1234)).line, "1A 07 00");
  // The change is confirmed under the old address; from the next request on, only 3C answers.
  EXPECT_EQ(exchange(Ksv::set_addr_cmd(0x1A, 0x3C)).line, "1A 06 00");
  EXPECT_EQ(exchange("1A 04").code, Ksv::timeout_elapsed);
  EXPECT_EQ(exchange("3C 05").line, "3C 05 00");
  // The signature still ends in 1A: it doesn't follow the address.
  EXPECT_EQ(exchange("3C 04").line, "3C 04 00 KSV-SIM-0000001A");
}

struct Refusal_case {
  const char* request;
  const char* reply;
};

class Refusals : public Sim_link, public ::testing::WithParamInterface<Refusal_case> {};

TEST_P(Refusals, UnknownAndMalformedRequests) {
  EXPECT_EQ(exchange(GetParam().request).line, GetParam().reply);
}

// Status 04 answers an unknown command and 06 a malformed request, such as a surplus value or a
// decimal comma. If the command itself can't be read, or like 1FF doesn't fit in a byte, the reply
// carries command 00.
INSTANTIATE_TEST_SUITE_P(
    Requests, Refusals,
    ::testing::Values(Refusal_case{"1A 0B", "1A 0B 04"}, Refusal_case{"1A 00", "1A 00 04"},
                      Refusal_case{"1A FF", "1A FF 04"}, Refusal_case{"1A 01 5", "1A 01 06"},
                      Refusal_case{"1A 04 1 2", "1A 04 06"}, Refusal_case{"1A 07", "1A 07 06"},
                      Refusal_case{"1A 07 XYZ", "1A 07 06"}, Refusal_case{"1A 08 1 2", "1A 08 06"},
                      Refusal_case{"1A 09 1,5 0", "1A 09 06"},
                      Refusal_case{"1A 0A 1 2", "1A 0A 06"}, Refusal_case{"1A 1FF", "1A 00 06"},
                      Refusal_case{"1A", "1A 00 06"}, Refusal_case{"1A ZZ", "1A 00 06"}));

TEST_F(Requests, NobodyAnswersAnAddressThatIsNotThere) {
  EXPECT_EQ(exchange("77 01").code, Ksv::timeout_elapsed);
  // The link sends any text, so a bad or empty address is no error at the send; it just gets no
  // answer.
  EXPECT_EQ(exchange("G1 01").code, Ksv::timeout_elapsed);
  EXPECT_EQ(exchange("").code, Ksv::timeout_elapsed);
}

TEST_F(Requests, ApplyIsAnsweredNowAndThenWithASoftReset) {
  sim->network().set_apply_reset_rate(0.5);
  int resets = 0;
  int oks = 0;
  for (int i = 0; i < 40; ++i) {
    const Outcome o = exchange("1A 05");
    ASSERT_EQ(o.code, 0);
    if (o.reply.status == 1) {
      ++resets;
      // Cause 4 is the one read from flag 0x10, the soft reset.
      EXPECT_EQ(Ksv::reset_cause(o.reply.data), 4u) << o.line;
    } else {
      ++oks;
      EXPECT_EQ(o.line, "1A 05 00");
    }
  }
  EXPECT_GT(resets, 0);
  EXPECT_GT(oks, 0);
}

TEST(Platinum, CurveAndItsInverse) {
  const Sim::Cvd_coeffs k;
  EXPECT_DOUBLE_EQ(Sim::cvd_resistance(k, 0), 1000.0);
  // 1000 * (1 + 0.39083 - 0.005775) = 1385.055.
  EXPECT_NEAR(Sim::cvd_resistance(k, 100), 1385.055, 1e-3);
  // Below zero the fourth coefficient joins in: 603.395 from the first terms, less 0.837, gives
  // 602.558.
  EXPECT_NEAR(Sim::cvd_resistance(k, -100), 602.56, 1e-2);
  EXPECT_NEAR(Sim::cvd_resistance(k, 400), 2470.92, 1e-2);
  // The values include the ends of the platinum range and both sides of 0, where the formula
  // changes.
  for (double t : {-200.0, -40.0, -0.5, 0.0, 20.0, 250.0, 850.0}) {
    // Starts far off, so an inverse that returns true without setting it fails.
    double back = 1e9;
    ASSERT_TRUE(Sim::cvd_temperature(k, Sim::cvd_resistance(k, t), back)) << t;
    EXPECT_NEAR(back, t, 1e-6);
  }
  double t = 0;
  // With Ro = 0 the curve never reaches 1000 ohm. In the next line it is 1000 ohm at every
  // temperature, so none can be told from it.
  EXPECT_FALSE(Sim::cvd_temperature({0, 3.9e-3, 0, 0}, 1000, t));
  EXPECT_FALSE(Sim::cvd_temperature({1000, 0, 0, 0}, 1000, t));
  EXPECT_FALSE(Sim::cvd_temperature(k, NAN, t));
}

}  // namespace
