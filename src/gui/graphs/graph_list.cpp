/*
 * Shows the store's graphs as a table, one row per graph, and turns mouse presses into changes of
 * link, colour, visibility and selection. Cells hold only text; Cell_delegate and Graph_header
 * send the painting back to the list, which reads colour, visibility and alarm state as it draws.
 * The event filter on the grid's viewport passes presses to GridMouseDown. A link is chosen in a
 * combo box laid over the cell, whose closing ends in cbLinkCloseUp. A parameter named row counts
 * from 1, while the grid and the store count from 0, so row r is store index r - 1.
 */
#include "gui/graphs/graph_list.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/data/graph_limits.h"
#include "core/netconfig/net_config.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/contrast.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/graph_icons.h"

namespace {

// Start widths in pixels, in column order, 316 in total. They also set the grid's minimum width,
// and column_widths compares against them to tell whether the user has changed anything.
const int own_widths[Graph_list::column_count] = {32, 100, 48, 32, 80, 24};
constexpr int row_height = 24;

// Leaves the whole cell to Graph_list::draw_cell, so the style's own selection and focus drawing
// does not appear. The model's row is raised by one to the list's counting.
class Cell_delegate : public QStyledItemDelegate {
 public:
  Cell_delegate(Graph_list& list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    list_.draw_cell(*painter, option.rect, index.column(), index.row() + 1);
  }

 private:
  Graph_list& list_;
};

QFont grid_font() {
  QFont f;
  f.setFamilies({QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
                 QStringLiteral("Liberation Mono"), QStringLiteral("Monospace")});
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(13);
  return f;
}

}  // namespace

// A cell of the grid, its tooltip made when the view asks for it: its column's hint, or the
// stability of the graph in its row now (no tooltip stored in each of 600,000 cells).
class Graph_list::Cell : public QTableWidgetItem {
 public:
  Cell(const Graph_list& list, int col, const QString& text)
      : QTableWidgetItem(text), list_(list), col_(col) {}
  QVariant data(int role) const override {
    if (role != Qt::ToolTipRole) return QTableWidgetItem::data(role);
    // The hints are looked up at the time of asking; before init_graph_list has filled them the
    // tooltip is empty.
    if (col_ != col_stable) return col_ < list_.hints_.size() ? list_.hints_[col_] : QString();
    const Data_ptr g = list_.graph_of_row(row() + 1);
    return g && list_.stability_tip_ ? list_.stability_tip_(g->id()) : QString();
  }

 private:
  const Graph_list& list_;
  int col_;
};

void Link_combo::showPopup() {
  // QComboBox opens no list without entries; such a list counts as closed at once.
  if (count() == 0) {
    // Queued, so that cbLinkCloseUp runs after the mouse handler that opened the box has finished.
    // With no entry to pick, it merely hides the box.
    QMetaObject::invokeMethod(this, &Link_combo::closed_up, Qt::QueuedConnection);
    return;
  }
  QComboBox::showPopup();
  // The list's window hides however the list closes; QComboBox sets the picked entry only
  // after it has hidden the list, hence the queued signal.
  if (popup_ == nullptr && view() != nullptr) {
    // The view sits in its popup window once the list has been shown, so the filter goes on after
    // the first opening. The null test keeps it to one installation.
    popup_ = view()->window();
    popup_->installEventFilter(this);
  }
}

// Only watches: the event goes on to QComboBox, which still needs it.
bool Link_combo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup_ && event->type() == QEvent::Hide)
    QMetaObject::invokeMethod(this, &Link_combo::closed_up, Qt::QueuedConnection);
  return QComboBox::eventFilter(watched, event);
}

Graph_header::Graph_header(Graph_list& list, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), list_(list) {}

// The save and restore keep the pen and font set by draw_header from leaking into whatever is
// painted next with this painter.
void Graph_header::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  painter->save();
  list_.draw_header(*painter, rect, logical_index);
  painter->restore();
}

Graph_list::Graph_list(QWidget* parent, Data_store& store, const Net_config& config,
                       Prompt_service& prompts)
    : QWidget(parent), store_(store), config_(config), prompts_(prompts) {
  add_btn_ = new QPushButton(Rs::Add_graph, this);
  add_btn_->setToolTip(Rs::Add_graph_hint);
  del_btn_ = new QPushButton(Rs::Delete_graph, this);
  del_btn_->setToolTip(Rs::Delete_graph_hint);

  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("Grid"));
  grid_->setColumnCount(column_count);
  grid_->setFont(grid_font());
  grid_->setHorizontalHeader(new Graph_header(*this, grid_));
  // Columns are widened by dragging their borders (a long description, a large font).
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->horizontalHeader()->setMinimumSectionSize(16);
  grid_->horizontalHeader()->setFixedHeight(row_height);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(row_height);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setFocusPolicy(Qt::NoFocus);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The panel is sized for the columns plus the bar; keeping the bar shown fills that room
  // instead of leaving a bare strip beside the last column while the rows still fit.
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setItemDelegate(new Cell_delegate(*this, grid_));
  grid_->setMouseTracking(true);
  // Mouse events of a scroll area arrive at its viewport, not at the table itself, so the filter
  // has to sit there.
  grid_->viewport()->installEventFilter(this);

  // A child of the list, not of the viewport: GridMouseDown must map the cell's position before
  // placing it.
  link_box_ = new Link_combo(this);
  link_box_->setObjectName(QStringLiteral("cbLink"));
  link_box_->setFont(grid_font());
  link_box_->setMaxVisibleItems(24);
  link_box_->hide();

  context_menu_ = new QMenu(this);
  context_menu_->setObjectName(QStringLiteral("GridPopup"));
  limits_action_ = context_menu_->addAction(Rs::Limits_action);
  limits_action_->setObjectName(QStringLiteral("LimitsAction"));
  // The row is read when the action is triggered; GridMouseDown has stored it just before opening
  // the menu.
  connect(limits_action_, &QAction::triggered, this, [this] { emit limits_requested(menu_row_); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_btn_);
  buttons->addWidget(del_btn_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addWidget(grid_);

  int width = 0;
  for (int w : own_widths) width += w;
  // Room for the frame and a vertical scroll bar, so the columns never need scrolling sideways.
  grid_->setMinimumWidth(width + 2 * grid_->frameWidth() +
                         grid_->verticalScrollBar()->sizeHint().width());
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    // The drag follows the list's own moves: the chooser stays on its cell.
    cancel_link_choice();
    emit columns_resized();
  });

  connect(add_btn_, &QPushButton::clicked, this, &Graph_list::AddBtnClick);
  connect(del_btn_, &QPushButton::clicked, this, &Graph_list::DelBtnClick);
  connect(link_box_, &Link_combo::closed_up, this, &Graph_list::cbLinkCloseUp);
}

// The padded text of a link, used both in the link column and in the chooser, so a picked entry
// can be copied into the cell as it is. An id without a caption gives an empty string, without the
// padding.
QString Graph_list::link_caption(Series_id id) {
  const std::string caption = Ksv::series_caption(id);
  if (caption.empty()) return {};
  return QLatin1Char(' ') + QString::fromStdString(caption) + QStringLiteral("  ");
}

// Sets up the header and the hints, then makes the rows. The header items' texts are not painted,
// since Graph_header draws the sections itself, but their tooltips are used.
void Graph_list::init_graph_list() {
  const QStringList headers = {QStringLiteral("#"), Rs::Link_column,  Rs::Color_column,
                               Rs::Visible_column,  Rs::Value_column, Rs::Stability_column};
  hints_ = {QString(), Rs::Link_hint, Rs::Color_hint, Rs::Visible_hint, Rs::Value_hint, QString()};
  for (int c = 0; c < column_count; ++c) {
    auto* item = new QTableWidgetItem(headers[c]);
    item->setToolTip(hints_[c]);
    grid_->setHorizontalHeaderItem(c, item);
    grid_->setColumnWidth(c, own_widths[c]);
  }
  fill_graph_rows();
}

// Returns an empty vector while all columns have their start widths. With only the first column
// dragged to 40 it returns {40, 100, 48, 32, 80, 24}.
std::vector<std::int32_t> Graph_list::column_widths() const {
  std::vector<std::int32_t> out;
  bool own = true;
  for (int c = 0; c < column_count; ++c) {
    out.push_back(grid_->columnWidth(c));
    own = own && out.back() == own_widths[c];
  }
  return own ? std::vector<std::int32_t>{} : out;
}

// A vector of the wrong length changes nothing; that includes the empty one that column_widths
// returns for the start widths.
void Graph_list::set_column_widths(const std::vector<std::int32_t>& widths) {
  if (widths.size() != static_cast<std::size_t>(column_count)) return;
  // Keeps sectionResized silent, so widths set by the program do not come back as columns_resized.
  const QSignalBlocker quiet(grid_->horizontalHeader());
  for (int c = 0; c < column_count; ++c) grid_->setColumnWidth(c, widths[c]);
}

// Makes all rows anew from the store. Going through zero rows first deletes the old cells, and
// with them any value and stability texts, hence the cleared flag. The selected row number is left
// as it is.
void Graph_list::fill_graph_rows() {
  values_written_ = false;
  grid_->setRowCount(0);
  grid_->setRowCount(static_cast<int>(store_.size()));
  int n = 0;
  for (const Data_ptr& g : store_) make_row(n++, g->id());
}

// Here index counts from 0, so index 3 is numbered "4". The grid takes ownership of the cells and
// deletes those they replace. Colour and visibility get no text because draw_cell takes them from
// the graph.
void Graph_list::make_row(int index, Series_id id) {
  // Filled before they join the grid, so that each tells the view once.
  for (int c = 0; c < column_count; ++c) {
    const QString text = c == col_number ? QString::number(index + 1)
                         : c == col_link ? link_caption(id)
                                         : QString();
    grid_->setItem(index, c, new Cell(*this, c, text));
  }
}

// Empties the value and stability columns. The flag spares the walk over all rows when nothing has
// been written since the last blanking, and the test for empty text spares the view a change
// notice per cell.
void Graph_list::blank_values() {
  if (!values_written_) return;
  values_written_ = false;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    for (const int c : {col_value, col_stable}) {
      QTableWidgetItem* item = grid_->item(r, c);
      if (item != nullptr && !item->text().isEmpty()) item->setText(QString());
    }
  }
}

int Graph_list::row_count() const { return grid_->rowCount(); }

QString Graph_list::cell_text(int col, int row) const {
  const QTableWidgetItem* item = grid_->item(row - 1, col);
  return item ? item->text() : QString();
}

void Graph_list::set_value_text(int row, const QString& text) {
  if (QTableWidgetItem* item = grid_->item(row - 1, col_value)) {
    item->setText(text);
    // The flag is only ever raised here: writing an empty text must not lower it, as other rows
    // may still show values.
    values_written_ = values_written_ || !text.isEmpty();
  }
}

void Graph_list::set_stability_text(int row, const QString& mark) {
  QTableWidgetItem* item = grid_->item(row - 1, col_stable);
  // An unchanged mark is not set again, which saves a change notice and a repaint.
  if (item != nullptr && item->text() != mark) {
    item->setText(mark);
    values_written_ = values_written_ || !mark.isEmpty();
  }
}

QString Graph_list::cell_tip(int col, int row) const {
  const QTableWidgetItem* item = grid_->item(row - 1, col);
  return item ? item->toolTip() : QString();
}

void Graph_list::set_editing_enabled(bool on) {
  add_btn_->setEnabled(on);
  del_btn_->setEnabled(on);
}

// Closes the chooser without taking its entry. The flag must fall before hidePopup: hiding the
// list queues closed_up, and cbLinkCloseUp then finds the flag clear and returns.
void Graph_list::cancel_link_choice() {
  if (!link_open_) return;
  link_open_ = false;
  link_box_->hidePopup();
  link_box_->hide();
}

// Rows below 1 give a null pointer, so the subtraction cannot wrap round to a huge unsigned index.
Data_ptr Graph_list::graph_of_row(int row) const {
  return row >= 1 ? store_.at(static_cast<unsigned>(row - 1)) : Data_ptr();
}

// In the viewport's coordinates; an empty rectangle if there is no such cell.
QRect Graph_list::cell_rect(int col, int row) const {
  const QTableWidgetItem* item = grid_->item(row - 1, col);
  return item ? grid_->visualItemRect(item) : QRect();
}

void Graph_list::draw_header(QPainter& p, const QRect& rect, int col) const {
  p.fillRect(rect, grid_->palette().color(QPalette::ToolTipBase));
  p.setPen(grid_->palette().color(QPalette::Mid));
  p.drawLine(rect.bottomLeft(), rect.bottomRight());
  p.drawLine(rect.topRight(), rect.bottomRight());
  if (col == col_number || col == col_stable) {
    p.setFont(grid_->font());
    p.setPen(readable_on(grid_->palette().color(QPalette::ToolTipBase),
                         grid_->palette().color(QPalette::ToolTipText)));
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
               col == col_number ? QStringLiteral("#") : Rs::Stable_mark);
    return;
  }
  // The icons begin at 0 with the link, the columns at 0 with the number, hence the shift by one:
  // the link column 1 takes image 0, the value column 4 image 3.
  const QPixmap icon = Graph_icons::grid_image(col - 1);
  p.drawPixmap(rect.left() + (rect.width() - icon.width()) / 2, rect.top(), icon);
}

// Paints one cell completely, background included. The order of the choices gives the precedence:
// the selection covers the number column's tint, and an alarm covers both in the value column, so
// it stays visible in the selected row.
void Graph_list::draw_cell(QPainter& p, const QRect& rect, int col, int row) const {
  p.save();
  p.setFont(grid_->font());
  QColor background = grid_->palette().color(QPalette::Base);
  if (row == selected_row_)
    background = highlight_color();
  else if (col == col_number)
    background = grid_->palette().color(QPalette::ToolTipBase);
  const Data_ptr g = graph_of_row(row);
  if (col == col_value && g && limits_ != nullptr && limits_->alarmed(g->id()))
    background = alarm_color();
  p.fillRect(rect, background);
  // The fixed colours (the selected row, the alarm) keep their values under a dark palette;
  // their text does not take the palette's pale text colour then.
  p.setPen(readable_on(background, grid_->palette().color(QPalette::Text)));
  switch (col) {
    case col_number:
      p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, cell_text(col, row));
      break;
    case col_stable:
      p.setPen(readable_tint(background, QColor(0, 128, 0)));
      p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, cell_text(col, row));
      break;
    case col_link:
    case col_value:
      p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cell_text(col, row));
      break;
    case col_colour:
      if (g) {
        // A 48 x 24 cell leaves a swatch of 40 x 16. drawRect with a one pixel pen covers one
        // pixel more than its rectangle each way, so the outline is shrunk by one to lie on the
        // swatch's edge.
        const QRect swatch = rect.adjusted(4, 4, -4, -4);
        p.fillRect(swatch, Qcp_chart::to_qcolor(g->color()));
        p.setPen(Qt::black);
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
      }
      break;
    case col_visible:
      if (g) {
        const QPixmap icon =
            Graph_icons::grid_image(g->visible() ? Graph_icons::shown : Graph_icons::hidden);
        p.drawPixmap(rect.left() + (rect.width() - icon.width()) / 2, rect.top(), icon);
      }
      break;
    default:
      break;
  }
  p.restore();
}

bool Graph_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QModelIndex index = grid_->indexAt(me->position().toPoint());
    if (index.isValid()) GridMouseDown(index.column(), index.row() + 1, me->button());
    // The press ends here even outside the rows, so the table does not act on it as well.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A right press opens the menu for a linked graph and leaves the selection alone. A left press
// first does what its column stands for and then selects the row, whichever column was hit.
void Graph_list::GridMouseDown(int col, int row, Qt::MouseButton button) {
  if (button == Qt::RightButton && row >= 1 && row <= row_count()) {
    // Only a linked graph gets values, and so limits; the row is not selected.
    const Data_ptr g = graph_of_row(row);
    if (!g || g->id().empty()) return;
    menu_row_ = row;
    context_menu_->popup(QCursor::pos());
    return;
  }
  if (button != Qt::LeftButton || row < 1 || row > row_count()) return;
  if (col == col_link) {
    const QRect cell = cell_rect(col, row).adjusted(1, 1, -1, -1);
    const QPoint top_left = grid_->viewport()->mapTo(this, cell.topLeft());
    // Exactly over the cell, so the colour column beside it stays in sight; the open list is
    // as wide as its entries need.
    link_box_->setGeometry(QRect(top_left, cell.size()));
    fill_link_choices();
    link_box_->show();
    link_box_->raise();
    link_box_->setFocus();
    // Adding entries makes the first one current. An unlinked graph gets -1 instead, otherwise
    // closing the list without a pick would link it to the first entry.
    link_box_->setCurrentIndex(link_choice_index(row));
    // The row, the column and the flag are what cbLinkCloseUp works from, so they are set before
    // the list opens.
    edit_row_ = row;
    edit_col_ = col;
    link_open_ = true;
    link_box_->showPopup();
  } else if (col == col_colour) {
    if (const Data_ptr g = graph_of_row(row)) {
      // The dialog starts at the graph's own colour.
      if (const auto chosen = prompts_.color(this, Qcp_chart::to_qcolor(g->color()))) {
        g->set_color(Qcp_chart::to_bgr(*chosen));
        emit appearance_changed();
      }
    }
  } else if (col == col_visible) {
    if (const Data_ptr g = graph_of_row(row)) {
      g->set_visible(!g->visible());
      emit appearance_changed();
    }
  }
  if (row != selected_row_) selected_row_ = row;
  // The whole viewport, because both the row that lost the selection and the one that got it need
  // painting.
  grid_->viewport()->update();
}

// Two entries per configured node. link_choices_ is filled in step with the box, so one index
// serves both: with three nodes there are six entries, and index 3 is the second node with k = 2.
void Graph_list::fill_link_choices() {
  link_box_->clear();
  link_choices_.clear();
  for (const Net_config::Node& node : config_.nodes()) {
    for (std::int32_t k : {1, 2}) {
      const Series_id id{node.address, k};
      link_choices_.push_back(id);
      link_box_->addItem(link_caption(id));
    }
  }
}

// The entry that matches the row's present link, or -1 if none does, as for a link to a node that
// is not in the configuration.
int Graph_list::link_choice_index(int row) const {
  const Data_ptr g = graph_of_row(row);
  if (!g) return -1;
  for (std::size_t i = 0; i < link_choices_.size(); ++i)
    if (link_choices_[i] == g->id()) return static_cast<int>(i);
  return -1;
}

// Applies the entry that is current when the chooser closes. An id the store already holds brings
// an error message and changes nothing; otherwise the graph of the remembered row takes the id.
// The box is hidden in either case.
void Graph_list::cbLinkCloseUp() {
  // The list may close more than once (pick, then focus loss); only the first close applies.
  if (!link_open_) return;
  // Cleared before any message is shown, so that a further closed_up arriving meanwhile is
  // ignored.
  link_open_ = false;
  const int i = link_box_->currentIndex();
  if (i >= 0 && i < static_cast<int>(link_choices_.size())) {
    const Series_id id = link_choices_[static_cast<std::size_t>(i)];
    if (store_.find(id)) {
      prompts_.error(this, Rs::Graph_exist);
    } else if (const Data_ptr g = graph_of_row(edit_row_)) {
      g->set_id(id);
      grid_->item(edit_row_ - 1, edit_col_)->setText(link_box_->itemText(i));
      // The shown value came from the former link.
      grid_->item(edit_row_ - 1, col_value)->setText(QString());
      emit graphs_changed();
    }
  }
  link_box_->hide();
}

// Appends a graph without a link. With three graphs before, the new row has index 3 and number 4.
// If the store did not grow by exactly one, or the grid was out of step with it, the rows are made
// again from the store.
void Graph_list::AddBtnClick() {
  const auto before = store_.size();
  store_.add(Series_id{});
  if (store_.size() == before + 1 && row_count() == static_cast<int>(before)) {
    // One row more, not the whole list made again; the values blank as after a fill.
    grid_->setRowCount(row_count() + 1);
    make_row(static_cast<int>(before), store_.at(before)->id());
    blank_values();
  } else {
    fill_graph_rows();
  }
  emit graphs_changed();
}

// Deletes the selected graph after a question. The order matters for listeners: deleting goes out
// while the graph is still in the store, graphs_changed once store and grid agree again.
void Graph_list::DelBtnClick() {
  if (prompts_.question(this, Rs::Delete_graph_query) != Prompt_service::Answer::yes) return;
  emit deleting(selected_row_);
  const int row = selected_row_;
  const int rows = row_count();
  // The last graph is not removed but emptied and unlinked, so this method leaves at least one row
  // in the list.
  if (store_.size() == 1) {
    const Data_ptr g = store_.at(0);
    g->clear();
    g->set_id(Series_id{});
    fill_graph_rows();
  } else {
    bool removed = false;
    // By a private id: a file may hold two graphs with the selected graph's id.
    if (const Data_ptr g = graph_of_row(row)) {
      const Series_id doomed{0, -1};
      g->set_id(doomed);
      store_.remove(doomed);
      removed = true;
    }
    // The selection keeps its row number and so passes to the graph that follows. Only when the
    // last row goes does it move up: with five rows, 5 becomes 4.
    if (selected_row_ == rows) --selected_row_;
    if (removed && rows == static_cast<int>(store_.size()) + 1) {
      // Only its row goes and those after it are numbered again, not the whole list made
      // again; the values blank as after a fill.
      grid_->removeRow(row - 1);
      // With row 2 of 5 deleted, the loop runs over indexes 1 to 3 and writes the numbers 2 to 4.
      for (int r = row - 1; r < row_count(); ++r)
        grid_->item(r, col_number)->setText(QString::number(r + 1));
      blank_values();
    } else {
      fill_graph_rows();
    }
  }
  emit graphs_changed();
}
