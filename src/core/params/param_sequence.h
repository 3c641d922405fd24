#pragma once
// Reading and writing one thermometer's parameters: the tab table of the parameters dialog, the
// input checks, the request queue of each read and write, and the judging of every reply. No
// widgets: the dialog feeds texts and link events in and shows what comes out. GUI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/ksv.h"

class RStats;

namespace Ksv {

inline constexpr int param_tab_count = 5;
enum Param_tab : int {
  tab_t_coeff = 0,
  tab_r_coeff = 1,
  tab_address = 2,
  tab_password = 3,
  tab_signature = 4,
};

// How the fields ed1..ed4 look on one tab.
struct Param_tab_info {
  std::u16string caption;
  std::array<std::u16string, 4> labels;
  int visible = 0;  // ed1..ed<visible> are shown
  bool can_read = false;
  bool can_write = false;
  bool masked = false;     // ed1 shows "*" for every character
  bool read_only = false;  // ed1 cannot be edited
  std::u16string hint;     // of all four fields
};
// Tabs outside 0..4 read as tab 0.
const Param_tab_info& param_tab_info(int tab);

// A hexadecimal field: trimmed of U+0000..U+0020, then wholly an unsigned base-16 number.
bool hex_field(const std::u16string& text, std::uint32_t& out);
// A coefficient field: trimmed, then wholly a finite single-precision number with ".".
bool coeff_field(const std::u16string& text, float& out);

// The requests of one read or write, or the message of the first input that failed its check.
struct Param_requests {
  std::deque<std::string> queue;
  std::u16string error;
  // For the record of a write: the thermometer's address and the values as the write request
  // carries them (coefficients as sent, the new address in hex; never a password).
  std::uint32_t address = 0;
  std::vector<std::string> written;
  bool ok() const { return error.empty(); }
};
// Tabs without a read (address, password) give an empty queue.
Param_requests build_read(int tab, const std::u16string& address);
// `fields` are the texts of ed1..ed4 of the tab; the signature tab gives an empty queue.
Param_requests build_write(int tab, const std::u16string& address, const std::u16string& password,
                           const std::array<std::u16string, 4>& fields);

// What one link event (code, reply line) means for a running sequence.
struct Reply_verdict {
  bool failed = false;
  // When failed: the link's failure, or (link ok) what is wrong with the reply.
  Exchange_status link = ok;
  std::optional<Reply_fault> fault;
  std::uint8_t status = 0;  // status byte of the reply, for the message of device_status
  // Texts for ed1..ed4 in order (at most four): only replies to 02, 03 and 04 with status 0.
  std::vector<std::u16string> values;
  // The failure message shown to the user; empty unless failed.
  std::u16string message() const;
};
// Judges one reply; reset reports (status 1) of well-formed replies are counted in `stats`.
Reply_verdict judge_reply(Exchange_status code, const std::string& text, RStats& stats);

// The queue of a running sequence and its progress.
class Param_sequence {
 public:
  // Starts a sequence of these requests; an empty list starts nothing and returns false.
  bool start(std::deque<std::string> requests);
  // The next request, or nothing when the queue has run empty (the sequence is then over).
  std::optional<std::string> take_next();
  // Ends the sequence at once; requests still queued are dropped.
  void stop();

  bool running() const { return running_; }
  std::size_t length() const { return length_; }      // requests at the start
  std::size_t position() const { return position_; }  // 1 at the start, +1 per request taken
  std::size_t pending() const { return queue_.size(); }

 private:
  std::deque<std::string> queue_;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  bool running_ = false;
};

// Interval of the pacing timer: the larger of the raw time-out and pause settings, compared as
// unsigned numbers, plus 50 ms; held within 32 bits.
unsigned pacing_interval(std::int32_t timeout, std::int32_t waiting);

}  // namespace Ksv
