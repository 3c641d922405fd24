/*
 * Builds the request queues behind the parameter tabs, hands them out one at a time and judges
 * each reply. build_read and build_write check the typed fields first and return an error text or
 * a queue, and neither for a tab without that operation. Param_sequence::start takes such a queue,
 * and take_next yields the next request until nothing is left. judge_reply turns the outcome of an
 * exchange into texts to show or a failure, counting thermometer resets in the caller's RStats on
 * the way.
 */
#include "core/params/param_sequence.h"

#include <algorithm>

#include "core/protocol/ksv.h"
#include "core/stats/rstats.h"
#include "core/text/numbers.h"
#include "core/text/text.h"

namespace Ksv {

namespace {

const std::u16string bad_address = u"Неверный сетевой адрес";
const std::u16string bad_password = u"Пароль содержит недопустимые символы";
const std::u16string bad_coeffs = u"Неверный формат коэффициентов";
const std::u16string bad_new_address = u"Новый адрес содержит недопустимые символы";
const std::u16string bad_new_password = u"Новый пароль содержит недопустимые символы";
// ed1..ed4: a reply's texts beyond them are not shown.
constexpr std::size_t value_fields = 4;

const std::u16string default_hint = u"Ctrl+D установить значения коэфф. по умолчанию";

Param_tab_info tab(std::u16string caption, std::array<std::u16string, 4> labels, int visible,
                   bool read, bool write) {
  Param_tab_info t;
  t.caption = std::move(caption);
  t.labels = std::move(labels);
  t.visible = visible;
  t.can_read = read;
  t.can_write = write;
  return t;
}

std::array<Param_tab_info, param_tab_count> make_tabs() {
  // The tab number is the index here, so the order must follow the tab_ constants.
  std::array<Param_tab_info, param_tab_count> t = {
      tab(u"T коэфф.", {u"Ro=", u"A=", u"B=", u"C="}, 4, true, true),
      tab(u"R коэфф.", {u"A=", u"B=", u"", u""}, 2, true, true),
      tab(u"Адрес", {u"Адрес", u"", u"", u""}, 1, false, true),
      tab(u"Пароль", {u"Пароль", u"", u"", u""}, 1, false, true),
      tab(u"Сигнатура", {u"Сигнатура", u"", u"", u""}, 1, true, false),
  };
  t[tab_t_coeff].hint = default_hint;
  t[tab_password].masked = true;
  t[tab_signature].read_only = true;
  return t;
}

}  // namespace

const Param_tab_info& param_tab_info(int tab) {
  static const auto tabs = make_tabs();
  // A number out of range falls back to the first tab rather than reading past the array.
  return tabs[tab >= 0 && tab < param_tab_count ? static_cast<std::size_t>(tab) : 0];
}

bool hex_field(const std::u16string& text, std::uint32_t& out) {
  return str_to_uint(trim_controls(text), out, 16);
}

bool coeff_field(const std::u16string& text, float& out) {
  return str_to_float(trim_controls(text), out);
}

Param_requests build_read(int tab, const std::u16string& address) {
  Param_requests r;
  std::uint32_t a = 0;
  if (!hex_field(address, a)) {
    r.error = bad_address;
    return r;
  }
  switch (tab) {
    case tab_t_coeff:
      r.queue = {get_data_cmd(a), get_t_coeff_cmd(a)};
      break;
    case tab_r_coeff:
      r.queue = {get_data_cmd(a), get_r_coeff_cmd(a)};
      break;
    case tab_signature:
      r.queue = {get_data_cmd(a), get_signature_cmd(a)};
      break;
    // Address and password cannot be read back: the queue stays empty without an error, and
    // Param_sequence::start refuses an empty queue.
    default:
      break;
  }
  return r;
}

Param_requests build_write(int tab, const std::u16string& address, const std::u16string& password,
                           const std::array<std::u16string, 4>& fields) {
  Param_requests r;
  std::uint32_t a = 0, p = 0;
  if (!hex_field(address, a)) {
    r.error = bad_address;
    return r;
  }
  if (!hex_field(password, p)) {
    r.error = bad_password;
    return r;
  }
  std::vector<float> coeffs;
  std::uint32_t value = 0;
  switch (tab) {
    case tab_t_coeff:
    case tab_r_coeff: {
      const std::size_t n = tab == tab_t_coeff ? 4 : 2;
      for (std::size_t i = 0; i < n; ++i) {
        float f = 0;
        if (!coeff_field(fields[i], f)) {
          r.error = bad_coeffs;
          return r;
        }
        coeffs.push_back(f);
      }
      break;
    }
    case tab_address:
      if (!hex_field(fields[0], value)) {
        r.error = bad_new_address;
        return r;
      }
      break;
    case tab_password:
      if (!hex_field(fields[0], value)) {
        r.error = bad_new_password;
        return r;
      }
      break;
    default:
      // No error and no requests for a tab that cannot be written, such as the signature.
      return r;
  }

  // Nothing but an error is filled in before this point, so a rejected field leaves the queue
  // empty. The address kept is the old one even when the address itself is being changed.
  r.address = a;
  for (const float f : coeffs) r.written.push_back(format_float(f));
  if (tab == tab_address) r.written.push_back(u16_to_utf8(hex8(value)));
  // Only a fixed text is kept, so the new password does not get into the record.
  if (tab == tab_password) r.written.push_back("password changed");
  r.queue = {get_data_cmd(a), login_cmd(a, p)};
  switch (tab) {
    case tab_t_coeff:
      // The final read fetches the coefficients after they were applied, for comparison with what
      // was written. The data request before it can take the report of the restart, since
      // judge_reply accepts a well-formed reply to it even with a reset.
      r.queue.insert(r.queue.end(), {set_t_coeff_cmd(a, coeffs), apply_cmd(a), get_data_cmd(a),
                                     get_t_coeff_cmd(a)});
      break;
    case tab_r_coeff:
      r.queue.insert(r.queue.end(), {set_r_coeff_cmd(a, coeffs), apply_cmd(a), get_data_cmd(a),
                                     get_r_coeff_cmd(a)});
      break;
    case tab_address:
      // After 06 the thermometer answers under its new address.
      r.queue.insert(r.queue.end(),
                     {set_addr_cmd(a, value), apply_cmd(value), get_data_cmd(value)});
      break;
    default:
      // Only the password tab gets here, the first switch having returned for the others.
      r.queue.insert(r.queue.end(), {set_password_cmd(a, value), apply_cmd(a), get_data_cmd(a)});
      break;
  }
  return r;
}

std::u16string Reply_verdict::message() const {
  if (!failed) return {};
  // fault is set when a reply arrived but was refused; without it the exchange itself failed and
  // link says how.
  return fault ? outcome_message(*fault, status) : outcome_message(link);
}

Reply_verdict judge_reply(Exchange_status code, const std::string& text, RStats& stats) {
  Reply_verdict v;
  const auto fail = [&v](Reply_fault f, std::uint8_t status = 0) {
    v.failed = true;
    v.fault = f;
    v.status = status;
    return v;
  };
  if (code != ok) {
    v.failed = true;
    v.link = code;
    return v;
  }
  const Parsed_data reply = parse_response(text);
  if (reply.invalid) return fail(Reply_fault::invalid_response);
  const bool reset = has_status(reply.status, Device_status::reset);
  // Counted before the verdict, so a reset enters the statistics whether the reply is then
  // accepted or refused.
  if (reset) stats.add(reply.addr, reset_cause(reply.data));
  // A reply to 01 only has to be well-formed.
  if (answers(reply.cmd, Request::get_data)) return v;
  if (reset) {
    const unsigned cause = reset_cause(reply.data);
    if (cause == static_cast<unsigned>(Reset_cause::undef))
      return fail(Reply_fault::invalid_response);
    // The thermometer restarts itself after applying a write.
    if (cause == static_cast<unsigned>(Reset_cause::soft)) return v;
    return fail(Reply_fault::unexpected_reset);
  }
  if (!has_status(reply.status, Device_status::ok))
    return fail(Reply_fault::device_status, reply.status);
  const Request_info* request = find_request(reply.cmd);
  if (request != nullptr && request->reply == Reply_data::texts) {
    const std::size_t n = std::min<std::size_t>(reply.data.size(), value_fields);
    for (std::size_t i = 0; i < n; ++i) v.values.push_back(utf8_to_u16(reply.data[i]));
  }
  return v;
}

bool Param_sequence::start(std::deque<std::string> requests) {
  // An empty list leaves a running sequence untouched.
  if (requests.empty()) return false;
  queue_ = std::move(requests);
  length_ = queue_.size();
  position_ = 1;
  running_ = true;
  return true;
}

std::optional<std::string> Param_sequence::take_next() {
  if (queue_.empty()) {
    // running_ drops on the call after the last request was handed out, so the sequence still
    // counts as running while that reply is awaited.
    running_ = false;
    return std::nullopt;
  }
  std::string next = std::move(queue_.front());
  queue_.pop_front();
  ++position_;
  return next;
}

void Param_sequence::stop() {
  queue_.clear();
  running_ = false;
}

unsigned pacing_interval(std::int32_t timeout, std::int32_t waiting) {
  // 1000 and 200 give 1050. A negative time turns into a huge unsigned one, -1 into 0xFFFFFFFF;
  // the 64-bit sum does not wrap and is capped to 32 bits.
  const std::uint64_t larger =
      std::max(static_cast<std::uint32_t>(timeout), static_cast<std::uint32_t>(waiting));
  return static_cast<unsigned>(std::min<std::uint64_t>(larger + 50, 0xFFFFFFFFu));
}

}  // namespace Ksv
