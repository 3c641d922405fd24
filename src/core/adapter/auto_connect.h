#pragma once
// The adapter connection of a program without a menu (the recorder): the link is attached by
// itself to a recognised adapter (vendor "KALVOS", product name in the [Adapters] list), the one
// used last when it is plugged in, otherwise the first by display name once the arrivals of a
// scan have settled; again whenever none is connected and one is there. An adapter that cannot
// be opened (in use by another program, no permission; the controller tells why) is tried again
// every `retry_ms`. Event loop thread only; the controller, link and log outlive this object.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"
#include "core/adapter/timer.h"

class Log;
class Net_adapter;

class Auto_connect {
 public:
  struct Hooks {
    std::function<void(const std::u16string& name)> connected;  // after the link was attached
    std::function<void()> disconnecting;  // before the connected adapter is detached
  };
  struct Options {
    std::vector<std::u16string> product_names;
    std::u16string preferred;  // display name of the adapter used last; may be empty
    unsigned settle_ms = 1000;
    unsigned retry_ms = 30000;
  };

  Auto_connect(Hid_controller& controller, Net_adapter& link, Log& log, Timer_service& timers,
               Options options, Hooks hooks);
  ~Auto_connect();
  Auto_connect(const Auto_connect&) = delete;
  Auto_connect& operator=(const Auto_connect&) = delete;

  // Display name of the connected adapter; empty when none is.
  std::u16string connected_name() const;
  // The recognised adapters plugged in, by display name.
  std::vector<std::u16string> present() const;
  // Detaches and gives back the connected adapter (at the end of the program).
  void disconnect();

 private:
  void arrival(Hid_device* device);
  void removal(Hid_device* device);
  void choose();
  void wait(unsigned ms);
  bool connect(Hid_device* device);

  Hid_controller& controller_;
  Net_adapter& link_;
  Log& log_;
  Options options_;
  Hooks hooks_;
  Timer timer_;
  std::map<Hid_device*, std::u16string> names_;
};
