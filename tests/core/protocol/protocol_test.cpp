/*
 * Pins down the text protocol in both directions: how numbers and requests are written, how reply
 * lines become fields and then floats, and which text belongs to each outcome code. Rows of the
 * case structs feed the parameterised tests, so a new case is usually one more row in a table.
 * Reply values take two steps, parse_response first and then to_values on its data, and the value
 * and locale tests chain the two. The traffic tests cover the log side, where the arguments of
 * password requests are replaced by asterisks. The locale test changes process-wide state and has
 * to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <utility>

#include "core/protocol/ksv.h"

namespace {

struct Int_case {
  std::uint32_t value;
  const char* text;
};
class Format_int : public ::testing::TestWithParam<Int_case> {};
TEST_P(Format_int, UpperCaseAtLeastTwoDigits) {
  EXPECT_EQ(Ksv::format_int(GetParam().value), GetParam().text);
}
// Two digits is a minimum width, not a fixed one: 10 is padded to "0A", while 291 = 1*256 + 2*16 +
// 3 grows to "123" and the largest 32-bit value takes eight digits.
INSTANTIATE_TEST_SUITE_P(Table, Format_int,
                         ::testing::Values(Int_case{0, "00"}, Int_case{1, "01"}, Int_case{10, "0A"},
                                           Int_case{26, "1A"}, Int_case{255, "FF"},
                                           Int_case{256, "100"}, Int_case{291, "123"},
                                           Int_case{4294967295u, "FFFFFFFF"}));

struct Float_case {
  float value;
  const char* text;
};
class Format_float : public ::testing::TestWithParam<Float_case> {};
TEST_P(Format_float, ScientificSixDecimals) {
  EXPECT_EQ(Ksv::format_float(GetParam().value), GetParam().text);
}
// The expected text shows the stored float, not the literal. 1e-38f lies below the smallest normal
// float, where precision is reduced; the nearest value is about 9.9999994E-39, so six decimals
// give 9.999999E-39. Infinities and NaN have fixed upper-case spellings.
INSTANTIATE_TEST_SUITE_P(
    Table, Format_float,
    ::testing::Values(Float_case{1.0f, "1.000000E+00"}, Float_case{0.001f, "1.000000E-03"},
                      Float_case{-1.5f, "-1.500000E+00"}, Float_case{500.136f, "5.001360E+02"},
                      Float_case{-5.123456E+12f, "-5.123456E+12"}, Float_case{0.0f, "0.000000E+00"},
                      Float_case{1e-38f, "9.999999E-39"},
                      Float_case{std::numeric_limits<float>::infinity(), "INF"},
                      Float_case{-std::numeric_limits<float>::infinity(), "-INF"},
                      Float_case{std::numeric_limits<float>::quiet_NaN(), "NAN"}));

// One reply line with the fields it must yield. Rows with `invalid` set expect zeros and no data,
// so leftovers of a half-read line fail the test.
struct Parse_case {
  const char* line;
  bool invalid;
  std::uint32_t addr;
  unsigned cmd;
  unsigned status;
  std::vector<std::string> data;
};
class Parse_response : public ::testing::TestWithParam<Parse_case> {};
TEST_P(Parse_response, Fields) {
  const auto& c = GetParam();
  const auto r = Ksv::parse_response(c.line);
  EXPECT_EQ(r.invalid, c.invalid);
  EXPECT_EQ(r.addr, c.addr);
  EXPECT_EQ(r.cmd, c.cmd);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.data, c.data);
}
// The three header fields are hexadecimal, and runs of spaces or tabs count as one separator.
// Command and status are limited by value rather than by digit count: "001" is accepted as 1, but
// "100" and "0100" are 256, which does not fit a byte, and make the line invalid. A "0x" prefix is
// accepted, though not without digits after it. Data tokens stay as text, whatever they contain.
INSTANTIATE_TEST_SUITE_P(
    Table, Parse_response,
    ::testing::Values(
        Parse_case{"1A 01 00 123.45 -0.5", false, 0x1A, 1, 0, {"123.45", "-0.5"}},
        Parse_case{"  1a\t01   00  ", false, 0x1A, 1, 0, {}},
        Parse_case{"1A 01", true, 0, 0, 0, {}}, Parse_case{"1A 100 00", true, 0, 0, 0, {}},
        Parse_case{"1A 01 FF", false, 0x1A, 1, 255, {}},
        Parse_case{"1A 01 0100", true, 0, 0, 0, {}}, Parse_case{"1A 001 00", false, 0x1A, 1, 0, {}},
        Parse_case{"1G 01 00", true, 0, 0, 0, {}}, Parse_case{"0x1A 01 00", false, 0x1A, 1, 0, {}},
        Parse_case{"", true, 0, 0, 0, {}},
        // An invalid result is empty whatever the line held.
        Parse_case{"1A 01 0x 5 6", true, 0, 0, 0, {}},
        Parse_case{"FFFFFFFF 0A 05\tx\t\ty", false, 0xFFFFFFFF, 10, 5, {"x", "y"}}));

struct Values_case {
  const char* line;
  std::vector<float> values;
};
class To_values : public ::testing::TestWithParam<Values_case> {};
TEST_P(To_values, DropsNonNumbersWithoutPlaceholder) {
  const auto r = Ksv::parse_response(GetParam().line);
  // Stops here on an invalid reply: its data would be empty, and the rows expecting no values
  // would then pass for the wrong reason.
  ASSERT_FALSE(r.invalid);
  // Floats are compared exactly, so parsing has to reach the same nearest float as the literal in
  // the row.
  EXPECT_EQ(Ksv::to_values(r.data), GetParam().values);
}
// A dropped token leaves no gap, so a value's index need not match its place in the reply: "x 2.5"
// yields 2.5 at index 0. A token counts as a whole or not at all, hence "1,5" is not cut down to
// 1. Infinities, NaN and 1e39, which is beyond the float range of about 3.4e38, are dropped too.
INSTANTIATE_TEST_SUITE_P(Table, To_values,
                         ::testing::Values(Values_case{"1A 01 00 123.45 -0.5", {123.45f, -0.5f}},
                                           Values_case{"1A 01 00 x 2.5", {2.5f}},
                                           Values_case{"1A 01 00 1,5 2", {2.0f}},
                                           Values_case{"1A 01 00 inf nan 1e39", {}},
                                           Values_case{"1A 01 00", {}}));

struct Cause_case {
  std::vector<std::string> data;
  Ksv::Reset_cause cause;
};
class Reset_cause_table : public ::testing::TestWithParam<Cause_case> {};
TEST_P(Reset_cause_table, Decodes) {
  EXPECT_EQ(Ksv::reset_cause(GetParam().data), static_cast<unsigned>(GetParam().cause));
}
using RC = Ksv::Reset_cause;
// The first token is a hexadecimal bit mask. Bit 0x02 wins over other bits: 03, 12, 0a and FF all
// contain it and give pwr. Without that bit only an exact single value counts, so 09 = 08 + 01 and
// 11 = 10 + 01 are undef. Empty data and text that is not hexadecimal also give undef, and further
// tokens are ignored, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Table, Reset_cause_table,
    ::testing::Values(Cause_case{{"01"}, RC::ext}, Cause_case{{"02"}, RC::pwr},
                      Cause_case{{"08"}, RC::wdt}, Cause_case{{"10"}, RC::soft},
                      Cause_case{{"40"}, RC::flash}, Cause_case{{"03"}, RC::pwr},
                      Cause_case{{"12"}, RC::pwr}, Cause_case{{"FF"}, RC::pwr},
                      Cause_case{{"0a"}, RC::pwr}, Cause_case{{"09"}, RC::undef},
                      Cause_case{{"11"}, RC::undef}, Cause_case{{"20"}, RC::undef},
                      Cause_case{{"00"}, RC::undef}, Cause_case{{}, RC::undef},
                      Cause_case{{"1Z"}, RC::undef}, Cause_case{{"0x10", "7"}, RC::soft}));

// A request is the address, the command number and any arguments, joined by single spaces.
// Integers follow format_int, so command ten is "0A" and password 5 is "05"; coefficients follow
// format_float.
TEST(Requests, AllTenBuilders) {
  EXPECT_EQ(Ksv::get_data_cmd(0x1A), "1A 01");
  EXPECT_EQ(Ksv::get_data_cmd(0), "00 01");
  EXPECT_EQ(Ksv::get_data_cmd(0xFFFFFFFF), "FFFFFFFF 01");
  EXPECT_EQ(Ksv::get_t_coeff_cmd(0x1A), "1A 02");
  EXPECT_EQ(Ksv::get_r_coeff_cmd(0x1A), "1A 03");
  EXPECT_EQ(Ksv::get_signature_cmd(0x1A), "1A 04");
  EXPECT_EQ(Ksv::apply_cmd(0x1A), "1A 05");
  EXPECT_EQ(Ksv::set_addr_cmd(0x1A, 0x2B), "1A 06 2B");
  EXPECT_EQ(Ksv::login_cmd(0x1A, 0x1234ABCD), "1A 07 1234ABCD");
  EXPECT_EQ(Ksv::set_t_coeff_cmd(0x1A, {500.136f, 0.0039f, -5.8E-7f, 0.0f}),
            "1A 08 5.001360E+02 3.900000E-03 -5.800000E-07 0.000000E+00");
  // An empty coefficient list leaves no trailing space after the command number.
  EXPECT_EQ(Ksv::set_t_coeff_cmd(0x1A, {}), "1A 08");
  EXPECT_EQ(Ksv::set_r_coeff_cmd(0x1A, {1.0f, 0.5f}), "1A 09 1.000000E+00 5.000000E-01");
  EXPECT_EQ(Ksv::set_password_cmd(0x1A, 5), "1A 0A 05");
}

TEST(Messages, ExactTextsAndLookups) {
  EXPECT_EQ(Ksv::exchange_message(Ksv::transmit_failed),
            u"Ошибка при передачи данных.\r\nПовторите попытку");
  EXPECT_EQ(Ksv::exchange_message(Ksv::timeout_elapsed),
            u"Истекло время ожидания ответа.\r\nПовторите попытку");
  EXPECT_EQ(Ksv::exchange_message(Ksv::no_adapter), u"Не выбран адаптер сети");
  // A code without an entry gives an empty text rather than an error. In the same way, status 7
  // below leaves just the common prefix with nothing after it.
  EXPECT_EQ(Ksv::exchange_message(42), u"");
  EXPECT_EQ(Ksv::outcome_message(Ksv::Reply_fault::device_status, 5),
            u"Статус обмена с устройством: неверный пароль, отказано в доступе");
  EXPECT_EQ(Ksv::outcome_message(Ksv::Reply_fault::device_status, 7),
            u"Статус обмена с устройством: ");
  EXPECT_EQ(Ksv::device_status_text(1), u"");
  // These two counts equal the number of rows in the Exchange_message and Device_status_text
  // tables below. An added message breaks the count here, a reminder to give it a row there as
  // well.
  EXPECT_EQ(Ksv::exchange_messages().size(), 8u);
  EXPECT_EQ(Ksv::device_status_texts().size(), 5u);
}

// Every outcome: its named resource string and the table lookup give the exact text.
struct Message_case {
  // Holds an exchange outcome code in one table and a device status in the other.
  int code;
  std::u16string_view resource;
  const char16_t* text;
};
class Exchange_message : public ::testing::TestWithParam<Message_case> {};
TEST_P(Exchange_message, ResourceAndLookupAreTheExactText) {
  // Checks the constant and the lookup separately, so a table entry pointing at the wrong constant
  // is told apart from a wrong wording.
  EXPECT_EQ(GetParam().resource, GetParam().text);
  EXPECT_EQ(Ksv::exchange_message(GetParam().code), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Table, Exchange_message,
    ::testing::Values(Message_case{Ksv::transmit_failed, Ksv::Transmit_failed,
                                   u"Ошибка при передачи данных.\r\nПовторите попытку"},
                      Message_case{Ksv::receive_failed, Ksv::Receive_failed,
                                   u"Ошибка при приеме данных.\r\nПовторите попытку"},
                      Message_case{Ksv::timeout_elapsed, Ksv::Timeout_elapsed,
                                   u"Истекло время ожидания ответа.\r\nПовторите попытку"},
                      Message_case{Ksv::time_violation, Ksv::Time_violation,
                                   u"Не выдержана минимальная пауза между запросами"},
                      Message_case{Ksv::no_adapter, Ksv::Adapter_not_connected,
                                   u"Не выбран адаптер сети"},
                      Message_case{Ksv::code_of(Ksv::Reply_fault::invalid_response),
                                   Ksv::Invalid_response_format, u"Неверный формат ответа"},
                      Message_case{Ksv::code_of(Ksv::Reply_fault::unexpected_reset),
                                   Ksv::Unexpected_device_reset, u"Неожиданный сброс устройства"},
                      Message_case{Ksv::code_of(Ksv::Reply_fault::device_status),
                                   Ksv::Unsuccessful_sta, u"Статус обмена с устройством: "}));

class Device_status_text : public ::testing::TestWithParam<Message_case> {};
TEST_P(Device_status_text, ResourceAndLookupAreTheExactText) {
  EXPECT_EQ(GetParam().resource, GetParam().text);
  // The lookup takes a byte; the codes in this table run from 2 to 6, so the narrowing loses
  // nothing.
  EXPECT_EQ(Ksv::device_status_text(static_cast<std::uint8_t>(GetParam().code)), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Table, Device_status_text,
    ::testing::Values(Message_case{2, Ksv::Adc_error, u"ошибка АЦП"},
                      Message_case{3, Ksv::Invalid_meas_coeff,
                                   u"недопустимые значения коэффициентов"},
                      Message_case{4, Ksv::Invalid_cmd, u"неверная команда"},
                      Message_case{5, Ksv::Access_denied, u"неверный пароль, отказано в доступе"},
                      Message_case{6, Ksv::Invalid_format, u"неверный формат команды"}));

TEST(Traffic, FailureTexts) {
  EXPECT_EQ(Ksv::traffic_text(-1), "communication failed: transmit error");
  EXPECT_EQ(Ksv::traffic_text(-2), "communication failed: receive error");
  EXPECT_EQ(Ksv::traffic_text(-3), "communication failed: timeout elapsed");
  EXPECT_EQ(Ksv::traffic_text(-4), "time violation");
  EXPECT_EQ(Ksv::traffic_text(0), "");
}

// Each masked piece becomes eight asterisks whatever its length, so "05" and "1234ABCD" look alike
// in the log, while separators are kept byte for byte. The number is compared by value, so "0x7"
// and "007" count as 07. Literals with \xA0 are split because a hex escape swallows every hex
// digit after it: "\xA007" would be one escape, not a byte followed by "07".
TEST(Traffic, EveryArgumentOfThePasswordRequestsIsMaskedHoweverItIsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"1A 07 1234ABCD", "1A 07 ********"},
      {"1A 0A 05", "1A 0A ********"},
      {" 1a\t0x7  99 tail", " 1a\t0x7  ******** ********"},
      // An extra token typed by hand is as secret as the first.
      {"1A 07 CAFE F00D", "1A 07 ******** ********"},
      {"1A 0A CAFE\tF00D  BEEF ", "1A 0A ********\t********  ******** "},
      {"1A 07", "1A 07"},
      {"1A 06 2B", "1A 06 2B"},
      {"1A 01", "1A 01"},
      // Typed by hand: the argument glued to the number, or split by CR, VT, NBSP (Latin-1 or
      // UTF-8) or other control bytes, is still the password.
      {"1A 07DEADBEEF", "1A 07********"},
      {"1A 0aCAFE", "1A 0a********"},
      {"1A\r07\rDEADBEEF", "1A\r07\r********"},
      {"1A\v0A\vDEADBEEF", "1A\v0A\v********"},
      {"1A\xA0"
       "07\xA0"
       "DEADBEEF",
       "1A\xA0"
       "07\xA0"
       "********"},
      {"1A\xC2\xA0"
       "07\xC2\xA0"
       "DEADBEEF",
       "1A\xC2\xA0"
       "07\xC2\xA0"
       "********"},
      {"1A 007 x\x01y", "1A 007 ********\x01********"},
      {"\r\n1A\r\n07", "\r\n1A\r\n07"},
      {"1A 06DEAD", "1A 06DEAD"},
      {"1A 00 DEAD", "1A 00 DEAD"},
  };
  for (const auto& [line, logged] : cases) EXPECT_EQ(Ksv::mask_secrets(line), logged) << line;
}

// The table decides: exactly the password requests are masked, and no number outside the
// catalogue is one.
TEST(Traffic, TheRequestTableSaysWhichRequestsAreMasked) {
  // Tries every non-zero one-byte number with the same argument, so a request added to the table
  // is covered without a change here.
  for (std::uint32_t number = 1; number <= 0xFF; ++number) {
    const std::string line = "1A " + Ksv::format_int(number) + " 1234";
    const Ksv::Request_info* info = Ksv::find_request(number);
    // find_request returns null for a number outside the catalogue, which counts as not secret.
    const bool secret = info != nullptr && info->secret;
    // Numbers starting with the digit of 07 or 0A ("7F", "A5") may hold a glued password.
    const bool glued = line[3] == '7' || line[3] == 'A';
    // Numbers 70 to 7F and A0 to AF are left out, since either masking result is acceptable for
    // them.
    if (!glued) {
      EXPECT_EQ(Ksv::mask_secrets(line) != line, secret) << line;
    }
    if (secret) {
      // The first six characters, such as "1A 07 ", are address, number and separators, which must
      // survive the masking. format_int writes two digits for each number in this loop, so the cut
      // stays at six.
      EXPECT_EQ(Ksv::mask_secrets(line), line.substr(0, 6) + "********") << line;
    }
  }
  EXPECT_EQ(Ksv::info_of(Ksv::Request::login).args, Ksv::Request_args::integer);
  EXPECT_EQ(Ksv::find_request(0), nullptr);
  // 0x0B is the first number after the last request, 0x0A.
  EXPECT_EQ(Ksv::find_request(0x0B), nullptr);
}

// Qt calls setlocale(LC_ALL, "") at start; nothing here may start writing or reading ",".
TEST(Locale, CommaDecimalLocaleChangesNothing) {
  const char* names[] = {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"};
  const char* found = nullptr;
  for (const char* n : names) {
    // setlocale returns null and changes nothing when the locale is not installed, so the loop
    // moves on to the next name.
    if (std::setlocale(LC_ALL, n) != nullptr) {
      found = n;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no comma-decimal locale on this machine";
  // Sets the C++ global locale as well, from which newly created streams take their number format.
  const std::locale old = std::locale::global(std::locale(found));
  EXPECT_EQ(Ksv::format_float(500.136f), "5.001360E+02");
  // Fails both if 12.5 is cut at the point and if "1,5" starts to be read as a number.
  EXPECT_EQ(Ksv::to_values(Ksv::parse_response("1A 01 00 12.5 1,5").data),
            std::vector<float>{12.5f});
  // Both locales belong to the whole process, and later tests would inherit them. The checks above
  // are EXPECT, not ASSERT, so a failed one still reaches this restore.
  std::locale::global(old);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
