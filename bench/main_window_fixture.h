#pragma once
// The main window as the program starts it, in a temporary program folder: ksvmon.ini with the
// log on (written to its file), lgc.txt with the given graphs, the simulated adapter controller.
// Its link reads the input reports handed to reply(), as from a connected adapter, until
// connect_simulator() attaches the simulated one.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/adapter/hid_device.h"
#include "core/data/data_series.h"
#include "support/manual_timer_service.h"
#include "support/scripted_prompt_service.h"
#include "support/temp_dir.h"

class Session_host;
class Sim_controller;
class TMainFrm;

// A device that takes the link's requests and hands it the input reports it is given.
class Bench_device : public Hid_device {
 public:
  std::u16string vendor_name() const override { return u"bench"; }
  std::u16string product_name() const override { return u"bench"; }
  std::u16string serial_number() const override { return u""; }
  std::size_t output_report_length() const override { return 65; }
  std::size_t input_report_length() const override { return 65; }
  bool write_report(const std::uint8_t* data, std::size_t length) override;
  // The requests written since the last call, each without its ':' and CR ("1A 1").
  std::vector<std::string> take_requests() { return std::exchange(requests_, {}); }
  void set_input_buffers(int) override {}
  void input(const std::vector<std::uint8_t>& report) {
    deliver_data(0, report.data(), report.size());
  }

 private:
  std::string frame_;
  std::vector<std::string> requests_;
};

// The bytes after the report id of one input report carrying `line` framed.
std::vector<std::uint8_t> input_report(const std::string& line);

class Main_window_fixture {
 public:
  // The network configuration holds `addresses`; lgc.txt the graphs (a, 1) and (a, 2) of the
  // first `linked` of them; `extra` graphs with ids (0x10000 + k, 1) come after, the first
  // `limited` of which have alarm limits on both sides in ksvmon.ini.
  Main_window_fixture(const std::vector<std::uint32_t>& addresses, int linked, int extra = 0,
                      int limited = 0);
  ~Main_window_fixture();
  // Starts the window on those files (its whole start-up) and shows it.
  void start();
  // Ends the window as a destruction does (what was not saved stays restorable), so that it
  // can start again.
  void stop();

  // Connects the window to the simulated adapter as a user does from "Адаптеры" (the controller
  // started, the adapter's arrival, its menu entry chosen): from then on the window's polls are
  // answered by the simulated network on the program's clock, some replies split over two
  // input reports. False when it did not connect.
  bool connect_simulator();

  TMainFrm& window() { return *frm_; }
  Data_store& store();
  void reply(const std::vector<std::uint8_t>& report) { device_.input(report); }
  Bench_device& device() { return device_; }
  // The program's clock (1,000,000 ms at the start), moved on with every timer due.
  void set_clock(std::uint64_t ms) { clock_.set_now(ms); }
  void advance_clock(std::uint64_t ms) { clock_.advance(ms); }
  const std::filesystem::path& dir() const { return dir_.path(); }
  Scripted_prompt_service& prompts() { return prompts_; }

 private:
  Temp_dir dir_;
  Manual_timer_service clock_;
  Scripted_prompt_service prompts_;
  std::unique_ptr<Sim_controller> sim_;
  std::unique_ptr<Session_host> host_;
  std::unique_ptr<TMainFrm> frm_;
  Bench_device device_;
};
