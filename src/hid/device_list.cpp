/*
 * Works out which HID devices came and went between two lists, with the path as the key and the
 * strings and ids deciding whether the same device is still behind it.
 */
#include "hid/device_list.h"

#include <set>
#include <unordered_map>

namespace {
bool same_device(const Hid_entry& a, const Hid_entry& b) {
  return a.manufacturer == b.manufacturer && a.product == b.product && a.serial == b.serial &&
         a.vendor_id == b.vendor_id && a.product_id == b.product_id;
}
}  // namespace

std::vector<Hid_entry> merge_by_path(const std::vector<Hid_entry>& entries) {
  std::vector<Hid_entry> out;
  std::set<std::string> seen;
  for (const Hid_entry& e : entries)
    if (seen.insert(e.path).second) out.push_back(e);
  return out;
}

Hid_changes diff_devices(const std::vector<Hid_entry>& known, const std::vector<Hid_entry>& now) {
  std::unordered_map<std::string, const Hid_entry*> by_path;
  // The maps point into the two argument vectors instead of copying entries; for a duplicate path
  // emplace keeps the first.
  for (const Hid_entry& e : now) by_path.emplace(e.path, &e);
  std::unordered_map<std::string, const Hid_entry*> old_by_path;
  for (const Hid_entry& e : known) old_by_path.emplace(e.path, &e);

  Hid_changes c;
  for (const Hid_entry& e : known) {
    const auto it = by_path.find(e.path);
    if (it == by_path.end() || !same_device(e, *it->second)) c.removed.push_back(e.path);
  }
  for (const Hid_entry& e : now) {
    const auto it = old_by_path.find(e.path);
    // From {A, B} to {B, C}, A is removed and C added.
    if (it == old_by_path.end() || !same_device(e, *it->second)) c.added.push_back(e);
  }
  return c;
}
