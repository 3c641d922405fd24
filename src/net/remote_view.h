#pragma once
// The remote view of a session, for the window program and the recorder: the HTTP server
// ([Remote] Enabled, Bind, Port, Token, Trusted) and the metrics file ([Remote] MetricsFile or
// --metrics-file) over the session's measurements. Everything on the session's thread; every
// start, stop and failure goes to the session's log.

#include <QStringList>
#include <filesystem>
#include <memory>

#include "core/settings/remote_settings.h"
#include "net/session_source.h"

class Metrics_file;
class Remote_server;
class Session;
class Timer_service;

// "--metrics-file PATH" or "--metrics-file=PATH" among a program's arguments (the first is the
// program's name); empty when absent. The last one counts.
std::filesystem::path metrics_file_argument(const QStringList& arguments);

class Remote_view {
 public:
  // `metrics_file`: the command line's, which takes the place of [Remote] MetricsFile.
  // `session` outlives the view.
  Remote_view(Session& session, std::filesystem::path metrics_file);
  ~Remote_view();
  Remote_view(const Remote_view&) = delete;
  Remote_view& operator=(const Remote_view&) = delete;

  // Starts, restarts or stops the server and the metrics file as `s` says; what did not change
  // is left running.
  void apply(const Remote_settings& s);

  // Null while off (or while its address could not be taken).
  Remote_server* server() { return server_.get(); }
  Metrics_file* metrics_file() { return metrics_.get(); }
  const Remote_source& source() const { return source_; }

 private:
  Session& session_;
  std::filesystem::path metrics_override_;
  Session_remote_source source_;
  std::unique_ptr<Remote_server> server_;
  std::unique_ptr<Metrics_file> metrics_;
  Remote_settings applied_;
  bool listening_applied_ = false;
};
