/*
 * Checks that a group of device controllers behaves like one controller, and that adapters are
 * recognised by exact names. Two fake controllers are handed to one group; devices plugged or
 * unplugged on either come out through the group's arrival and removal handlers, and check-out and
 * check-in go back to the member that owns the device. The fixture turns the events into text, so
 * their order can be compared in one list.
 */
#include "core/adapter/hid_controllers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/adapter/adapter_names.h"
#include "support/fake_controller.h"

namespace {

class Group : public ::testing::Test {
 protected:
  Group()
      : real(group.add(std::make_unique<Fake_controller>())),
        sim(group.add(std::make_unique<Fake_controller>())) {
    group.on_arrival = [this](Hid_device* d) { events.push_back(u"+" + display_name(*d)); };
    // Checks the removed device in from inside the removal event itself, the nested call that
    // RemovalHandlerCanCheckTheDeviceIn depends on.
    group.on_removal = [this](Hid_device* d) {
      events.push_back(u"-" + display_name(*d));
      group.check_in(d);
    };
  }
  // Has to stay declared before the two references: members are built in declaration order, and
  // both are initialised from group.add.
  Hid_controller_group group;
  Fake_controller& real;
  Fake_controller& sim;
  std::vector<std::u16string> events;
};

TEST_F(Group, ForwardsEventsAndStartsEveryMember) {
  group.start();
  EXPECT_TRUE(real.started && sim.started);
  Named_device* a = real.plug(u"P", u"0001");
  Named_device* s = sim.plug(u"Sim", u"S1");
  sim.unplug(s);
  real.unplug(a);
  EXPECT_EQ(events,
            (std::vector<std::u16string>{u"+P #0001", u"+Sim #S1", u"-Sim #S1", u"-P #0001"}));
}

TEST_F(Group, CheckOutPrefersTheClickedDeviceAndRoutesToItsOwner) {
  Named_device* a1 = real.plug(u"P", u"0001");
  Named_device* s = sim.plug(u"P", u"S1");
  EXPECT_EQ(group.check_out(u"P", s), s);
  EXPECT_EQ(sim.out, (std::vector<Hid_device*>{s}));
  // The preferred one is taken: the first free device of the name, from any member.
  EXPECT_EQ(group.check_out(u"P", s), a1);
  // Both devices named P are now out, so a known name alone is not enough.
  EXPECT_EQ(group.check_out(u"P", s), nullptr);
  EXPECT_EQ(group.check_out(u"Q", nullptr), nullptr);
  group.check_in(s);
  EXPECT_TRUE(sim.out.empty());
  // a1 stays out: the check-in of s went to sim alone.
  EXPECT_EQ(real.out.size(), 1u);
  group.check_in(nullptr);  // unknown pointers are ignored
}

TEST_F(Group, RemovalHandlerCanCheckTheDeviceIn) {
  Named_device* a = real.plug(u"P", u"0001");
  ASSERT_EQ(group.check_out(u"P", a), a);
  real.unplug(a);
  EXPECT_TRUE(real.out.empty());
}

TEST(Adapter_names, RecognisesExactVendorAndListedProduct) {
  const std::vector<std::u16string> names{u"KSV-USB", u"Sim"};
  EXPECT_TRUE(is_recognised_adapter(Named_device(u"KALVOS", u"KSV-USB", u"1"), names));
  EXPECT_TRUE(is_recognised_adapter(Named_device(u"KALVOS", u"Sim", u""), names));
  EXPECT_FALSE(is_recognised_adapter(Named_device(u"kalvos", u"KSV-USB", u"1"), names));
  EXPECT_FALSE(is_recognised_adapter(Named_device(u"KALVOS ", u"KSV-USB", u"1"), names));
  EXPECT_FALSE(is_recognised_adapter(Named_device(u"Other", u"KSV-USB", u"1"), names));
  EXPECT_FALSE(is_recognised_adapter(Named_device(u"KALVOS", u"KSV-USB2", u"1"), names));
  EXPECT_FALSE(is_recognised_adapter(Named_device(u"KALVOS", u"ksv-usb", u"1"), names));
  // An empty product name is not recognised against an empty list, even with the right vendor.
  EXPECT_FALSE(is_recognised_adapter(Named_device(u"KALVOS", u"", u"1"), {}));
  EXPECT_EQ(display_name(Named_device(u"KALVOS", u"P", u"0001")), u"P #0001");
  EXPECT_EQ(display_name(Named_device(u"KALVOS", u"P", u"")), u"P #");
}

}  // namespace
