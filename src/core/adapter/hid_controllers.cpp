/*
 * Presents several controllers as one by forwarding their events and routing calls by device.
 * owner_ ties the two directions together: an arrival records the member before the outer handler
 * runs, so that handler can already check the device out or in.
 */
#include "core/adapter/hid_controllers.h"

Hid_controller_group::~Hid_controller_group() {
  // Members go first: none of their events may reach a half-destroyed group.
  members_.clear();
}

void Hid_controller_group::add_member(std::unique_ptr<Hid_controller> controller) {
  Hid_controller* member = controller.get();
  member->on_arrival = [this, member](Hid_device* device) {
    owner_[device] = member;
    // Runs a copy, so the handler may replace on_arrival during the call.
    if (const Device_handler h = on_arrival) h(device);
  };
  member->on_removal = [this](Hid_device* device) {
    // The owner stays known during the handler, which usually checks the device back in.
    if (const Device_handler h = on_removal) h(device);
    owner_.erase(device);
  };
  members_.push_back(std::move(controller));
}

void Hid_controller_group::start() {
  for (const auto& m : members_) m->start();
}

Hid_device* Hid_controller_group::check_out(const std::u16string& product_name,
                                            Hid_device* preferred) {
  Hid_controller* first = nullptr;
  if (const auto it = owner_.find(preferred); it != owner_.end()) {
    first = it->second;
    if (Hid_device* d = first->check_out(product_name, preferred)) return d;
  }
  for (const auto& m : members_) {
    // The owner has already been asked, and with the preferred device; asking it again is skipped.
    if (m.get() == first) continue;
    if (Hid_device* d = m->check_out(product_name, nullptr)) {
      owner_[d] = m.get();
      return d;
    }
  }
  return nullptr;
}

void Hid_controller_group::check_in(Hid_device* device) {
  const auto it = owner_.find(device);
  // A device without a recorded owner is ignored, as the base class promises.
  if (it != owner_.end()) it->second->check_in(device);
}
