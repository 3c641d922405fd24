#include "app/recorder_status.h"

#include "core/service/service_status.h"
#include "core/text/text.h"

namespace {
std::string hex_address(std::uint32_t a) { return Ksv::u16_to_utf8(Ksv::hex8(a)); }
}  // namespace

void Recorder_status::recording_changed(const Recording_state& s) {
  if (s.on) {
    out_.write(Service_priority::notice, "recording " +
                                             std::to_string(session_.net_config().size()) +
                                             " thermometers in " + session_.data_dir().string());
    set_ready();
  } else if (s.paused) {
    out_.write(Service_priority::warning, "recording paused: no adapter");
  } else if (!ending_) {
    out_.write(Service_priority::warning, "recording stopped");
  }
  send_status();
}

void Recorder_status::adapter_changed(const std::u16string& name) {
  if (!name.empty())
    out_.write(Service_priority::notice, "connected to the adapter " + Ksv::u16_to_utf8(name));
  else if (!ending_)
    out_.write(Service_priority::warning, "the adapter is gone; waiting for it");
  send_status();
}

void Recorder_status::limit_changed(Series_id id, const Graph_limits::Change& c, double value) {
  const std::string graph = hex_address(id.address) + (id.value_number == 1   ? " R"
                                                       : id.value_number == 2 ? " T"
                                                                              : "");
  if (c.kind == Graph_limits::Change::raised)
    out_.write(Service_priority::warning, graph + " outside its limits: " + std::to_string(value) +
                                              " beyond " + std::to_string(c.limit));
  else if (c.kind == Graph_limits::Change::cleared)
    out_.write(Service_priority::notice, graph + " back within its limits");
}

void Recorder_status::silence_changed(std::uint32_t address, bool silent) {
  const std::string who = "thermometer " + hex_address(address);
  if (silent)
    out_.write(Service_priority::warning, who + " does not answer");
  else
    out_.write(Service_priority::notice, who + " answers again");
}

void Recorder_status::journal_changed(Journal_health h) {
  if (h == Journal_health::ok)
    out_.write(Service_priority::notice, "the journal is written again");
  else
    out_.write(Service_priority::error,
               "the journal cannot be written: the recording goes on in memory");
  send_status();
}

void Recorder_status::log_file_changed(bool writing, const std::u16string& reason) {
  if (writing)
    out_.write(Service_priority::notice, "log.txt is written again");
  else
    out_.write(Service_priority::error, "log.txt cannot be written: " + Ksv::u16_to_utf8(reason));
}

void Recorder_status::set_ready() {
  if (ready_) return;
  ready_ = true;
  send_status();
  notifier_.ready();
}

void Recorder_status::send_status() {
  Service_state s;
  s.connected = session_.adapter_connected();
  const Recording_state r = session_.recording_state();
  s.recording = r.on;
  s.paused = r.paused;
  s.thermometers = session_.net_config().size();
  for (const Data_ptr& g : session_.store()) s.points += static_cast<std::uint64_t>(g->count());
  std::string text = service_status_text(s);
  if (session_.journal().health() != Journal_health::ok) text += "; journal unavailable";
  if (text == last_status_) return;
  last_status_ = text;
  notifier_.status(text);
}
