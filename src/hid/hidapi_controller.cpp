/*
 * Keeps a list of HID devices in step with the system and lends them out by product name. Udev
 * events or, where the monitor cannot be set up, a one-second timer lead to rescan(), which
 * enumerates, compares the result with the devices held and tells the handlers of removals and
 * arrivals. check_out() opens a free device from that list and check_in() closes it again, while
 * the controller owns the objects throughout.
 */
#include "hid/hidapi_controller.h"

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <QSocketNotifier>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/adapter/adapter_names.h"
#include "hid/device_list.h"
#include "hid/report_descriptor.h"

namespace {

constexpr int fallback_interval_ms = 1000;
// HID_MAX_DESCRIPTOR_SIZE of the kernel.
constexpr std::size_t max_descriptor = 4096;

// Widens byte by byte without decoding, so it suits plain ASCII only, such as a device node's
// path.
std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The report lengths from sysfs; 65 both ways when the descriptor cannot be read or parsed.
Report_lengths read_report_lengths(const std::string& devnode) {
  // For /dev/hidraw3 this is hidraw3, and the file read is
  // /sys/class/hidraw/hidraw3/device/report_descriptor.
  const std::string node = std::filesystem::path(devnode).filename().string();
  std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
  std::vector<std::uint8_t> bytes;
  if (in) {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An oversized file is not cut short but dropped whole, and the parser gets the same empty
    // input as when the file could not be opened.
    if (bytes.size() > max_descriptor) bytes.clear();
  }
  if (const auto parsed = parse_report_descriptor(bytes.data(), bytes.size())) return *parsed;
  return {fallback_report_length, fallback_report_length, false};
}

std::vector<Hid_entry> enumerate() {
  std::vector<Hid_entry> list;
  hid_device_info* all = hid_enumerate(0, 0);
  for (const hid_device_info* d = all; d; d = d->next) {
    if (!d->path) continue;
    Hid_entry e;
    e.path = d->path;
    e.manufacturer = hid_text(d->manufacturer_string);
    e.product = hid_text(d->product_string);
    e.serial = hid_text(d->serial_number);
    e.vendor_id = d->vendor_id;
    e.product_id = d->product_id;
    list.push_back(std::move(e));
  }
  // The entries hold their own copies of the path and strings, so hidapi's list can go before they
  // are used.
  hid_free_enumeration(all);
  return merge_by_path(list);
}

}  // namespace

Hidapi_controller::Hidapi_controller() {
  fallback_.setInterval(fallback_interval_ms);
  QObject::connect(&fallback_, &QTimer::timeout, &context_, [this] { rescan(); });
}

Hidapi_controller::~Hidapi_controller() {
  fallback_.stop();
  devices_.clear();  // closes and joins every open device
  // The notifier watches a descriptor that belongs to the monitor, so it has to go before the
  // monitor is released.
  notifier_.reset();
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

void Hidapi_controller::start() {
  if (started_) return;
  started_ = true;
  hid_init();  // main() has done it already; a second call changes nothing
  // The monitor comes first, so that nothing plugged in during the first scan is missed.
  if (!start_monitor()) {
    message(u"hot-plug monitor (udev) not available: HID devices are scanned every second");
    fallback_.start();
  }
  // Needed with a working monitor too: udev reports changes only, not the devices plugged in
  // before the start.
  schedule_scan();
}

bool Hidapi_controller::start_monitor() {
  udev_ = udev_new();
  if (!udev_) return false;
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (!monitor_ ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    if (monitor_) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    return false;
  }
  const int fd = udev_monitor_get_fd(monitor_);
  if (fd < 0) return false;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_,
                   [this] { read_monitor(); });
  return true;
}

void Hidapi_controller::read_monitor() {
  // Drain every queued event; one scan answers them all.
  bool any = false;
  while (udev_device* d = udev_monitor_receive_device(monitor_)) {
    // Each received device carries a reference to drop. Its details are not looked at, because
    // rescan() finds the differences by itself.
    udev_device_unref(d);
    any = true;
  }
  if (any) schedule_scan();
}

void Hidapi_controller::schedule_scan() {
  // Requests made before the event loop gets to the scan collapse into one.
  if (scan_pending_) return;
  scan_pending_ = true;
  QTimer::singleShot(0, &context_, [this] {
    // Reset before the scan, so that a request made by a handler during rescan() queues another
    // one instead of being taken for this one.
    scan_pending_ = false;
    rescan();
  });
}

void Hidapi_controller::rescan() {
  if (scanning_) {  // a handler asked for a scan while one is running
    schedule_scan();
    return;
  }
  scanning_ = true;
  std::vector<Hid_entry> known;
  for (const auto& d : devices_) known.push_back(d->entry());
  const Hid_changes changes = diff_devices(known, enumerate());

  // Removals come before arrivals: a device replaced in the same node is in both lists, and its
  // old object must be gone before a new one with that path is added.
  for (const std::string& path : changes.removed) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [&](const auto& d) { return d->entry().path == path; });
    if (it == devices_.end()) continue;
    Hidapi_device* d = it->get();
    // A device that is being read ends in one read error, then its removal.
    d->removed();
    d->close();
    // The device is already closed here but still exists until the handler returns; a pointer kept
    // beyond that dangles. The handler is copied first, so it may replace on_removal while it
    // runs.
    if (const Device_handler h = on_removal) h(d);
    devices_.erase(std::find_if(devices_.begin(), devices_.end(),
                                [d](const auto& p) { return p.get() == d; }));
  }
  for (const Hid_entry& e : changes.added) {
    // The device is in the list before its handler is called, so the handler can check it out at
    // once.
    devices_.push_back(std::make_unique<Hidapi_device>(e, read_report_lengths(e.path), &context_));
    if (const Device_handler h = on_arrival) h(devices_.back().get());
  }
  scanning_ = false;
}

Hid_device* Hidapi_controller::check_out(const std::u16string& product_name,
                                         Hid_device* preferred) {
  auto is_free = [&](const Hidapi_device& d) {
    return !d.is_open() && d.product_name() == product_name;
  };
  Hidapi_device* pick = nullptr;
  // The preferred pointer is only compared, never followed: null or a device no longer listed
  // simply falls through to the first free one in arrival order.
  for (const auto& d : devices_)
    if (d.get() == preferred && is_free(*d)) pick = d.get();
  for (const auto& d : devices_)
    if (!pick && is_free(*d)) pick = d.get();
  if (!pick) return nullptr;

  std::u16string error;
  bool denied = false;
  // One device is tried per call; when it fails to open, the reason goes to on_message and no
  // other free device is tried.
  if (pick->open(error, denied)) return pick;
  const std::u16string name = display_name(*pick) + u" (" + ascii(pick->entry().path) + u")";
  if (denied)
    message(u"cannot open the adapter " + name +
            u": permission denied; the udev rule 70-ksvmon.rules lets the user at the seat "
            u"open it (the package installs it; from the sources, copy packaging/70-ksvmon.rules "
            u"into /etc/udev/rules.d/ and run \"udevadm control --reload\"), then plug the "
            u"adapter in again; other users: see \"man ksvmon\", THE ADAPTER");
  else
    message(u"cannot open the adapter " + name + u": " + error);
  return nullptr;
}

void Hidapi_controller::check_in(Hid_device* device) {
  // Closing keeps the device in the list, free for the next check_out(). A pointer that is not
  // listed is ignored.
  for (const auto& d : devices_)
    if (d.get() == device) d->close();
}

void Hidapi_controller::message(const std::u16string& text) {
  if (const auto h = on_message) h(text);
}
