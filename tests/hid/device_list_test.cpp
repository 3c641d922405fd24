/*
 * Pins how a scan of HID devices is merged and compared with the one before it. The helpers build
 * entries and cut lists down to their paths, so the expectations read as plain lists. The path
 * tells nodes apart, but a node alone does not prove that the same device is still behind it.
 */
#include "hid/device_list.h"

#include <gtest/gtest.h>

#include "hid/hidapi_device.h"

namespace {

Hid_entry entry(const char* path, const char16_t* product, const char16_t* serial = u"1") {
  Hid_entry e;
  e.path = path;
  e.manufacturer = u"KALVOS";
  e.product = product;
  e.serial = serial;
  return e;
}

std::vector<std::string> paths(const std::vector<Hid_entry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.path);
  return out;
}

TEST(Device_list, DuplicatesOfAPathAreMerged) {
  // The first occurrence sets the place: 1, 0, 1, 0 merges to 1, 0, not to sorted order.
  const auto merged = merge_by_path({entry("/dev/hidraw1", u"A"), entry("/dev/hidraw0", u"B"),
                                     entry("/dev/hidraw1", u"A"), entry("/dev/hidraw0", u"B")});
  EXPECT_EQ(paths(merged), (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw0"}));
}

TEST(Device_list, ArrivalsAndRemovals) {
  const std::vector<Hid_entry> known{entry("/dev/hidraw0", u"A"), entry("/dev/hidraw1", u"B"),
                                     entry("/dev/hidraw2", u"C")};
  // The order of a scan does not count: node 0 moves from first to second place and is not
  // reported.
  const std::vector<Hid_entry> now{entry("/dev/hidraw3", u"D"), entry("/dev/hidraw0", u"A"),
                                   entry("/dev/hidraw2", u"C")};
  const Hid_changes c = diff_devices(known, now);
  EXPECT_EQ(c.removed, (std::vector<std::string>{"/dev/hidraw1"}));
  EXPECT_EQ(paths(c.added), (std::vector<std::string>{"/dev/hidraw3"}));

  const Hid_changes same = diff_devices(known, known);
  EXPECT_TRUE(same.removed.empty());
  EXPECT_TRUE(same.added.empty());

  const Hid_changes first = diff_devices({}, known);
  EXPECT_EQ(paths(first.added), paths(known));
  const Hid_changes gone = diff_devices(known, {});
  EXPECT_EQ(gone.removed, paths(known));
}

// Unplugged and another device plugged in between two scans, in the same node.
TEST(Device_list, ADifferentDeviceInTheSameNodeIsRemovedAndAdded) {
  // Only the serial differs, "1" against "2". The removal names just the path, while the addition
  // carries the whole new entry.
  const Hid_changes c =
      diff_devices({entry("/dev/hidraw0", u"A", u"1")}, {entry("/dev/hidraw0", u"A", u"2")});
  EXPECT_EQ(c.removed, (std::vector<std::string>{"/dev/hidraw0"}));
  ASSERT_EQ(c.added.size(), 1u);
  EXPECT_EQ(c.added[0].serial, u"2");
}

TEST(Hid_text, WideStringsBecomeUtf16) {
  EXPECT_EQ(hid_text(nullptr), u"");
  EXPECT_EQ(hid_text(L"KALVOS"), u"KALVOS");
  EXPECT_EQ(hid_text(L"\u0410\u0434\u0430\u043f\u0442\u0435\u0440"), u"Адаптер");
  // One character outside the basic plane must become a surrogate pair, two UTF-16 units.
  EXPECT_EQ(hid_text(L"\U0001F600"), u"\U0001F600");
}

}  // namespace
