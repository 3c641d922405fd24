#include "gui/graphs/limits_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "gui/common/decimal_text.h"
#include "gui/common/dialog_font.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"

namespace {

QString limit_text(const std::optional<double>& v) {
  return v ? QString::fromStdString(Ksv::format_number(*v)) : QString();
}

}  // namespace

Limits_dialog::Limits_dialog(QWidget* parent, Prompt_service& prompts, const QString& caption,
                             const Limit_pair& current)
    : QDialog(parent), prompts_(prompts), result_(current) {
  setWindowTitle(Rs::Limits_title + QLatin1Char(' ') + caption);
  set_close_only_border(this);
  setFont(dialog_font(13));
  setObjectName(QStringLiteral("LimitsDlg"));
  auto* grid = new QGridLayout;
  const auto row = [&](int r, const QString& label, QLineEdit*& ed, QCheckBox*& none,
                       const std::optional<double>& value, const char* name) {
    ed = new QLineEdit(limit_text(value), this);
    ed->setObjectName(QString::fromLatin1(name));
    none = new QCheckBox(Rs::No_limit, this);
    none->setObjectName(QStringLiteral("cbNo") + QString::fromLatin1(name + 2));
    none->setChecked(!value);
    ed->setEnabled(value.has_value());
    connect(none, &QCheckBox::toggled, ed, [ed](bool on) { ed->setEnabled(!on); });
    grid->addWidget(new QLabel(label, this), r, 0);
    grid->addWidget(ed, r, 1);
    grid->addWidget(none, r, 2);
  };
  row(0, Rs::Low_limit, edLow, cbNoLow, current.low, "edLow");
  row(1, Rs::High_limit, edHigh, cbNoHigh, current.high, "edHigh");

  auto* ok = new QPushButton(Rs::Ok, this);
  ok->setObjectName(QStringLiteral("OkBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Rs::Cancel, this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  connect(ok, &QPushButton::clicked, this, &Limits_dialog::OkBtnClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addLayout(buttons);
}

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

void Limits_dialog::OkBtnClick() {
  Limit_pair l;
  double v = 0;
  if (!cbNoLow->isChecked()) {
    if (!parse_limit(edLow->text(), v)) {
      prompts_.error(this, Rs::Bad_limit);
      return;
    }
    l.low = v;
  }
  if (!cbNoHigh->isChecked()) {
    if (!parse_limit(edHigh->text(), v)) {
      prompts_.error(this, Rs::Bad_limit);
      return;
    }
    l.high = v;
  }
  if (l.low && l.high && *l.low > *l.high) {
    prompts_.error(this, Rs::Crossed_limits);
    return;
  }
  result_ = l;
  accept();
}
