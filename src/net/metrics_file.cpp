/*
 * Renders the thermometers and status of a Remote_source as metrics text and replaces a file with
 * it, once at construction and then from a timer. Both ways run write_now, which reuses
 * thermometers_ and text_ and keeps in failing_ how the last write ended.
 */
#include "net/metrics_file.h"

#include "core/fileio/atomic_file.h"
#include "core/fileio/save_result.h"
#include "core/text/text.h"
#include "net/exposition.h"

Metrics_file::Metrics_file(const Remote_source& source, Timer_service& timers,
                           std::filesystem::path path, Log_fn log)
    : source_(source), path_(std::move(path)), log_(std::move(log)), timer_(timers) {
  timer_.set_interval(interval_ms);
  timer_.set_handler([this] { write_now(); });
  timer_.set_enabled(true);
  write_now();
}

bool Metrics_file::write_now() {
  text_.clear();
  source_.thermometers(thermometers_);
  Remote::render_metrics(thermometers_, source_.status(), Remote::Exposition::text_004, text_);
  const Ksv::Save_result saved = Ksv::save_result_of([this] {
    Ksv::write_file_atomic(path_, text_);
    return true;
  });
  if (saved.failed()) {
    // Success, failure, failure, success writes two log lines: one at the second write, one at the
    // fourth.
    if (!failing_ && log_) log_(u"metrics file not written: " + Ksv::utf8_to_u16(saved.reason));
    failing_ = true;
    return false;
  }
  if (failing_ && log_) log_(u"metrics file written again: " + path_.u16string());
  failing_ = false;
  return true;
}
