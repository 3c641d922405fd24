#pragma once
// The plugged HID devices as the controller sees them between two enumerations, and the
// arrivals and removals from one list to the next. Pure: no device needed.

#include <string>
#include <vector>

struct Hid_entry {
  std::string path;  // /dev/hidrawN on Linux
  std::u16string manufacturer;
  std::u16string product;
  std::u16string serial;
  unsigned short vendor_id = 0;
  unsigned short product_id = 0;
};

// hid_enumerate lists a device once per top-level usage: keep the first entry of every path,
// in the order given.
std::vector<Hid_entry> merge_by_path(const std::vector<Hid_entry>& entries);

struct Hid_changes {
  std::vector<std::string> removed;  // paths, in the order of the known list
  std::vector<Hid_entry> added;      // in the order of the new list
};

// A path whose device strings changed between two lists (a device replaced in the same node
// between two scans) is both removed and added.
Hid_changes diff_devices(const std::vector<Hid_entry>& known, const std::vector<Hid_entry>& now);
