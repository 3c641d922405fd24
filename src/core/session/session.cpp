/*
 * Runs a measuring session by wiring the link, polling, log, journal, limits and alarm command
 * together and keeping the flags that decide whether a recording runs. Replies go from the link
 * into polling, whose parsed measurements reach measured to be stamped, stored, journaled and
 * judged. Limit, stability and silence changes found on the way become alarm events in tell_event.
 * Code that changes recording_ or polling_paused_ must call update_polling afterwards, since
 * polling does not follow the flags by itself. finish ends polling and the journal once, and the
 * destructor calls it too.
 */
#include "core/session/session.h"

#include <algorithm>
#include <utility>

#include "core/protocol/ksv.h"

namespace {
constexpr double ms_per_day = 86400000.0;
}  // namespace

// The log's view: every line to every observer.
class Session::Log_fan_out : public Log_view {
 public:
  explicit Log_fan_out(Session& s) : s_(s) {}
  void append_line(const std::u16string& line) override {
    s_.tell([&line](Session_observer& o) { o.log_line(line); });
  }

 private:
  Session& s_;
};

// The parts are built from references to one another and from lambdas that capture this, so the
// declaration order of the members matters: own_spawner_ has to exist before alarm_command_, and
// observers_ and wall_clock_ before the journal, whose callbacks read them.
Session::Session(const Deps& deps)
    : dir_(deps.dir),
      timers_(deps.timers),
      log_view_(std::make_unique<Log_fan_out>(*this)),
      log_(log_view_.get(), deps.dir),
      link_(nullptr, Net_adapter::Timing{250, 300}, deps.timers),
      polling_(log_, link_, net_config_, stats_, settings_, deps.timers),
      alarm_command_(deps.timers, log_, deps.spawner != nullptr ? *deps.spawner : own_spawner_),
      journal_(
          deps.dir, log_, deps.timers, [this] { return wall_clock_().utc_ms; },
          deps.program_version,
          [this](Journal_health h) { tell([h](Session_observer& o) { o.journal_changed(h); }); }),
      store_(deps.chart, {}) {
  log_.set_file_state_handler([this](bool writing, const std::u16string& reason) {
    tell([&](Session_observer& o) { o.log_file_changed(writing, reason); });
  });
  polling_.set_values_handler([this](Measurement& m) { measured(m); });
  polling_.set_silence_handler([this](std::uint32_t address, bool silent) {
    tell([&](Session_observer& o) { o.silence_changed(address, silent); });
    tell_event(
        event_of(address, silent ? Alarm_event::Kind::no_reply : Alarm_event::Kind::reply_again));
  });
  link_.set_handlers(
      Net_adapter::Handlers{[this](Ksv::Exchange_status code, const std::string& text) {
                              polling_.dispatch_reply(code, text);
                            },
                            [this](Ksv::Traffic_direction direction, const std::string& text) {
                              polling_.log_traffic(direction, text);
                            }});
}

Session::~Session() {
  // Gone without finish (an error escaped): what was not saved stays restorable.
  finish(true);
  // polling_ is destroyed before link_, so the link must first let go of the handlers that call
  // into it.
  link_.set_handlers({});
}

template <typename F>
void Session::tell(F&& f) {
  // A copy: an observer may remove itself.
  const std::vector<Session_observer*> observers = observers_;
  // The second look at the live list skips an observer that an earlier one removed during this
  // round and that may be gone already. One added during the round is not in the copy and hears
  // only the next call.
  for (Session_observer* o : observers)
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) f(*o);
}

void Session::add_observer(Session_observer& o) {
  if (std::find(observers_.begin(), observers_.end(), &o) == observers_.end())
    observers_.push_back(&o);
}

void Session::remove_observer(Session_observer& o) { std::erase(observers_, &o); }

void Session::apply_settings(const Start_settings& s) {
  settings_ = s;
  link_.set_timing(Net_adapter::Timing{static_cast<std::uint32_t>(settings_.timing.timeout),
                                       static_cast<std::uint32_t>(settings_.timing.waiting)});
  log_.set_enabled(settings_.app.log);
  alarm_command_.set_command(settings_.app.alarm_command);
  // Mebibytes to bytes, widened before the shift: a setting of 5 becomes 5242880.
  log_.set_running_limit(static_cast<std::uintmax_t>(settings_.app.log_max_mib) << 20);
}

void Session::app_settings_changed() {
  log_.set_enabled(settings_.app.log);
  polling_.update_poll_period();
  if (alarm_command_.command() != settings_.app.alarm_command)
    alarm_command_.set_command(settings_.app.alarm_command);
  update_poll_cycle();
  tell([this](Session_observer& o) { o.settings_changed(settings_); });
}

void Session::set_net_config(const Net_config& config) {
  log_.write(u"net configuration changed");
  net_config_ = config;
  // The period comes first, because update_poll_cycle reads the timer's interval to find the new
  // cycle.
  polling_.update_poll_period();
  update_poll_cycle();
}

std::uint64_t Session::poll_cycle_ms() const {
  return std::uint64_t{polling_.DataTimer().interval()} *
         std::max<std::uint32_t>(net_config_.size(), 1);
}

double Session::line_break_days() const {
  return 3.0 * static_cast<double>(poll_cycle_ms()) / ms_per_day;
}

void Session::update_poll_cycle() {
  const std::uint64_t ms = poll_cycle_ms();
  // Compared with the last value told, so callers may run this after any change that could touch
  // the interval or the number of thermometers; observers hear only real differences.
  if (ms == poll_cycle_ms_) return;
  poll_cycle_ms_ = ms;
  tell([ms](Session_observer& o) { o.poll_cycle_changed(ms); });
}

void Session::adapter_connected(const std::u16string& name) {
  adapter_ = name;
  log_.write(u"connected to the adapter: " + name);
  tell([&name](Session_observer& o) { o.adapter_changed(name); });
  // The recording a lost adapter cut off goes on when that adapter is back; [App] AutoRecord
  // starts one on the first connection after start-up. Nothing starts once finished (an
  // arrival after the end).
  const bool resume = !finished_ && paused_ && settings_.app.resume && name == resume_adapter_;
  const bool autostart = !finished_ && auto_record_armed_;
  // This connection spends the arming whichever branch follows, so a later reconnection does not
  // start a recording by itself.
  auto_record_armed_ = false;
  if (resume) {
    // The same recording: its record time went on meanwhile, its counters and alarms go on.
    paused_ = false;
    // Set directly and not by set_recording(true), which would move the record offset, clear the
    // counters and alarms and call record_started.
    recording_ = true;
    log_.write(std::u16string(u"recording resumed"));
    journal_.store_journal().record_resumed();
    update_polling();
    tell_recording();
  } else if (autostart) {
    start_recording();
  }
}

void Session::arm_auto_record(bool on) {
  auto_record_armed_ = on && !finished_;
  // Without an adapter, or with a recording already running, the arming stays for a later
  // adapter_connected to spend.
  if (!auto_record_armed_ || !adapter_connected() || recording_) return;
  auto_record_armed_ = false;
  start_recording();
}

void Session::adapter_disconnecting() {
  if (adapter_connected()) log_.write(u"disconnected from the adapter: " + adapter_);
  if (recording_ && adapter_connected() && settings_.app.resume) {
    // Not the user's stop: the recording waits for its adapter.
    recording_ = false;
    paused_ = true;
    resume_adapter_ = adapter_;
    log_.write(std::u16string(u"recording paused: no adapter"));
    journal_.store_journal().record_paused();
    update_polling();
    tell_recording();
  } else if (recording_) {
    set_recording(false);
  }
  // Cleared only now, since the branches above still test the name and copy it to resume_adapter_.
  // Observers therefore hear of the recording's change before the adapter's.
  adapter_.clear();
  tell([](Session_observer& o) { o.adapter_changed(std::u16string()); });
}

bool Session::start_recording() {
  if (recording_) return true;
  // Tested before paused_ is cleared, so a refused start leaves a waiting recording waiting.
  if (net_config_.size() == 0) return false;
  paused_ = false;
  set_recording(true);
  return true;
}

void Session::stop_recording() {
  // A paused recording is not on, so stopping it only drops the pause and tells the observers; the
  // log line and the journal's record_stopped belong to a running one.
  const bool was_paused = std::exchange(paused_, false);
  if (recording_)
    set_recording(false);
  else if (was_paused)
    tell_recording();
}

void Session::set_recording(bool on) {
  // Set before the rest, so that observers called by restart_counters and reset_alarms already see
  // the new state. Polling starts only after offset, counters and alarms are fresh.
  recording_ = on;
  if (on) {
    // The user's own start: no gap in the record time for the time it was off.
    set_record_offset();
    restart_counters();
    reset_alarms();
    log_.write(std::u16string(u"start record"));
    journal_.store_journal().record_started(store_);
  } else {
    log_.write(std::u16string(u"stop record"));
    journal_.store_journal().record_stopped();
  }
  update_polling();
  tell_recording();
}

void Session::tell_recording() {
  const Recording_state s = recording_state();
  tell([&s](Session_observer& o) { o.recording_changed(s); });
}

// The two flags are independent: a recording started while a dialog holds the polling is on at
// once, but is polled only after resume_polling.
void Session::update_polling() { polling_.set_running(recording_ && !polling_paused_); }

void Session::restart_counters() {
  polling_.exchange().clear();
  tell([](Session_observer& o) { o.counters_restarted(); });
}

void Session::set_record_offset() {
  // Makes record_time() equal the newest stored time at this moment: with the clock at 10 days and
  // the newest point at 4, the offset is 6 and new points go on from 4.
  record_offset_ = static_cast<double>(timers_.now_ms()) / ms_per_day - store_.newest_time();
}

double Session::record_time() const {
  return static_cast<double>(timers_.now_ms()) / ms_per_day - record_offset_;
}

// Ends a pause but leaves recording_ alone, so a running recording goes on into the emptied store.
// The offset has to be set after the values are cleared, or it would be taken from the old newest
// point.
void Session::clear_values() {
  const bool was_paused = std::exchange(paused_, false);
  store_.clear_values();
  reset_alarms();
  set_record_offset();
  journal_.store_journal().cleared(store_);
  restart_counters();
  if (was_paused) tell_recording();
  tell([](Session_observer& o) { o.graphs_replaced(); });
}

void Session::file_opened(const std::optional<Journal_source>& source,
                          const std::vector<Journal_event>& events) {
  const bool was_paused = std::exchange(paused_, false);
  // The alarms told of the values shown before end with them.
  reset_alarms();
  journal_.store_journal().opened(store_, source, events);
  if (was_paused) tell_recording();
  tell([](Session_observer& o) { o.graphs_replaced(); });
}

void Session::values_saved() { journal_.store_journal().saved(); }

void Session::graphs_edited() { journal_.store_journal().graphs_changed(store_); }

Session_journal::Restored Session::restore(const Journal_recording& rec,
                                           const Ksv::Progress& progress) {
  Session_journal::Restored r = journal_.restore(rec, store_, progress);
  if (!r.cancelled) tell([](Session_observer& o) { o.graphs_replaced(); });
  return r;
}

void Session::measured(Measurement& m) {
  // Stamped first, because the journal, the stability watch and the observers all take their times
  // from this object. Storing precedes judging, so an observer told of an alarm can already find
  // the point; values_stored comes last, after any alarm events.
  m.time = record_time();
  m.when = wall_time();
  store_.add_values(m);
  journal_.store_journal().values_added(store_, m);
  check_limits(m);
  update_stability(m);
  tell([&m](Session_observer& o) { o.values_stored(m); });
}

void Session::update_stability(const Measurement& m) {
  for (const Measurement::Value& v : m.values()) {
    // Values of a series that has no place in the store are not watched.
    if (store_.index_of(v.id) < 0) continue;
    const auto c = stability_.add(v.id, m.time, v.value);
    if (c.kind != Stability_watch::Change::none)
      tell_stability(v.id, c.kind == Stability_watch::Change::became_stable);
  }
}

void Session::tell_stability(Series_id id, bool stable) {
  const Stability_figures f = stability_.figures(id).value_or(Stability_figures{});
  log_.write(Ksv::stability_log_line(stable, Ksv::series_caption(id), f));
  tell([&](Session_observer& o) { o.stability_changed(id, stable); });
  Alarm_event e =
      event_of(id.address, stable ? Alarm_event::Kind::stable : Alarm_event::Kind::unstable);
  e.value_kind.push_back(id.value_number == 1 ? 'R' : 'T');
  e.value = f.sd;
  tell_event(e);
}

Alarm_event Session::event_of(std::uint32_t address, Alarm_event::Kind kind) const {
  Alarm_event e;
  e.kind = kind;
  e.address = address;
  // An address missing from the network configuration leaves the description at its default; if an
  // address occurs twice, the last node wins.
  for (const Net_config::Node& n : net_config_.nodes())
    if (n.address == address) e.description = n.description;
  e.utc_ms = wall_clock_().utc_ms;
  return e;
}

void Session::tell_event(const Alarm_event& e) {
  // Limit, silence and stability events all pass here, so a new kind of event sent this way
  // reaches the command, the journal and the observers alike.
  alarm_command_.run(e);
  journal_.store_journal().note(Ksv::event_text(e));
  tell([&e](Session_observer& o) { o.alarm_event(e); });
}

void Session::check_limits(const Measurement& m) {
  if (limits_.empty()) return;
  // One clock reading serves the whole measurement, so hold times of its values are judged at the
  // same moment.
  const std::uint64_t now = timers_.now_ms();
  for (const Measurement::Value& v : m.values()) {
    const double value = v.value;
    for (const Graph_limits::Change& c : limits_.check(v.id, value, now))
      tell_limit(v.id, c, value);
  }
}

void Session::tell_limit(Series_id id, const Graph_limits::Change& c, double value) {
  // Built by append: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
  std::string line = c.level == Graph_limits::Level::alarm ? "alarm" : "warning";
  // A raise reads like "warning: CAPTION 81.5 > 80", a clear like "warning cleared: CAPTION"
  // without numbers.
  if (c.kind == Graph_limits::Change::raised) {
    // The value as the thermometer sent it (single precision), the limit as it was set.
    line.append(": ").append(Ksv::series_caption(id)).append(1, ' ');
    line.append(Ksv::format_number(static_cast<float>(value)));
    line.append(c.side == Graph_limits::Side::below ? " < " : " > ");
    line.append(Ksv::format_number(c.limit));
  } else {
    line.append(" cleared: ").append(Ksv::series_caption(id));
  }
  log_.write(line);
  tell([&](Session_observer& o) { o.limit_changed(id, c, value); });
  // A clear becomes Kind::cleared whatever its level; only raises are told apart as alarm or
  // warning.
  Alarm_event e =
      event_of(id.address, c.kind == Graph_limits::Change::cleared ? Alarm_event::Kind::cleared
                           : c.level == Graph_limits::Level::alarm ? Alarm_event::Kind::alarm
                                                                   : Alarm_event::Kind::warning);
  e.value_kind.push_back(id.value_number == 1 ? 'R' : 'T');
  e.value = static_cast<float>(value);
  e.limit = c.limit;
  tell_event(e);
}

void Session::set_limits(Series_id id, const Limit_pair& limits) {
  // The present configuration is read back first, so that only the alarm pair is replaced and its
  // other parts stay.
  Limit_config c = limits_.config(id);
  c.alarm = limits;
  set_limit_config(id, c);
}

void Session::set_limit_config(Series_id id, const Limit_config& config) {
  // The newest point is judged at once: a value already beyond a level starts its hold now.
  const Data_ptr g = store_.find(id);
  const bool has_last = g && g->count() > 0;
  const double last = has_last ? g->y(g->count() - 1) : 0.0;
  const std::uint64_t now = timers_.now_ms();
  Graph_limits::Changes changes = limits_.set_config(id, config, now);
  // The newest value is judged only if set_config reported no change itself, the graph has a point
  // and the new configuration sets something.
  if (changes.empty() && has_last && !config.none()) changes = limits_.check(id, last, now);
  for (const Graph_limits::Change& c : changes) tell_limit(id, c, last);
}

void Session::set_stability(Series_id id, const Stability_config& config) {
  const bool was = stability_.stable(id);
  stability_.set_config(id, config);
  // New bounds may judge the window at once: told like a change the points made.
  if (stability_.stable(id) != was) tell_stability(id, !was);
}

void Session::acknowledge_alarms() {
  // The ids are gathered before anything is told, so that an observer changing the limits does not
  // disturb the walk over limits_.all().
  std::vector<Series_id> shown;
  for (const auto& [id, c] : limits_.all())
    if (limits_.shown(id)) shown.push_back(id);
  for (const Series_id id : shown) {
    limits_.acknowledge(id);
    const std::string caption = Ksv::series_caption(id);
    log_.write(std::string("alarm acknowledged: ").append(caption));
    journal_.store_journal().note(std::string("acknowledged ").append(caption));
    tell([id](Session_observer& o) { o.alarm_acknowledged(id); });
  }
}

void Session::erase_limits(Series_id id) {
  stability_.erase(id);
  // Asked before erase(), since afterwards there is no state left to ask about.
  const bool shown = limits_.shown(id).has_value();
  limits_.erase(id);
  if (!shown) return;
  // Only the observers hear of this clear: unlike tell_limit, it writes no log line and makes no
  // alarm event, so the alarm command does not run.
  Graph_limits::Change c;
  c.kind = Graph_limits::Change::cleared;
  tell([&](Session_observer& o) { o.limit_changed(id, c, 0.0); });
}

void Session::reset_alarms() {
  std::vector<Series_id> shown;
  for (const auto& [id, l] : limits_.all())
    if (limits_.shown(id)) shown.push_back(id);
  // Reset before anyone is told, so an observer that looks at limits() finds the levels already
  // down. As in erase_limits, no alarm event is made.
  limits_.reset_alarms();
  stability_.clear();
  Graph_limits::Change c;
  c.kind = Graph_limits::Change::cleared;
  for (Series_id id : shown) tell([&](Session_observer& o) { o.limit_changed(id, c, 0.0); });
}

void Session::pause_polling(Polling_hold hold) {
  // Holds do not nest: a second pause is ignored, even with another hold kind, and the first
  // resume ends it.
  if (polling_paused_) return;
  polling_paused_ = true;
  // Remembered so that resume_polling announces the end of exactly those pauses that were
  // announced, even if the recording was stopped meanwhile.
  pause_told_ = recording_ && hold == Polling_hold::parameters;
  if (pause_told_) {
    log_.write(std::u16string(u"polling paused"));
    tell([](Session_observer& o) { o.polling_paused_changed(true); });
  }
  update_polling();
}

void Session::resume_polling() {
  if (!polling_paused_) return;
  polling_paused_ = false;
  if (std::exchange(pause_told_, false)) {
    log_.write(std::u16string(u"polling resumed"));
    tell([](Session_observer& o) { o.polling_paused_changed(false); });
  }
  update_polling();
}

Ksv::Exchange_status Session::send_command(const std::string& request) {
  return polling_.send_request(request);
}

void Session::finish(bool keep_open) {
  // The first call decides: after finish(false) the destructor's finish(true) does nothing, so the
  // recording is not marked to stay open after all.
  if (finished_) return;
  finished_ = true;
  // Polling stops first, so that it asks for no new values while the journal finishes.
  polling_.set_running(false);
  journal_.finish(keep_open);
}
