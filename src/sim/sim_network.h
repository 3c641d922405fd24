#pragma once
// The thermometers behind the simulated adapter: they answer request lines with reply lines as
// the real ones do, and inject the configured faults. No timing and no HID here.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/platinum.h"
#include "sim/sim_config.h"

struct Sim_thermometer {
  std::uint32_t address = 0;
  std::uint32_t password = 0;
  float t_coeff[4]{1000.0f, 3.9083e-3f, -5.775e-7f, -4.183e-12f};  // Ro, A, B, C
  float r_coeff[2]{1.0f, 0.0f};                                    // A, B
  std::string signature;
  bool logged_in = false;
  double coeff_error = 0;  // stored coefficients are value * (1 + coeff_error)
  // The sensor's own error, which the R coefficients correct: raw = gain * R + offset.
  double gain = 1.0;
  double offset = 0.0;
  double base_temperature = 20.0;
  double ro = 1000.0;  // the sensor's resistance at 0 degC
  double phase = 0.0;  // of the slow drift, radians
};

class Sim_network {
 public:
  static constexpr std::uint32_t broadcast_address = 0xFFFFFFFF;

  struct Answer {
    enum Kind { reply, silence, unplug } kind = silence;
    std::string frame;  // the bytes sent back for `reply`, terminator included
  };

  explicit Sim_network(const Sim_config& config);

  // What the network does with one request line (no framing) at `now_ms`. A request to an
  // address nobody has, or with no readable address, is met with silence.
  Answer answer(const std::string& request, std::uint64_t now_ms);

  void set_faults(const Sim_faults& faults) { faults_ = faults; }
  const Sim_faults& faults() const { return faults_; }
  void set_apply_reset_rate(double rate) { apply_reset_rate_ = rate; }

  std::vector<Sim_thermometer>& thermometers() { return thermometers_; }
  // The true temperature of thermometer `index` at `now_ms`, before noise and sensor error.
  double true_temperature(std::size_t index, std::uint64_t now_ms) const;

 private:
  Sim_thermometer* find(std::uint32_t address);
  void index_addresses();
  std::string respond(Sim_thermometer& th, std::uint32_t cmd, const std::vector<std::string>& args,
                      std::uint64_t now_ms);
  std::string measurement(const Sim_thermometer& th, std::uint64_t now_ms);
  std::string garbage();
  bool chance(double p);

  std::vector<Sim_thermometer> thermometers_;
  // Address -> position of the first thermometer with it, so that a large network is found in
  // constant time; rebuilt when the list or an address changed.
  std::unordered_map<std::uint32_t, std::size_t> index_;
  std::size_t indexed_size_ = 0;
  Sim_faults faults_;
  double noise_;
  double apply_reset_rate_;
  std::mt19937 rng_;
};
