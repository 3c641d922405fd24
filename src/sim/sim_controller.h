#pragma once
// The simulated adapter as a HID controller with one device: vendor "KALVOS", the configured
// product name and serial number, 65-byte reports framed like the real adapter's. Replies come
// back after a short delay on the timer service, some split over two input reports. GUI thread
// only; tests drive it with the manual clock.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"
#include "core/adapter/timer.h"
#include "sim/sim_config.h"
#include "sim/sim_network.h"

class Sim_controller;

class Sim_device : public Hid_device {
 public:
  static constexpr std::size_t report_length = 65;

  Sim_device(Sim_controller& owner, Timer_service& timers);

  std::u16string vendor_name() const override;
  std::u16string product_name() const override;
  std::u16string serial_number() const override;
  std::size_t output_report_length() const override { return report_length; }
  std::size_t input_report_length() const override { return report_length; }
  // Fails while the device is not checked out or after it was unplugged.
  bool write_report(const std::uint8_t* data, std::size_t length) override;
  void set_input_buffers(int count) override { input_buffers_ = count; }
  int input_buffers() const { return input_buffers_; }

 private:
  friend class Sim_controller;
  struct Pending {
    std::uint64_t due;
    std::string payload;  // empty: the adapter drops off the bus here
  };

  void queue(std::uint64_t delay_ms, std::string payload);
  void arm();
  void deliver_due();
  void on_frame(const std::string& frame);
  void shut();

  Sim_controller& owner_;
  Timer_service& timers_;
  Timer timer_;
  std::string rx_;
  std::deque<Pending> pending_;
  bool open_ = false;
  bool plugged_ = true;
  int input_buffers_ = 0;
};

class Sim_controller : public Hid_controller {
 public:
  Sim_controller(const Sim_config& config, Timer_service& timers);
  ~Sim_controller() override;
  Sim_controller(const Sim_controller&) = delete;
  Sim_controller& operator=(const Sim_controller&) = delete;

  // The adapter arrives from the event loop, 1 ms after start.
  void start() override;
  Hid_device* check_out(const std::u16string& product_name, Hid_device* preferred) override;
  void check_in(Hid_device* device) override;

  // Test and demo knobs.
  Sim_network& network() { return network_; }
  const Sim_config& config() const { return config_; }
  void set_split_rate(double rate) { config_.split_rate = rate; }
  Sim_device* device() const { return device_.get(); }
  // Counts the thread CPU time the simulated network spends (answering requests, framing and
  // queueing the reports; not the link's handling of the reports it delivers), so that a
  // measurement of the whole process can tell the program's share. Off by default.
  void set_count_cpu(bool on) { count_cpu_ = on; }
  std::uint64_t cpu_ns() const { return cpu_ns_; }
  // An open adapter reports one read error, then the removal; a new device object arrives on
  // replug (after faults.replug_ms when the unplug came from the fault knob).
  void unplug();
  void replug();

 private:
  friend class Sim_device;
  void plug_in();
  void drop(bool by_fault);

  Sim_config config_;
  Timer_service& timers_;
  Sim_network network_;
  std::mt19937 rng_;
  std::unique_ptr<Sim_device> device_;
  // Unplugged devices stay allocated: a handler may still be running on one of them.
  std::vector<std::unique_ptr<Sim_device>> retired_;
  Timer start_timer_;
  Timer replug_timer_;
  bool started_ = false;
  bool count_cpu_ = false;
  std::uint64_t cpu_ns_ = 0;
};
