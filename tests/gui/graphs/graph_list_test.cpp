/*
 * Drives a page's graph list through grid presses, real mouse clicks, the link chooser and the add
 * and delete buttons, then checks the store, the cells, the capture menu and the recorded prompts.
 * Rows count from 1 and the store from 0, so row 2 is store().at(1). Answers and colours are
 * queued before the click that asks for them, because the prompt is served within that click. A
 * new link is checked only after the chooser's list has closed and pending events have run. Two
 * tests need no page and check captions and colour contrast directly.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "gui/common/contrast.h"
#include "page_fixture.h"

namespace {

using Answer = Prompt_service::Answer;

// choose_link needs a filled list, so a test calls start() or two_graphs() before it.
class Graph_list_test : public Page_test {
 protected:
  // Opens the link chooser on `row`, picks `entry` (-1: none) and closes the list.
  void choose_link(int row, int entry) {
    // A press on the link cell shows the chooser over that row; the entries are then numbered from
    // 0.
    list().GridMouseDown(Graph_list::col_link, row, Qt::LeftButton);
    // A failed assertion here leaves only this helper, not the calling test, which goes on with
    // its own checks.
    ASSERT_TRUE(list().link_box().isVisible());
    list().link_box().setCurrentIndex(entry);
    list().link_box().hidePopup();
    QCoreApplication::processEvents();  // the close is told once the list has gone
  }
  // Ids in store order, which is also row order, so a before and after comparison catches a
  // reordering as well as a changed link.
  std::vector<Series_id> ids() {
    std::vector<Series_id> out;
    for (const auto& g : store()) out.push_back(g->id());
    return out;
  }
};

// The caption is the address as eight upper-case hex digits, then R for value number 1 or T for 2,
// padded by one space in front and two behind. Number 0 means no link and gives an empty text,
// whatever the address.
TEST(Link_caption, forms_of_the_three_value_numbers) {
  EXPECT_EQ(Graph_list::link_caption({0x1A, 1}), QStringLiteral(" 0000001A-R  "));
  EXPECT_EQ(Graph_list::link_caption({0xDEADBEEF, 2}), QStringLiteral(" DEADBEEF-T  "));
  EXPECT_EQ(Graph_list::link_caption({0x1A, 0}), QString());
}

// start() puts the one unlinked graph into the store. The add button then does nothing and asks
// nothing, since an unlinked graph is already there to be used.
TEST_F(Graph_list_test, empty_store_starts_with_one_unlinked_row_and_add_adds_nothing) {
  start();
  ASSERT_EQ(list().row_count(), 1);
  EXPECT_EQ(list().cell_text(Graph_list::col_number, 1), QStringLiteral("1"));
  EXPECT_EQ(list().cell_text(Graph_list::col_link, 1), QString());
  list().add_button().click();
  EXPECT_EQ(store().size(), 1u);
  EXPECT_EQ(list().row_count(), 1);
  EXPECT_TRUE(prompts.records.empty());
}

// Each configured address offers value 1 and then value 2, in the order the addresses were added.
// Entry 3 is therefore the second address with value 2, or 2B-T.
TEST_F(Graph_list_test, link_choices_follow_the_configuration_order) {
  config.add(0x1A, u"a");
  config.add(0x2B, u"b");
  start();
  // Closing with no entry picked leaves the choices in place, so they can still be read
  // afterwards.
  choose_link(1, -1);
  const std::vector<Series_id> want = {{0x1A, 1}, {0x1A, 2}, {0x2B, 1}, {0x2B, 2}};
  EXPECT_EQ(list().link_choices(), want);
  EXPECT_EQ(list().link_box().itemText(3), QStringLiteral(" 0000002B-T  "));
  EXPECT_FALSE(list().link_box().isVisible());
}

TEST_F(Graph_list_test, linking_sets_the_caption_and_then_add_appends_an_unlinked_row) {
  config.add(0x1A, u"a");
  start();
  // The point and the value text are set before linking, so that the checks can tell what a new
  // link keeps (the points) from what it blanks (the value).
  store().at(0)->add_point(0.1, 5.0);
  list().set_value_text(1, QStringLiteral("    5.00"));
  choose_link(1, 0);
  EXPECT_EQ(store().at(0)->id(), (Series_id{0x1A, 1}));
  EXPECT_EQ(store().at(0)->count(), 1) << "points stay with a relinked graph";
  EXPECT_EQ(list().cell_text(Graph_list::col_link, 1), QStringLiteral(" 0000001A-R  "));
  EXPECT_EQ(list().cell_text(Graph_list::col_value, 1), QString());
  // Action 0 of the capture menu stands for no capture, so action n belongs to row n. Its text is
  // the link caption without the padding.
  EXPECT_EQ(view().capture_menu().actions().at(1)->text(), QStringLiteral("0000001A-R"));
  list().add_button().click();
  ASSERT_EQ(list().row_count(), 2);
  EXPECT_EQ(store().at(1)->id(), Series_id{});
  EXPECT_EQ(view().capture_menu().actions().at(2)->text(), QStringLiteral("Пустой"));
}

// A pick is refused with the same message whether the link belongs to another row or to the row
// itself, and no id in the store may change.
TEST_F(Graph_list_test, link_refusals) {
  config.add(0x1A, u"a");
  two_graphs();  // rows: (1A,1), (1A,2), unlinked
  struct Case {
    int row, entry;
    const char* why;
  };
  // With one address, entry 0 is (1A,1), the link of row 1. Row 3 asks for it as a duplicate; row
  // 1 asks for what it already has.
  for (const Case c : {Case{3, 0, "another graph has this link"},
                       Case{1, 0, "closing on the graph's own, preselected link"}}) {
    // Without this the second case would also see the message of the first.
    prompts.clear_records();
    const auto before = ids();
    choose_link(c.row, c.entry);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Такой график уже существует")}) << c.why;
    EXPECT_EQ(ids(), before) << c.why;
  }
  // The preselected entry is the graph's own link.
  list().GridMouseDown(Graph_list::col_link, 2, Qt::LeftButton);
  // Row 2 holds (1A,2), the second of the two choices, hence index 1.
  EXPECT_EQ(list().link_box().currentIndex(), 1);
  list().link_box().hidePopup();
  QCoreApplication::processEvents();
}

// With no addresses there are no entries, so a close must neither alter the link nor raise the
// duplicate message.
TEST_F(Graph_list_test, empty_configuration_offers_nothing_and_closing_changes_nothing) {
  start();
  choose_link(1, -1);
  EXPECT_EQ(list().link_box().count(), 0);
  EXPECT_EQ(store().at(0)->id(), Series_id{});
  EXPECT_TRUE(prompts.records.empty());
  // A list with no entries never opens: the chooser closes again by itself.
  list().GridMouseDown(Graph_list::col_link, 1, Qt::LeftButton);
  // The chooser is still visible right after the press, as choose_link asserts; it goes away only
  // when events run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(list().link_box().isVisible());
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(Graph_list_test, colour_visibility_and_selection_take_the_left_button_only) {
  two_graphs();
  const std::uint32_t colour = store().at(1)->color();
  // A right press must not even move the selection, which is on row 1 after start-up.
  list().GridMouseDown(Graph_list::col_colour, 2, Qt::RightButton);
  list().GridMouseDown(Graph_list::col_visible, 2, Qt::RightButton);
  EXPECT_EQ(list().selected_row(), 1);
  EXPECT_TRUE(store().at(1)->visible());

  // No colour is queued, so the dialog counts as cancelled: the colour stays, yet the row is still
  // selected.
  list().GridMouseDown(Graph_list::col_colour, 2, Qt::LeftButton);  // cancelled
  EXPECT_EQ(store().at(1)->color(), colour);
  EXPECT_EQ(list().selected_row(), 2);
  prompts.colors.push_back(QColor(10, 20, 30));
  list().GridMouseDown(Graph_list::col_colour, 2, Qt::LeftButton);
  // The stored colour has red in the lowest byte: 10, 20, 30 are 0A, 14, 1E, which gives 0x1E140A
  // and not 0x0A141E.
  EXPECT_EQ(store().at(1)->color(), 0x1E140Au);
  // The dialog starts at the graph's colour each time.
  ASSERT_EQ(prompts.colors_offered.size(), 2u);
  EXPECT_EQ(prompts.colors_offered[0], Qcp_chart::to_qcolor(colour));
  EXPECT_EQ(prompts.colors_offered[1], Qcp_chart::to_qcolor(colour));
  list().GridMouseDown(Graph_list::col_colour, 2, Qt::LeftButton);  // cancelled
  EXPECT_EQ(prompts.colors_offered[2], QColor(10, 20, 30));
  list().GridMouseDown(Graph_list::col_visible, 3, Qt::LeftButton);
  EXPECT_FALSE(store().at(2)->visible());
  EXPECT_EQ(list().selected_row(), 3);
}

// Sends the click through the grid's viewport instead of calling GridMouseDown, so it also checks
// that cell_rect uses viewport coordinates and that a point there maps back to the same row and
// column.
TEST_F(Graph_list_test, a_real_click_on_the_visibility_cell_hides_the_graph) {
  two_graphs();
  const QRect cell = list().cell_rect(Graph_list::col_visible, 2);
  ASSERT_TRUE(cell.isValid());
  QTest::mouseClick(list().grid().viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_FALSE(store().at(1)->visible());
  EXPECT_EQ(list().selected_row(), 2);
}

// The list never goes below one row. Deleting the only graph clears its link and its points but
// keeps the graph and its colour, and a capture on it is dropped.
TEST_F(Graph_list_test, deleting_the_only_graph_keeps_it_unlinked_and_empty) {
  store().add(Series_id{0x1A, 1});
  start();
  const std::uint32_t colour = store().at(0)->color();
  store().at(0)->add_point(0.1, 1.0);
  view().capture_item_click(1);
  prompts.answers.push_back(Answer::yes);
  list().del_button().click();
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("График будет безвозвратно удален.\nПродолжить?")});
  ASSERT_EQ(store().size(), 1u);
  EXPECT_EQ(store().at(0)->id(), Series_id{});
  EXPECT_EQ(store().at(0)->count(), 0);
  EXPECT_EQ(store().at(0)->color(), colour);
  EXPECT_EQ(list().row_count(), 1);
  EXPECT_EQ(list().cell_text(Graph_list::col_link, 1), QString());
  EXPECT_EQ(view().capture(), 0);
  EXPECT_EQ(view().capture_caption(), QStringLiteral("Нет"));
}

// The prompt is answered with no, so all three graphs made by two_graphs() remain.
TEST_F(Graph_list_test, answering_no_deletes_nothing) {
  two_graphs();
  prompts.answers.push_back(Answer::no);
  list().del_button().click();
  EXPECT_EQ(store().size(), 3u);
}

// Row 3 no longer exists after the delete, so the selection falls back to row 2.
TEST_F(Graph_list_test, deleting_the_last_of_three_selects_the_row_above) {
  two_graphs();
  list().GridMouseDown(Graph_list::col_number, 3, Qt::LeftButton);
  prompts.answers.push_back(Answer::yes);
  list().del_button().click();
  EXPECT_EQ(list().row_count(), 2);
  EXPECT_EQ(list().selected_row(), 2);
  EXPECT_EQ(ids(), (std::vector<Series_id>{{0x1A, 1}, {0x1A, 2}}));
}

// The capture is held as a row number, so it must be shifted when a row above goes and cleared
// when its own row goes.
TEST_F(Graph_list_test, capture_follows_its_graph_through_deletes) {
  two_graphs();
  view().capture_item_click(3);  // the unlinked graph
  // One answer for each of the two deletes below, used in turn.
  prompts.answers = {Answer::yes, Answer::yes};
  list().del_button().click();  // row 1, above the captured row
  // Row 1 went, so the captured graph moved from row 3 to row 2 and the capture moved with it.
  EXPECT_EQ(view().capture(), 2);
  EXPECT_EQ(view().capture_caption(), QStringLiteral("Пустой"));
  EXPECT_TRUE(view().capture_menu().actions().at(2)->isChecked());
  list().GridMouseDown(Graph_list::col_number, 2, Qt::LeftButton);
  list().del_button().click();  // the captured graph itself
  EXPECT_EQ(view().capture(), 0);
  EXPECT_EQ(view().capture_caption(), QStringLiteral("Нет"));
  // The entry for no capture and the one graph left.
  EXPECT_EQ(view().capture_menu().actions().size(), 2);
}

// Two graphs share the id (1A,1), so only the row can tell them apart. A delete that searched by
// id could hit the first graph instead of the selected one.
TEST_F(Graph_list_test, delete_takes_the_selected_graph_even_when_a_file_repeated_its_id) {
  store().add(Series_id{});
  store().at(0)->set_id({0x1A, 1});
  store().add(Series_id{});
  store().at(1)->set_id({0x1A, 1});
  start();
  // The point marks the second graph: if the wrong one were deleted, the survivor would have a
  // count of 1.
  store().at(1)->add_point(0.0, 7.0);
  list().GridMouseDown(Graph_list::col_number, 2, Qt::LeftButton);
  prompts.answers.push_back(Answer::yes);
  list().del_button().click();
  ASSERT_EQ(store().size(), 1u);
  EXPECT_EQ(store().at(0)->count(), 0) << "the first graph stays, the selected one went";
}

// Adding or deleting a graph changes only the rows it must, yet leaves the list as a fill of
// the whole store makes it: every cell's text and tooltip (the stability tip is that of the
// graph now in the row), the numbers after a deleted row, the values blank.
TEST_F(Graph_list_test, add_and_delete_leave_the_rows_a_fill_would_make) {
  // Six graphs: 1A, 1B and 1C, each with value 1 and then value 2.
  for (const std::uint32_t a : {0x1Au, 0x1Bu, 0x1Cu}) {
    store().add(Series_id{a, 1});
    store().add(Series_id{a, 2});
  }
  start();
  // Using the caption as the tip gives each linked row its own tip, so one left behind on a
  // shifted row shows up.
  list().set_stability_tip([](Series_id id) { return Graph_list::link_caption(id); });
  // Flattens the list row by row into "text|tip" entries, so a single comparison covers every cell
  // and the row count.
  const auto cells = [this] {
    QStringList out;
    for (int r = 1; r <= list().row_count(); ++r)
      for (int c = 0; c < Graph_list::column_count; ++c)
        out << list().cell_text(c, r) + QLatin1Char('|') + list().cell_tip(c, r);
    return out;
  };
  struct Step {
    const char* what;
    int row;  // the row deleted; 0: a graph added
  };
  // Each step works on the result of the one before: 6 graphs, then 5, 4, 5, 4 and 3. The fourth
  // step thus deletes the unlinked graph that the third added.
  for (const Step s : {Step{"the third deleted", 3},
                       {"the first deleted", 1},
                       {"one added", 0},
                       {"the last deleted", 5},
                       {"the last but one deleted", 3}}) {
    const unsigned before = store().size();
    // Fills the value and stability cells first, so that any text an edit fails to blank differs
    // from the fresh fill.
    for (int r = 1; r <= list().row_count(); ++r) {
      list().set_value_text(r, QStringLiteral("1.00"));
      list().set_stability_text(r, QStringLiteral("✓"));
    }
    if (s.row == 0) {
      list().add_button().click();
    } else {
      list().GridMouseDown(Graph_list::col_number, s.row, Qt::LeftButton);
      prompts.answers.push_back(Answer::yes);
      list().del_button().click();
    }
    ASSERT_EQ(store().size(), s.row == 0 ? before + 1 : before - 1) << s.what;
    for (int r = 1; r <= list().row_count(); ++r)
      EXPECT_EQ(list().cell_tip(Graph_list::col_stable, r),
                Graph_list::link_caption(store().at(static_cast<unsigned>(r - 1))->id()))
          << s.what << ", row " << r;
    // The snapshot must be taken before fill_graph_rows(), which would otherwise repair the rows
    // under test.
    const QStringList edited = cells();
    list().fill_graph_rows();
    EXPECT_EQ(edited, cells()) << s.what;
  }
}

// Element 0 of the values goes to the row linked to value 1 and element 1 to value 2, each
// right-aligned to eight characters.
TEST_F(Graph_list_test, rows_show_the_values_of_linked_graphs) {
  two_graphs();
  page->show_values(0x1A, {12.5f, 20.1f});
  EXPECT_EQ(list().cell_text(Graph_list::col_value, 1), QStringLiteral("   12.50"));
  EXPECT_EQ(list().cell_text(Graph_list::col_value, 2), QStringLiteral("   20.10"));
  // A list of one value instead of two leaves the shown 12.50 as it was.
  page->show_values(0x1A, {1.0f});
  EXPECT_EQ(list().cell_text(Graph_list::col_value, 1), QStringLiteral("   12.50"));
  list().fill_graph_rows();
  EXPECT_EQ(list().cell_text(Graph_list::col_value, 1), QString());
}

}  // namespace

namespace {

// Two toggles cancel out: visible, hidden, visible. Qt reports the second press of a quick pair as
// a double-click event, so handling plain presses alone would leave the graph hidden.
TEST_F(Graph_list_test, a_quick_second_click_toggles_visibility_back) {
  two_graphs();
  const QPoint at = list().cell_rect(Graph_list::col_visible, 1).center();
  QTest::mouseDClick(list().grid().viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(store().at(0)->visible());
}

}  // namespace

TEST_F(Graph_list_test, the_link_chooser_fits_the_cell_shrunk_by_one_pixel) {
  config.add(0x1A, u"a");
  two_graphs();
  list().GridMouseDown(Graph_list::col_link, 2, Qt::LeftButton);
  // One pixel comes off each side, so the box is two pixels narrower and lower than the cell and
  // the grid lines stay in view.
  const QRect cell = list().cell_rect(Graph_list::col_link, 2).adjusted(1, 1, -1, -1);
  const QRect box = list().link_box().geometry();
  // The box is placed in the list's coordinates and the cell in the viewport's, so the corner is
  // mapped before comparing.
  EXPECT_EQ(box.topLeft(), list().grid().viewport()->mapTo(&list(), cell.topLeft()));
  EXPECT_EQ(box.size(), cell.size());
  const QRect colour = list().cell_rect(Graph_list::col_colour, 2);
  // QRect::right() is the last pixel inside the box, so it has to be strictly less than the first
  // pixel of the colour column.
  EXPECT_LT(box.right(), list().grid().viewport()->mapTo(&list(), colour.topLeft()).x())
      << "the colour column stays uncovered";
  list().link_box().hidePopup();
  QCoreApplication::processEvents();
}

// The list closes before QComboBox makes the picked entry current: a real pick must still link.
TEST_F(Graph_list_test, a_real_pick_in_the_open_list_links_and_a_click_outside_closes_it) {
  config.add(0x1A, u"a");
  config.add(0x2B, u"b");
  start();
  list().GridMouseDown(Graph_list::col_link, 1, Qt::LeftButton);
  QAbstractItemView* v = list().link_box().view();
  ASSERT_TRUE(v->isVisible());
  // Index 2 is the third entry, (2B,1), after both values of 1A.
  const QRect r = v->visualRect(v->model()->index(2, 0));
  QTest::mouseMove(v->viewport(), r.center());
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
  QCoreApplication::processEvents();
  EXPECT_EQ(store().at(0)->id(), (Series_id{0x2B, 1}));
  EXPECT_EQ(list().cell_text(Graph_list::col_link, 1), QStringLiteral(" 0000002B-R  "));
  EXPECT_FALSE(list().link_box().isVisible());

  list().add_button().click();
  list().GridMouseDown(Graph_list::col_link, 2, Qt::LeftButton);
  // The open list is a window of its own, so the click outside is sent to that window and not to
  // the combo box.
  QWidget* popup = list().link_box().view()->window();
  ASSERT_TRUE(popup->isVisible());
  // A negative position lies above and to the left of the list; Qt closes a popup on such a press
  // without picking anything.
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-50, -50));
  QCoreApplication::processEvents();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_FALSE(list().link_box().isVisible()) << "the chooser leaves the cell when its list closes";
  EXPECT_EQ(store().at(1)->id(), Series_id{});
  EXPECT_TRUE(prompts.records.empty());
}

// Under a dark palette the row numbers on the pale column and the selected row's text keep a
// contrast of at least 4.5 (the palette's white text on the fixed pale colours would not).
TEST_F(Graph_list_test, text_stays_readable_under_a_dark_palette) {
  // Gives one plain row and one selected row to measure: row 1 for the pale column, row 2 for the
  // highlight.
  two_graphs();
  list().grid().setPalette(dark_palette());
  list().GridMouseDown(Graph_list::col_number, 2, Qt::LeftButton);
  ASSERT_EQ(list().selected_row(), 2);
  // A fixed size keeps both measured cells within the grabbed picture.
  list().grid().resize(400, 200);
  const QImage shot = list().grid().viewport()->grab().toImage();
  // Inside the cells: the grid's lines are no text.
  EXPECT_GE(text_contrast(shot, list().cell_rect(Graph_list::col_number, 1).adjusted(1, 1, -1, -1)),
            4.5)
      << "row number on the pale column";
  EXPECT_GE(text_contrast(shot, list().cell_rect(Graph_list::col_number, 2).adjusted(1, 1, -1, -1)),
            4.5)
      << "selected row's number";
  // Checks the colour choice itself, apart from the drawing: 235 grey is the preferred text and is
  // replaced if it reads badly on the highlight.
  EXPECT_GE(contrast_ratio(Graph_list::highlight_color(),
                           readable_on(Graph_list::highlight_color(), QColor(235, 235, 235))),
            4.5);
}

// White on black gives the largest ratio, (1 + 0.05) / (0 + 0.05) = 21, and a colour on itself
// gives 1. readable_on keeps the preferred colour where it reads well and otherwise falls back to
// black or white.
TEST(Contrast, RatiosAndTheReadableChoice) {
  EXPECT_NEAR(contrast_ratio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(Qt::red, Qt::red), 1.0, 1e-9);
  EXPECT_EQ(readable_on(QColor(255, 255, 220), QColor(235, 235, 235)), QColor(Qt::black));
  EXPECT_EQ(readable_on(QColor(30, 30, 30), QColor(235, 235, 235)), QColor(235, 235, 235));
  EXPECT_EQ(readable_on(QColor(20, 20, 120), QColor(10, 10, 10)), QColor(Qt::white));
  // A signal colour is lightened on dark, darkened on light, only as far as it must, keeping
  // its hue; one that reads already stays.
  const QColor red(0xb0, 0, 0);
  EXPECT_EQ(readable_tint(QColor(240, 240, 240), red), red);
  // The red is too dark for all three backgrounds; on black its ratio is only about 2.8, so it has
  // to be lightened.
  for (const QColor& background : {QColor(45, 45, 45), QColor(30, 30, 30), QColor(0, 0, 0)}) {
    const QColor tint = readable_tint(background, red);
    EXPECT_GE(contrast_ratio(background, tint), 4.5);
    EXPECT_GT(tint.red(), tint.green()) << "still red";
    // The upper bound stops a tint that simply jumps to white, which would pass the 4.5 check.
    EXPECT_LT(contrast_ratio(background, tint), 7.0) << "not white";
  }
  // On this dark green even black reaches only about 2.1, so the tint can succeed only by getting
  // lighter.
  EXPECT_GE(contrast_ratio(QColor(0, 80, 0), readable_tint(QColor(0, 80, 0), QColor(0, 128, 0))),
            4.5);
}
