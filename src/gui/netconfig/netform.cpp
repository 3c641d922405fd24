/*
 * Runs the dialog in which a network configuration is edited as rows of address and description.
 * accepted_ is the configuration in force, and working_ is a copy renewed from it each time the
 * dialog is shown. Edits, pastes and opened files change only the text in the grid; OK has that
 * text checked, and only a good result replaces accepted_, so Cancel needs no undo. The number of
 * rows is taken from net_nodes_ at the first show, so it must be set before that. Key presses pass
 * through eventFilter() before the grid sees them.
 */
#include "gui/netconfig/netform.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/netconfig/net_config.h"
#include "core/netconfig/net_grid.h"
#include "core/text/text.h"
#include "gui/common/char_filter.h"
#include "gui/common/dialog_font.h"
#include "gui/common/file_path.h"
#include "gui/common/filled_header.h"
#include "gui/common/prompt_service.h"
#include "gui/common/screen_fit.h"
#include "gui/common/texts.h"

namespace {

constexpr int address_column = 0;
constexpr int description_column = 1;

// What may be typed into an address cell: hexadecimal digits and the prefixes people try.
bool address_char(QChar c) {
  // Judges single characters only; whether the whole text is an address is decided by
  // validate_grid() at OK.
  return Char_filter::hex_digit(c) || c == QLatin1Char('.') || c == QLatin1Char('$') ||
         c == QLatin1Char('#');
}

// Draws only the right and bottom lines, so neighbouring sections share one line instead of
// showing two. It changes the pen, which callers with a borrowed painter must restore.
void paint_fixed(QPainter& p, const QPalette& pal, const QRect& rect, const QString& text) {
  p.fillRect(rect, pal.color(QPalette::ToolTipBase));
  p.setPen(pal.color(QPalette::Mid));
  p.drawLine(rect.topRight(), rect.bottomRight());
  p.drawLine(rect.bottomLeft(), rect.bottomRight());
  p.setPen(pal.color(QPalette::ToolTipText));
  p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Row numbers and column headers in the tooltip colour, text centred on one line.
class Fixed_header : public Filled_header {
 public:
  using Filled_header::Filled_header;

 protected:
  // Replaces the section drawing of the base class, so nothing but the text and the two lines
  // appears. The painter is shared by the sections, hence save and restore.
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    if (!rect.isValid()) return;
    p->save();
    paint_fixed(*p, palette(), rect,
                model()->headerData(section, orientation(), Qt::DisplayRole).toString());
    p->restore();
  }
};

// The address cell's editor gets the same key filter as the grid.
class Address_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
      editor->installEventFilter(new Char_filter(editor, address_char, Rs::Address_chars_hint));
    return editor;
  }
};

}  // namespace

// The grid, with what the dialog needs of the view's protected side.
class Net_grid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  bool editing() const { return state() == EditingState; }
  // Takes the text of an open cell editor into the grid and closes the editor.
  void commit_editor() {
    // indexWidget() gives the open editor of the current cell, or null when there is none, and
    // then nothing happens. The text is committed first because closing alone would drop it;
    // NoHint keeps the view from moving on to another cell.
    if (QWidget* editor = indexWidget(currentIndex())) {
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
};

// Creates the grid with no rows; FormActivate() adds them. The installed filters send the events
// of the grid and its corner to eventFilter().
void TNetFrm::build_grid() {
  grid_ = new Net_grid(0, 2, this);
  grid_->setObjectName(QStringLiteral("Grid"));
  const QFont f = dialog_font(12, true);
  grid_->setFont(f);
  // The headers are replaced before they are set up, since the fonts, sizes and resize modes below
  // belong to the header object in place at that time.
  grid_->setHorizontalHeader(new Fixed_header(Qt::Horizontal, grid_));
  grid_->setVerticalHeader(new Fixed_header(Qt::Vertical, grid_));
  grid_->horizontalHeader()->setFont(f);
  grid_->verticalHeader()->setFont(f);
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->verticalHeader()->setSectionsClickable(true);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->setFixedWidth(32);
  grid_->setHorizontalHeaderLabels({Rs::Address, Rs::Description});
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Any key opens an editor and becomes its first character, so eventFilter() has to refuse bad
  // characters before an editor, with its own filter, exists.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setTabKeyNavigation(true);
  grid_->setWordWrap(false);
  // Set for the address column only; descriptions take any text.
  grid_->setItemDelegateForColumn(address_column, new Address_delegate(grid_));
  // The corner cell "#": clicking it does nothing.
  grid_->setCornerButtonEnabled(false);
  // QTableView has no accessor for its corner button, so it is looked up among the children. The
  // pointer may be null and is checked before use.
  corner_ = grid_->findChild<QAbstractButton*>();
  if (corner_) corner_->installEventFilter(this);
  grid_->installEventFilter(this);
}

void TNetFrm::add_shortcuts() {
  // A QAction's shortcut works only once the action is added to a widget, here the dialog, so it
  // applies wherever the focus is in this window. The handlers that need the grid check the focus
  // themselves.
  const auto action = [this](const char* name, QList<QKeySequence> keys, void (TNetFrm::*run)()) {
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, run);
    addAction(a);
  };
  action("CopyAction",
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
         &TNetFrm::CopyActionExecute);
  action("PasteAction",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
         &TNetFrm::PasteActionExecute);
  action("OpenAction", {QKeySequence(Qt::CTRL | Qt::Key_O)}, &TNetFrm::OpenActionExecute);
  action("SaveAction", {QKeySequence(Qt::CTRL | Qt::Key_S)}, &TNetFrm::SaveActionExecute);
}

TNetFrm::TNetFrm(QWidget* parent, Prompt_service& prompts) : QDialog(parent), prompts_(prompts) {
  setWindowTitle(Rs::Net_config_title);
  set_close_only_border(this);

  auto* text = new QLabel(Rs::Net_config_hint, this);
  text->setObjectName(QStringLiteral("StaticText1"));
  text->setWordWrap(true);

  build_grid();

  open_button_ = new QPushButton(Rs::Open, this);
  open_button_->setObjectName(QStringLiteral("OpenBtn"));
  save_button_ = new QPushButton(Rs::Save, this);
  save_button_->setObjectName(QStringLiteral("SaveBtn"));
  ok_button_ = new QPushButton(Rs::Ok, this);
  ok_button_->setObjectName(QStringLiteral("OkBtn"));
  cancel_button_ = new QPushButton(Rs::Cancel, this);
  cancel_button_->setObjectName(QStringLiteral("CancelBtn"));
  // Enter belongs to the grid: it must not accept the dialog.
  for (QPushButton* b : {open_button_, save_button_, ok_button_, cancel_button_}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
  }
  connect(ok_button_, &QPushButton::clicked, this, &TNetFrm::OkBtnClick);
  connect(cancel_button_, &QPushButton::clicked, this, &TNetFrm::reject);
  connect(open_button_, &QPushButton::clicked, this, &TNetFrm::OpenActionExecute);
  connect(save_button_, &QPushButton::clicked, this, &TNetFrm::SaveActionExecute);

  add_shortcuts();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(open_button_);
  buttons->addWidget(save_button_);
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel_button_);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(8, 8, 8, 8);
  main->addWidget(text);
  // The stretch of 1 gives the grid the extra height when the dialog grows.
  main->addWidget(grid_, 1);
  main->addLayout(buttons);
  resize(485, 361);
  Screen_fit::install(*this);
}

// A negative count becomes 0. The value is read at the first show only; a later call does not
// change the rows.
void TNetFrm::set_net_nodes(int n) { net_nodes_ = std::max(0, n); }

// Reaches the grid at the next show, when working_ is copied from it.
void TNetFrm::set_config(const Net_config& c) { accepted_ = c; }

// A cell that was never filled has no item and reads as empty text.
QString TNetFrm::cell(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  return item ? item->text() : QString();
}

void TNetFrm::set_cell(int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid_->item(row, column))
    item->setText(text);
  else
    grid_->setItem(row, column, new QTableWidgetItem(text));
}

void TNetFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Refilling the grid then would throw away edits in progress.
  if (!event->spontaneous()) FormActivate();
}

void TNetFrm::FormActivate() {
  // Done once, so column widths the user has changed survive closing and reopening the dialog.
  if (first_activation_) {
    first_activation_ = false;
    grid_->setRowCount(net_nodes_);
    // Room for eight digits also in a face wider than Tahoma.
    const int digits = grid_->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDD")) + 12;
    // At least 72 pixels: digits 7 wide need 56 + 12 = 68 and get 72, digits 9 wide need 72 + 12 =
    // 84 and get 84.
    grid_->setColumnWidth(address_column, std::max(72, digits));
    grid_->setColumnWidth(description_column, 340);
  }
  // Starts afresh from the accepted configuration, which drops whatever a cancelled run left in
  // the grid.
  working_ = accepted_;
  fill_grid();
  grid_->setCurrentCell(0, address_column);
  grid_->setFocus();
}

void TNetFrm::fill_grid() {
  const int rows = grid_->rowCount();
  // The shorter of the two counts. With 5 rows and 3 nodes, rows 0 to 2 are filled and rows 3 and
  // 4 blanked; with 8 nodes, only the first 5 are shown.
  const int d = std::min(static_cast<int>(working_.size()), rows);
  for (int i = 0; i < d; ++i) {
    set_cell(i, address_column,
             QString::fromStdU16String(Ksv::hex8(working_.address(static_cast<unsigned>(i)))));
    set_cell(i, description_column,
             QString::fromStdU16String(working_.description(static_cast<unsigned>(i))));
  }
  // The cells keep their text between shows, so the rest must be emptied or old nodes would remain
  // visible.
  for (int i = d; i < rows; ++i) {
    set_cell(i, address_column, QString());
    set_cell(i, description_column, QString());
  }
}

void TNetFrm::OkBtnClick() {
  // An open editor holds text the grid does not have yet.
  grid_->commit_editor();
  std::vector<Ksv::Grid_row> rows;
  for (int r = 0; r < grid_->rowCount(); ++r)
    rows.push_back(
        {cell(r, address_column).toStdU16String(), cell(r, description_column).toStdU16String()});
  // Every row goes in, blank ones too, so that check.row can be used directly as a grid row below.
  const Ksv::Grid_check check = Ksv::validate_grid(rows, working_);
  if (check.result == Ksv::grid_ok) {
    // The former configuration ends up in working_, where the next show overwrites it.
    std::swap(accepted_, working_);
    accept();
    return;
  }
  // The dialog stays open. The cursor goes to the address of the reported row before the message
  // appears, so the user sees which cell is meant.
  grid_->setFocus();
  grid_->setCurrentCell(static_cast<int>(check.row), address_column);
  prompts_.message(this, QString::fromStdU16String(Ksv::grid_message(check.result)));
}

void TNetFrm::OpenActionExecute() {
  Prompt_service::File_dialog d;
  d.title = Rs::Open_net_config_title;
  d.filters = {Rs::Net_config_filter, Rs::All_files_filter};
  d.default_suffix = QStringLiteral("ncf");
  const std::optional<QString> file = prompts_.open_file(this, d);
  // No file chosen: the grid stays as it was.
  if (!file) return;
  std::vector<std::u16string> lines;
  const Ksv::Load_result read = Ksv::read_config_file(to_path(*file), lines);
  // Handled before the general failure below, because it has a message of its own.
  if (read.state == Ksv::Load_result::State::not_understood) {
    // The grid keeps what it had: nothing of the user's is replaced by a misread.
    prompts_.error(this, Rs::Net_config_not_understood.arg(*file));
    return;
  }
  if (!read.read()) {
    const std::string why =
        read.missing() ? QFile::encodeName(*file).toStdString() + ": no such file" : read.reason;
    prompts_.error(this, Rs::Open_net_config_failed + QString::fromUtf8(why));
    return;
  }
  const int rows = grid_->rowCount();
  // The file is a flat list in which address and description lines alternate. With 7 lines and 10
  // rows, 7 / 2 gives 3 nodes and the unpaired last line is ignored; nodes beyond the last row are
  // dropped as well.
  const int e =
      static_cast<int>(std::min<std::size_t>(lines.size() / 2, static_cast<std::size_t>(rows)));
  for (int i = 0; i < e; ++i) {
    // The text goes in as read, past the key filter; OK checks it like typed text.
    set_cell(i, address_column, QString::fromStdU16String(lines[2 * static_cast<std::size_t>(i)]));
    set_cell(i, description_column,
             QString::fromStdU16String(lines[2 * static_cast<std::size_t>(i) + 1]));
  }
  // Rows beyond the file's nodes are emptied, so the grid does not mix two configurations.
  for (int i = e; i < rows; ++i) {
    set_cell(i, address_column, QString());
    set_cell(i, description_column, QString());
  }
}

void TNetFrm::SaveActionExecute() {
  Prompt_service::File_dialog d;
  d.title = Rs::Save_net_config_title;
  d.filters = {Rs::Net_config_filter, Rs::All_files_filter};
  d.default_suffix = QStringLiteral("ncf");
  d.confirm_overwrite = true;
  const std::optional<QString> file = prompts_.save_file(this, d);
  if (!file) return;
  // Without this the file would lack the text still in an open editor. It follows the file choice,
  // so this method commits nothing when the user cancels.
  grid_->commit_editor();
  std::vector<std::u16string> lines;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    lines.push_back(cell(r, address_column).toStdU16String());
    lines.push_back(cell(r, description_column).toStdU16String());
  }
  const Ksv::Save_result saved = Ksv::save_config_file(to_path(*file), lines);
  if (saved.failed())
    prompts_.error(this, Rs::Save_net_config_failed + QString::fromStdString(saved.reason));
}

void TNetFrm::CopyActionExecute() {
  // While a cell is being edited the focus is in its editor, not the grid, so this does not act on
  // the cell beneath.
  if (!grid_->hasFocus()) return;
  const QModelIndex i = grid_->currentIndex();
  // Takes the current cell only, whatever the selection, into a buffer of the dialog's own; the
  // system clipboard is not touched.
  copy_buffer_ = i.isValid() ? cell(i.row(), i.column()) : QString();
}

void TNetFrm::PasteActionExecute() {
  // An empty buffer is not pasted, so pasting cannot blank a cell.
  if (!grid_->hasFocus() || copy_buffer_.isEmpty()) return;
  const QModelIndex i = grid_->currentIndex();
  if (i.isValid()) set_cell(i.row(), i.column(), copy_buffer_);
}

void TNetFrm::DeleteActionExecute() {
  if (!grid_->hasFocus()) return;
  // Empties the texts of the selected cells; the rows themselves stay, as their number is fixed by
  // the nodes.
  for (const QTableWidgetSelectionRange& r : grid_->selectedRanges())
    for (int row = r.topRow(); row <= r.bottomRow(); ++row)
      for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) set_cell(row, col, QString());
}

bool TNetFrm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the button from painting itself over the "#", which is drawn like the
  // headers.
  if (watched == corner_ && event->type() == QEvent::Paint) {
    QPainter p(corner_);
    paint_fixed(p, grid_->palette(), corner_->rect(), QStringLiteral("#"));
    return true;
  }
  // With an editor open, keys it leaves unhandled can travel up to the grid; they must not delete
  // the selected cells.
  if (watched == grid_ && event->type() == QEvent::KeyPress && !grid_->editing()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The Del of the numeric keypad is the same key.
    if (key->key() == Qt::Key_Delete &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      DeleteActionExecute();
      return true;
    }
    // Filters the key that would open an editor on an address. Combinations with Ctrl or Alt are
    // commands rather than text and go through.
    if (grid_->currentColumn() == address_column &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !Char_filter::passes(key->text(), address_char)) {
      // Under the cell typed into.
      Char_filter::tell_refused(grid_->viewport(), Rs::Address_chars_hint,
                                grid_->visualRect(grid_->currentIndex()));
      // Consumes the key, so no editor opens with the refused character.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
