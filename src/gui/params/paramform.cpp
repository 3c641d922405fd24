/*
 * Runs the dialog that reads and writes a thermometer's parameters over the shared link. A button
 * click has the core build a queue of requests; send_next_cmd sends one, and each timer tick sends
 * the next or, once the queue is used up, settles the outcome. Replies come separately through
 * on_link_reply, and failures end in fail_sequence. write_ holds the record of a write from
 * WriteBtnClick until record_outcome consumes it. One set of four fields serves all tabs, with
 * their texts parked in stored_ between visits. The link is claimed on showing and released on
 * hiding.
 */
#include "gui/params/paramform.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/calibration/fit_points.h"
#include "core/calibration/fit_text.h"
#include "core/log/log.h"
#include "core/params/calibration.h"
#include "core/protocol/ksv.h"
#include "core/stats/rstats.h"
#include "core/text/text.h"
#include "gui/common/char_filter.h"
#include "gui/common/decimal_text.h"
#include "gui/common/dialog_font.h"
#include "gui/common/prompt_service.h"
#include "gui/common/screen_fit.h"
#include "gui/common/texts.h"
#include "gui/params/fit_panel.h"

namespace {

constexpr int form_width = 420;
// The difference of the two heights, 400 - 326 = 74, is the fixed height of the calculator row in
// build_calculator, so changing one height also resizes that row.
constexpr int height_service = 400;
constexpr int height_plain = 326;
constexpr int fit_panel_width = 380;

QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }

void tooltip_colours(QLineEdit* e) {
  QPalette p = e->palette();
  p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
  p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
  e->setPalette(p);
}

// Masked fields show "*" for every character; Qt's own mask is a bullet wherever the face has one.
void star_mask(QLineEdit* e) {
  // 42 is the code of the asterisk. The style acts only in Password echo mode, so fields can carry
  // it all the time and TabsChange switches masking by echo mode alone.
  e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

// The picture of the calculator button: a small calculator.
QIcon calc_icon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 70), 1.5));
  p.setBrush(QColor(225, 228, 235));
  p.drawRoundedRect(QRectF(5.5, 2.5, 21, 27), 3, 3);
  p.setBrush(QColor(170, 205, 165));
  p.drawRect(QRectF(8.5, 5.5, 15, 6));
  p.setPen(Qt::NoPen);
  // Nine keys under the display. The last column ends at 8.5 + 2 * 5.5 + 4 = 23.5, flush with the
  // display's right edge, and the bottom right key gets its own colour.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      p.setBrush(row == 2 && col == 2 ? QColor(215, 95, 60) : QColor(80, 85, 100));
      p.drawRect(QRectF(8.5 + col * 5.5, 14.5 + row * 4.7, 4, 3.2));
    }
  return QIcon(pm);
}

}  // namespace

TParamFrm::TParamFrm(QWidget* parent, Prompt_service& prompts, Net_adapter& link, RStats& stats,
                     Timer_service& timers, const Start_settings& settings)
    : QDialog(parent),
      prompts_(prompts),
      link_(link),
      stats_(stats),
      settings_(settings),
      timer_(timers) {
  build_ui();
  // Set after build_ui, because the handler works on widgets made there.
  timer_.set_handler([this] { send_next_cmd(); });
}

// Both the timer handler and the link callbacks capture this, so both are cut off here. FormClose
// cannot be relied on: once the base destructors run, a hide no longer reaches this class's
// hideEvent.
TParamFrm::~TParamFrm() {
  timer_.set_enabled(false);
  link_claim_.release();
}

void TParamFrm::build_ui() {
  setWindowTitle(Rs::Params_title);
  set_close_only_border(this);
  // Set before the children are built, so that they inherit it and the tab bar is measured with
  // the final font further down.
  setFont(dialog_font(13));
  QGroupBox* device = build_device_group();
  build_tabs();
  QWidget* calculator = build_calculator();
  fit_panel_ = new Fit_panel(
      this, prompts_,
      [this]() -> std::optional<std::uint32_t> {
        // Read at the moment of use, so the panel follows whatever address is in the field; text
        // that is not a valid hex number becomes nullopt.
        std::uint32_t a = 0;
        if (!Ksv::hex_field(address_edit_->text().toStdU16String(), a)) return std::nullopt;
        return a;
      },
      [this](const std::array<QString, 4>& texts) {
        // The panel is shown only on the T coefficient tab, so the fields hold that tab's values
        // when a fit fills them.
        for (int i = 0; i < 4; ++i) field_edits_[i]->setText(texts[i]);
      });
  QHBoxLayout* buttons = build_buttons();
  build_status();
  build_layout(device, calculator, buttons);

  auto* defaults = new QAction(this);
  defaults->setObjectName(QStringLiteral("SetDefCoeffAction"));
  defaults->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  defaults->setShortcutContext(Qt::WindowShortcut);
  connect(defaults, &QAction::triggered, this, &TParamFrm::SetDefCoeffActionExecute);
  addAction(defaults);

  // Every tab caption in view, however wide the face; in service mode the fit panel beside.
  tabs_->tabBar()->setUsesScrollButtons(false);
  // A tab bar hint of 300 gives max(420, 340) = 420, and one of 450 gives 490; service mode adds
  // 380 for the fit panel.
  const int width = std::max(form_width, tabs_->tabBar()->sizeHint().width() + 40) +
                    (settings_.app.service ? fit_panel_width : 0);
  fix_dialog_size(this, QSize(width, settings_.app.service ? height_service : height_plain));
  Screen_fit::install(*this);
}

// Address and password share one filter object, owned by the dialog, whose predicate accepts hex
// digits and the carriage return of Enter.
QGroupBox* TParamFrm::build_device_group() {
  const auto filter = new Char_filter(
      this, [](QChar c) { return c == QLatin1Char('\r') || Char_filter::hex_digit(c); });
  auto* group = new QGroupBox(Rs::Device_group, this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  address_edit_ = new QLineEdit(group);
  address_edit_->setObjectName(QStringLiteral("edAddr"));
  address_edit_->setToolTip(Rs::Address_hint);
  // Eight hex digits make up a full 32-bit value, the type that hex_field fills.
  address_edit_->setMaxLength(8);
  address_edit_->installEventFilter(filter);
  password_edit_ = new QLineEdit(group);
  password_edit_->setObjectName(QStringLiteral("edPassword"));
  password_edit_->setToolTip(Rs::Password_hint);
  password_edit_->setMaxLength(8);
  password_edit_->setEchoMode(QLineEdit::Password);
  star_mask(password_edit_);
  password_edit_->installEventFilter(filter);
  for (QLineEdit* e : {address_edit_, password_edit_}) e->setFixedWidth(100);
  auto* gl = new QHBoxLayout(group);
  gl->addWidget(new QLabel(Rs::Address, group));
  gl->addWidget(address_edit_);
  gl->addSpacing(24);
  gl->addWidget(new QLabel(Rs::Password, group));
  gl->addWidget(password_edit_);
  gl->addStretch(1);
  return group;
}

void TParamFrm::build_tabs() {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("Tabs"));
  for (int i = 0; i < Ksv::param_tab_count; ++i) {
    auto* page = new QWidget(tabs_);
    new QVBoxLayout(page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    tabs_->addTab(page, qs(Ksv::param_tab_info(i).caption));
  }
  // One set of fields serves every tab; it moves to the page shown.
  fields_ = new QWidget(tabs_->widget(0));
  auto* fl = new QGridLayout(fields_);
  fl->setContentsMargins(10, 8, 10, 8);
  fl->setVerticalSpacing(5);
  for (int i = 0; i < 4; ++i) {
    field_labels_[i] = new QLabel(fields_);
    field_labels_[i]->setObjectName(QStringLiteral("st%1").arg(i + 1));
    field_labels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_labels_[i]->setMinimumWidth(70);
    field_edits_[i] = new QLineEdit(fields_);
    field_edits_[i]->setObjectName(QStringLiteral("ed%1").arg(i + 1));
    tooltip_colours(field_edits_[i]);
    star_mask(field_edits_[i]);
    fl->addWidget(field_labels_[i], i, 0);
    fl->addWidget(field_edits_[i], i, 1);
  }
  // The empty row below the fields takes the spare height, so tabs with fewer visible fields keep
  // them at the top.
  fl->setRowStretch(4, 1);
  tabs_->widget(0)->layout()->addWidget(fields_);
  // Connected after the pages are added, because adding the first page already emits
  // currentChanged, when the fields do not exist yet.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
    // The order matters: current_tab_ still names the tab being left, and TabsChanging saves under
    // it. TabsChange then moves current_tab_ on and loads the new texts over the old ones.
    TabsChanging();
    TabsChange();
  });
}

// The calibration calculator; its room is kept on every tab so that the form does not jump.
QWidget* TParamFrm::build_calculator() {
  auto* service_area = new QWidget(this);
  service_area->setFixedHeight(height_service - height_plain);
  service_area->setVisible(settings_.app.service);
  auto* sl = new QHBoxLayout(service_area);
  sl->setContentsMargins(0, 0, 0, 0);
  service_panel_ = new QGroupBox(Rs::Calibration, service_area);
  service_panel_->setObjectName(QStringLiteral("ServicePnl"));
  sl->addWidget(service_panel_);
  auto* cl = new QGridLayout(service_panel_);
  cl->setContentsMargins(8, 2, 8, 4);
  cl->setVerticalSpacing(3);
  const auto make_r = [this](const char* name, const QString& hint) {
    auto* e = new QLineEdit(service_panel_);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    tooltip_colours(e);
    return e;
  };
  ro1_edit_ = make_r("edRo1", Rs::Ro1_hint);
  ro2_edit_ = make_r("edRo2", Rs::Ro2_hint);
  rx1_edit_ = make_r("edRx1", Rs::Rx1_hint);
  rx2_edit_ = make_r("edRx2", Rs::Rx2_hint);
  // Both starting texts last only until the first showing, when FormActivate puts in the values
  // from the settings.
  ro1_edit_->setText(QStringLiteral("500.136"));
  ro2_edit_->setText(QStringLiteral("500.136"));
  cl->addWidget(new QLabel(Rs::Ro1_label, service_panel_), 0, 0, Qt::AlignRight);
  cl->addWidget(ro1_edit_, 0, 1);
  cl->addWidget(new QLabel(Rs::Rx1_label, service_panel_), 0, 2, Qt::AlignRight);
  cl->addWidget(rx1_edit_, 0, 3);
  cl->addWidget(new QLabel(Rs::Ro2_label, service_panel_), 1, 0, Qt::AlignRight);
  cl->addWidget(ro2_edit_, 1, 1);
  cl->addWidget(new QLabel(Rs::Rx2_label, service_panel_), 1, 2, Qt::AlignRight);
  cl->addWidget(rx2_edit_, 1, 3);
  // A plateau's mean from the chart's selected range as Rx1 or Rx2.
  for (QLineEdit* rx : {rx1_edit_, rx2_edit_}) {
    auto* take = new QToolButton(service_panel_);
    take->setObjectName(rx == rx1_edit_ ? QStringLiteral("TakeRx1Btn")
                                        : QStringLiteral("TakeRx2Btn"));
    take->setText(QStringLiteral("…"));
    take->setToolTip(Rs::Take_rx_hint);
    take->setEnabled(false);  // until the window hands over its range
    // rx is captured as a pointer by value, so each button keeps its own target field after the
    // loop has ended.
    connect(take, &QToolButton::clicked, this, [this, rx] { TakeRxBtnClick(*rx); });
    cl->addWidget(take, rx == rx1_edit_ ? 0 : 1, 4);
    take_rx_.push_back(take);
  }
  calc_button_ = new QToolButton(service_panel_);
  calc_button_->setObjectName(QStringLiteral("CalcBtn"));
  calc_button_->setIcon(calc_icon());
  calc_button_->setIconSize(QSize(32, 32));
  calc_button_->setAutoRaise(false);
  calc_button_->setToolTip(Rs::Calc_hint);
  cl->addWidget(calc_button_, 0, 5, 2, 1, Qt::AlignCenter);
  connect(calc_button_, &QToolButton::clicked, this, &TParamFrm::CalcBtnClick);
  return service_area;
}

QHBoxLayout* TParamFrm::build_buttons() {
  read_button_ = new QPushButton(Rs::Read, this);
  read_button_->setObjectName(QStringLiteral("ReadBtn"));
  read_button_->setToolTip(Rs::Read_hint);
  write_button_ = new QPushButton(Rs::Write, this);
  write_button_->setObjectName(QStringLiteral("WriteBtn"));
  write_button_->setToolTip(Rs::Write_hint);
  close_button_ = new QPushButton(Rs::Close, this);
  close_button_->setObjectName(QStringLiteral("CloseBtn"));
  // Enter in a field must not start an exchange.
  for (QPushButton* b : {read_button_, write_button_, close_button_}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
  }
  connect(read_button_, &QPushButton::clicked, this, &TParamFrm::ReadBtnClick);
  connect(write_button_, &QPushButton::clicked, this, &TParamFrm::WriteBtnClick);
  // reject hides the dialog, so closing by this button ends in FormClose through hideEvent.
  connect(close_button_, &QPushButton::clicked, this, &TParamFrm::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(read_button_);
  buttons->addWidget(write_button_);
  buttons->addStretch(1);
  buttons->addWidget(close_button_);
  return buttons;
}

// The status line: one sunken panel with the outcome text, the progress bar at its right.
void TParamFrm::build_status() {
  status_ = new QFrame(this);
  status_->setObjectName(QStringLiteral("Status"));
  status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status_->setFixedHeight(22);
  auto* stl = new QHBoxLayout(status_);
  stl->setContentsMargins(6, 1, 3, 1);
  status_text_ = new QLabel(status_);
  status_text_->setObjectName(QStringLiteral("StatusText"));
  stl->addWidget(status_text_, 1);
  progress_ = new QProgressBar(status_);
  progress_->setObjectName(QStringLiteral("Progress"));
  progress_->setTextVisible(false);
  progress_->setFixedSize(150, 14);
  progress_->hide();
  stl->addWidget(progress_);
}

// The fit panel stands beside the tabs and the calculator, in service mode only; its room is
// kept on the other tabs as well.
void TParamFrm::build_layout(QGroupBox* device, QWidget* calculator, QHBoxLayout* buttons) {
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(tabs_, 1);
  left->addWidget(calculator);
  auto* body = new QHBoxLayout;
  body->setSpacing(6);
  body->addLayout(left, 1);
  if (settings_.app.service) {
    // Keeps the panel's place in the layout while it is hidden, so the tabs do not widen when the
    // user leaves the T coefficient tab.
    QSizePolicy keep = fit_panel_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    fit_panel_->setSizePolicy(keep);
    // The panel's 374 and the 6 of spacing before it make up the 380 that build_ui added to the
    // width.
    fit_panel_->setFixedWidth(fit_panel_width - 6);
    body->addWidget(fit_panel_);
  }
  // TabsChange decides when to show it. Outside service mode the panel still exists, only without
  // a place in the layout, because FormActivate and set_range_means call it regardless.
  fit_panel_->setVisible(false);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 6);
  main->setSpacing(6);
  main->addWidget(device);
  main->addLayout(body, 1);
  main->addLayout(buttons);
  main->addWidget(status_);
}

// The log may be null, and an empty csv path turns the record off. The clock is still called for
// each write that has requests, even when nothing is recorded.
void TParamFrm::set_write_record(Log* log, std::filesystem::path csv, Wall_clock clock) {
  log_ = log;
  record_file_ = std::move(csv);
  wall_clock_ = std::move(clock);
}

void TParamFrm::set_range_means(const Range_means* chart) {
  range_means_ = chart;
  fit_panel_->set_range_means(chart);
  // The fit panel handles its own button; these two belong to the calculator and follow the same
  // pointer.
  for (QToolButton* take : take_rx_) take->setEnabled(chart != nullptr);
}

void TParamFrm::TakeRxBtnClick(QLineEdit& rx) {
  if (range_means_ == nullptr) return;
  std::uint32_t address = 0;
  if (!Ksv::hex_field(address_edit_->text().toStdU16String(), address)) {
    prompts_.error(this, Rs::Bad_address);
    return;
  }
  // No reference thermometer is passed, since only the point's r is used here.
  const Ksv::Range_point p = Ksv::take_range_point(*range_means_, address, std::nullopt);
  if (!p.ok()) {
    prompts_.error(this, QString::fromStdU16String(p.error));
    return;
  }
  rx.setText(QString::fromStdU16String(Ksv::fit_number(p.r, 6)));
}

QString TParamFrm::ro1_text() const { return decimal_text(ro1_edit_->text()); }
QString TParamFrm::ro2_text() const { return decimal_text(ro2_edit_->text()); }

void TParamFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring a minimised window sends a spontaneous show event. Running FormActivate for it would
  // reload the fields from stored_, losing what was typed since, and would clear the status line.
  if (!event->spontaneous()) FormActivate();
}

void TParamFrm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Minimising also hides spontaneously; it must not release the link or break off a running
  // sequence.
  if (!event->spontaneous()) FormClose();
}

void TParamFrm::FormActivate() {
  // Settings fill the fields only once, so an address or password the user has entered survives
  // closing and reopening the dialog.
  if (first_showing_) {
    first_showing_ = false;
    // A negative setting wraps when cast: the default -1 becomes 0xFFFFFFFF, the value that
    // WriteBtnClick treats as the broadcast address.
    address_edit_->setText(
        qs(Ksv::hex8(static_cast<std::uint32_t>(settings_.net_params.broadcast))));
    password_edit_->setText(qs(Ksv::hex8(static_cast<std::uint32_t>(settings_.net_params.pass))));
    timer_.set_interval(Ksv::pacing_interval(settings_.timing.timeout, settings_.timing.waiting));
    ro1_edit_->setText(qs(settings_.app.ro1));
    ro2_edit_->setText(qs(settings_.app.ro2));
  }
  // Claimed only if not already held, so a repeated activation does not replace a live claim.
  if (!link_claim_.held())
    link_claim_ = link_.claim(
        {[this](Ksv::Exchange_status code, const std::string& text) { on_link_reply(code, text); },
         {}});
  // The chart's selected range may have changed while the dialog was hidden.
  fit_panel_->refresh_references();
  // The empty text wipes the outcome left from the last showing and hides the progress bar.
  finish_sequence(QString());
  TabsChange();
}

void TParamFrm::FormClose() {
  // A hide without a claim has nothing to save or stop, so repeated calls do nothing.
  if (!link_claim_.held()) return;
  // Saves the fields of the open tab, which TabsChange loads again at the next showing.
  TabsChanging();
  // A sequence must not go on writing to the thermometer after the dialog is gone: its
  // outcome would be seen by no one. The reply to a request already out reaches the main window.
  if (sequence_.running()) {
    timer_.set_enabled(false);
    sequence_.stop();
    finish_sequence(QString());
    // Does nothing when the interrupted sequence was a read, since write_ is then empty.
    record_outcome(Rs::Write_interrupted.toStdString());
  }
  link_claim_.release();
}

void TParamFrm::TabsChanging() {
  for (int i = 0; i < 4; ++i) stored_[current_tab_][i] = field_edits_[i]->text();
}

void TParamFrm::TabsChange() {
  // currentIndex is -1 for a tab widget without a current page; 0 keeps the lookups below within
  // range.
  current_tab_ = tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex();
  const Ksv::Param_tab_info& t = Ksv::param_tab_info(current_tab_);
  QWidget* page = tabs_->widget(current_tab_);
  // Moves the shared fields to the new page. setParent hides a widget, hence the explicit show.
  if (fields_->parentWidget() != page) {
    fields_->setParent(page);
    page->layout()->addWidget(fields_);
    fields_->show();
  }
  for (int i = 0; i < 4; ++i) {
    field_labels_[i]->setText(qs(t.labels[i]));
    field_labels_[i]->setVisible(i < t.visible);
    field_edits_[i]->setVisible(i < t.visible);
    // Hidden fields get their stored text as well, so TabsChanging can save all four without
    // regard to visibility.
    field_edits_[i]->setText(stored_[current_tab_][i]);
    field_edits_[i]->setToolTip(qs(t.hint));
  }
  // Read-only and masking apply to the first field alone, and both are set on each change so that
  // nothing carries over from the previous tab.
  field_edits_[0]->setReadOnly(t.read_only);
  field_edits_[0]->setEchoMode(t.masked ? QLineEdit::Password : QLineEdit::Normal);
  update_buttons();
  service_panel_->setVisible(settings_.app.service && current_tab_ == Ksv::tab_r_coeff);
  fit_panel_->setVisible(settings_.app.service && current_tab_ == Ksv::tab_t_coeff);
}

void TParamFrm::update_buttons() {
  const Ksv::Param_tab_info& t = Ksv::param_tab_info(current_tab_);
  read_button_->setEnabled(t.can_read);
  write_button_->setEnabled(t.can_write);
}

std::array<std::u16string, 4> TParamFrm::field_texts() const {
  std::array<std::u16string, 4> out;
  // Only coefficient texts go through decimal_text; on the other tabs the text is passed on
  // exactly as typed.
  const bool coefficients = current_tab_ == Ksv::tab_t_coeff || current_tab_ == Ksv::tab_r_coeff;
  for (int i = 0; i < 4; ++i)
    out[i] = (coefficients ? decimal_text(field_edits_[i]->text()) : field_edits_[i]->text())
                 .toStdU16String();
  return out;
}

void TParamFrm::ReadBtnClick() {
  Ksv::Param_requests r = Ksv::build_read(current_tab_, address_edit_->text().toStdU16String());
  if (!r.ok()) {
    prompts_.error(this, qs(r.error));
    return;
  }
  // Emptied only after the request was accepted, so a bad address costs the user nothing. Old
  // values must not stay, or after a failed read they would look like the thermometer's answer.
  for (int i = 0; i < 4; ++i) {
    stored_[current_tab_][i].clear();
    field_edits_[i]->clear();
  }
  start_sequence(std::move(r.queue));
}

void TParamFrm::WriteBtnClick() {
  Ksv::Param_requests r = Ksv::build_write(current_tab_, address_edit_->text().toStdU16String(),
                                           password_edit_->text().toStdU16String(), field_texts());
  if (!r.ok()) {
    prompts_.error(this, qs(r.error));
    return;
  }
  // The broadcast address reaches every thermometer of the network at once: one slip would
  // give them all the same coefficients, address or password.
  constexpr std::uint32_t every_thermometer = 0xFFFFFFFFu;
  // Anything but a clear yes returns before write_ is created, so a declined broadcast leaves no
  // record.
  if (!r.queue.empty() && r.address == every_thermometer &&
      prompts_.question(this, Rs::Write_to_all_query) != Prompt_service::Answer::yes)
    return;
  if (!r.queue.empty()) {
    // Filled before the sequence starts, since replies and failures during it already add to or
    // consume the record.
    write_.emplace();
    write_->time = wall_clock_();
    write_->address = r.address;
    write_->what = Ksv::param_tab_info(current_tab_).caption;
    write_->written = std::move(r.written);
    if (current_tab_ == Ksv::tab_t_coeff) {
      std::array<QString, 4> fields;
      // The raw field texts are used, because comment_for compares them with the exact texts of
      // the fit.
      for (int i = 0; i < 4; ++i) fields[i] = field_edits_[i]->text();
      write_->comment = fit_panel_->comment_for(fields);
    }
    // The user can switch tabs while requests are going out, so the final check needs the tab the
    // write began on, not current_tab_.
    write_tab_ = current_tab_;
  }
  start_sequence(std::move(r.queue));
}

void TParamFrm::start_sequence(std::deque<std::string> requests) {
  // If the sequence does not accept the queue, nothing is shown, disabled or sent.
  if (!sequence_.start(std::move(requests))) return;
  status_text_->clear();
  progress_->setMaximum(static_cast<int>(sequence_.length()));
  progress_->setValue(1);
  progress_->show();
  read_button_->setEnabled(false);
  write_button_->setEnabled(false);
  // The first request goes out at once; the timer paces only those after it.
  send_next_cmd();
}

void TParamFrm::send_next_cmd() {
  // The timer is stopped on entry and started again only after a successful send, so it acts as a
  // one-shot delay between requests.
  timer_.set_enabled(false);
  if (!sequence_.running()) return;
  const std::optional<std::string> request = sequence_.take_next();
  // Reached one interval after the last request was sent, which leaves time for its reply to fill
  // read_back before the comparison.
  if (!request) {
    const bool coefficients = write_tab_ == Ksv::tab_t_coeff || write_tab_ == Ksv::tab_r_coeff;
    if (write_ && coefficients && !Ksv::coeffs_match(write_->written, write_->read_back)) {
      // The thermometer holds other coefficients than it was sent.
      finish_sequence(Rs::Error);
      // Joins the texts with single spaces and no leading one: "a" and "b" become "a b".
      const auto joined = [](const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& t : v) out += (out.empty() ? "" : " ") + t;
        return out;
      };
      // Must come before record_outcome, which empties write_.
      if (log_ != nullptr)
        log_->write("coefficients mismatch: " + Ksv::u16_to_utf8(Ksv::hex8(write_->address)) +
                    " written " + joined(write_->written) + ", read " + joined(write_->read_back));
      record_outcome("mismatch");
      prompts_.error(this, Rs::Coeffs_mismatch);
      return;
    }
    finish_sequence(Rs::Done);
    record_outcome("ok");
    return;
  }
  // Clamped because QProgressBar ignores a value above its maximum.
  progress_->setValue(static_cast<int>(std::min(sequence_.position(), sequence_.length())));
  const Ksv::Exchange_status code = link_.send(*request);
  // This status covers only the sending; the thermometer's answer is judged later in
  // on_link_reply.
  if (code != Ksv::ok)
    fail_sequence(Ksv::outcome_message(code));
  else
    timer_.set_enabled(true);
}

void TParamFrm::on_link_reply(Ksv::Exchange_status code, const std::string& text) {
  const Ksv::Reply_verdict v = Ksv::judge_reply(code, text, stats_);
  if (v.failed) {
    fail_sequence(v.message());
    return;
  }
  // There are four fields, so a verdict may carry at most four values.
  for (std::size_t i = 0; i < v.values.size(); ++i) field_edits_[i]->setText(qs(v.values[i]));
  // Replies without values leave read_back alone. One with values replaces it, so the final check
  // compares against the latest values read, not a pile of all replies.
  if (write_ && !v.values.empty()) {
    write_->read_back.clear();
    for (const std::u16string& t : v.values) write_->read_back.push_back(Ksv::u16_to_utf8(t));
  }
}

// The timer and the sequence are stopped first so that no further request goes out, and the
// outcome is recorded before the message appears.
void TParamFrm::fail_sequence(const std::u16string& message) {
  timer_.set_enabled(false);
  sequence_.stop();
  finish_sequence(Rs::Error);
  record_outcome(Ksv::u16_to_utf8(message));
  prompts_.error(this, qs(message));
}

void TParamFrm::record_outcome(const std::string& outcome) {
  if (!write_) return;
  // The record is taken out of write_ before anything else, so a write is recorded at most once
  // and a later read cannot inherit it, even when no file is set.
  Ksv::Write_record r = std::move(*write_);
  write_.reset();
  if (record_file_.empty()) return;
  r.outcome = outcome;
  const std::string error = Ksv::append_calibration_record(record_file_, r);
  // A failed record is only logged; the outcome of the write itself is not affected.
  if (!error.empty() && log_ != nullptr)
    log_->write("calibration record not written: " + record_file_.string() + ": " + error);
}

void TParamFrm::finish_sequence(const QString& text) {
  status_text_->setText(text);
  progress_->hide();
  // Restores the buttons by what the current tab permits instead of enabling both. The sequence
  // itself must already be stopped or used up by the caller.
  update_buttons();
}

void TParamFrm::CalcBtnClick() {
  // This order is shared with the arguments of calibrate and with bad_field: a bad_field of 2 puts
  // the focus on edRx1.
  QLineEdit* const fields[4] = {ro1_edit_, ro2_edit_, rx1_edit_, rx2_edit_};
  std::u16string texts[4];
  for (int i = 0; i < 4; ++i) texts[i] = decimal_text(fields[i]->text()).toStdU16String();
  const Ksv::Calibration c = Ksv::calibrate(texts[0], texts[1], texts[2], texts[3]);
  if (!c.ok()) {
    prompts_.error(this, qs(c.error));
    // Where the user is to correct it.
    if (c.bad_field >= 0) {
      fields[c.bad_field]->setFocus();
      fields[c.bad_field]->selectAll();
    }
    return;
  }
  // The calculator is visible only on the R coefficient tab, so the results land in that tab's
  // first two fields and reach the thermometer only through a write.
  field_edits_[0]->setText(qs(c.a));
  field_edits_[1]->setText(qs(c.b));
}

void TParamFrm::SetDefCoeffActionExecute() {
  // The shortcut works in the whole window, so on other tabs it must not overwrite their fields.
  if (current_tab_ != Ksv::tab_t_coeff) return;
  const auto d = Ksv::default_t_coeffs();
  for (int i = 0; i < 4; ++i) field_edits_[i]->setText(qs(d[i]));
}
