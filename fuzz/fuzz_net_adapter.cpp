// The adapter link on any sequence of input reports (short, long, lying about their count),
// read errors, sends, time passing, write failures and a device that comes and goes. Every
// accepted send ends in exactly one reply call; what is written reassembles to the framed line.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"
#include "core/adapter/net_adapter.h"
#include "core/adapter/timer.h"
#include "core/protocol/ksv.h"
#include "fuzz_check.h"
#include "support/manual_timer_service.h"

namespace {

class Fuzz_device : public Hid_device {
 public:
  Fuzz_device(std::size_t out_len, std::size_t in_len) : out_len_(out_len), in_len_(in_len) {}
  std::u16string vendor_name() const override { return u"fuzz"; }
  std::u16string product_name() const override { return u"fuzz"; }
  std::u16string serial_number() const override { return u""; }
  std::size_t output_report_length() const override { return out_len_; }
  std::size_t input_report_length() const override { return in_len_; }
  void set_input_buffers(int) override {}

  bool write_report(const std::uint8_t* data, std::size_t length) override {
    FUZZ_CHECK(length == out_len_);
    FUZZ_CHECK(length > 5);
    const std::size_t n = data[1] + 256u * data[2];
    FUZZ_CHECK(n > 0 && n <= length - 5);
    written_.append(reinterpret_cast<const char*>(data) + 5, n);
    return !fail_writes_;
  }

  void report(const std::vector<std::uint8_t>& bytes) {
    // An exact-size buffer: a read beyond the report's end is caught.
    std::vector<std::uint8_t> copy(bytes);
    deliver_data(0, copy.empty() ? nullptr : copy.data(), copy.size());
  }
  void error() { deliver_error(); }

  bool fail_writes_ = false;
  std::string written_;

 private:
  std::size_t out_len_, in_len_;
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  std::uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - p_));
    std::vector<std::uint8_t> out(p_, p_ + n);
    p_ += n;
    return out;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Fuzz_device device(in.byte() % 80, in.byte() % 80);
  Manual_timer_service clock;
  clock.set_now(1000);
  Net_adapter link(&device, {100, 100}, clock);

  bool pending = false;  // an accepted send waits for its reply call
  bool send_from_reply = false;
  std::uint32_t next_addr = 1;
  const auto try_send = [&] {
    const std::string request = Ksv::get_data_cmd(next_addr++);
    device.written_.clear();
    const bool attached = link.device() != nullptr;
    const Ksv::Exchange_status code = link.send(request);
    if (!attached) FUZZ_CHECK(code == Ksv::no_adapter);
    if (code == Ksv::ok) {
      FUZZ_CHECK(!pending);
      pending = true;
      FUZZ_CHECK(device.written_ == ":" + request + "\r");
    } else {
      FUZZ_CHECK(code == Ksv::no_adapter || code == Ksv::time_violation ||
                 code == Ksv::transmit_failed);
    }
  };
  const auto on_reply = [&](Ksv::Exchange_status code, const std::string& text) {
    if (code == Ksv::ok) {
      FUZZ_CHECK(text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    } else {
      FUZZ_CHECK(code == Ksv::receive_failed || code == Ksv::timeout_elapsed);
      FUZZ_CHECK(text.empty());
      FUZZ_CHECK(pending);
    }
    pending = false;  // a stray line while idle is a reply call too
    FUZZ_CHECK(!link.busy());
    if (send_from_reply) try_send();
  };
  link.set_handlers({on_reply, [&](Ksv::Traffic_direction direction, const std::string&) {
                       FUZZ_CHECK(direction == Ksv::Traffic_direction::send ||
                                  direction == Ksv::Traffic_direction::receive);
                     }});

  while (!in.empty()) {
    switch (in.byte() % 9) {
      case 0:
        try_send();
        break;
      case 1:
        device.report(in.bytes(in.byte() % 96));
        break;
      case 2: {
        // A well-formed report with this payload, so that reply lines do get through.
        std::vector<std::uint8_t> payload = in.bytes(in.byte() % 16);
        std::vector<std::uint8_t> r(4, 0);
        r[0] = static_cast<std::uint8_t>(payload.size());
        r.insert(r.end(), payload.begin(), payload.end());
        r.resize(std::max<std::size_t>(r.size(), device.input_report_length()), 0);
        device.report(r);
        break;
      }
      case 3:
        device.error();
        break;
      case 4:
        clock.advance(in.byte() * 4u);
        break;
      case 5:
        device.fail_writes_ = !device.fail_writes_;
        break;
      case 6:
        link.set_device(link.device() ? nullptr : &device);
        break;
      case 7:
        link.set_timing({in.byte() * 4u, in.byte() * 4u});
        break;
      case 8:
        send_from_reply = !send_from_reply;
        break;
    }
    FUZZ_CHECK(link.busy() == pending);
  }
  send_from_reply = false;
  clock.advance(link.timing().timeout + 1);
  FUZZ_CHECK(!pending && !link.busy());
  return 0;
}
