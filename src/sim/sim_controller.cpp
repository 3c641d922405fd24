/*
 * Plays the adapter between the link and the simulated network. write_report collects payload
 * bytes until a CR ends a request, on_frame asks the network for the answer, queue stores it as
 * timed reports, and deliver_due hands them to the reader when the device's timer fires. An unplug
 * by fault travels through the same queue as an empty payload, so it keeps its place among the
 * replies. The controller owns the current device, lends it through check_out and check_in, and
 * moves it to the retired list when it drops.
 */
#include "sim/sim_controller.h"

#include <time.h>

#include <algorithm>

namespace {
constexpr std::size_t payload_room = Sim_device::report_length - 5;
// Longest request frame kept while waiting for its CR; a real adapter has a small buffer too.
constexpr std::size_t max_frame = 1024;

// A one-shot on a periodic Timer: the tick switches it off before running the action.
void one_shot(Timer& t, unsigned ms, std::function<void()> action) {
  t.set_enabled(false);
  t.set_interval(ms == 0 ? 1 : ms);
  t.set_handler([&t, action = std::move(action)] {
    // Off first, so that an action which arms this same timer again is not undone afterwards.
    t.set_enabled(false);
    action();
  });
  t.set_enabled(true);
}

// Adds the thread CPU time of its lifetime to the network's count, when counted.
class Cpu_count {
 public:
  Cpu_count(bool on, std::uint64_t& total) : total_(on ? &total : nullptr) {
    if (total_) start_ = now();
  }
  ~Cpu_count() {
    if (total_) *total_ += now() - start_;
  }
  Cpu_count(const Cpu_count&) = delete;
  Cpu_count& operator=(const Cpu_count&) = delete;
  // Leaves out what runs from here to resume() (the link's handling of a report).
  void pause() {
    // resume() must follow before the object dies, or the destructor adds the time since start_ a
    // second time.
    if (total_) *total_ += now() - start_;
  }
  void resume() {
    if (total_) start_ = now();
  }

 private:
  static std::uint64_t now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
  }
  std::uint64_t* total_;
  std::uint64_t start_ = 0;
};
}  // namespace

Sim_device::Sim_device(Sim_controller& owner, Timer_service& timers)
    : owner_(owner), timers_(timers), timer_(timers) {
  timer_.set_handler([this] { deliver_due(); });
}

std::u16string Sim_device::vendor_name() const { return u"KALVOS"; }
std::u16string Sim_device::product_name() const { return owner_.config_.product; }
std::u16string Sim_device::serial_number() const { return owner_.config_.serial; }

bool Sim_device::write_report(const std::uint8_t* data, std::size_t length) {
  if (!open_ || !plugged_ || !data || length < 6 || data[0] != 0) return false;
  // The announced length is low byte first, cut to what the report holds: 200 announced in 65
  // bytes takes 60.
  const std::size_t n = std::min<std::size_t>(data[1] + 256u * data[2], length - 5);
  rx_.append(reinterpret_cast<const char*>(data) + 5, n);
  // One report may end several requests, and a request may span reports; the unfinished tail stays
  // in rx_.
  for (std::size_t end; (end = rx_.find('\r')) != std::string::npos;) {
    const std::string frame = rx_.substr(0, end);
    rx_.erase(0, end + 1);
    on_frame(frame);
  }
  if (rx_.size() > max_frame) rx_.clear();
  return true;
}

void Sim_device::on_frame(const std::string& frame) {
  const Cpu_count count(owner_.count_cpu_, owner_.cpu_ns_);
  const std::size_t colon = frame.find(':');
  if (colon == std::string::npos) return;
  Sim_network::Answer a = owner_.network_.answer(frame.substr(colon + 1), timers_.now_ms());
  const std::uint64_t delay = owner_.config_.reply_delay_ms;
  if (a.kind == Sim_network::Answer::unplug) {
    // Never from inside the write: the link is still writing its reports.
    queue(delay, {});
    return;
  }
  if (a.kind != Sim_network::Answer::reply) return;
  const std::string& f = a.frame;
  std::size_t split = 0;
  // Only a reply that fits one report is split, and both parts get at least one character, since
  // an empty payload would mean an unplug: 30 characters are cut after the 1st to the 29th.
  if (f.size() > 1 && f.size() <= payload_room &&
      std::uniform_real_distribution<double>(0.0, 1.0)(owner_.rng_) < owner_.config_.split_rate)
    split = std::uniform_int_distribution<std::size_t>(1, f.size() - 1)(owner_.rng_);
  if (split) {
    queue(delay, f.substr(0, split));
    queue(delay + 3, f.substr(split));
  } else {
    // 130 characters go out as 60, 60 and 10.
    for (std::size_t pos = 0; pos < f.size(); pos += payload_room)
      queue(delay, f.substr(pos, payload_room));
  }
}

void Sim_device::queue(std::uint64_t delay_ms, std::string payload) {
  const std::uint64_t due = timers_.now_ms() + delay_ms;
  // Keep the order of the reports even when a later one was given a shorter delay.
  const std::uint64_t after = pending_.empty() ? due : std::max(due, pending_.back().due);
  pending_.push_back({after, std::move(payload)});
  arm();
}

void Sim_device::arm() {
  timer_.set_enabled(false);
  if (pending_.empty() || !plugged_) return;
  const std::uint64_t now = timers_.now_ms();
  // An overdue report still waits 1 ms, so delivery comes from the timer and not from inside the
  // caller.
  const std::uint64_t wait = pending_.front().due > now ? pending_.front().due - now : 1;
  timer_.set_interval(static_cast<unsigned>(std::max<std::uint64_t>(wait, 1)));
  timer_.set_enabled(true);
}

void Sim_device::deliver_due() {
  Cpu_count count(owner_.count_cpu_, owner_.cpu_ns_);
  timer_.set_enabled(false);
  while (plugged_ && !pending_.empty() && pending_.front().due <= timers_.now_ms()) {
    // Taken off the queue first, since the reader's handler may write a request or check the
    // device in, which changes pending_.
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    if (p.payload.empty()) {
      owner_.drop(true);
      return;  // this device is retired now
    }
    if (!open_) continue;  // nobody reads a closed device
    // One byte shorter than a written report, as the leading 0 is not part of it: length at 0 and
    // 1, payload from 4.
    std::uint8_t d[report_length - 1] = {};
    d[0] = static_cast<std::uint8_t>(p.payload.size() & 0xFF);
    d[1] = static_cast<std::uint8_t>(p.payload.size() >> 8);
    std::copy(p.payload.begin(), p.payload.end(), d + 4);
    count.pause();
    deliver_data(0, d, sizeof d);
    count.resume();
  }
  arm();
}

void Sim_device::shut() {
  plugged_ = false;
  pending_.clear();
  timer_.set_enabled(false);
}

// The split draws use a generator of their own, so they do not shift the network's random
// sequence.
Sim_controller::Sim_controller(const Sim_config& config, Timer_service& timers)
    : config_(config),
      timers_(timers),
      network_(config),
      rng_(config.seed ^ 0x5EEDu),
      start_timer_(timers),
      replug_timer_(timers) {}

Sim_controller::~Sim_controller() = default;

void Sim_controller::start() {
  if (started_) return;
  started_ = true;
  one_shot(start_timer_, 1, [this] { plug_in(); });
}

void Sim_controller::plug_in() {
  if (device_) return;
  device_ = std::make_unique<Sim_device>(*this, timers_);
  if (const Device_handler h = on_arrival) h(device_.get());
}

void Sim_controller::replug() {
  replug_timer_.set_enabled(false);
  plug_in();
}

void Sim_controller::unplug() { drop(false); }

void Sim_controller::drop(bool by_fault) {
  if (!device_) return;
  // The device is shut and moved to retired_ before the handlers run, so that within them its
  // writes fail and check_in ignores it. The object itself stays allocated, which deliver_due
  // needs when the drop was started from there.
  Sim_device* d = device_.get();
  const bool was_open = d->open_;
  d->shut();
  retired_.push_back(std::move(device_));
  // A device that is being read ends in one read error, then the removal.
  if (was_open) d->deliver_error();
  if (const Device_handler h = on_removal) h(d);
  d->open_ = false;
  if (by_fault && network_.faults().replug_ms > 0)
    one_shot(replug_timer_, network_.faults().replug_ms, [this] { plug_in(); });
}

Hid_device* Sim_controller::check_out(const std::u16string& product_name, Hid_device*) {
  if (!device_ || device_->open_ || product_name != config_.product) return nullptr;
  device_->open_ = true;
  device_->rx_.clear();
  return device_.get();
}

void Sim_controller::check_in(Hid_device* device) {
  if (device_ && device == device_.get()) {
    device_->open_ = false;
    device_->rx_.clear();
    // Replies still queued are dropped, a queued unplug with them; arm() then only stops the
    // timer.
    device_->pending_.clear();
    device_->arm();
  }
}
