/*
 * Carries one request at a time over HID reports and turns the answer back into a text line.
 * send() frames the request, writes it and sets busy_ with the reply timer running; then either
 * on_data() completes a line or fail_reply() ends the wait on a read error or time-out. Both clear
 * busy_ and the buffer before any handler is told, so a handler finds the link ready for its next
 * request once the pause is over. Outcomes go through tell_traffic() first and tell_reply()
 * second, to the newest claim that has a handler of that kind, or else to the owner.
 */
#include "core/adapter/net_adapter.h"

#include <algorithm>
#include <memory>

#include "core/text/text.h"

namespace {
// Lower bound in ms for both timing values: a time-out of 50 becomes 100.
constexpr std::uint32_t min_time = 100;
// Report bytes before the payload: id, 16-bit count, two reserved bytes.
constexpr std::size_t header_size = 5;
// The most that the 16-bit count field can express, so it also limits a chunk.
constexpr std::size_t max_count = 0xFFFF;
}  // namespace

Net_adapter::Net_adapter(Hid_device* device, Timing timing, Timer_service& timers)
    : timers_(timers), reply_timer_(timers) {
  set_timing(timing);
  set_device(device);
  reply_timer_.set_handler([this] { fail_reply(Ksv::timeout_elapsed); });
}

Net_adapter::~Net_adapter() { set_device(nullptr); }

// The old device's handlers capture this link and must go before the pointer changes; the
// destructor relies on that by passing null. A request still waiting is not ended here: busy_
// stays set until the reply timer fires.
void Net_adapter::set_device(Hid_device* device) {
  if (device_) {
    device_->set_data_handler({});
    device_->set_error_handler({});
  }
  device_ = device;
  if (device_) {
    device_->set_data_handler([this](std::uint8_t id, const std::uint8_t* data, std::size_t size) {
      on_data(id, data, size);
    });
    device_->set_error_handler([this] { fail_reply(Ksv::receive_failed); });
  }
}

void Net_adapter::set_timing(Timing timing) {
  timing_.timeout = std::max(timing.timeout, min_time);
  timing_.waiting = std::max(timing.waiting, min_time);
  reply_timer_.set_interval(timing_.timeout);
}

Ksv::Exchange_status Net_adapter::send(const std::string& request) {
  if (!device_) return Ksv::no_adapter;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000140
  // gives 336 ms. With a pause of 300, exactly 300 is still refused and 301 passes.
  const std::uint32_t since = timers_.tick_count() - last_send_tick_;
  if (busy_ || since <= timing_.waiting) return Ksv::time_violation;

  tell_traffic(Ksv::Traffic_direction::send, Ksv::mask_secrets(request));
  // The traffic handler may have detached the device.
  if (!device_ || !write_frame(request)) {
    tell_traffic(Ksv::Traffic_direction::send, Ksv::traffic_text(Ksv::transmit_failed));
    tell_device_reason(Ksv::Traffic_direction::send);
    return Ksv::transmit_failed;
  }
  busy_ = true;
  rx_buffer_.clear();
  // Off first, so that the time-out always counts from this request.
  reply_timer_.set_enabled(false);
  reply_timer_.set_enabled(true);
  return Ksv::ok;
}

// Request "AB" goes out as ":AB" and a carriage return, split over as many reports as needed.
bool Net_adapter::write_frame(const std::string& request) {
  std::string frame;
  frame.reserve(request.size() + 2);
  frame += ':';
  frame += request;
  frame += '\r';

  const std::size_t length = device_->output_report_length();
  // Taken before writing, so the pause runs from the start of the request and also follows a
  // failed write.
  last_send_tick_ = timers_.tick_count();
  // Below six bytes a report has no room for payload.
  if (length <= header_size) return false;
  const std::size_t chunk = std::min(length - header_size, max_count);

  const auto report = std::make_unique<std::uint8_t[]>(length);
  bool ok = false;
  // With 65-byte reports a chunk is 60 bytes: a 100-character request makes a 102-byte frame, sent
  // as 60 and 42.
  for (std::size_t pos = 0; pos < frame.size(); pos += chunk) {
    const std::size_t n = std::min(chunk, frame.size() - pos);
    // Clears what a longer previous chunk left behind; byte 0, the report id, stays 0.
    std::fill(report.get(), report.get() + length, std::uint8_t{0});
    report[1] = static_cast<std::uint8_t>(n & 0xFF);
    report[2] = static_cast<std::uint8_t>(n >> 8);
    std::copy_n(frame.data() + pos, n, report.get() + header_size);
    ok = device_->write_report(report.get(), length);
    if (!ok) break;
  }
  return ok;
}

// The data starts after the id byte, so the count is at 0 and 1 and the payload at 4, one less
// than in an output report. A reply may span several reports; rx_buffer_ collects them until a
// line end appears.
void Net_adapter::on_data(std::uint8_t /*report_id*/, const std::uint8_t* data, std::size_t size) {
  if (!data || size < 2) return;
  std::size_t n = data[0] + 256u * data[1];
  // Take only the payload bytes that are really there: never beyond the bytes received, nor
  // beyond the payload room of the device's input report.
  const std::size_t received = size > 4 ? size - 4 : 0;
  // A count of 300 in a 64-byte delivery is cut to 60.
  n = std::min(n, received);
  if (device_) {
    const std::size_t length = device_->input_report_length();
    if (length > header_size) n = std::min(n, length - header_size);
  }
  rx_buffer_.append(reinterpret_cast<const char*>(data) + 4, n);

  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  const std::size_t end = rx_buffer_.find_first_of(std::string_view("\r\n\0", 3));
  if (end == std::string::npos) return;
  // Whatever follows the first line end is dropped.
  rx_buffer_.resize(end);
  const std::size_t colon = rx_buffer_.find(':');
  // A line without a colon is no reply: the request keeps waiting and its time-out runs on.
  if (colon == std::string::npos) {
    rx_buffer_.clear();
    return;
  }
  reply_timer_.set_enabled(false);
  // Text before the first colon is discarded, so "x:OK" is reported as "OK".
  busy_ = false;
  // Taken out of the buffer before the handlers run: they may send the next request.
  const std::string line = rx_buffer_.substr(colon + 1);
  rx_buffer_.clear();
  tell_traffic(Ksv::Traffic_direction::receive, line);
  tell_reply(Ksv::ok, line);
}

void Net_adapter::tell_device_reason(Ksv::Traffic_direction direction) {
  // Beside the failure's own line, which stays as it always was.
  if (!device_) return;
  const std::u16string reason = device_->failure_reason();
  if (!reason.empty()) tell_traffic(direction, "HID error: " + Ksv::u16_to_utf8(reason));
}

void Net_adapter::fail_reply(Ksv::Exchange_status code) {
  reply_timer_.set_enabled(false);
  // A read error with no request waiting is not reported.
  if (!busy_) return;
  busy_ = false;
  rx_buffer_.clear();
  tell_traffic(Ksv::Traffic_direction::receive, Ksv::traffic_text(code));
  if (code == Ksv::receive_failed) tell_device_reason(Ksv::Traffic_direction::receive);
  tell_reply(code, std::string());
}

// Ids only identify a claim for its release, so claims may end in any order.
Net_adapter::Claim Net_adapter::claim(Handlers h) {
  const unsigned id = next_claim_++;
  claims_.emplace_back(id, std::move(h));
  return Claim(*this, id);
}

Net_adapter::Reply_handler Net_adapter::reply_handler() const {
  // Each kind is searched separately: a newest claim with only a reply handler leaves traffic to
  // an earlier one.
  for (auto it = claims_.rbegin(); it != claims_.rend(); ++it)
    if (it->second.reply) return it->second.reply;
  return owner_.reply;
}

Net_adapter::Traffic_handler Net_adapter::traffic_handler() const {
  for (auto it = claims_.rbegin(); it != claims_.rend(); ++it)
    if (it->second.traffic) return it->second.traffic;
  return owner_.traffic;
}

void Net_adapter::tell_reply(Ksv::Exchange_status code, const std::string& text) {
  if (const Reply_handler h = reply_handler()) h(code, text);
}

void Net_adapter::tell_traffic(Ksv::Traffic_direction direction, const std::string& text) {
  if (const Traffic_handler h = traffic_handler()) h(direction, text);
}

// The source loses its link, so its destructor ends nothing.
Net_adapter::Claim::Claim(Claim&& other) noexcept
    : link_(std::exchange(other.link_, nullptr)), id_(other.id_) {}

Net_adapter::Claim& Net_adapter::Claim::operator=(Claim&& other) noexcept {
  // Without this test, moving a claim onto itself would release it.
  if (this != &other) {
    release();
    link_ = std::exchange(other.link_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

Net_adapter::Claim::~Claim() { release(); }

void Net_adapter::Claim::release() {
  if (link_ == nullptr) return;
  std::erase_if(link_->claims_, [this](const auto& c) { return c.first == id_; });
  link_ = nullptr;
}
