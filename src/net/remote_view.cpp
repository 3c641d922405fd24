/*
 * Turns the settings and the command line into a running metrics writer and HTTP server. apply
 * serves for the first start and for later changes: it settles the metrics file first, then
 * compares the server's settings with applied_ and restarts the server only when they differ or it
 * is not listening. Both read the session through source_.
 */
#include "net/remote_view.h"

#include "core/session/session.h"
#include "core/text/text.h"
#include "net/metrics_file.h"
#include "net/remote_server.h"

std::filesystem::path metrics_file_argument(const QStringList& arguments) {
  const QString name = QStringLiteral("--metrics-file");
  std::filesystem::path path;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // The bare name as the last argument has no value and is passed over. ++i below steps over the
    // value, so that it is not read as an option itself.
    if (a == name && i + 1 < arguments.size()) {
      path = arguments[++i].toStdU16String();
    } else if (a.startsWith(name + QLatin1Char('='))) {
      path = a.mid(name.size() + 1).toStdU16String();
    }
  }
  return path;
}

Remote_view::Remote_view(Session& session, std::filesystem::path metrics_file)
    : session_(session), metrics_override_(std::move(metrics_file)), source_(session) {}

// Defined here, where Metrics_file and Remote_server are complete types, as their unique_ptrs need
// in order to delete them.
Remote_view::~Remote_view() = default;

void Remote_view::apply(const Remote_settings& s) {
  Log& log = session_.log();
  const auto write_log = [&log](const std::u16string& text) { log.write(text); };
  const std::filesystem::path file =
      !metrics_override_.empty() ? metrics_override_ : std::filesystem::path(s.metrics_file);
  if (file.empty()) {
    metrics_.reset();
  } else if (!metrics_ || metrics_->path() != file) {
    metrics_.reset();
    metrics_ = std::make_unique<Metrics_file>(source_, session_.timers(), file, write_log);
  }

  // listening_applied_ is set only after a listen that worked, so applying unchanged settings
  // again retries a failed start.
  const bool same = listening_applied_ && s.enabled && applied_.bind == s.bind &&
                    applied_.port == s.port && applied_.token == s.token &&
                    applied_.trusted == s.trusted;
  applied_ = s;
  if (same) return;
  listening_applied_ = false;
  if (!s.enabled) {
    if (server_) log.write(u"remote view: stopped");
    server_.reset();
    return;
  }
  if (!server_) server_ = std::make_unique<Remote_server>(source_, session_.timers(), write_log);
  Remote_config c;
  c.bind = QHostAddress(QString::fromStdString(s.bind));
  c.port = static_cast<quint16>(s.port);
  c.token = s.token;
  QStringList bad;
  c.trusted = parse_trusted(QString::fromStdString(s.trusted), &bad);
  for (const QString& b : bad)
    log.write(u"remote view: not an address in [Remote] Trusted: " + b.toStdU16String());
  const std::u16string bind = Ksv::utf8_to_u16(s.bind);
  QString error;
  if (c.bind.isNull()) {
    log.write(u"remote view: not an address in [Remote] Bind: " + bind);
    server_.reset();
  } else if (!server_->listen(c, error)) {
    log.write(u"remote view: cannot listen on " + bind + u":" +
              Ksv::utf8_to_u16(std::to_string(s.port)) + u": " + error.toStdU16String());
    server_.reset();
  } else {
    listening_applied_ = true;
    // The port is asked of the server, because a configured 0 lets the system pick one.
    log.write(u"remote view: listening on " + bind + u":" +
              Ksv::utf8_to_u16(std::to_string(server_->port())));
  }
}
