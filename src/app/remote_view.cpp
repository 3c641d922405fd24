#include "app/remote_view.h"

#include <QStringList>
#include <algorithm>

#include "core/data/wall_clock.h"
#include "core/text/text.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/recording_journal.h"
#include "net/metrics_file.h"
#include "net/remote_server.h"
#include "net/store_points.h"

std::filesystem::path metrics_file_argument(const QStringList& arguments) {
  const QString name = QStringLiteral("--metrics-file");
  std::filesystem::path path;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == name && i + 1 < arguments.size()) {
      path = arguments[++i].toStdU16String();
    } else if (a.startsWith(name + QLatin1Char('='))) {
      path = a.mid(name.size() + 1).toStdU16String();
    }
  }
  return path;
}

Window_remote_source::Window_remote_source(TMainFrm& frm, const Timer_service& clock)
    : frm_(frm), clock_(clock) {}

void Window_remote_source::thermometers(std::vector<Remote_thermometer>& out) const {
  const auto& nodes = frm_.net_config().nodes();
  const Exchange_stats& exchange = frm_.polling().exchange();
  Graph_limits& limits = frm_.graphs().limits();
  const std::vector<RStats::Entry> resets = frm_.stats().entries();  // in address order
  const std::uint64_t now = clock_.now_ms();
  out.resize(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Remote_thermometer& t = out[i];
    t = Remote_thermometer{};
    t.address = nodes[i].address;
    t.description = Ksv::u16_to_utf8(nodes[i].description);
    if (const Exchange_counters* c = exchange.find(t.address)) {
      t.has_values = c->has_values;
      t.r = c->r;
      t.t = c->t;
      t.has_reply = c->has_reply;
      t.last_reply_utc_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                c->last_reply_time.time_since_epoch())
                                .count();
      t.age_ms = now > c->last_reply_ms ? now - c->last_reply_ms : 0;
      t.replies = c->replies;
      t.timeouts = c->timeouts;
      t.silent = c->silent;
    }
    t.alarm_r = limits.alarmed({t.address, 1});
    t.alarm_t = limits.alarmed({t.address, 2});
    const auto r =
        std::lower_bound(resets.begin(), resets.end(), t.address,
                         [](const RStats::Entry& e, std::uint32_t a) { return e.address < a; });
    if (r != resets.end() && r->address == t.address)
      t.resets = {r->undef, r->ext, r->pwr, r->wdt, r->soft, r->flash};
  }
}

Remote_status Window_remote_source::status() const {
  Remote_status s;
  s.now_utc_ms = system_wall_time().utc_ms;
  s.recording = frm_.graphs().recording();
  s.adapter_connected = frm_.link().device() != nullptr;
  s.journal_ok = !frm_.journal().failing();
  return s;
}

bool Window_remote_source::points_since(std::int64_t since_utc_ms, std::size_t max_points,
                                        std::vector<Remote_series>& out) const {
  return Remote::store_points_since(frm_.graphs().store(), since_utc_ms, max_points, out);
}

Remote_view::Remote_view(TMainFrm& frm, Timer_service& timers, std::filesystem::path metrics_file)
    : frm_(frm),
      timers_(timers),
      metrics_override_(std::move(metrics_file)),
      source_(frm, timers) {}

Remote_view::~Remote_view() = default;

void Remote_view::apply(const Remote_settings& s) {
  Log& log = frm_.log();
  const auto write_log = [&log](const std::u16string& text) { log.write(text); };
  const std::filesystem::path file =
      !metrics_override_.empty() ? metrics_override_ : std::filesystem::path(s.metrics_file);
  if (file.empty()) {
    metrics_.reset();
  } else if (!metrics_ || metrics_->path() != file) {
    metrics_.reset();
    metrics_ = std::make_unique<Metrics_file>(source_, timers_, file, write_log);
  }

  const bool same = listening_applied_ && s.enabled && applied_.bind == s.bind &&
                    applied_.port == s.port && applied_.token == s.token &&
                    applied_.trusted == s.trusted;
  applied_ = s;
  if (same) return;
  listening_applied_ = false;
  if (!s.enabled) {
    if (server_ && server_->listening()) log.write(u"remote view: stopped");
    server_.reset();
    return;
  }
  if (!server_) server_ = std::make_unique<Remote_server>(source_, timers_, write_log);
  Remote_config c;
  c.bind = QHostAddress(QString::fromStdString(s.bind));
  c.port = static_cast<quint16>(s.port);
  c.token = s.token;
  QStringList bad;
  c.trusted = parse_trusted(QString::fromStdString(s.trusted), &bad);
  for (const QString& b : bad)
    log.write(u"remote view: not an address in [Remote] Trusted: " + b.toStdU16String());
  const std::u16string where =
      Ksv::utf8_to_u16(s.bind) + u":" + Ksv::utf8_to_u16(std::to_string(s.port));
  QString error;
  if (c.bind.isNull()) {
    log.write(u"remote view: not an address in [Remote] Bind: " + Ksv::utf8_to_u16(s.bind));
    server_.reset();
  } else if (!server_->listen(c, error)) {
    log.write(u"remote view: cannot listen on " + where + u": " + error.toStdU16String());
    server_.reset();
  } else {
    listening_applied_ = true;
    log.write(u"remote view: listening on " + Ksv::utf8_to_u16(s.bind) + u":" +
              Ksv::utf8_to_u16(std::to_string(server_->port())));
  }
}
