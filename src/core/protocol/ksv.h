#pragma once
// The thermometer protocol: request fields, the ten requests, reply parsing, status codes,
// reset causes and their messages. Stateless free functions; ASCII byte strings on the wire,
// UTF-16 for user-visible text.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Ksv {

// Outcome of one exchange on the adapter link.
enum Exchange_status : int {
  ok = 0,
  transmit_failed = -1,
  receive_failed = -2,
  timeout_elapsed = -3,
  time_violation = -4,
  no_adapter = -5,
};

// What the parameters dialog finds wrong with a reply the link delivered. Its codes follow the
// link's in the one table of messages (exchange_messages).
enum class Reply_fault : int {
  invalid_response = 1,
  unexpected_reset = 2,
  device_status = 3,  // a status byte other than 0 and 1: its text follows the message
};
constexpr int code_of(Reply_fault f) { return static_cast<int>(f); }

// Status byte of a reply (token 3).
enum class Device_status : std::uint8_t {
  ok = 0,
  reset = 1,
  adc_error = 2,
  invalid_coeff = 3,
  invalid_cmd = 4,
  access_denied = 5,
  invalid_format = 6,
};

// The ten requests; the value is the request number on the wire.
enum class Request : std::uint8_t {
  get_data = 0x01,
  get_t_coeff = 0x02,
  get_r_coeff = 0x03,
  get_signature = 0x04,
  apply = 0x05,
  set_addr = 0x06,
  login = 0x07,
  set_t_coeff = 0x08,
  set_r_coeff = 0x09,
  set_password = 0x0A,
};

// What the arguments after the request number are.
enum class Request_args : std::uint8_t { none, integer, floats };
// What the host takes from the data tokens of a reply with status 0.
enum class Reply_data : std::uint8_t {
  none,
  measurement,  // value 1 (R) and value 2 (T), decimal numbers
  texts,        // shown as text in the parameters dialog's fields
};

// One row per request: its number, its arguments, whether they are a secret (never logged in
// the clear), and the data of its reply.
struct Request_info {
  Request request;
  Request_args args;
  bool secret;
  Reply_data reply;
  std::uint8_t reply_values;  // data tokens the host uses
};

inline constexpr std::array<Request_info, 10> requests = {{
    {Request::get_data, Request_args::none, false, Reply_data::measurement, 2},
    {Request::get_t_coeff, Request_args::none, false, Reply_data::texts, 4},
    {Request::get_r_coeff, Request_args::none, false, Reply_data::texts, 2},
    {Request::get_signature, Request_args::none, false, Reply_data::texts, 1},
    {Request::apply, Request_args::none, false, Reply_data::none, 0},
    {Request::set_addr, Request_args::integer, false, Reply_data::none, 0},
    {Request::login, Request_args::integer, true, Reply_data::none, 0},
    {Request::set_t_coeff, Request_args::floats, false, Reply_data::none, 0},
    {Request::set_r_coeff, Request_args::floats, false, Reply_data::none, 0},
    {Request::set_password, Request_args::integer, true, Reply_data::none, 0},
}};

constexpr std::uint8_t number_of(Request r) { return static_cast<std::uint8_t>(r); }
// The row of a request number, or null for a number that is no request.
constexpr const Request_info* find_request(std::uint32_t number) {
  for (const Request_info& info : requests)
    if (number_of(info.request) == number) return &info;
  return nullptr;
}
constexpr const Request_info& info_of(Request r) { return *find_request(number_of(r)); }
// Whether a reply's request number is that request's.
constexpr bool answers(std::uint8_t cmd, Request r) { return cmd == number_of(r); }
constexpr bool has_status(std::uint8_t status, Device_status s) {
  return status == static_cast<std::uint8_t>(s);
}

// Reset cause numbers: also the order of the reset statistics counters.
enum class Reset_cause : unsigned { undef = 0, ext = 1, pwr = 2, wdt = 3, soft = 4, flash = 5 };

struct Parsed_data {
  bool invalid = true;
  std::uint32_t addr = 0;
  std::uint8_t cmd = 0;
  std::uint8_t status = 0;
  std::vector<std::string> data;
};

// Upper-case hexadecimal, at least two digits.
std::string format_int(std::uint32_t value);
// "%.6E" of the value widened to double, "." whatever the locale. Infinity and not-a-number
// give "INF", "-INF" and "NAN", which a thermometer rejects as a malformed request.
std::string format_float(float value);

// The tokens of a line, separated by runs of spaces and tabs.
std::vector<std::string_view> split_tokens(std::string_view line);
Parsed_data parse_response(std::string_view line);
// Data tokens that are finite single-precision numbers, in order; others are dropped.
std::vector<float> to_values(const std::vector<std::string>& data);
// Cause 0..5 of a reset report's data tokens.
unsigned reset_cause(const std::vector<std::string>& data);

std::string get_data_cmd(std::uint32_t addr);
std::string get_t_coeff_cmd(std::uint32_t addr);
std::string get_r_coeff_cmd(std::uint32_t addr);
std::string get_signature_cmd(std::uint32_t addr);
std::string apply_cmd(std::uint32_t addr);
std::string set_addr_cmd(std::uint32_t addr, std::uint32_t new_addr);
std::string login_cmd(std::uint32_t addr, std::uint32_t password);
std::string set_t_coeff_cmd(std::uint32_t addr, const std::vector<float>& values);
std::string set_r_coeff_cmd(std::uint32_t addr, const std::vector<float>& values);
std::string set_password_cmd(std::uint32_t addr, std::uint32_t new_password);

// The resource strings of the exchange outcomes and of the device status bytes.
inline constexpr std::u16string_view Transmit_failed =
    u"Ошибка при передачи данных.\r\nПовторите попытку";
inline constexpr std::u16string_view Receive_failed =
    u"Ошибка при приеме данных.\r\nПовторите попытку";
inline constexpr std::u16string_view Timeout_elapsed =
    u"Истекло время ожидания ответа.\r\nПовторите попытку";
inline constexpr std::u16string_view Time_violation =
    u"Не выдержана минимальная пауза между запросами";
inline constexpr std::u16string_view Adapter_not_connected = u"Не выбран адаптер сети";
inline constexpr std::u16string_view Invalid_response_format = u"Неверный формат ответа";
inline constexpr std::u16string_view Unexpected_device_reset = u"Неожиданный сброс устройства";
inline constexpr std::u16string_view Unsuccessful_sta = u"Статус обмена с устройством: ";
inline constexpr std::u16string_view Adc_error = u"ошибка АЦП";
inline constexpr std::u16string_view Invalid_meas_coeff = u"недопустимые значения коэффициентов";
inline constexpr std::u16string_view Invalid_cmd = u"неверная команда";
inline constexpr std::u16string_view Access_denied = u"неверный пароль, отказано в доступе";
inline constexpr std::u16string_view Invalid_format = u"неверный формат команды";

// Message of an exchange status code ("" when not in the table).
const std::map<int, std::u16string>& exchange_messages();
// Device status text of a status byte 2..6 ("" for others).
const std::map<std::uint8_t, std::u16string>& device_status_texts();
std::u16string exchange_message(int code);
std::u16string device_status_text(std::uint8_t status);
// Exchange message directly followed by the device status text for code 3.
std::u16string outcome_message(int code, std::uint8_t status = 0);
inline std::u16string outcome_message(Reply_fault fault, std::uint8_t status) {
  return outcome_message(code_of(fault), status);
}

// Hints of the reset causes ("Источник сброса не определен", ...) and their column names.
const std::u16string& reset_cause_hint(unsigned cause);
const char* reset_cause_name(unsigned cause);

// Which way a line of traffic went: out to the network or back from it.
enum class Traffic_direction { send, receive };

// Traffic-log texts.
inline constexpr std::string_view send_prefix = "--->\t";
inline constexpr std::string_view receive_prefix = "<---\t";
// send_prefix or receive_prefix.
inline constexpr std::string_view traffic_prefix(Traffic_direction d) {
  return d == Traffic_direction::send ? send_prefix : receive_prefix;
}
inline constexpr std::string_view comm_failed = "communication failed: ";
inline constexpr std::string_view invalid_response_text = "invalid response format";
inline constexpr std::string_view time_violation_text = "time violation";
// The text after the arrow for an exchange failure: -1, -2, -3 and -4; "" for other codes.
std::string traffic_text(int code);

// A request line as it may be logged: every argument of a secret request (07, 0A: the password,
// and whatever else was typed after it) becomes "********"; every other line is returned
// unchanged. The line may have been typed by hand: any byte that is not printable ASCII (CR,
// VT, NBSP...) separates, and an argument glued to the request number ("1A 07DEADBEEF") is
// masked as well.
std::string mask_secrets(std::string_view request_line);

}  // namespace Ksv
