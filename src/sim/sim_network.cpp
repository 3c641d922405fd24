/*
 * Answers request lines as a group of thermometers would. answer() reads the address, finds the
 * thermometer, draws the configured faults in turn and otherwise passes the command to respond(),
 * which reads or changes that thermometer's state; a data request goes on to measurement().
 * Setting coefficients, address or password needs a login, which a reset fault, an apply or a
 * failed login ends. The random draws share one generator, so their order decides what a given
 * seed produces. index_ maps addresses to positions in thermometers_ and has to follow changes in
 * that list.
 */
#include "sim/sim_network.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "core/protocol/ksv.h"
#include "core/text/numbers.h"
#include "core/text/text.h"

namespace {

constexpr double drift_amplitude = 0.3;       // degC
constexpr double drift_period_ms = 600000.0;  // ten minutes

std::string fixed4(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  return std::string(buf, r.ptr);
}

using Ksv::Device_status;

std::string status_text(Device_status s) { return Ksv::format_int(static_cast<std::uint8_t>(s)); }

// The reset bits of a software reset (cause soft).
constexpr std::uint32_t soft_reset_bits = 0x10;

// `out` may be partly filled on failure; the callers then answer with a format error and do not
// use it.
bool finite_floats(const std::vector<std::string>& args, std::size_t count, float* out) {
  if (args.size() != count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!str_to_float(args[i], out[i])) return false;
  return true;
}

// What a thermometer with that memory error keeps of a written coefficient.
float stored(float value, double error) {
  // With an error of 0.01 a written 1000 is kept as 1010; with 0 the value is returned untouched.
  return error == 0 ? value : static_cast<float>(static_cast<double>(value) * (1.0 + error));
}

}  // namespace

Sim_network::Sim_network(const Sim_config& config)
    : faults_(config.faults),
      noise_(config.noise),
      apply_reset_rate_(config.apply_reset_rate),
      rng_(config.seed) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  index_.reserve(config.addresses.size());
  for (const std::uint32_t addr : config.addresses) {
    // One thermometer per address.
    if (!index_.emplace(addr, thermometers_.size()).second) continue;
    Sim_thermometer th;
    th.address = addr;
    th.password = config.password;
    th.coeff_error = config.coeff_error;
    th.signature = "KSV-SIM-" + Ksv::u16_to_utf8(Ksv::hex8(addr));
    // The position counts only thermometers already created, so a repeated address leaves no gap:
    // 20 degC and a step of 1.5 give 20, 21.5 and 23.
    th.base_temperature =
        config.temperature + config.step * static_cast<double>(thermometers_.size());
    th.ro = config.ro;
    th.t_coeff[0] = static_cast<float>(config.ro);
    // Each sensor gets a small error of its own, which the R coefficients can correct. At 1000 ohm
    // the gain and the offset move the raw reading by at most 0.2 and 0.1 ohm, together about 0.08
    // degC.
    th.gain = 1.0 + 2e-4 * unit(rng_);
    th.offset = 1e-4 * config.ro * unit(rng_);
    th.phase = std::numbers::pi * (1.0 + unit(rng_));
    thermometers_.push_back(th);
  }
  indexed_size_ = thermometers_.size();
}

void Sim_network::index_addresses() {
  index_.clear();
  // emplace keeps the first entry, so when two thermometers have come to share an address, the
  // earlier one answers.
  for (std::size_t i = 0; i < thermometers_.size(); ++i)
    index_.emplace(thermometers_[i].address, i);
  indexed_size_ = thermometers_.size();
}

Sim_thermometer* Sim_network::find(std::uint32_t address) {
  // Every thermometer listens to the broadcast address; the first one answers it.
  if (address == broadcast_address && !thermometers_.empty()) return &thermometers_.front();
  // The list is open to the tests, which take thermometers out or add them.
  if (indexed_size_ != thermometers_.size()) index_addresses();
  const auto it = index_.find(address);
  if (it == index_.end()) return nullptr;
  // The size alone does not show an address changed in place, so a hit is checked against the
  // thermometer, and a stale one rebuilds the index.
  if (it->second < thermometers_.size() && thermometers_[it->second].address == address)
    return &thermometers_[it->second];
  index_addresses();
  const auto again = index_.find(address);
  return again == index_.end() ? nullptr : &thermometers_[again->second];
}

bool Sim_network::chance(double p) {
  // A rate of 0 takes no number from the generator, so a fault that is off leaves the later draws
  // as they were.
  if (p <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

double Sim_network::true_temperature(std::size_t index, std::uint64_t now_ms) const {
  const Sim_thermometer& th = thermometers_.at(index);
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(now_ms) / drift_period_ms;
  return th.base_temperature + drift_amplitude * std::sin(angle + th.phase);
}

Sim_network::Answer Sim_network::answer(const std::string& request, std::uint64_t now_ms) {
  std::vector<std::string> tokens;
  for (const std::string_view t : Ksv::split_tokens(request)) tokens.emplace_back(t);
  std::uint32_t addr = 0;
  // A line without a readable address gets no reply, like one for an address nobody has; format
  // errors are reported only once a thermometer is found.
  if (tokens.empty() || !str_to_uint(tokens[0], addr, 16)) return {};
  Sim_thermometer* th = find(addr);
  if (!th) return {};

  std::uint32_t cmd = 0;
  const bool cmd_ok = tokens.size() >= 2 && str_to_uint(tokens[1], cmd, 16) && cmd <= 0xFF;
  if (!cmd_ok) cmd = 0;
  // Built from the thermometer's own address, so a broadcast reply shows who answered; an
  // unreadable command appears as 0.
  const std::string head = Ksv::format_int(th->address) + " " + Ksv::format_int(cmd) + " ";

  // Each fault is drawn only if those before it missed: unplug and silence both at 0.1 hit 0.1 and
  // 0.09 of the requests.
  if (chance(faults_.unplug)) return {Answer::unplug, {}};
  if (chance(faults_.silence)) return {};
  if (chance(faults_.garbage)) return {Answer::reply, garbage()};
  if (chance(faults_.reset)) {
    std::uint32_t bits = faults_.reset_bits;
    if (bits == 0) {
      static constexpr std::uint32_t causes[] = {0x00, 0x01, 0x02, 0x08, 0x10, 0x40};
      bits = causes[std::uniform_int_distribution<int>(0, 5)(rng_)];
    }
    th->logged_in = false;
    return {Answer::reply,
            ":" + head + status_text(Device_status::reset) + " " + Ksv::format_int(bits) + "\r"};
  }
  if (chance(faults_.status_error))
    return {Answer::reply, ":" + head + Ksv::format_int(faults_.error_status) + "\r"};

  if (!cmd_ok)
    return {Answer::reply, ":" + head + status_text(Device_status::invalid_format) + "\r"};
  const std::vector<std::string> args(tokens.begin() + 2, tokens.end());
  std::string frame = ":";
  frame += respond(*th, cmd, args, now_ms);
  frame += '\r';
  return {Answer::reply, std::move(frame)};
}

std::string Sim_network::respond(Sim_thermometer& th, std::uint32_t cmd,
                                 const std::vector<std::string>& args, std::uint64_t now_ms) {
  const std::string head = Ksv::format_int(th.address) + " " + Ksv::format_int(cmd) + " ";
  const std::string ok = head + status_text(Device_status::ok);
  const std::string malformed = head + status_text(Device_status::invalid_format);
  const std::string denied = head + status_text(Device_status::access_denied);
  const std::string bad_coeff = head + status_text(Device_status::invalid_coeff);

  auto one_hex = [&](std::uint32_t& v) { return args.size() == 1 && str_to_uint(args[0], v, 16); };
  std::uint32_t value = 0;
  const Ksv::Request_info* info = Ksv::find_request(cmd);
  if (info == nullptr) return head + status_text(Device_status::invalid_cmd);
  using Ksv::Request;
  // The arguments are checked before the login, so a malformed write is answered as such even
  // without one.
  switch (info->request) {
    case Request::get_data:
      if (!args.empty()) return malformed;
      return measurement(th, now_ms);
    case Request::get_t_coeff:
      if (!args.empty()) return malformed;
      return ok + " " + Ksv::format_float(th.t_coeff[0]) + " " + Ksv::format_float(th.t_coeff[1]) +
             " " + Ksv::format_float(th.t_coeff[2]) + " " + Ksv::format_float(th.t_coeff[3]);
    case Request::get_r_coeff:
      if (!args.empty()) return malformed;
      return ok + " " + Ksv::format_float(th.r_coeff[0]) + " " + Ksv::format_float(th.r_coeff[1]);
    case Request::get_signature:
      if (!args.empty()) return malformed;
      return ok + " " + th.signature;
    case Request::apply:
      if (!args.empty()) return malformed;
      // Applying ends the write session; the thermometer may restart to take the new values.
      th.logged_in = false;
      if (std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < apply_reset_rate_)
        return head + status_text(Device_status::reset) + " " + Ksv::format_int(soft_reset_bits);
      return ok;
    case Request::set_addr:
      if (!one_hex(value)) return malformed;
      if (!th.logged_in) return denied;
      // `ok` was built on entry, so this reply still carries the old address.
      th.address = value;  // answers under the new address from the next request on
      // Needed here, since the list keeps its size and find() would not learn of the new address
      // otherwise.
      index_addresses();
      return ok;
    case Request::login:
      if (!one_hex(value)) return malformed;
      // A wrong password also ends a login that was in force.
      th.logged_in = value == th.password;
      return th.logged_in ? ok : denied;
    case Request::set_t_coeff: {
      float v[4];
      if (!finite_floats(args, 4, v)) return malformed;
      if (!th.logged_in) return denied;
      // cvd_temperature divides by both values, so unusable ones are refused before anything is
      // stored.
      if (!(v[0] > 0) || v[1] == 0) return bad_coeff;
      for (int i = 0; i < 4; ++i) th.t_coeff[i] = stored(v[i], th.coeff_error);
      return ok;
    }
    case Request::set_r_coeff: {
      float v[2];
      if (!finite_floats(args, 2, v)) return malformed;
      if (!th.logged_in) return denied;
      if (!(v[0] > 0)) return bad_coeff;
      for (int i = 0; i < 2; ++i) th.r_coeff[i] = stored(v[i], th.coeff_error);
      return ok;
    }
    case Request::set_password:
      if (!one_hex(value)) return malformed;
      if (!th.logged_in) return denied;
      th.password = value;
      return ok;
  }
  return head + status_text(Device_status::invalid_cmd);
}

std::string Sim_network::measurement(const Sim_thermometer& th, std::uint64_t now_ms) {
  // `th` must be an element of thermometers_ and not a copy, as its position comes from the
  // pointer difference.
  const std::size_t index = static_cast<std::size_t>(&th - thermometers_.data());
  double t = true_temperature(index, now_ms);
  if (noise_ > 0) t += std::normal_distribution<double>(0.0, noise_)(rng_);
  // The sensor follows the default curve with its true Ro, whatever T coefficients were written,
  // so wrong ones show up in the reported temperature. At 20 degC and 1000 ohm, r_true is
  // 1077.935.
  Sim::Cvd_coeffs sensor;
  sensor.ro = th.ro;
  const double r_true = Sim::cvd_resistance(sensor, t);
  const double raw = th.gain * r_true + th.offset;
  // The thermometer corrects its raw reading with its R coefficients, then converts the
  // corrected resistance to temperature with its T coefficients.
  const double r = th.r_coeff[0] * raw + th.r_coeff[1];
  const Sim::Cvd_coeffs k{th.t_coeff[0], th.t_coeff[1], th.t_coeff[2], th.t_coeff[3]};
  double shown_t = 0;
  const std::string head =
      Ksv::format_int(th.address) + " " + Ksv::format_int(number_of(Ksv::Request::get_data)) + " ";
  // Coefficients that pass the checks on writing can still give no temperature here.
  if (!Sim::cvd_temperature(k, r, shown_t)) return head + status_text(Device_status::invalid_coeff);
  return head + status_text(Device_status::ok) + " " + fixed4(r) + " " + fixed4(shown_t);
}

std::string Sim_network::garbage() {
  std::uniform_int_distribution<int> len(3, 40);
  std::uniform_int_distribution<int> byte(0x21, 0x7E);
  std::string s;
  // Half of the noise carries a colon and so reaches the program as a line that does not
  // parse; the rest has none and is dropped by the link.
  const bool with_colon = chance(0.5);
  if (with_colon) s += ':';
  for (int i = len(rng_); i > 0; --i) {
    char c = static_cast<char>(byte(rng_));
    // Keeps the choice above true: noise meant to have no colon must not gain one by chance.
    if (c == ':') c = '#';
    s += c;
  }
  return s + "\r";
}
