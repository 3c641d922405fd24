#include "core/protocol/ksv.h"

#include <charconv>
#include <cmath>

#include "core/text/numbers.h"

namespace Ksv {

std::string format_int(std::uint32_t value) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
  std::string out(buf, res.ptr);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  if (out.size() < 2) out.insert(out.begin(), '0');
  return out;
}

std::string format_float(float value) {
  const double d = value;
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d < 0 ? "-INF" : "INF";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 6);
  std::string out(buf, res.ptr);
  for (char& c : out) {
    if (c == 'e') c = 'E';
  }
  return out;
}

std::vector<std::string_view> split_tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

Parsed_data parse_response(std::string_view line) {
  const std::vector<std::string_view> tokens = split_tokens(line);
  Parsed_data result;
  if (tokens.size() < 3) return result;
  std::uint32_t v[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (!str_to_uint(std::string(tokens[static_cast<std::size_t>(k)]), v[k], 16)) return result;
  }
  if (v[1] > 0xFF || v[2] > 0xFF) return result;
  result.invalid = false;
  result.addr = v[0];
  result.cmd = static_cast<std::uint8_t>(v[1]);
  result.status = static_cast<std::uint8_t>(v[2]);
  result.data.reserve(tokens.size() - 3);
  for (std::size_t k = 3; k < tokens.size(); ++k) result.data.emplace_back(tokens[k]);
  return result;
}

std::vector<float> to_values(const std::vector<std::string>& data) {
  std::vector<float> out;
  out.reserve(data.size());
  for (const auto& token : data) {
    float f = 0.0f;
    if (str_to_float(token, f)) out.push_back(f);
  }
  return out;
}

unsigned reset_cause(const std::vector<std::string>& data) {
  if (data.empty()) return 0;
  std::uint32_t v = 0;
  if (!str_to_uint(data[0], v, 16)) return 0;
  if (v & 0x02u) return static_cast<unsigned>(Reset_cause::pwr);
  switch (v) {
    case 0x01:
      return static_cast<unsigned>(Reset_cause::ext);
    case 0x08:
      return static_cast<unsigned>(Reset_cause::wdt);
    case 0x10:
      return static_cast<unsigned>(Reset_cause::soft);
    case 0x40:
      return static_cast<unsigned>(Reset_cause::flash);
    default:
      return static_cast<unsigned>(Reset_cause::undef);
  }
}

namespace {
std::string request(std::uint32_t addr, Request r) {
  return format_int(addr) + ' ' + format_int(number_of(r));
}
std::string with_floats(std::string line, const std::vector<float>& values) {
  for (float v : values) {
    line += ' ';
    line += format_float(v);
  }
  return line;
}
}  // namespace

std::string get_data_cmd(std::uint32_t addr) { return request(addr, Request::get_data); }
std::string get_t_coeff_cmd(std::uint32_t addr) { return request(addr, Request::get_t_coeff); }
std::string get_r_coeff_cmd(std::uint32_t addr) { return request(addr, Request::get_r_coeff); }
std::string get_signature_cmd(std::uint32_t addr) { return request(addr, Request::get_signature); }
std::string apply_cmd(std::uint32_t addr) { return request(addr, Request::apply); }
std::string set_addr_cmd(std::uint32_t addr, std::uint32_t new_addr) {
  return request(addr, Request::set_addr) + ' ' + format_int(new_addr);
}
std::string login_cmd(std::uint32_t addr, std::uint32_t password) {
  return request(addr, Request::login) + ' ' + format_int(password);
}
std::string set_t_coeff_cmd(std::uint32_t addr, const std::vector<float>& values) {
  return with_floats(request(addr, Request::set_t_coeff), values);
}
std::string set_r_coeff_cmd(std::uint32_t addr, const std::vector<float>& values) {
  return with_floats(request(addr, Request::set_r_coeff), values);
}
std::string set_password_cmd(std::uint32_t addr, std::uint32_t new_password) {
  return request(addr, Request::set_password) + ' ' + format_int(new_password);
}

const std::map<int, std::u16string>& exchange_messages() {
  static const std::map<int, std::u16string> table = {
      {transmit_failed, std::u16string(Transmit_failed)},
      {receive_failed, std::u16string(Receive_failed)},
      {timeout_elapsed, std::u16string(Timeout_elapsed)},
      {time_violation, std::u16string(Time_violation)},
      {no_adapter, std::u16string(Adapter_not_connected)},
      {code_of(Reply_fault::invalid_response), std::u16string(Invalid_response_format)},
      {code_of(Reply_fault::unexpected_reset), std::u16string(Unexpected_device_reset)},
      {code_of(Reply_fault::device_status), std::u16string(Unsuccessful_sta)},
  };
  return table;
}

const std::map<std::uint8_t, std::u16string>& device_status_texts() {
  static const std::map<std::uint8_t, std::u16string> table = {
      {2, std::u16string(Adc_error)},      {3, std::u16string(Invalid_meas_coeff)},
      {4, std::u16string(Invalid_cmd)},    {5, std::u16string(Access_denied)},
      {6, std::u16string(Invalid_format)},
  };
  return table;
}

std::u16string exchange_message(int code) {
  const auto& t = exchange_messages();
  const auto it = t.find(code);
  return it == t.end() ? std::u16string() : it->second;
}

std::u16string device_status_text(std::uint8_t status) {
  const auto& t = device_status_texts();
  const auto it = t.find(status);
  return it == t.end() ? std::u16string() : it->second;
}

std::u16string outcome_message(int code, std::uint8_t status) {
  std::u16string text = exchange_message(code);
  if (code == code_of(Reply_fault::device_status)) text += device_status_text(status);
  return text;
}

const std::u16string& reset_cause_hint(unsigned cause) {
  static const std::u16string hints[] = {
      u"Источник сброса не определен",
      u"Внешний сброс",
      u"Сброс по питанию",
      u"Сброс от WDT",
      u"Программный сброс",
      u"Сброс при доступе к flash",
  };
  static const std::u16string none;
  return cause < 6 ? hints[cause] : none;
}

const char* reset_cause_name(unsigned cause) {
  static const char* names[] = {"undef", "ext", "pwr", "wdt", "soft", "flash"};
  return cause < 6 ? names[cause] : "";
}

std::string traffic_text(int code) {
  switch (code) {
    case transmit_failed:
      return std::string(comm_failed) + "transmit error";
    case receive_failed:
      return std::string(comm_failed) + "receive error";
    case timeout_elapsed:
      return std::string(comm_failed) + "timeout elapsed";
    case time_violation:
      return std::string(time_violation_text);
    default:
      return {};
  }
}

namespace {

// Typed by hand, a line may be split by anything that is not a printable ASCII character.
bool separates(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x7F;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::size_t skip_separators(std::string_view line, std::size_t i) {
  while (i < line.size() && separates(line[i])) ++i;
  return i;
}

std::size_t skip_word(std::string_view line, std::size_t i) {
  while (i < line.size() && !separates(line[i])) ++i;
  return i;
}

// Where the request number that starts at `at` ends when it is a secret request's: its
// digits, optionally after "0x" and leading zeros; npos for any other word. The number is
// read as the thermometer reads it, or as the start of a word that glues the argument to it.
std::size_t secret_number_end(std::string_view line, std::size_t at) {
  const std::size_t word_end = skip_word(line, at);
  std::size_t i = at;
  if (word_end - i > 2 && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) i += 2;
  while (i < word_end && line[i] == '0') ++i;
  // The whole word as a number, or its first digits when more follow.
  std::uint32_t number = 0;
  std::size_t end = i;
  while (end < word_end && is_hex_digit(line[end]) && number <= 0xFF) {
    const char c = line[end];
    const unsigned digit =
        c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    const std::uint32_t next = number * 16 + digit;
    if (next > 0xFF) break;
    number = next;
    ++end;
    const Request_info* info = find_request(number);
    if (info != nullptr && info->secret) return end;
  }
  return std::string_view::npos;
}

}  // namespace

std::string mask_secrets(std::string_view line) {
  const std::size_t address_end = skip_word(line, skip_separators(line, 0));
  const std::size_t number_at = skip_separators(line, address_end);
  if (number_at == line.size()) return std::string(line);
  const std::size_t number_end = secret_number_end(line, number_at);
  if (number_end == std::string_view::npos) return std::string(line);
  // Every word after the number, however many were typed: a password split or repeated by
  // hand is still a password. The separators stay as they were.
  std::string out(line.substr(0, number_end));
  std::size_t i = number_end;
  while (i < line.size()) {
    const std::size_t word = skip_separators(line, i);
    out += line.substr(i, word - i);
    if (word == line.size()) break;
    out += "********";
    i = skip_word(line, word);
  }
  return out;
}

}  // namespace Ksv
