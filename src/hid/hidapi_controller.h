#pragma once
// The HID controller on hidapi (hidraw backend) with libudev hot-plug. Lists every HID device,
// whatever its vendor and product ids; arrivals and removals come from a udev monitor read on
// the GUI thread, with re-enumeration every second where udev cannot be used. hid_init belongs
// to main(); the controller only enumerates from the event loop, after start().

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"
#include "hid/hidapi_device.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

class Hidapi_controller : public Hid_controller {
 public:
  Hidapi_controller();
  ~Hidapi_controller() override;
  Hidapi_controller(const Hidapi_controller&) = delete;
  Hidapi_controller& operator=(const Hidapi_controller&) = delete;

  // Sets up the udev monitor, then schedules the first scan on the event loop.
  void start() override;
  // Opens the preferred device when it is free and of that product name, otherwise the first
  // free device of the name. Null when none is free or opening fails (told to on_message).
  Hid_device* check_out(const std::u16string& product_name, Hid_device* preferred) override;
  void check_in(Hid_device* device) override;

  // Messages for the event log: failed opens, the missing udev rule, no hot-plug monitor.
  std::function<void(const std::u16string&)> on_message;

  // Enumerates now and reports the differences to the previous scan.
  void rescan();

 private:
  bool start_monitor();
  void read_monitor();
  void schedule_scan();
  void message(const std::u16string& text);

  QObject context_;  // GUI-thread receiver of queued calls, scan and monitor events
  QTimer fallback_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<std::unique_ptr<Hidapi_device>> devices_;  // in arrival order
  bool started_ = false;
  bool scan_pending_ = false;
  bool scanning_ = false;
};
