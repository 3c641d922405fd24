/*
 * Drives a Net_adapter over a scripted device and a manual clock, with no hardware and no real
 * waiting. A request passed to send is framed, cut into reports and written; input reports are
 * stripped of their header, collected into a line and handed first to the traffic handler, then to
 * the reply handler. One request may be open at a time, and it ends with a reply, a time-out or a
 * read error, while a failed write is reported by send itself. A new send must also wait until the
 * pause since the previous one has passed.
 */
#include "core/adapter/net_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "core/protocol/ksv.h"
#include "support/manual_timer_service.h"
#include "support/scripted_device.h"

namespace {

using Lines = std::vector<std::pair<int, std::string>>;
using Traffic_line = std::pair<Ksv::Traffic_direction, std::string>;
using Traffic = std::vector<Traffic_line>;
constexpr Ksv::Traffic_direction out = Ksv::Traffic_direction::send;
constexpr Ksv::Traffic_direction in = Ksv::Traffic_direction::receive;

class Link : public ::testing::Test {
 protected:
  // A 65-byte output report spends 5 bytes on its header: a zero id, a two-byte count and two zero
  // bytes.
  explicit Link(std::size_t out_length = 65) : device(out_length) {
    clock.set_now(10000);
    // Replies time out after 250 ms and a new send needs more than 300 ms since the last one, so a
    // time-out alone does not yet allow the next send.
    link = std::make_unique<Net_adapter>(&device, Net_adapter::Timing{250, 300}, clock);
    link->set_handlers({[this](int code, const std::string& text) {
                          replies.push_back({code, text});
                        },
                        [this](Ksv::Traffic_direction dir, const std::string& text) {
                          traffic.push_back({dir, text});
                        }});
  }

  Manual_timer_service clock;
  Scripted_device device;
  // Declared after clock and device, so it is destroyed before them and can still detach from the
  // device.
  std::unique_ptr<Net_adapter> link;
  Lines replies;
  Traffic traffic;
};

struct Chunk_case {
  std::size_t request_size;
  // Expected payload count of each report in order; the sum is request_size + 2, for the colon and
  // the CR.
  std::vector<std::size_t> counts;
  std::size_t report_length = 65;
  friend void PrintTo(const Chunk_case& c, std::ostream* os) {
    *os << c.request_size << " in " << c.report_length;
  }
};

class Chunking : public Link, public ::testing::WithParamInterface<Chunk_case> {
 protected:
  Chunking() : Link(GetParam().report_length) {}
};

// With 65-byte reports 60 frame bytes fit in one report; the frame is ":" + line + CR.
TEST_P(Chunking, CutsTheFrameIntoFullLengthReports) {
  const std::string request(GetParam().request_size, 'A');
  ASSERT_EQ(link->send(request), 0);
  ASSERT_EQ(device.written.size(), GetParam().counts.size());
  for (std::size_t i = 0; i < device.written.size(); ++i) {
    const auto& r = device.written[i];
    ASSERT_EQ(r.size(), GetParam().report_length);
    EXPECT_EQ(r[0], 0);
    // The count is stored low byte first: 300 is 44 in r[1] and 1 in r[2].
    EXPECT_EQ(r[1] + 256u * r[2], GetParam().counts[i]);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[4], 0);
    for (std::size_t k = 5 + GetParam().counts[i]; k < r.size(); ++k) EXPECT_EQ(r[k], 0) << k;
  }
  EXPECT_EQ(device.written_payload(), ":" + request + "\r");
}

// 59 characters make a 61-byte frame, one byte too long for a single report; 118 make exactly 120,
// which must not produce an empty third report. An empty request still sends the colon and the CR.
INSTANTIATE_TEST_SUITE_P(Frames, Chunking,
                         ::testing::Values(Chunk_case{5, {7}},       // 1A 01
                                           Chunk_case{58, {60}},     // frame of 60
                                           Chunk_case{59, {60, 1}},  // frame of 61
                                           Chunk_case{118, {60, 60}}, Chunk_case{0, {2}},
                                           // Past 255 bytes the count needs its high byte.
                                           Chunk_case{298, {300}, 400}));

TEST_F(Link, FirstReportOfARequestHasExactBytes) {
  ASSERT_EQ(link->send("1A 01"), 0);
  const std::vector<std::uint8_t> head(device.written[0].begin(), device.written[0].begin() + 12);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{0, 7, 0, 0, 0, ':', '1', 'A', ' ', '0', '1', '\r'}));
  EXPECT_EQ(traffic, (Traffic{{out, "1A 01"}}));
  EXPECT_TRUE(link->busy());
}

TEST_F(Link, RefusalsWriteNothingAndLogNothing) {
  Net_adapter detached(nullptr, {}, clock);
  EXPECT_EQ(detached.send("1A 01"), Ksv::no_adapter);

  ASSERT_EQ(link->send("1A 01"), 0);
  traffic.clear();
  EXPECT_EQ(link->send("1A 01"), Ksv::time_violation);  // busy
  clock.advance(100);
  device.push(":1A 01 00 1 2\r");
  ASSERT_EQ(replies.size(), 1u);
  clock.advance(200);  // 300 ms since the first send began: not more than the pause
  EXPECT_EQ(link->send("1A 01"), Ksv::time_violation);
  EXPECT_EQ(device.written.size(), 1u);
  EXPECT_EQ(traffic, (Traffic{{in, "1A 01 00 1 2"}}));
  // 301 ms have now passed since the send, so the pause is over. It runs from the start of the
  // send, not from the reply at 100 ms.
  clock.advance(1);
  EXPECT_EQ(link->send("1A 01"), 0);
}

TEST_F(Link, PauseSurvivesTheWrapOfTheTickCount) {
  // The first send happens at tick 0xFFFFFFCD, and 200 ms later the tick count reads 149. Unsigned
  // 32-bit subtraction still gives the true 200 ms, which is within the pause; at 301 ms the send
  // goes through.
  clock.set_now(0xFFFFFFFFull - 50);
  ASSERT_EQ(link->send("1A 01"), 0);
  device.push(":1A 01 00\r");
  clock.advance(200);  // the 32-bit tick has wrapped
  EXPECT_EQ(link->send("1A 01"), Ksv::time_violation);
  clock.advance(101);
  EXPECT_EQ(link->send("1A 01"), 0);
}

TEST_F(Link, FailedWriteStopsAndLeavesTheLinkIdle) {
  // Writes count from zero: 70 characters make a 72-byte frame, so the report with 60 bytes goes
  // out and the one with the last 12 fails.
  device.fail_at_write = 1;
  EXPECT_EQ(link->send(std::string(70, 'A')), Ksv::transmit_failed);
  EXPECT_EQ(device.written.size(), 1u);
  EXPECT_FALSE(link->busy());
  EXPECT_EQ(traffic,
            (Traffic{{out, std::string(70, 'A')}, {out, "communication failed: transmit error"}}));
  clock.advance(1000);
  EXPECT_TRUE(replies.empty());
  // The pause counts from the failed attempt as well.
  device.fail_at_write = -1;
  clock.set_now(20000);
  ASSERT_EQ(link->send("1A 01"), 0);
  device.push(":1A 01 00\r");
  device.fail_at_write = 0;
  clock.advance(300);
  // Exactly 300 ms after the send at 20000, which is still inside the pause, so the call is
  // refused for its timing and not for a write error.
  EXPECT_EQ(link->send("1A 01"), Ksv::time_violation);
}

struct Reply_case {
  const char* name;
  std::vector<std::string> payloads;
  Lines replies;  // before the time-out
  friend void PrintTo(const Reply_case& c, std::ostream* os) { *os << c.name; }
};

class Replies : public Link, public ::testing::WithParamInterface<Reply_case> {};

TEST_P(Replies, AssemblesTheLine) {
  ASSERT_EQ(link->send("1A 01"), 0);
  for (const auto& p : GetParam().payloads) device.push(p);
  EXPECT_EQ(replies, GetParam().replies);
  const bool answered = !GetParam().replies.empty();
  EXPECT_EQ(link->busy(), !answered);
  clock.advance(250);
  if (!answered)
    EXPECT_EQ(replies, (Lines{{Ksv::timeout_elapsed, ""}}));
  else
    EXPECT_EQ(replies, GetParam().replies);  // exactly one reply per request
}

// A line runs from the first colon to the first CR, LF or NUL. A later colon is text, and a
// terminator with no colon before it gives no reply. In the split case the LF after the CR must
// not give a second, empty reply. The NUL case passes its length of 18, because a string built
// from the plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, Replies,
    ::testing::Values(
        Reply_case{"split", {":1A 01 00 1", "2.5 3.5\r\n"}, {{0, "1A 01 00 12.5 3.5"}}},
        Reply_case{"bytes_before_colon", {"xx:1A 01 00 5\r"}, {{0, "1A 01 00 5"}}},
        Reply_case{"second_colon_kept", {"a:b:c\r"}, {{0, "b:c"}}},
        Reply_case{"lf_ends", {":1A 01 00 5\nrest"}, {{0, "1A 01 00 5"}}},
        Reply_case{"nul_ends", {std::string(":1A 01 00 5\0:junk\r", 18)}, {{0, "1A 01 00 5"}}},
        Reply_case{"empty_line", {":\r"}, {{0, ""}}}, Reply_case{"no_colon", {"1A 01 00\r"}, {}},
        Reply_case{"no_terminator", {":1A 01 00"}, {}},
        // Whatever followed the terminator in its report is gone: the next line starts clean.
        Reply_case{
            "after_terminator_dropped", {"1A\r:1A 01 00 5", ":1A 01 00 7\r"}, {{0, "1A 01 00 7"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Link, ReplyGoesToTrafficThenToReply) {
  std::vector<std::string> order;
  link->set_handlers(
      {[&](int, const std::string& t) { order.push_back("reply " + t); },
       [&](Ksv::Traffic_direction, const std::string& t) { order.push_back("traffic " + t); }});
  ASSERT_EQ(link->send("1A 01"), 0);
  device.push(":1A 01 00\r");
  EXPECT_EQ(order,
            (std::vector<std::string>{"traffic 1A 01", "traffic 1A 01 00", "reply 1A 01 00"}));
}

// The link does not need an open request to deliver a line: one that arrives while idle or after
// the time-out still comes through with code 0.
TEST_F(Link, StrayAndLateRepliesAreDeliveredWithCodeZero) {
  device.push(":1A 01 00 1 2\r");
  EXPECT_EQ(replies, (Lines{{0, "1A 01 00 1 2"}}));
  ASSERT_EQ(link->send("1A 01"), 0);
  clock.advance(250);
  device.push(":1A 01 00 3 4\r");
  EXPECT_EQ(replies, (Lines{{0, "1A 01 00 1 2"}, {Ksv::timeout_elapsed, ""}, {0, "1A 01 00 3 4"}}));
}

TEST_F(Link, ReadErrorEndsTheRequestOnce) {
  device.read_error();  // idle: nothing
  EXPECT_TRUE(replies.empty());
  ASSERT_EQ(link->send("1A 01"), 0);
  device.push(":1A 01");
  device.read_error();
  device.read_error();
  clock.advance(1000);
  EXPECT_EQ(replies, (Lines{{Ksv::receive_failed, ""}}));
  EXPECT_EQ(traffic.back(), (Traffic_line{in, "communication failed: receive error"}));
  // The partial line was dropped with the request.
  device.push(" 00\r");
  // With no colon left in the buffer, the tail of the old line completes nothing.
  EXPECT_EQ(replies.size(), 1u);
}

// The device's own reason goes to the log beside the failure's line, which stays as it was; a
// time-out has no device reason.
TEST_F(Link, FailuresCarryTheDevicesReasonOnALineOfTheirOwn) {
  device.reason = u"Broken pipe";
  device.fail_at_write = 0;
  EXPECT_EQ(link->send("1A 01"), Ksv::transmit_failed);
  EXPECT_EQ(traffic, (Traffic{{out, "1A 01"},
                              {out, "communication failed: transmit error"},
                              {out, "HID error: Broken pipe"}}));
  traffic.clear();
  device.fail_at_write = -1;
  clock.advance(1000);
  ASSERT_EQ(link->send("1A 01"), 0);
  device.read_error();
  EXPECT_EQ(traffic, (Traffic{{out, "1A 01"},
                              {in, "communication failed: receive error"},
                              {in, "HID error: Broken pipe"}}));
  traffic.clear();
  clock.advance(1000);
  ASSERT_EQ(link->send("1A 01"), 0);
  clock.advance(300);
  // The device still has a reason set, yet the time-out line is the last one logged.
  EXPECT_EQ(traffic.back(), (Traffic_line{in, "communication failed: timeout elapsed"}));
  // A device that says nothing adds nothing.
  device.reason.clear();
  traffic.clear();
  device.fail_at_write = static_cast<int>(device.written.size());
  clock.advance(1000);
  EXPECT_EQ(link->send("1A 01"), Ksv::transmit_failed);
  EXPECT_EQ(traffic.size(), 2u);
}

TEST_F(Link, TimeoutStillFiresAfterDetaching) {
  ASSERT_EQ(link->send("1A 01"), 0);
  // The wait belongs to the link and its clock, not to the device, so detaching neither ends nor
  // shortens it.
  link->set_device(nullptr);
  device.push(":1A 01 00\r");  // the old device no longer reaches the link
  EXPECT_TRUE(link->busy());
  clock.advance(249);
  EXPECT_TRUE(replies.empty());
  clock.advance(1);
  EXPECT_EQ(replies, (Lines{{Ksv::timeout_elapsed, ""}}));
  EXPECT_EQ(traffic.back(), (Traffic_line{in, "communication failed: timeout elapsed"}));
  // Only 250 ms have passed, still inside the pause, so a missing device is reported ahead of a
  // timing violation.
  EXPECT_EQ(link->send("1A 01"), Ksv::no_adapter);
}

TEST_F(Link, ChangingTheDeviceKeepsTheBufferAndTheWait) {
  Scripted_device other;
  ASSERT_EQ(link->send("1A 01"), 0);
  device.push(":1A 01");
  link->set_device(&other);
  EXPECT_TRUE(link->busy());
  other.push(" 00 9\r");
  EXPECT_EQ(replies, (Lines{{0, "1A 01 00 9"}}));
  link->set_device(nullptr);  // before `other` goes
}

TEST_F(Link, TimingIsRaisedToTheMinimum) {
  // Both values are lifted to 100 ms. The time-out then falls at 100 ms, and the pause ends one
  // millisecond later because it has to be exceeded.
  link->set_timing({50, 0});
  EXPECT_EQ(link->timing().timeout, 100u);
  EXPECT_EQ(link->timing().waiting, 100u);
  ASSERT_EQ(link->send("1A 01"), 0);
  clock.advance(100);
  EXPECT_EQ(replies, (Lines{{Ksv::timeout_elapsed, ""}}));
  clock.advance(1);
  EXPECT_EQ(link->send("1A 01"), 0);
}

// Claims stack up: replies go to the newest, and fall back to the claim before it or to the
// fixture's own handler when it ends, whether by leaving scope or by release. Reply 1 goes to
// inner, 2 and 3 to claimed, 4 to replies.
TEST_F(Link, ClaimTakesTheRepliesUntilItEndsAndTheOwnerKeepsTheTraffic) {
  Lines claimed, inner;
  Net_adapter::Claim claim = link->claim({[&](int c, const std::string& t) {
                                            claimed.push_back({c, t});
                                          },
                                          {}});
  EXPECT_TRUE(link->claimed());
  {
    // The newest claim wins; when it ends the one before has the replies again.
    const Net_adapter::Claim nested = link->claim({[&](int c, const std::string& t) {
                                                     inner.push_back({c, t});
                                                   },
                                                   {}});
    device.push(":1A 01 00 1\r");
  }
  device.push(":1A 01 00 2\r");
  Net_adapter::Claim moved = std::move(claim);
  EXPECT_FALSE(claim.held());
  device.push(":1A 01 00 3\r");
  moved.release();
  EXPECT_FALSE(link->claimed());
  device.push(":1A 01 00 4\r");
  EXPECT_EQ(inner, (Lines{{0, "1A 01 00 1"}}));
  EXPECT_EQ(claimed, (Lines{{0, "1A 01 00 2"}, {0, "1A 01 00 3"}}));
  EXPECT_EQ(replies, (Lines{{0, "1A 01 00 4"}}));
  EXPECT_EQ(traffic.size(), 4u) << "the claims took no traffic";
}

TEST_F(Link, ClaimMayEndFromInsideItsOwnHandler) {
  Net_adapter::Claim claim;
  claim = link->claim({[&, tag = std::string("claimed")](int code, const std::string& text) {
                         // Drops the claim while its handler is still running. The captured tag is
                         // read afterwards, so the link has to keep the callable alive until the
                         // call returns.
                         claim.release();
                         // The running handler's own state must outlive its claim.
                         replies.push_back({code, tag + " " + text});
                       },
                       {}});
  device.push(":1A 01 00\r");
  device.push(":1A 01 00 2\r");
  EXPECT_EQ(replies, (Lines{{0, "claimed 1A 01 00"}, {0, "1A 01 00 2"}}));
  link->set_handlers({});
  device.push(":x\r");  // empty handlers are not called
}

TEST_F(Link, ReplyHandlerMaySendTheNextRequest) {
  link->set_timing({250, 100});
  int sent = -9;
  link->set_handlers({[&](int code, const std::string&) {
                        // This works only if the link is idle again before the reply handler runs;
                        // otherwise send would refuse as busy.
                        if (code == 0) sent = link->send("1A 02");
                      },
                      {}});
  ASSERT_EQ(link->send("1A 01"), 0);
  clock.advance(150);
  device.push(":1A 01 00\r");
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(link->busy());
  device.push(":1A 02");
  device.push(" 00\r");
  // The handler tried to send again on this second reply, but no time has passed since the last
  // send, so it was refused and the link stays idle.
  EXPECT_EQ(link->busy(), false);
}

TEST_F(Link, PasswordsAreMaskedInTrafficButWrittenInFull) {
  ASSERT_EQ(link->send("1A 07 1234ABCD"), 0);
  EXPECT_EQ(traffic, (Traffic{{out, "1A 07 ********"}}));
  EXPECT_EQ(device.written_payload(), ":1A 07 1234ABCD\r");
}

struct Lying_case {
  const char* name;
  std::string payload;
  std::size_t count;
  std::size_t size;  // bytes after the report id; 0: the full 64
  std::string line;  // what reaches the reply handler
  friend void PrintTo(const Lying_case& c, std::ostream* os) { *os << c.name; }
};

class Lying_reports : public Link, public ::testing::WithParamInterface<Lying_case> {};

// A count beyond the payload room or beyond the bytes received takes only the bytes there.
TEST_P(Lying_reports, TakeOnlyTheBytesThatAreThere) {
  const auto& c = GetParam();
  // If this report leaves a colon in the buffer, the one in ":tail" counts as text; if it leaves
  // nothing, that colon starts the line. The expected line therefore shows which bytes were taken.
  device.push_counted(c.payload, c.count, c.size);
  device.push(":tail\r");
  EXPECT_EQ(replies, (Lines{{0, c.line}}));
}

// Input reports carry 4 header bytes after the id. A size of 8 leaves room for ":abc" although 40
// bytes are claimed; a size of 4 has no payload, and a size of 1 cuts the count itself short.
INSTANTIATE_TEST_SUITE_P(
    Counts, Lying_reports,
    ::testing::Values(
        // 60 bytes of room; the claimed 65535 take the 60 bytes, none beyond the report.
        Lying_case{"count_beyond_room", std::string(":").append(59, 'x'), 0xFFFF, 0,
                   std::string(59, 'x').append(":tail")},
        Lying_case{"count_beyond_received", ":abc", 40, 8, "abc:tail"},
        Lying_case{"header_only", "", 9, 4, "tail"},
        Lying_case{"too_short_for_count", "", 9, 1, "tail"},
        Lying_case{"zero_count", ":abc", 0, 0, "tail"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reports longer than the input report length the device declared are cut to its room.
TEST(Link_input, CountLimitedByDeclaredInputLength) {
  Manual_timer_service clock;
  Scripted_device device(65, 9);  // 4 payload bytes per input report
  Net_adapter link(&device, {}, clock);
  Lines replies;
  link.set_handlers({[&](int code, const std::string& text) {
                       replies.push_back({code, text});
                     },
                     {}});
  std::vector<std::uint8_t> d(64, 0);
  // Claims 6 payload bytes, the whole of p. The raw data has no report id in front, so the payload
  // starts at index 4.
  d[0] = 6;
  const std::string p = ":ab\rcd";
  std::copy(p.begin(), p.end(), d.begin() + 4);
  device.push_raw(d);  // ":ab\r" fits the 4 bytes of room, "cd" lies outside it
  EXPECT_EQ(replies, (Lines{{0, "ab"}}));
}

class Short_reports : public Link {
 protected:
  // Five bytes are all header, so no frame byte would fit.
  Short_reports() : Link(5) {}
};

TEST_F(Short_reports, OutputLengthBelowSixWritesNothing) {
  EXPECT_EQ(link->send("1A 01"), Ksv::transmit_failed);
  EXPECT_TRUE(device.written.empty());
  EXPECT_FALSE(link->busy());
  EXPECT_EQ(traffic, (Traffic{{out, "1A 01"}, {out, "communication failed: transmit error"}}));
}

// One byte more than the header gives the smallest report that can carry data: the 7-byte frame
// takes 7 of them.
TEST(Link_output, LengthSixCarriesOneByteAReport) {
  Manual_timer_service clock;
  clock.set_now(1000);
  Scripted_device device(6);
  Net_adapter link(&device, {}, clock);
  ASSERT_EQ(link.send("1A 01"), 0);
  EXPECT_EQ(device.written.size(), 7u);
  EXPECT_EQ(device.written_payload(), ":1A 01\r");
}

// The device outlives the link, so a handler left behind in it would call into a destroyed object.
TEST(Link_lifetime, DestructionDetachesTheDevice) {
  Manual_timer_service clock;
  Scripted_device device;
  int calls = 0;
  {
    Net_adapter link(&device, {}, clock);
    link.set_handlers({[&](int, const std::string&) { ++calls; }, {}});
  }
  device.push(":1A 01 00\r");
  device.read_error();
  EXPECT_EQ(calls, 0);
}

}  // namespace
