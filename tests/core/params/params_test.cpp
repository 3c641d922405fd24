/*
 * Covers the path of a parameter exchange without a device: the tab and the typed fields become a
 * queue of request texts, Param_sequence hands them out one by one, and judge_reply turns each
 * answer into a verdict and counts resets in RStats. The calculator that derives two coefficients
 * from resistance pairs and the check of the network address grid are tested here too. Input
 * errors come back as message texts or codes, and the tests compare the exact user-visible
 * wording. The functions are called directly with plain values, mostly from tables.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "core/netconfig/net_grid.h"
#include "core/params/calibration.h"
#include "core/params/param_sequence.h"
#include "core/stats/rstats.h"

namespace {

using Queue = std::deque<std::string>;
using Fields = std::array<std::u16string, 4>;

// --- request queues ---------------------------------------------------------------------------

TEST(ParamRead, QueuesDataThenTheReadOfTheTab) {
  // Each read starts with request 01 and then asks for the tab's own content: 02, 03 or 04. The
  // address and password tabs have nothing to read, so their queues are empty.
  EXPECT_EQ(Ksv::build_read(Ksv::tab_t_coeff, u"1A").queue, (Queue{"1A 01", "1A 02"}));
  EXPECT_EQ(Ksv::build_read(Ksv::tab_r_coeff, u"1A").queue, (Queue{"1A 01", "1A 03"}));
  EXPECT_EQ(Ksv::build_read(Ksv::tab_signature, u"1A").queue, (Queue{"1A 01", "1A 04"}));
  EXPECT_TRUE(Ksv::build_read(Ksv::tab_address, u"1A").queue.empty());
  EXPECT_TRUE(Ksv::build_read(Ksv::tab_password, u"1A").queue.empty());
}

TEST(ParamRead, AddressIsTrimmedAndChecked) {
  // Blanks and tabs around the address are dropped and its digits become upper case; a blank
  // inside it, as in "1 A" below, is an error.
  EXPECT_EQ(Ksv::build_read(Ksv::tab_t_coeff, u" 1a\t").queue, (Queue{"1A 01", "1A 02"}));
  EXPECT_EQ(Ksv::build_read(Ksv::tab_t_coeff, u"FFFFFFFF").queue.front(), "FFFFFFFF 01");
  for (const char16_t* bad : {u"", u"  ", u"1G", u"1 A"}) {
    const auto r = Ksv::build_read(Ksv::tab_t_coeff, bad);
    EXPECT_EQ(r.error, u"Неверный сетевой адрес");
    EXPECT_TRUE(r.queue.empty());
  }
}

TEST(ParamWrite, QueuesOfEveryTab) {
  // A write is 01, then 07 with the password, the tab's own request, 05 and 01 again. The
  // coefficient tabs add a read, so the user sees what the device now holds. Coefficients are
  // trimmed and rewritten with six decimals: " 0.0039" becomes 3.900000E-03.
  EXPECT_EQ(
      Ksv::build_write(Ksv::tab_t_coeff, u"1A", u"1234",
                       {u"500.136", u" 0.0039", u"-5.8E-7 ", u"0"})
          .queue,
      (Queue{"1A 01", "1A 07 1234", "1A 08 5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00",
             "1A 05", "1A 01", "1A 02"}));
  // This tab uses only the first two fields, so the "x" and "y" left in the others do no harm. The
  // password "0" is padded to "00", a whole byte.
  EXPECT_EQ(
      Ksv::build_write(Ksv::tab_r_coeff, u"1A", u"0", {u"1", u"0.5", u"x", u"y"}).queue,
      (Queue{"1A 01", "1A 07 00", "1A 09 1.000000E+00 5.000000E-01", "1A 05", "1A 01", "1A 03"}));
  // 05 and the final 01 go to the new address.
  EXPECT_EQ(Ksv::build_write(Ksv::tab_address, u"1A", u"1", {u"2b", u"", u"", u""}).queue,
            (Queue{"1A 01", "1A 07 01", "1A 06 2B", "2B 05", "2B 01"}));
  // There is no read at the end, unlike on the coefficient tabs.
  EXPECT_EQ(Ksv::build_write(Ksv::tab_password, u"1A", u"1", {u"CAFE", u"", u"", u""}).queue,
            (Queue{"1A 01", "1A 07 01", "1A 0A CAFE", "1A 05", "1A 01"}));
  // The signature can be read but not written, so its queue is empty.
  EXPECT_TRUE(Ksv::build_write(Ksv::tab_signature, u"1A", u"1", {}).queue.empty());
}

struct Write_check {
  int tab;
  const char16_t* address;
  const char16_t* password;
  Fields fields;
  const char16_t* message;
};
class ParamWriteChecks : public ::testing::TestWithParam<Write_check> {};
TEST_P(ParamWriteChecks, FirstFailingInputGivesItsMessageAndNoRequests) {
  const auto& c = GetParam();
  const auto r = Ksv::build_write(c.tab, c.address, c.password, c.fields);
  EXPECT_EQ(r.error, c.message);
  EXPECT_TRUE(r.queue.empty());
}
// Fields left out of the braces are empty strings, which the coefficient tabs also refuse among
// the fields they use. 1e39 is refused because it exceeds the largest single-precision value,
// about 3.4E+38, and "1,5" because only a point separates decimals.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamWriteChecks,
    ::testing::Values(
        // The address is checked before the password, the password before the fields.
        Write_check{0, u"x", u"x", {u"x", u"", u"", u""}, u"Неверный сетевой адрес"},
        Write_check{0, u"1A", u"12345678Z", {u"x"}, u"Пароль содержит недопустимые символы"},
        Write_check{
            0, u"1A", u"", {u"1", u"2", u"3", u"4"}, u"Пароль содержит недопустимые символы"},
        Write_check{0, u"1A", u"1", {u"1", u"2", u"3", u""}, u"Неверный формат коэффициентов"},
        Write_check{0, u"1A", u"1", {u"1,5", u"2", u"3", u"4"}, u"Неверный формат коэффициентов"},
        Write_check{1, u"1A", u"1", {u"1", u"1e39", u"", u""}, u"Неверный формат коэффициентов"},
        Write_check{
            2, u"1A", u"1", {u"", u"", u"", u""}, u"Новый адрес содержит недопустимые символы"},
        Write_check{2, u"1A", u"1", {u"$1A"}, u"Новый адрес содержит недопустимые символы"},
        Write_check{3, u"1A", u"1", {u"pass"}, u"Новый пароль содержит недопустимые символы"}));

TEST(ParamSequence, TakesRequestsInOrderWithProgress) {
  Ksv::Param_sequence s;
  // An empty queue is refused and leaves the sequence stopped.
  EXPECT_FALSE(s.start({}));
  EXPECT_FALSE(s.running());
  ASSERT_TRUE(s.start({"1A 01", "1A 02"}));
  EXPECT_TRUE(s.running());
  EXPECT_EQ(s.length(), 2u);
  // The position counts from 1 and names the request about to be taken; after the last one it is
  // length + 1, here 3.
  EXPECT_EQ(s.position(), 1u);
  EXPECT_EQ(s.take_next(), "1A 01");
  EXPECT_EQ(s.take_next(), "1A 02");
  EXPECT_EQ(s.position(), 3u);
  // Taking the last request does not end the sequence, since its reply is still to come. Only the
  // next take_next, which finds nothing, does.
  EXPECT_TRUE(s.running());
  EXPECT_EQ(s.take_next(), std::nullopt);
  EXPECT_FALSE(s.running());

  // A finished sequence can be started again, and stop drops the requests not yet taken.
  ASSERT_TRUE(s.start({"1A 01", "1A 02"}));
  s.stop();
  EXPECT_FALSE(s.running());
  EXPECT_EQ(s.pending(), 0u);
}

TEST(ParamSequence, PacingIsTheLargerRawSettingPlus50) {
  // The larger of the two settings counts, whichever comes first: 300 + 50 = 350.
  EXPECT_EQ(Ksv::pacing_interval(250, 300), 350u);
  EXPECT_EQ(Ksv::pacing_interval(500, 300), 550u);
  // Raw values: no lower limit of 100 ms here.
  EXPECT_EQ(Ksv::pacing_interval(10, 20), 70u);
  // Negative settings compare as large unsigned numbers; the sum does not wrap.
  EXPECT_EQ(Ksv::pacing_interval(-1, 300), 0xFFFFFFFFu);
}

// --- judging replies --------------------------------------------------------------------------

struct Judge_case {
  const char* name;
  Ksv::Exchange_status code;
  const char* line;
  bool failed;
  const char16_t* message;
  unsigned resets;  // reset reports counted
};
class JudgeReply : public ::testing::TestWithParam<Judge_case> {};
TEST_P(JudgeReply, Table) {
  const auto& c = GetParam();
  RStats stats;
  // The call has two results: the verdict returned and the resets added to stats. They are
  // independent, as a reset may be counted whether or not the reply is accepted.
  const auto v = Ksv::judge_reply(c.code, c.line, stats);
  EXPECT_EQ(v.failed, c.failed);
  EXPECT_EQ(v.message(), c.message);
  unsigned total = 0;
  // Summed over all devices, so a reset counted under a wrong address still shows up here.
  for (const auto& e : stats.entries()) total += e.total;
  EXPECT_EQ(total, c.resets);
}
// A reply reads address, request, status, then data. Status 01 reports a reset and the next value
// its cause: "1A 05 01 10" is the soft reset that request 05 may bring and passes, while "1A 02 01
// 01" fails. Replies to request 01 pass even with an error status. A reset with cause 20 or with
// no cause is a format error but is counted all the same.
INSTANTIATE_TEST_SUITE_P(
    Table, JudgeReply,
    ::testing::Values(
        Judge_case{"DataOk", Ksv::ok, "1A 01 00 100.5 20.1", false, u"", 0},
        Judge_case{"DataWithErrorStatus", Ksv::ok, "1A 01 05", false, u"", 0},
        Judge_case{"DataResetCountedNotFailed", Ksv::ok, "1A 01 01 01", false, u"", 1},
        Judge_case{"SoftResetAccepted", Ksv::ok, "1A 05 01 10", false, u"", 1},
        Judge_case{"ExternalResetRefused", Ksv::ok, "1A 02 01 01", true,
                   u"Неожиданный сброс устройства", 1},
        Judge_case{"UndefResetIsInvalid", Ksv::ok, "1A 02 01 20", true, u"Неверный формат ответа",
                   1},
        Judge_case{"ResetWithoutValueIsInvalid", Ksv::ok, "1A 05 01", true,
                   u"Неверный формат ответа", 1},
        Judge_case{"WrongPassword", Ksv::ok, "1A 07 05", true,
                   u"Статус обмена с устройством: неверный пароль, отказано в доступе", 0},
        Judge_case{"AdcError", Ksv::ok, "1A 02 02", true,
                   u"Статус обмена с устройством: ошибка АЦП", 0},
        Judge_case{"StatusWithoutText", Ksv::ok, "1A 02 07", true, u"Статус обмена с устройством: ",
                   0},
        Judge_case{"Unparsable", Ksv::ok, "1A 02", true, u"Неверный формат ответа", 0},
        Judge_case{"Timeout", Ksv::timeout_elapsed, "", true,
                   u"Истекло время ожидания ответа.\r\nПовторите попытку", 0},
        Judge_case{"ReceiveError", Ksv::receive_failed, "", true,
                   u"Ошибка при приеме данных.\r\nПовторите попытку", 0},
        Judge_case{"ApplyOk", Ksv::ok, "1A 05 00", false, u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JudgeReply, ValuesOfReadRepliesAtMostFour) {
  RStats stats;
  // Six values arrive and the first four are kept, as many as there are fields to fill.
  auto v = Ksv::judge_reply(Ksv::ok, "1A 02 00 1 2 3 4 5 6", stats);
  EXPECT_EQ(v.values, (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
  v = Ksv::judge_reply(Ksv::ok, "1A 03 00 9.9E-01 0.0", stats);
  // The values are the device's own text, not reformatted: "0.0" stays "0.0".
  EXPECT_EQ(v.values, (std::vector<std::u16string>{u"9.9E-01", u"0.0"}));
  v = Ksv::judge_reply(Ksv::ok, "1A 04 00 KSV-3.1", stats);
  EXPECT_EQ(v.values, (std::vector<std::u16string>{u"KSV-3.1"}));
  // Other requests and a soft reset show nothing.
  EXPECT_TRUE(Ksv::judge_reply(Ksv::ok, "1A 01 00 1 2", stats).values.empty());
  EXPECT_TRUE(Ksv::judge_reply(Ksv::ok, "1A 02 01 10", stats).values.empty());
}

TEST(JudgeReply, ResetCountedUnderTheRepliesAddressAndCause) {
  RStats stats;
  Ksv::judge_reply(Ksv::ok, "2B 01 01 10", stats);
  Ksv::judge_reply(Ksv::ok, "2B 02 01 08", stats);
  const auto e = stats.entries();
  // Both replies come from 2B, so they share one entry: cause 10 raises soft, cause 08 raises wdt,
  // and total counts both.
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].address, 0x2Bu);
  EXPECT_EQ(e[0].soft, 1u);
  EXPECT_EQ(e[0].wdt, 1u);
  EXPECT_EQ(e[0].total, 2u);
}

// --- calculator -------------------------------------------------------------------------------

struct Calc_case {
  const char16_t *ro1, *ro2, *rx1, *rx2, *a, *b, *error;
};
class Calibrate : public ::testing::TestWithParam<Calc_case> {};
TEST_P(Calibrate, Table) {
  const auto& c = GetParam();
  const auto r = Ksv::calibrate(c.ro1, c.ro2, c.rx1, c.rx2);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.a, c.a);
  EXPECT_EQ(r.b, c.b);
}
// The result is the line Ro = a * Rx + b through both points. In the first row a = (200 - 100) /
// (202 - 101) = 0.990099 and b = 100 - a * 101 = 0; in the second a = 100 / 100 = 1 and b = 100 -
// 99 = 1. Equal Rx values would divide by zero and get their own message. On an error both
// coefficients are empty.
INSTANTIATE_TEST_SUITE_P(
    Table, Calibrate,
    ::testing::Values(
        Calc_case{u"100", u"200", u"101", u"202", u"9.900990E-01", u"0.000000E+00", u""},
        Calc_case{u"100", u"200", u"99", u"199", u"1.000000E+00", u"1.000000E+00", u""},
        Calc_case{u" 100 ", u"\t200", u"99\n", u" 199", u"1.000000E+00", u"1.000000E+00", u""},
        // Measured in the other order: the same line.
        Calc_case{u"200", u"100", u"199", u"99", u"1.000000E+00", u"1.000000E+00", u""},
        Calc_case{u"100", u"200", u"150", u"150", u"", u"",
                  u"Измеренные сопротивления Rx1 и Rx2 не должны совпадать"},
        // The message names the first field that is not a number.
        Calc_case{u"100,5", u"x", u"99", u"199", u"", u"",
                  u"Какое-то значение сопротивления - неверное число: Ro1"},
        Calc_case{u"100", u"2OO", u"99", u"199", u"", u"",
                  u"Какое-то значение сопротивления - неверное число: Ro2"},
        Calc_case{u"100", u"200", u"1e39", u"199", u"", u"",
                  u"Какое-то значение сопротивления - неверное число: Rx1"},
        Calc_case{u"100", u"200", u"99", u"", u"", u"",
                  u"Какое-то значение сопротивления - неверное число: Rx2"},
        // A leading "+" is read in double precision too: close resistances keep their slope.
        Calc_case{u"+500.136", u"+500.236", u"+500.100", u" +500.200", u"1.000000E+00",
                  u"3.600000E-02", u""}));

// Floats near 500 are about 0.00003 apart, which against a difference of 0.1 would already change
// the printed digits of the slope. The offset is 500.136 - 500.100 = 0.036.
TEST(Calibrate, CloseResistancesKeepTheirDifference) {
  // Ro 500.136 / 500.236 against Rx 500.100 / 500.200: a slope of exactly 1 in double precision.
  const auto r = Ksv::calibrate(u"500.136", u"500.236", u"500.100", u"500.200");
  EXPECT_EQ(r.a, u"1.000000E+00");
  EXPECT_EQ(r.b, u"3.600000E-02");
}

TEST(CoeffText, LocaleFreeScientific) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The text setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  const std::string saved = old ? old : "C";
  // A German locale writes a decimal comma, so formatting that followed the locale would fail the
  // comparisons below.
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing; then the test runs in "C"
  EXPECT_EQ(Ksv::coeff_text(0), u"0.000000E+00");
  // Negative zero loses its sign, so the user does not see "-0.000000E+00".
  EXPECT_EQ(Ksv::coeff_text(-0.0), u"0.000000E+00");
  EXPECT_EQ(Ksv::coeff_text(500.136), u"5.001360E+02");
  EXPECT_EQ(Ksv::coeff_text(-4.183e-12), u"-4.183000E-12");
  EXPECT_EQ(Ksv::coeff_text(1e100), u"1.000000E+100");
  // The locale belongs to the whole process, so it is put back for the tests that run later.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(DefaultCoeffs, Iec60751ThousandOhms) {
  // The resistance at 0 °C, 1000 ohms, followed by the standard's A, B and C for platinum.
  EXPECT_EQ(Ksv::default_t_coeffs(),
            (Fields{u"1.000000E+03", u"3.908300E-03", u"-5.775000E-07", u"-4.183000E-12"}));
}

// --- network grid -----------------------------------------------------------------------------

std::vector<Ksv::Grid_row> rows(std::initializer_list<const char16_t*> addresses) {
  std::vector<Ksv::Grid_row> out;
  int i = 0;
  // Descriptions are numbered d0, d1 and so on by adding to the character '0', which suits lists
  // of up to ten rows.
  for (const char16_t* a : addresses)
    out.push_back({a, std::u16string(u"d").append(1, static_cast<char16_t>(u'0' + i++))});
  return out;
}

// Expected result code (0 accepted, 1 duplicate, 2 bad address), the index of the offending row
// counted from 0, and the number of entries then in the configuration.
struct Grid_case {
  const char* name;
  std::vector<Ksv::Grid_row> rows;
  int result;
  std::size_t row;
  unsigned accepted;
};
class ValidateGrid : public ::testing::TestWithParam<Grid_case> {};
TEST_P(ValidateGrid, Table) {
  const auto& c = GetParam();
  Net_config working;
  // An entry from before the check must be gone afterwards, even when the first row already fails,
  // as in "Dollar".
  working.add(0x99, u"stale");
  const auto r = Ksv::validate_grid(c.rows, working);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(r.row, c.row);
  EXPECT_EQ(working.size(), c.accepted);
}
// Checking stops at the first bad row and keeps those accepted before it. For "1A", "", "1a" the
// first is added, the empty one skipped, and the third is again 0x1A: code 1, row 2, one entry. An
// address of blanks only is an error, not an empty row.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateGrid,
    ::testing::Values(Grid_case{"AllEmpty", rows({u"", u"", u""}), 0, 0, 0},
                      Grid_case{"DuplicateInOtherCase", rows({u"1A", u"", u"1a"}), 1, 2, 1},
                      Grid_case{"Decimal", rows({u"1", u"12.5"}), 2, 1, 1},
                      Grid_case{"Dollar", rows({u"$1A"}), 2, 0, 0},
                      Grid_case{"Hash", rows({u"#1A"}), 2, 0, 0},
                      Grid_case{"BlanksOnly", rows({u"1", u"   "}), 2, 1, 1},
                      Grid_case{"FirstFailureWins", rows({u"x", u"1", u"1"}), 2, 0, 0},
                      Grid_case{"Valid", rows({u" 1A ", u"", u"FFFFFFFF"}), 0, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateGrid, KeepsOrderAndDescriptionsUntrimmed) {
  Net_config working;
  // A row without an address is skipped even if it has a description. Blanks are trimmed from
  // addresses, but those in descriptions are kept.
  const std::vector<Ksv::Grid_row> r = {{u"", u"ignored"}, {u"\t1a ", u" Bath 1 "}, {u"2", u""}};
  EXPECT_EQ(Ksv::validate_grid(r, working).result, 0);
  ASSERT_EQ(working.size(), 2u);
  EXPECT_EQ(working.address(0), 0x1Au);
  EXPECT_EQ(working.description(0), u" Bath 1 ");
  EXPECT_EQ(working.address(1), 2u);
  EXPECT_EQ(Ksv::grid_message(1), u"Дублирование адресов не допускается");
  EXPECT_EQ(Ksv::grid_message(2), u"Неверный сетевой адрес");
}

}  // namespace
