/*
 * Keeps one link attached to a recognised device with no user involved. Controller events maintain
 * names_, the recognised devices now present, and the timer serves as a one-shot delay that ends
 * in choose(). Both arrival() and choose() attach through connect(), which checks a device out
 * before the link gets it. Detaching goes the other way round: hook, link cleared, then check-in.
 */
#include "core/adapter/auto_connect.h"

#include <algorithm>

#include "core/adapter/adapter_names.h"
#include "core/adapter/net_adapter.h"
#include "core/log/log.h"

Auto_connect::Auto_connect(Hid_controller& controller, Net_adapter& link, Log& log,
                           Timer_service& timers, Options options, Hooks hooks)
    : controller_(controller),
      link_(link),
      log_(log),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      timer_(timers) {
  timer_.set_handler([this] { choose(); });
  controller_.on_arrival = [this](Hid_device* d) { arrival(d); };
  controller_.on_removal = [this](Hid_device* d) { removal(d); };
}

// The handlers capture this object and the controller outlives it, so they must not stay
// installed.
Auto_connect::~Auto_connect() {
  controller_.on_arrival = nullptr;
  controller_.on_removal = nullptr;
}

// With no device the lookup key is null, which arrival() never stores, so the result is empty.
std::u16string Auto_connect::connected_name() const {
  const auto it = names_.find(link_.device());
  return it != names_.end() ? it->second : std::u16string();
}

std::vector<std::u16string> Auto_connect::present() const {
  std::vector<std::u16string> out;
  for (const auto& [device, name] : names_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

void Auto_connect::arrival(Hid_device* device) {
  if (device == nullptr || !is_recognised_adapter(*device, options_.product_names)) return;
  const std::u16string name = display_name(*device);
  names_[device] = name;
  log_.write(u"arrival: " + name);
  // A link in use is never switched, not even for the preferred device; the newcomer is only
  // remembered in names_.
  if (link_.device() != nullptr) return;
  if (!options_.preferred.empty() && name == options_.preferred && connect(device)) return;
  // Another may still arrive in this scan (the one used last among them): wait for it.
  wait(options_.settle_ms);
}

void Auto_connect::removal(Hid_device* device) {
  const auto it = names_.find(device);
  if (it == names_.end()) return;
  // The hook runs while the link still holds the device, and the link lets go before check_in()
  // closes it.
  if (device == link_.device()) {
    if (hooks_.disconnecting) hooks_.disconnecting();
    link_.set_device(nullptr);
  }
  log_.write(u"removal: " + it->second);
  names_.erase(it);
  controller_.check_in(device);
  if (link_.device() == nullptr && !names_.empty()) wait(options_.settle_ms);
}

void Auto_connect::disconnect() {
  // A pending choose() would otherwise attach a device again after this call.
  timer_.set_enabled(false);
  Hid_device* device = link_.device();
  if (device == nullptr) return;
  if (hooks_.disconnecting) hooks_.disconnecting();
  link_.set_device(nullptr);
  controller_.check_in(device);
}

void Auto_connect::choose() {
  // The timer is periodic, so it is stopped here to make each wait() fire once.
  timer_.set_enabled(false);
  if (link_.device() != nullptr || names_.empty()) return;
  // names_ is ordered by pointer, hence the sorted copy, which also stays intact whatever
  // connect() sets off.
  std::vector<std::pair<std::u16string, Hid_device*>> order;
  for (const auto& [device, name] : names_) order.emplace_back(name, device);
  std::sort(order.begin(), order.end());
  // The one used last first, then the others by name.
  std::stable_partition(order.begin(), order.end(),
                        [this](const auto& e) { return e.first == options_.preferred; });
  for (const auto& [name, device] : order)
    if (connect(device)) return;
  wait(options_.retry_ms);
}

void Auto_connect::wait(unsigned ms) {
  // From now, also when it was waiting already.
  timer_.set_enabled(false);
  // With the timer off, the new interval starts nothing by itself. Arrivals at 0 and 600 ms with a
  // settle time of 1000 ms lead to one choose() at 1600 ms.
  timer_.set_interval(ms);
  timer_.set_enabled(true);
}

bool Auto_connect::connect(Hid_device* wanted) {
  Hid_device* device = controller_.check_out(wanted->product_name(), wanted);
  if (device == nullptr) return false;
  if (device != wanted) {
    // Another free one of that name was handed out: it is just as good, and known.
    if (names_.find(device) == names_.end()) {
      controller_.check_in(device);
      return false;
    }
  }
  timer_.set_enabled(false);
  device->set_input_buffers(128);
  device->set_data_handler(nullptr);
  link_.set_device(device);
  // From now on this device counts as the one used last, so the next choose() tries its name
  // first.
  options_.preferred = names_[device];
  if (hooks_.connected) hooks_.connected(names_[device]);
  return true;
}
