/*
 * Keeps a map from recognised devices to their display names, mirrors it in a radio menu and
 * connects the link to one device at a time. Controller events change the map and rebuild the
 * menu. A click, or the arrival of the adapter used last, goes through select_adapter, which
 * checks the device out of the controller, hands it to the link and gives the previous one back.
 * Entries carry raw device pointers, so the menu has to be rebuilt whenever the map changes.
 */
#include "gui/mainwindow/adapters_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>

#include "core/adapter/adapter_names.h"
#include "core/adapter/net_adapter.h"
#include "core/log/log.h"
#include "gui/common/texts.h"

namespace {
Hid_device* device_of(const QAction* entry) {
  return static_cast<Hid_device*>(entry->data().value<void*>());
}
}  // namespace

Adapters_menu::Adapters_menu(Hid_controller& controller, Net_adapter& link, Log& log,
                             const App_settings& settings, QMenu& menu, Hooks hooks)
    : controller_(controller),
      link_(link),
      log_(log),
      settings_(settings),
      menu_(menu),
      group_(new QActionGroup(this)),
      hooks_(std::move(hooks)) {
  group_->setExclusive(true);
  controller_.on_arrival = [this](Hid_device* d) { HidControllerArrival(d); };
  controller_.on_removal = [this](Hid_device* d) { HidControllerRemoval(d); };
  rebuild_adapter_menu();
}

Adapters_menu::~Adapters_menu() {
  // The controller outlives this object and its handlers capture `this`, so they are taken off
  // here.
  controller_.on_arrival = nullptr;
  controller_.on_removal = nullptr;
}

bool Adapters_menu::accepted_now(const Hid_device& device) {
  // Other vendors' devices change nothing and are never asked about.
  const std::u16string product = device.product_name();
  if (!hooks_.accept_unlisted || device.vendor_name() != Ksv::adapter_vendor || product.empty())
    return false;
  if (std::find(asked_.begin(), asked_.end(), product) != asked_.end()) return false;
  // Noted before the question is put, so a refusal counts too: another device with that product
  // name is then turned down without asking.
  asked_.push_back(product);
  if (!hooks_.accept_unlisted(display_name(device), product)) return false;
  product_names_.push_back(product);
  return true;
}

void Adapters_menu::HidControllerArrival(Hid_device* device) {
  if (device == nullptr) return;
  if (!is_recognised_adapter(*device, product_names_) && !accepted_now(*device)) return;
  const std::u16string name = display_name(*device);
  adapter_names_[device] = name;
  rebuild_adapter_menu();
  log_.write(u"arrival: " + name);
  // entry_of searches the menu's entries, so this has to come after the rebuild. An existing
  // connection is left alone.
  if (settings_.adapter && !connected() && name == last_adapter_) select_adapter(entry_of(device));
}

void Adapters_menu::HidControllerRemoval(Hid_device* device) {
  if (device == nullptr || !is_recognised_adapter(*device, product_names_)) return;
  if (device == link_.device()) {
    // Called while the link still holds the device and the map its name, so connected_name() still
    // answers inside the hook.
    if (hooks_.show_disconnected) hooks_.show_disconnected();
    link_.set_device(nullptr);
  }
  const auto it = adapter_names_.find(device);
  log_.write(u"removal: " + (it != adapter_names_.end() ? it->second : display_name(*device)));
  if (it != adapter_names_.end()) adapter_names_.erase(it);
  controller_.check_in(device);
  rebuild_adapter_menu();
}

void Adapters_menu::select_adapter(QAction* entry) {
  if (entry == nullptr) return;
  entry->setChecked(true);
  Hid_device* wanted = device_of(entry);
  if (wanted == nullptr) return;
  Hid_device* previous = link_.device();
  if (wanted == previous) return;
  // The clicked device itself is preferred, so that of several adapters with one product name
  // the chosen one is connected.
  Hid_device* device = controller_.check_out(wanted->product_name(), wanted);
  if (device == nullptr) return;
  device->set_input_buffers(128);
  device->set_data_handler(nullptr);
  link_.set_device(device);
  // The previous adapter is given back, so that it can be chosen again later.
  if (previous != nullptr && previous != device) controller_.check_in(previous);
  // When check_out hands over another device than the one clicked, the mark moves to the entry of
  // the device really connected.
  if (device != wanted) {
    if (QAction* e = entry_of(device)) e->setChecked(true);
  }
  if (hooks_.show_connected) hooks_.show_connected();
}

void Adapters_menu::rebuild_adapter_menu() {
  for (QAction* a : group_->actions()) {
    // The group owns these entries, so menu_.clear() would only take them out of the menu; the
    // placeholder belongs to the menu and is deleted by it.
    group_->removeAction(a);
    delete a;
  }
  menu_.clear();
  // Entries in the order of their names: the map's order (device identity) means nothing.
  std::vector<std::pair<std::u16string, Hid_device*>> entries;
  for (const auto& [device, name] : adapter_names_) entries.emplace_back(name, device);
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, device] : entries) {
    // With the group as its parent the action joins it at once, which makes the entries exclusive.
    auto* a = new QAction(QString::fromStdU16String(name), group_);
    a->setCheckable(true);
    a->setChecked(device == link_.device());
    a->setData(QVariant::fromValue(static_cast<void*>(device)));
    connect(a, &QAction::triggered, this, [this, a] { select_adapter(a); });
    menu_.addAction(a);
  }
  if (entries.empty()) {
    QAction* none = menu_.addAction(Rs::No_adapters_found);
    none->setEnabled(false);
  }
}

std::u16string Adapters_menu::connected_name() const {
  // Null never gets into the map, so with nothing connected the lookup fails and the name is
  // empty.
  const auto it = adapter_names_.find(link_.device());
  return it != adapter_names_.end() ? it->second : std::u16string();
}

bool Adapters_menu::connected() const { return link_.device() != nullptr; }

QAction* Adapters_menu::entry_of(Hid_device* device) const {
  for (QAction* a : group_->actions())
    if (device_of(a) == device) return a;
  return nullptr;
}
