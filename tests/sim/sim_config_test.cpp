/*
 * Checks how read_sim_config turns the text of an ini file into a Sim_config. Each test passes a
 * text through from(), which parses it and reads the settings in one go. The three cases are a
 * missing section, a section with its keys filled in, and values that can't be used.
 */
#include "sim/sim_config.h"

#include <gtest/gtest.h>

#include "core/settings/ini_file.h"

namespace {

Sim_config from(const std::string& text) {
  Ini_file ini;
  ini.parse(text);
  return read_sim_config(ini);
}

TEST(Sim_config, AbsentSectionIsOffWithDefaults) {
  // The text has another section and CRLF line ends, so the defaults must come from the absent
  // [Simulator].
  const Sim_config c = from("[App]\r\nAdapter=1\r\n");
  EXPECT_FALSE(c.enabled);
  EXPECT_EQ(c.product, u"KSV Simulator");
  EXPECT_EQ(c.serial, u"SIM0001");
  EXPECT_EQ(c.addresses, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(c.faults.silence, 0);
}

TEST(Sim_config, ReadsEveryKey) {
  const Sim_config c = from(
      "[Simulator]\n"
      "Enabled=1\nProduct=Demo net\nSerial=0042\nAddresses=1A, 2B;3C\nPassword=DEADBEEF\n"
      "Seed=9\nReplyDelay=35\nTemperature=-20.5\nStep=20\nRo=100\nNoise=0.01\nSplitRate=0.5\n"
      "ApplyResetRate=1\nCoeffError=1E-4\n"
      "UnplugRate=0.01\nSilenceRate=0.1\nGarbageRate=0.2\nResetRate=0.3\nStatusErrorRate=0.4\n"
      "ResetBits=40\nErrorStatus=5\nReplugDelay=1500\n");
  EXPECT_TRUE(c.enabled);
  EXPECT_EQ(c.product, u"Demo net");
  EXPECT_EQ(c.serial, u"0042");
  // Addresses are hexadecimal, and a comma, a space or a semicolon may separate them.
  EXPECT_EQ(c.addresses, (std::vector<std::uint32_t>{0x1A, 0x2B, 0x3C}));
  EXPECT_EQ(c.password, 0xDEADBEEFu);
  EXPECT_EQ(c.seed, 9u);
  EXPECT_EQ(c.reply_delay_ms, 35u);
  EXPECT_DOUBLE_EQ(c.temperature, -20.5);
  EXPECT_DOUBLE_EQ(c.step, 20);
  EXPECT_DOUBLE_EQ(c.ro, 100);
  EXPECT_NEAR(c.noise, 0.01, 1e-7);
  EXPECT_DOUBLE_EQ(c.split_rate, 0.5);
  EXPECT_DOUBLE_EQ(c.apply_reset_rate, 1);
  EXPECT_NEAR(c.coeff_error, 1e-4, 1e-9);
  EXPECT_NEAR(c.faults.unplug, 0.01, 1e-7);
  EXPECT_NEAR(c.faults.silence, 0.1, 1e-7);
  EXPECT_NEAR(c.faults.garbage, 0.2, 1e-7);
  EXPECT_NEAR(c.faults.reset, 0.3, 1e-7);
  EXPECT_NEAR(c.faults.status_error, 0.4, 1e-7);
  // ResetBits is hexadecimal too: 40 gives 0x40, while ReplugDelay=1500 is decimal.
  EXPECT_EQ(c.faults.reset_bits, 0x40u);
  EXPECT_EQ(c.faults.error_status, 5);
  EXPECT_EQ(c.faults.replug_ms, 1500u);
}

TEST(Sim_config, ThermometerCountAndBadValues) {
  const Sim_config c = from(
      "[Simulator]\nThermometers=3\nSplitRate=2\nNoise=abc\nAddresses=1A,ZZ\nErrorStatus=1\n"
      "CoeffError=0.6\n"
      "ReplyDelay=-5\nPassword=\nRo=0\nStep=x\n");
  EXPECT_EQ(c.addresses, (std::vector<std::uint32_t>{1, 2, 3}));  // the bad list is ignored
  // A rate above 1 isn't clamped: 2 gives 0.3, not 1.
  EXPECT_DOUBLE_EQ(c.split_rate, 0.3);
  EXPECT_DOUBLE_EQ(c.noise, 0.002);
  // Status 1 marks a reset report, so ErrorStatus=1 isn't taken and 2 is used.
  EXPECT_EQ(c.faults.error_status, 2);
  EXPECT_EQ(c.reply_delay_ms, 20u);
  EXPECT_EQ(c.password, 0u);
  EXPECT_DOUBLE_EQ(c.ro, 1000);
  EXPECT_DOUBLE_EQ(c.step, 1.5);
  // 0.6 is refused here, while 1E-4 is accepted in ReadsEveryKey.
  EXPECT_EQ(c.coeff_error, 0);
}

}  // namespace
