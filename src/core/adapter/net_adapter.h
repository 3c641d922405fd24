#pragma once
// The link to a HID network adapter: one request line out as framed output reports, its reply
// line back from input reports, with reply time-out, minimum pause and one request at a time.
// GUI thread only. Every accepted send ends in exactly one reply handler call (ok,
// receive_failed or timeout_elapsed), unless a stray reply line answers it first.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/adapter/hid_device.h"
#include "core/adapter/timer.h"
#include "core/protocol/ksv.h"

class Net_adapter {
 public:
  struct Timing {
    std::uint32_t timeout = 250;  // reply time-out, ms
    std::uint32_t waiting = 300;  // minimum pause between the starts of two requests, ms
  };
  // The line is empty unless the code is ok.
  using Reply_handler = std::function<void(Ksv::Exchange_status code, const std::string& text)>;
  // Request lines arrive with their password fields masked (Ksv::mask_secrets); the line
  // written to the adapter is unchanged.
  using Traffic_handler =
      std::function<void(Ksv::Traffic_direction direction, const std::string& text)>;

  struct Handlers {
    Reply_handler reply;
    Traffic_handler traffic;
  };

  // Replies and traffic go to the newest live claim (a claim's empty handler leaves that kind to
  // the claim before it, or to the owner), and back when it ends: a dialog that runs its own
  // request sequence takes the replies for as long as it needs them. Must not outlive the link.
  class Claim {
   public:
    Claim() = default;
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    bool held() const { return link_ != nullptr; }
    // Ends the claim now.
    void release();

   private:
    friend class Net_adapter;
    Claim(Net_adapter& link, unsigned id) : link_(&link), id_(id) {}
    Net_adapter* link_ = nullptr;
    unsigned id_ = 0;
  };

  Net_adapter(Hid_device* device, Timing timing, Timer_service& timers);
  ~Net_adapter();
  Net_adapter(const Net_adapter&) = delete;
  Net_adapter& operator=(const Net_adapter&) = delete;

  // The owner's handlers: every reply and traffic line while no claim takes them.
  void set_handlers(Handlers h) { owner_ = std::move(h); }
  [[nodiscard]] Claim claim(Handlers h);
  bool claimed() const { return !claims_.empty(); }

  void set_device(Hid_device* device);
  Hid_device* device() const { return device_; }
  void set_timing(Timing timing);
  Timing timing() const { return timing_; }
  bool busy() const { return busy_; }

  // ok: sent; no_adapter; time_violation: busy or the pause is not over; transmit_failed.
  Ksv::Exchange_status send(const std::string& request);

 private:
  void on_data(std::uint8_t report_id, const std::uint8_t* data, std::size_t size);
  // A read error or the reply time-out: the request still waiting, if any, fails with `code`.
  void fail_reply(Ksv::Exchange_status code);
  // The device's own reason of a failed write or read, as a traffic line of its own.
  void tell_device_reason(Ksv::Traffic_direction direction);
  bool write_frame(const std::string& request);
  // Copies: a handler may end its claim or change the handlers.
  Reply_handler reply_handler() const;
  Traffic_handler traffic_handler() const;
  void tell_reply(Ksv::Exchange_status code, const std::string& text);
  void tell_traffic(Ksv::Traffic_direction direction, const std::string& text);

  Handlers owner_;
  std::vector<std::pair<unsigned, Handlers>> claims_;  // the newest last
  unsigned next_claim_ = 1;

  Hid_device* device_ = nullptr;
  Timer_service& timers_;
  Timer reply_timer_;
  Timing timing_;
  std::uint32_t last_send_tick_ = 0;
  bool busy_ = false;
  std::string rx_buffer_;
};
