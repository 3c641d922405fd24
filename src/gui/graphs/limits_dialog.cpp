/*
 * Edits the limits and stability bounds of one graph in a modal form and hands them back as a new
 * Graph_watch. The constructor turns the current values into text fields and check boxes. OK sends
 * the typed text back through read_level and read_number, which both parse with parse_limit, into
 * a fresh Graph_watch. result_ is replaced after the whole form has passed, so a refused field
 * leaves the dialog open and the old result in place. Qt_limits_prompt::limits passes the result
 * on when the dialog was accepted.
 */
#include "gui/graphs/limits_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

#include "core/settings/setting_ranges.h"
#include "gui/common/decimal_text.h"
#include "gui/common/dialog_font.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"

namespace {

// An absent value becomes empty text, the same form that read_number turns back into an absent
// value for the optional fields.
QString number_text(const std::optional<double>& v) {
  return v ? QString::fromStdString(Ksv::format_number(*v)) : QString();
}

}  // namespace

std::optional<Graph_watch> Qt_limits_prompt::limits(QWidget* parent, const QString& caption,
                                                    const Graph_watch& current) {
  Limits_dialog dlg(parent, prompts_, caption, current);
  // Cancel and closing the window both end here, so the caller can tell "cancelled" from "accepted
  // unchanged".
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.result();
}

// result_ starts as a copy of `current`, so result() equals the input until OkBtnClick succeeds.
Limits_dialog::Limits_dialog(QWidget* parent, Prompt_service& prompts, const QString& caption,
                             const Graph_watch& current)
    : QDialog(parent), prompts_(prompts), result_(current) {
  setWindowTitle(Rs::Limits_title + QLatin1Char(' ') + caption);
  set_close_only_border(this);
  setFont(dialog_font(13));
  setObjectName(QStringLiteral("LimitsDlg"));
  // `ed` and `none` are references to the member pointers, so the row stores its new widgets
  // straight into the members. The object names derive from `name`: "Low" gives "edLow" and
  // "cbNoLow".
  const auto limit_row = [this](QGridLayout* grid, int r, const QString& label, QLineEdit*& ed,
                                QCheckBox*& none, const std::optional<double>& value,
                                const QString& name) {
    ed = new QLineEdit(number_text(value), this);
    ed->setObjectName(QStringLiteral("ed") + name);
    none = new QCheckBox(Rs::No_limit, this);
    none->setObjectName(QStringLiteral("cbNo") + name);
    none->setChecked(!value);
    // The box was ticked before the connection below exists, so the initial enabled state has to
    // be set by hand. Later toggles only enable or disable the field; its text stays and is there
    // again when the box is cleared.
    ed->setEnabled(value.has_value());
    connect(none, &QCheckBox::toggled, ed, [ed](bool on) { ed->setEnabled(!on); });
    grid->addWidget(new QLabel(label, this), r, 0);
    grid->addWidget(ed, r, 1);
    grid->addWidget(none, r, 2);
  };
  // A row without a "no limit" box. Here `name` is the complete object name, "ed" included.
  const auto number_row = [this](QGridLayout* grid, int r, const QString& label, QLineEdit*& ed,
                                 const std::optional<double>& value, const QString& name) {
    ed = new QLineEdit(number_text(value), this);
    ed->setObjectName(name);
    grid->addWidget(new QLabel(label, this), r, 0);
    grid->addWidget(ed, r, 1);
  };
  const Limit_config& l = current.limits;
  const Stability_config& st = current.stability;
  auto* alarm = new QGroupBox(Rs::Alarm_group, this);
  auto* ga = new QGridLayout(alarm);
  limit_row(ga, 0, Rs::Low_limit, low_edit_, no_low_box_, l.alarm.low, QStringLiteral("Low"));
  limit_row(ga, 1, Rs::High_limit, high_edit_, no_high_box_, l.alarm.high, QStringLiteral("High"));
  auto* warning = new QGroupBox(Rs::Warning_group, this);
  auto* gw = new QGridLayout(warning);
  limit_row(gw, 0, Rs::Low_limit, warn_low_edit_, no_warn_low_box_, l.warning.low,
            QStringLiteral("WarnLow"));
  limit_row(gw, 1, Rs::High_limit, warn_high_edit_, no_warn_high_box_, l.warning.high,
            QStringLiteral("WarnHigh"));
  auto* common = new QGridLayout;
  number_row(common, 0, Rs::Hold_time, hold_edit_, l.hold_s, QStringLiteral("edHold"));
  number_row(common, 1, Rs::Hysteresis, hysteresis_edit_, l.hysteresis,
             QStringLiteral("edHysteresis"));
  auto* stability = new QGroupBox(Rs::Stability_group, this);
  auto* gs = new QGridLayout(stability);
  number_row(gs, 0, Rs::Stability_window, window_edit_, st.window_min, QStringLiteral("edWindow"));
  number_row(gs, 1, Rs::Max_sd, max_sd_edit_, st.max_sd, QStringLiteral("edMaxSd"));
  number_row(gs, 2, Rs::Max_drift, max_drift_edit_, st.max_drift, QStringLiteral("edMaxDrift"));
  // These two fields may stay empty, which means the bound is not judged; the hint shows that in
  // the empty field.
  max_sd_edit_->setPlaceholderText(Rs::Not_judged_hint);
  max_drift_edit_->setPlaceholderText(Rs::Not_judged_hint);

  auto* ok = new QPushButton(Rs::Ok, this);
  ok->setObjectName(QStringLiteral("OkBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Rs::Cancel, this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  // OK goes to OkBtnClick rather than accept(), because the dialog must stay open when a field is
  // refused.
  connect(ok, &QPushButton::clicked, this, &Limits_dialog::OkBtnClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(alarm);
  main->addWidget(warning);
  main->addLayout(common);
  main->addWidget(stability);
  main->addLayout(buttons);
}

// Appends ";" so that a single number reads as a pair with only its low side given: "2,5" becomes
// "2.5;" and probe.low is 2.5. Empty text is refused first. `out` is left untouched on failure.
bool Limits_dialog::parse_limit(const QString& text, double& out) {
  const QString t = decimal_text(text.trimmed());
  const QByteArray bytes = t.toLatin1();
  Limit_pair probe;
  // The same reading as [Limits] in ksvmon.ini, so that what is typed is what is kept.
  if (t.isEmpty() || !Ksv::parse_limits(std::string(bytes.constData()) + ";", probe) || !probe.low)
    return false;
  out = *probe.low;
  return true;
}

// Collects both sides in a local pair and copies it to `out` at the end, so a refused row changes
// nothing for the caller.
bool Limits_dialog::read_level(const Level_row& row, Limit_pair& out) {
  Limit_pair l;
  double v = 0;
  for (const auto& [none, ed, side] :
       {std::tuple{row.no_low, row.low, &l.low}, std::tuple{row.no_high, row.high, &l.high}}) {
    // With the box ticked the side stays empty and the text is not parsed, so leftover text in the
    // disabled field cannot block OK.
    if (none->isChecked()) continue;
    if (!parse_limit(ed->text(), v)) {
      prompts_.error(this, Rs::Bad_limit);
      ed->setFocus();
      return false;
    }
    *side = v;
  }
  // Compared only when both sides are set. Equal limits pass: 5 and 5 are accepted, 6 and 5 are
  // refused.
  if (l.low && l.high && *l.low > *l.high) {
    prompts_.error(this, Rs::Crossed_limits);
    return false;
  }
  out = l;
  return true;
}

bool Limits_dialog::read_number(QLineEdit* ed, double min, double max, bool empty_ok,
                                std::optional<double>& out) {
  const QString t = ed->text().trimmed();
  // Without `empty_ok`, empty text falls through to parse_limit, which refuses it, so a required
  // field gets the same message as a malformed one.
  if (t.isEmpty() && empty_ok) {
    out.reset();
    return true;
  }
  double v = 0;
  if (!parse_limit(t, v) || v < min || v > max) {
    prompts_.error(this, Rs::Bad_number);
    ed->setFocus();
    return false;
  }
  out = v;
  return true;
}

void Limits_dialog::OkBtnClick() {
  Graph_watch w;
  std::optional<double> hold, hysteresis, window;
  // The chain stops at the first refusal, so the user sees one message at a time, in the order of
  // the fields on the form. The values gathered in `w` up to then are dropped.
  if (!read_level({low_edit_, high_edit_, no_low_box_, no_high_box_}, w.limits.alarm) ||
      !read_level({warn_low_edit_, warn_high_edit_, no_warn_low_box_, no_warn_high_box_},
                  w.limits.warning) ||
      !read_number(hold_edit_, 0, Ksv::Ranges::hold_s.max, false, hold) ||
      !read_number(hysteresis_edit_, 0, Ksv::Ranges::limit.max, false, hysteresis) ||
      !read_number(window_edit_, Ksv::Ranges::stability_window_min.min,
                   Ksv::Ranges::stability_window_min.max, false, window) ||
      !read_number(max_sd_edit_, 0, Ksv::Ranges::limit.max, true, w.stability.max_sd) ||
      !read_number(max_drift_edit_, 0, Ksv::Ranges::limit.max, true, w.stability.max_drift))
    return;
  // These three were read with `empty_ok` false, so a successful read guarantees a value and the
  // dereference cannot meet an empty optional.
  w.limits.hold_s = *hold;
  w.limits.hysteresis = *hysteresis;
  w.stability.window_min = *window;
  result_ = w;
  accept();
}
