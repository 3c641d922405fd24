#pragma once
// What the recorder's session tells, as the service's messages (stderr, with priorities on the
// system journal) and its status line and READY for the service manager.

#include <string>

#include "core/service/service_messages.h"
#include "core/service/service_notify.h"
#include "core/session/session.h"

class Recorder_status : public Session_observer {
 public:
  // All three outlive this object.
  Recorder_status(Session& session, Service_notifier& notifier, const Service_messages& out)
      : session_(session), notifier_(notifier), out_(out) {}

  void recording_changed(const Recording_state& s) override;
  void adapter_changed(const std::u16string& name) override;
  void limit_changed(Series_id id, const Graph_limits::Change& c, double value) override;
  void silence_changed(std::uint32_t address, bool silent) override;
  void journal_changed(Journal_health h) override;
  void log_file_changed(bool writing, const std::u16string& reason) override;

  // READY=1 once: when recording, or when it has to wait for an adapter.
  void set_ready();
  // The status line, sent when it changed.
  void send_status();
  // From now on the end is in order: the adapter's going and the stop are no warnings.
  void set_ending() { ending_ = true; }

 private:
  Session& session_;
  Service_notifier& notifier_;
  const Service_messages& out_;
  std::string last_status_;
  bool ready_ = false;
  bool ending_ = false;
};
