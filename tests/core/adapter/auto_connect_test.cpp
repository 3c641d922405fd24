// The connection without a menu: the adapter used last is taken at once, another only once the
// scan has settled (and then the first by name); a lost adapter gives way to another, one that
// cannot be opened is tried again later, unknown devices are never touched.

#include "core/adapter/auto_connect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/adapter/net_adapter.h"
#include "core/log/log.h"
#include "support/fake_controller.h"
#include "support/manual_timer_service.h"

namespace {

// "+name" for a connection, "-name" for a disconnection.
std::u16string sign(char16_t c, const std::u16string& name) {
  std::u16string s(1, c);
  s += name;
  return s;
}

class Auto_connecting : public ::testing::Test {
 protected:
  Auto_connecting() : link(nullptr, Net_adapter::Timing{}, clock) {}

  void make(std::u16string preferred) {
    Auto_connect::Options o;
    o.product_names = {u"KSV", u"KSV-2"};
    o.preferred = std::move(preferred);
    o.settle_ms = 1000;
    o.retry_ms = 30000;
    connect = std::make_unique<Auto_connect>(
        controller, link, log, clock, o,
        Auto_connect::Hooks{[this](const std::u16string& n) { events.push_back(sign(u'+', n)); },
                            [this] { events.push_back(sign(u'-', connect->connected_name())); }});
  }

  Manual_timer_service clock;
  Fake_controller controller;
  Net_adapter link;
  Log log{nullptr};
  std::unique_ptr<Auto_connect> connect;
  std::vector<std::u16string> events;
};

TEST_F(Auto_connecting, TheAdapterUsedLastIsTakenAtOnceEvenAfterOthers) {
  make(u"KSV #0002");
  controller.plug(u"KSV", u"0001");
  controller.plug(u"Mouse", u"9");  // not one of ours: never opened
  Named_device* last = controller.plug(u"KSV", u"0002");
  EXPECT_EQ(link.device(), last);
  EXPECT_EQ(events, (std::vector<std::u16string>{u"+KSV #0002"}));
  clock.advance(5000);
  EXPECT_EQ(controller.out, (std::vector<Hid_device*>{last}));
}

TEST_F(Auto_connecting, WithoutTheOneUsedLastTheFirstByNameAfterTheScanSettles) {
  make(u"KSV #0009");
  controller.plug(u"KSV-2", u"0001");
  clock.advance(900);
  controller.plug(u"KSV", u"0005");  // arrivals of one scan: the wait starts again
  controller.plug(u"Mouse", u"1");
  clock.advance(900);
  EXPECT_EQ(link.device(), nullptr);
  clock.advance(100);
  ASSERT_NE(link.device(), nullptr);
  EXPECT_EQ(connect->connected_name(), u"KSV #0005");
  EXPECT_EQ(connect->present(), (std::vector<std::u16string>{u"KSV #0005", u"KSV-2 #0001"}));
}

TEST_F(Auto_connecting, ALostAdapterGivesWayToAnotherAndComesBackFirst) {
  make(u"");
  Named_device* a = controller.plug(u"KSV", u"0001");
  Named_device* b = controller.plug(u"KSV", u"0002");
  clock.advance(1000);
  ASSERT_EQ(link.device(), a);
  controller.unplug(a);
  EXPECT_EQ(link.device(), nullptr);
  clock.advance(1000);
  EXPECT_EQ(link.device(), b);
  // Now b is the one used last: it is kept when a comes back, and taken at once after a loss.
  controller.plug(u"KSV", u"0001");
  clock.advance(5000);
  EXPECT_EQ(link.device(), b);
  EXPECT_EQ(events, (std::vector<std::u16string>{u"+KSV #0001", u"-KSV #0001", u"+KSV #0002"}));
  connect->disconnect();
  EXPECT_EQ(link.device(), nullptr);
  EXPECT_TRUE(controller.out.empty());
}

TEST_F(Auto_connecting, AnAdapterThatCannotBeOpenedIsTriedAgainLater) {
  make(u"KSV #0001");
  controller.refused.push_back(u"0001");
  Named_device* a = controller.plug(u"KSV", u"0001");
  clock.advance(1000);
  EXPECT_EQ(link.device(), nullptr);
  controller.refused.clear();  // the other program let it go
  clock.advance(29000);
  EXPECT_EQ(link.device(), nullptr);
  clock.advance(1000);
  EXPECT_EQ(link.device(), a);
}

}  // namespace
