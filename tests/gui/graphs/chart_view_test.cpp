#include <qcustomplot.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <random>
#include <set>

#include "page_fixture.h"

namespace {

constexpr double eps = 1e-9;
constexpr double value_auto_share = 0.05;  // room kept by "Авто" on each side

class Chart_view_test : public Page_test {};

struct Scale_case {
  int position;
  const char* label;
  double max_y;
  double upper;
};

class Scale_table : public Page_test, public ::testing::WithParamInterface<Scale_case> {};

TEST_P(Scale_table, position_gives_caption_and_value_range) {
  const Scale_case c = GetParam();
  Chart_settings s;
  s.max_y = c.max_y;
  s.raxis = c.position;
  start(s);
  EXPECT_EQ(view().scale_caption().text(), QString::fromLatin1(c.label));
  EXPECT_NEAR(view().value_max(), c.upper, 1e-12);
  EXPECT_NEAR(view().value_min(), -c.upper, 1e-12);
  EXPECT_EQ(page->chart_settings().raxis, std::clamp(c.position, 0, 9));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Scale_table,
    ::testing::Values(Scale_case{0, "1000", 2000, 2000}, Scale_case{1, "200", 2000, 400},
                      Scale_case{2, "50", 2000, 100}, Scale_case{3, "10", 2000, 20},
                      Scale_case{4, "2", 2000, 4}, Scale_case{5, "0.5", 2000, 1},
                      Scale_case{6, "0.1", 2000, 0.2}, Scale_case{7, "0.02", 2000, 0.04},
                      Scale_case{8, "0.005", 2000, 0.01}, Scale_case{9, "0.001", 2000, 0.002},
                      Scale_case{0, "1000", 100, 100},  // MaxY does not change the caption
                      Scale_case{15, "0.001", 2000, 0.002}, Scale_case{-3, "1000", 2000, 2000}));

TEST_F(Chart_view_test, moving_the_slider_applies_its_scale) {
  start();
  view().scale_slider().setValue(5);
  EXPECT_EQ(view().scale_caption().text(), QStringLiteral("0.5"));
  EXPECT_NEAR(view().value_max(), 1.0, eps);
}

TEST_F(Chart_view_test, fifteen_minute_frame_starts_with_a_quarter_minute_margin_and_follows) {
  store().add(Series_id{0x1A, 1});
  start();  // frame 1: 15 minutes
  EXPECT_NEAR(view().time_min(), -14.75 * minute, eps);
  EXPECT_NEAR(view().time_max(), 0.25 * minute, eps);
  store().add_values(0x1A, {1.0f, 2.0f}, 0.0);
  page->follow_latest();
  EXPECT_NEAR(view().time_max(), 0.25 * minute, eps) << "a point inside leaves the window";
  store().add_values(0x1A, {1.0f, 2.0f}, 0.3 * minute);
  page->follow_latest();
  EXPECT_NEAR(view().time_min(), -13.25 * minute, eps);
  EXPECT_NEAR(view().time_max(), 1.75 * minute, eps);
  // Far beyond the window: still one tenth of a frame per call.
  store().add_values(0x1A, {1.0f, 2.0f}, 60 * minute);
  page->follow_latest();
  EXPECT_NEAR(view().time_max(), 3.25 * minute, eps);
}

TEST_F(Chart_view_test, frame_choice_and_whole_record) {
  store().add(Series_id{0x1A, 1});
  start();
  store().add_values(0x1A, {1.0f, 2.0f}, 10 * minute);
  store().add_values(0x1A, {3.0f, 2.0f}, 20 * minute);
  view().time_auto_box().click();  // checked
  EXPECT_TRUE(view().time_auto());
  EXPECT_FALSE(view().scroll_bar().isEnabled());
  // From the first point to a little past the newest: at most a thirty-second of the span.
  EXPECT_NEAR(view().time_min(), 10 * minute, eps);
  const double whole_max = view().time_max();
  EXPECT_GE(whole_max, 20 * minute);
  EXPECT_LE(whole_max, 20 * minute + 10 * minute / 32);
  view().FramePopupItemClick(4);  // only recorded while the whole record is shown
  EXPECT_EQ(view().frame_index(), 4);
  EXPECT_EQ(view().time_max(), whole_max);
  view().time_auto_box().click();  // unchecked: 2 hours ending 2 minutes after the newest point
  EXPECT_NEAR(view().time_max(), 22 * minute, eps);
  EXPECT_NEAR(view().time_min(), -98 * minute, eps);
  EXPECT_EQ(page->chart_settings().frame, 4);
}

// While recording, "Вся запись" keeps its time axis until the newest point passes its end and
// then lengthens it by a step: the whole record is always in view, and between steps the picture
// stands still.
TEST_F(Chart_view_test, whole_record_axis_grows_in_steps) {
  store().add(Series_id{0x1A, 1});
  start();
  view().time_auto_box().click();
  const double second = minute / 60;
  store().add_values(0x1A, {1.0f, 2.0f}, 0.0);
  store().add_values(0x1A, {1.0f, 2.0f}, 1000 * second);
  std::set<double> ends;
  for (int i = 1001; i <= 2000; ++i) {
    store().add_values(0x1A, {1.0f, 2.0f}, i * second);
    page->follow_latest();
    QCoreApplication::processEvents();
    ASSERT_EQ(view().time_min(), 0.0);
    ASSERT_GE(view().time_max(), i * second);
    ASSERT_LE(view().time_max(), i * second * (1 + 1.0 / 32));
    ends.insert(view().time_max());
  }
  EXPECT_LE(ends.size(), 33u) << "one step per 1/32 to 1/64 of the span";
}

// "Авто" moves the value axis in steps: values inside it leave it (and the picture) as it is,
// a new extreme grows it with room to spare, and every value stays in view.
TEST_F(Chart_view_test, automatic_value_range_grows_in_steps) {
  store().add(Series_id{0x1A, 1});
  start();
  view().value_auto_box().click();
  store().add_values(0x1A, {100.0f, 20.0f}, 0.0);
  store().add_values(0x1A, {101.0f, 20.0f}, minute / 60);
  page->follow_latest();
  QCoreApplication::processEvents();
  std::set<std::pair<double, double>> ranges;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  float drift = 0;
  for (int i = 2; i < 2000; ++i) {
    drift += 0.01f;  // a slow rise with noise on it
    const float r = 100.5f + drift + noise(random);
    store().add_values(0x1A, {r, 20.0f}, i * minute / 60);
    page->follow_latest();
    QCoreApplication::processEvents();
    ASSERT_LE(view().value_min(), 100.0);
    ASSERT_GE(view().value_max(), r);
    ranges.insert({view().value_min(), view().value_max()});
  }
  EXPECT_LE(ranges.size(), 12u) << "steps, not a new range for each new extreme";
  // The values dropping far below: fitted again, with the room of a fresh fit.
  store().add_values(0x1A, {-1000.0f, 20.0f}, 2000 * minute / 60);
  page->follow_latest();
  QCoreApplication::processEvents();
  EXPECT_LE(view().value_min(), -1000.0);
}

// The legend under the plotting area names the shown graphs only (colour, address, R/T,
// description), follows the menu's switch and [Chart] Legend, and is in every copy.
TEST_F(Chart_view_test, legend_names_the_shown_graphs_and_follows_its_switch) {
  two_graphs();
  store().add_values(0x1A, {1000.f, 25.f}, 0.0);
  view().plot().replot();
  QCPLegend* legend = view().plot().legend;
  ASSERT_TRUE(legend->visible());
  EXPECT_EQ(view().plot().plotLayout()->element(1, 0), legend) << "below the plot, hiding nothing";
  QStringList names;
  for (int i = 0; i < legend->itemCount(); ++i)
    names << static_cast<QCPPlottableLegendItem*>(legend->item(i))->plottable()->name();
  EXPECT_EQ(names, (QStringList{QStringLiteral("0000001A R"), QStringLiteral("0000001A T"),
                                QStringLiteral("Пустой")}));
  store().at(1)->set_visible(false);
  view().plot().replot();
  EXPECT_EQ(legend->itemCount(), 2);
  // In a copy of the chart too: the picture with the legend is taller in its plot part.
  const QPixmap with = view().plot().toPixmap(600, 400);
  // Found by its text: the page adds its own entries after it.
  QAction* item = nullptr;
  for (QAction* a : view().chart_menu().actions())
    if (a->text() == QStringLiteral("Легенда")) item = a;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("Легенда"));
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(page->chart_settings().legend);
  view().plot().replot();
  EXPECT_FALSE(legend->visible());
  EXPECT_FALSE(view().plot().plotLayout()->hasElement(1, 0));
  EXPECT_NE(with.toImage(), view().plot().toPixmap(600, 400).toImage());
  Chart_settings off;
  off.legend = false;
  view().start_up(off);
  EXPECT_FALSE(view().legend());
}

// Every frame's length: at start-up a window one frame long with a sixtieth of it to the right of
// 0. Chosen again with the newest point after, at or before window_right: only the first two
// move window_right to the newest point plus the margin.
enum class Newest { after, at, before };

struct Frame_case {
  int index;
  double minutes;
  Newest newest;
};

class Frame_table : public Page_test, public ::testing::WithParamInterface<Frame_case> {};

TEST_P(Frame_table, length_and_window) {
  const Frame_case c = GetParam();
  Chart_settings s;
  s.frame = c.index;
  store().add(Series_id{0x1A, 1});
  start(s);
  const double margin = c.minutes / 60 * minute;
  EXPECT_NEAR(view().frame_length(), c.minutes * minute, eps);
  EXPECT_NEAR(view().time_max(), margin, eps);
  EXPECT_NEAR(view().time_min(), margin - c.minutes * minute, eps);

  const double right = view().window_right();
  const double newest = c.newest == Newest::after ? 3 * minute
                        : c.newest == Newest::at  ? right
                                                  : right / 2;
  store().add_values(0x1A, {1.0f, 2.0f}, newest);
  view().FramePopupItemClick(c.index);
  const double expected = c.newest == Newest::before ? right : newest + margin;
  EXPECT_NEAR(view().window_right(), expected, eps);
  EXPECT_NEAR(view().time_max(), expected, eps);
  EXPECT_NEAR(view().time_min(), expected - c.minutes * minute, eps);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Frame_table,
    ::testing::Values(Frame_case{0, 5, Newest::after}, Frame_case{1, 15, Newest::after},
                      Frame_case{2, 30, Newest::after}, Frame_case{3, 60, Newest::after},
                      Frame_case{4, 120, Newest::after}, Frame_case{0, 5, Newest::at},
                      Frame_case{3, 60, Newest::before}));

TEST_F(Chart_view_test, frame_out_of_range_reads_as_fifteen_minutes) {
  Chart_settings s;
  s.frame = 7;
  start(s);
  EXPECT_EQ(view().frame_index(), 1);
  EXPECT_TRUE(view().frame_menu().actions().at(1)->isChecked());
}

TEST_F(Chart_view_test, scroll_bar_spans_the_record) {
  store().add(Series_id{0x1A, 1});
  start();
  store().add_values(0x1A, {1.0f, 2.0f}, 60 * minute);
  const double lo = view().time_min(), hi = view().time_max();
  view().scroll_bar().setValue(50);
  EXPECT_NEAR(view().time_min(), lo - 30 * minute, eps);
  EXPECT_NEAR(view().time_max(), hi - 30 * minute, eps);
  EXPECT_EQ(view().last_scroll_pos(), 50);
  view().scroll_bar().setValue(100);
  EXPECT_NEAR(view().time_max(), hi, eps);
}

TEST_F(Chart_view_test, hidden_graphs_do_not_count_as_newest) {
  store().add(Series_id{0x1A, 1});
  start();
  store().add_values(0x1A, {1.0f, 2.0f}, 30 * minute);
  store().at(0)->set_visible(false);
  EXPECT_EQ(view().newest_time(), 0.0);
  const double hi = view().time_max();
  page->follow_latest();
  EXPECT_EQ(view().time_max(), hi);
}

TEST_F(Chart_view_test, captured_graph_recentres_the_value_axis_only_when_it_leaves) {
  store().add(Series_id{0x1A, 1});
  Chart_settings s;
  s.raxis = 5;  // -1 .. 1
  start(s);
  store().add_values(0x1A, {5.3f, 0.0f}, 0.0);
  view().capture_item_click(1);
  EXPECT_EQ(view().capture_caption(), QStringLiteral("0000001A-R"));
  EXPECT_NEAR(view().value_min(), 4.3, 1e-6);
  EXPECT_NEAR(view().value_max(), 6.3, 1e-6);
  store().add_values(0x1A, {5.9f, 0.0f}, 0.001);
  page->follow_latest();
  EXPECT_NEAR(view().value_min(), 4.3, 1e-6);
  store().add_values(0x1A, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, 0.002);
  page->follow_latest();
  EXPECT_NEAR(view().value_max(), 6.3, 1e-6) << "a NaN leaves the axis in place";
  view().capture_item_click(0);
  EXPECT_EQ(view().capture_caption(), QStringLiteral("Нет"));
}

TEST_F(Chart_view_test, automatic_value_scale_with_and_without_capture) {
  two_graphs();
  for (int i = 0; i < 10; ++i) store().add_values(0x1A, {float(i), float(100 + i)}, i * minute);
  view().value_auto_box().click();
  EXPECT_FALSE(view().scale_slider().isEnabled());
  // 5 % of the span 0 … 109 on both sides: the lines keep clear of the frame.
  EXPECT_NEAR(view().value_min(), -5.45, eps);
  EXPECT_NEAR(view().value_max(), 114.45, eps);
  view().value_auto_box().click();  // back to the slider's scale
  EXPECT_TRUE(view().scale_slider().isEnabled());
  EXPECT_NEAR(view().value_max(), 2000.0, eps);

  view().capture_item_click(2);
  view().value_auto_box().click();
  EXPECT_NEAR(view().value_min(), 100.0, eps);
  EXPECT_NEAR(view().value_max(), 109.0, eps);
  store().add_values(0x1A, {0.0f, 105.5f}, 11 * minute);  // inside: the axis stays
  page->follow_latest();
  EXPECT_NEAR(view().value_max(), 109.0, eps);
}

// Without a recording nothing else repaints: the boxes must ask for it themselves.
TEST_F(Chart_view_test, whole_record_and_automatic_scale_repaint_at_once) {
  two_graphs();
  for (int i = 0; i < 10; ++i) store().add_values(0x1A, {float(i), float(100 + i)}, i * minute);
  QCoreApplication::processEvents();
  for (QCheckBox* box : {&view().time_auto_box(), &view().value_auto_box()}) {
    QSignalSpy replots(&view().plot(), &QCustomPlot::afterReplot);
    box->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1) << box->text().toStdString();
  }
}

TEST_F(Chart_view_test, automatic_scale_with_a_captured_graph_of_two_points_keeps_the_axis) {
  store().add(Series_id{0x1A, 1});
  start();
  store().add_values(0x1A, {1.0f, 0.0f}, 0.0);
  store().add_values(0x1A, {2.0f, 0.0f}, minute);
  view().capture_item_click(1);
  view().value_auto_box().click();
  EXPECT_NEAR(view().value_max(), 2000.0, eps);
}

TEST_F(Chart_view_test, capture_menu_lists_none_then_every_graph) {
  two_graphs();
  QStringList captions;
  for (QAction* a : view().capture_menu().actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Нет"), QStringLiteral("0000001A-R"),
                                   QStringLiteral("0000001A-T"), QStringLiteral("Пустой")}));
  EXPECT_TRUE(view().capture_menu().actions().at(0)->isChecked());
}

// Past 24 hours the elapsed axis writes the days ("70 д 00:00"); below a day "h:mm:ss".
TEST_F(Chart_view_test, time_labels_write_days_past_a_day) {
  start();
  const QRegularExpression days(QStringLiteral("^\\d+ д \\d\\d:\\d\\d$"));
  for (const double upper : {2.0, 70.0}) {
    view().set_time_range(0, upper);
    view().plot().replot();
    const QVector<QString> labels = view().plot().xAxis->tickVectorLabels();
    const QVector<double> ticks = view().plot().xAxis->tickVector();
    ASSERT_FALSE(labels.isEmpty());
    for (int i = 0; i < labels.size(); ++i)
      if (ticks[i] >= 1.0) {
        EXPECT_TRUE(days.match(labels[i]).hasMatch()) << labels[i].toStdString();
      }
    EXPECT_TRUE(labels.contains(QStringLiteral("%1 д 00:00").arg(upper)))
        << labels.join(QLatin1Char(' ')).toStdString();
  }
  view().set_time_range(-14.75 * minute, 0.25 * minute);
  view().plot().replot();
  EXPECT_TRUE(view().plot().xAxis->tickVectorLabels().contains(QStringLiteral("-0:10:00")));
  EXPECT_TRUE(view().plot().xAxis->tickVectorLabels().contains(QStringLiteral("0:00:00")));
}

// No two time labels meet, at any width, on either axis, with or without points: each pair of
// neighbours is at least as far apart as half their widths together.
TEST_F(Chart_view_test, time_labels_never_overlap) {
  start();
  const struct {
    double lower, upper;
  } ranges[] = {{-14.75 * minute, 0.25 * minute},
                {0, 0.5 * minute},
                {-1.0 / 24, 1.0 / 24},
                {0, 2.0},
                {0, 70.0},
                {3.0, 3.0 + 15 * minute},
                {-70.0, 0}};
  for (const bool clock : {false, true}) {
    view().chart_menu().actions().at(clock ? 1 : 0)->trigger();
    for (const int width : {300, 500, 970, 1366, 1920}) {
      page->resize(width, 650);
      for (const auto& r : ranges) {
        view().set_time_range(r.lower, r.upper);
        view().plot().replot();
        QCPAxis* axis = view().plot().xAxis;
        const QFontMetrics metrics(axis->tickLabelFont());
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        for (int i = 1; i < ticks.size(); ++i) {
          const auto px = [&](int k) {
            int w = 0;
            for (const QString& line : labels[k].split(QLatin1Char('\n')))
              w = std::max(w, metrics.horizontalAdvance(line));
            return w;
          };
          const double gap = axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1]);
          EXPECT_GE(gap, (px(i) + px(i - 1)) / 2.0 + 4)
              << "clock " << clock << ", width " << width << ", " << labels[i - 1].toStdString()
              << " | " << labels[i].toStdString();
        }
      }
    }
  }
}

constexpr double second = 1.0 / 86400.0;
// 2026-12-31 23:59:50 at UTC+03:00.
constexpr std::int64_t before_midnight = 1798750790000;

QStringList menu_texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* a : menu.actions())
    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

QStringList tick_labels(Chart_view& view, double lower, double upper) {
  view.set_time_range(lower, upper);
  view.plot().replot();
  const QVector<QString> labels = view.plot().xAxis->tickVectorLabels();
  return QStringList(labels.begin(), labels.end());
}

Qcp_line& line_of(const Data_ptr& g) { return dynamic_cast<Qcp_line&>(g->line()); }

// Time of day across midnight: "hh:mm:ss", the date under the first label and under the first
// label of the new day; back on the elapsed axis the record time again. The choice is kept.
TEST_F(Chart_view_test, clock_axis_labels_the_time_of_day_with_the_date_once_a_day) {
  two_graphs();
  EXPECT_EQ(menu_texts(view().chart_menu()),
            (QStringList{QStringLiteral("Время от начала записи"), QStringLiteral("Время суток"),
                         QStringLiteral("-"), QStringLiteral("Температура на левой оси"),
                         QStringLiteral("Легенда"), QStringLiteral("-"),
                         QStringLiteral("Статистика участка")}));
  EXPECT_TRUE(view().chart_menu().actions().at(0)->isChecked());
  emit view().plot().customContextMenuRequested(QPoint(40, 40));  // a right click
  EXPECT_TRUE(view().chart_menu().isVisible());
  view().chart_menu().hide();
  for (int i = 0; i <= 30; ++i)
    store().add_values(0x1A, {1000.f, 25.f}, i * second,
                       Wall_time{before_midnight + i * 1000, 180});

  view().chart_menu().actions().at(1)->trigger();
  EXPECT_TRUE(view().clock_axis());
  EXPECT_FALSE(view().chart_menu().actions().at(0)->isChecked());
  EXPECT_TRUE(page->chart_settings().clock);
  const QStringList labels = tick_labels(view(), 0, 30 * second);
  ASSERT_GE(labels.size(), 3) << labels.join(' ').toStdString();
  // Round clock times in the recording's offset: the range starts on one.
  EXPECT_EQ(labels.front(), QStringLiteral("23:59:50\n31.12"));
  EXPECT_TRUE(labels.contains(QStringLiteral("00:00:00\n01.01"))) << labels.join(' ').toStdString();
  int dated = 0;
  for (const QString& l : labels) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d(\\n\\d\\d\\.\\d\\d)?$"))
                    .match(l)
                    .hasMatch())
        << l.toStdString();
    dated += l.contains('\n') ? 1 : 0;
  }
  EXPECT_EQ(dated, 2);
  view().chart_menu().actions().at(0)->trigger();
  EXPECT_FALSE(page->chart_settings().clock);
  {
    const QStringList l = tick_labels(view(), 0, 30 * second);
    EXPECT_TRUE(l.contains(QStringLiteral("0:00:10"))) << l.join(' ').toStdString();
  }
}

// Points opened from a graph file carry no time: the clock axis keeps the elapsed labels.
TEST_F(Chart_view_test, clock_axis_without_times_keeps_the_elapsed_labels) {
  store().add(Series_id{0x1A, 1});
  Chart_settings s;
  s.clock = true;
  start(s);
  EXPECT_TRUE(view().chart_menu().actions().at(1)->isChecked());
  for (int i = 0; i <= 30; ++i) store().add_values(0x1A, {1000.f, 25.f}, i * second);
  {
    const QStringList l = tick_labels(view(), 0, 30 * second);
    EXPECT_TRUE(l.contains(QStringLiteral("0:00:10"))) << l.join(' ').toStdString();
  }
}

// T on its own axis: T lines go to the left axis, which follows the shown T graphs; "Авто", the
// slider and the right axis keep to R. Off, everything is on the right axis again.
TEST_F(Chart_view_test, t_graphs_on_the_left_axis_scale_on_their_own) {
  two_graphs();
  for (int i = 0; i < 10; ++i)
    store().add_values(0x1A, {1000.f + i, 25.f + 0.001f * i}, i * minute);
  QCPAxis* left = view().plot().yAxis;
  QCPAxis* right = view().plot().yAxis2;
  view().chart_menu().actions().at(3)->trigger();
  EXPECT_TRUE(page->chart_settings().t_axis);
  view().plot().replot();
  EXPECT_EQ(line_of(store().at(0)).graph()->valueAxis(), right);
  EXPECT_EQ(line_of(store().at(1)).graph()->valueAxis(), left);
  EXPECT_TRUE(left->tickLabels());
  // Both axes titled with their units; the T lines thinner than the R lines they lie on.
  EXPECT_EQ(left->label(), QStringLiteral("T, °C"));
  EXPECT_EQ(right->label(), QStringLiteral("R, Ом"));
  EXPECT_LT(line_of(store().at(1)).graph()->pen().width(),
            line_of(store().at(0)).graph()->pen().width());
  EXPECT_FALSE(left->grid()->visible()) << "one grid, the R axis'";
  const double t_lo = 25.0, t_hi = double(25.f + 0.009f);
  EXPECT_LT(view().t_min(), t_lo);
  EXPECT_GT(view().t_min(), t_lo - 0.001);
  EXPECT_GT(view().t_max(), t_hi);
  EXPECT_LT(view().t_max(), t_hi + 0.001);

  view().value_auto_box().click();  // over R only
  EXPECT_NEAR(view().value_min(), 1000 - 9 * value_auto_share, 1e-9);
  EXPECT_NEAR(view().value_max(), 1009 + 9 * value_auto_share, 1e-9);
  view().value_auto_box().click();
  view().scale_slider().setValue(3);  // the slider moves the right axis only
  EXPECT_NEAR(view().value_max(), 20.0, eps);
  EXPECT_LT(view().t_max(), t_hi + 0.001);

  store().at(1)->set_visible(false);  // a hidden T graph leaves the left axis where it is
  store().add_values(0x1A, {1000.f, 40.f}, 11 * minute);
  view().plot().replot();
  EXPECT_LT(view().t_max(), t_hi + 0.001);

  view().chart_menu().actions().at(3)->trigger();
  view().plot().replot();
  EXPECT_EQ(line_of(store().at(1)).graph()->valueAxis(), right);
  EXPECT_FALSE(left->tickLabels());
  EXPECT_FALSE(page->chart_settings().t_axis);
}

// A captured T graph is followed by the left axis alone; the right axis stays as it was.
TEST_F(Chart_view_test, captured_t_graph_moves_to_the_left_axis_following) {
  store().add(Series_id{0x1A, 1});
  store().add(Series_id{0x1A, 2});
  store().add(Series_id{0x1B, 2});
  Chart_settings s;
  s.t_axis = true;
  start(s);
  store().add_values(0x1A, {1000.f, 25.f}, 0.0);
  store().add_values(0x1A, {1000.f, 26.f}, minute);
  store().add_values(0x1B, {0.f, 80.f}, minute);
  view().capture_item_click(2);
  const double right_lo = view().value_min(), right_hi = view().value_max();
  view().plot().replot();
  EXPECT_LT(view().t_max(), 27.0) << "the other T graph does not widen the axis";
  EXPECT_GT(view().t_max(), 26.0);
  store().add_values(0x1A, {1000.f, 30.f}, 2 * minute);
  page->follow_latest();
  view().plot().replot();
  EXPECT_GT(view().t_max(), 30.0);
  EXPECT_EQ(view().value_min(), right_lo);
  EXPECT_EQ(view().value_max(), right_hi);
}

}  // namespace

// Legend names are never cut or run into each other: at any width of the chart every name lies
// whole inside the plot with the room it needs (they were cut at the right edge of a chart made
// narrow by the splitter at 1.5 scale).
TEST_F(Chart_view_test, legend_names_fit_the_chart_at_any_width) {
  for (std::uint32_t address : {0x1Au, 0x1Bu, 0x2Cu, 0x2Du}) {
    store().add(Series_id{address, 1});
    store().add(Series_id{address, 2});
  }
  start();
  QCustomPlot& plot = view().plot();
  QCPLegend* legend = plot.legend;
  for (int width = 160; width <= 1200; width += 7) {
    plot.resize(width, 400);
    plot.replot();
    ASSERT_TRUE(legend->visible());
    for (int i = 0; i < legend->itemCount(); ++i) {
      QCPAbstractLegendItem* item = legend->item(i);
      if (item == nullptr) continue;  // the empty cells of a last row not full
      const QRect r = item->outerRect();
      EXPECT_LE(r.right(), plot.viewport().right()) << "width " << width << " item " << i;
      EXPECT_GE(r.width(), item->minimumOuterSizeHint().width())
          << "width " << width << " item " << i;
    }
  }
}

// The chart takes the palette's colours: under a dark one its background is dark and its tick
// labels and legend read (contrast at least 4.5); under the light one it is white as ever; a
// change of palette recolours it, and the printed page stays black on white.
TEST_F(Chart_view_test, colours_follow_the_palette_and_paper_stays_white) {
  two_graphs();
  for (int i = 0; i <= 20; ++i)
    store().add_values(0x1A, {float(100 + i), float(i) * 0.5f}, i * 10.0 / 86400);
  view().value_auto_box().click();
  struct Look {
    QColor background;
    double labels, legend;
  };
  const auto look = [this] {
    QCustomPlot& plot = view().plot();
    plot.replot();
    const QImage shot = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = plot.axisRect()->rect();
    const int line = QFontMetrics(plot.xAxis->tickLabelFont()).height();
    const QRect below(area.left(), area.bottom() + 3, area.width(), line + 4);
    const QRect right(area.right() + 3, area.top(), plot.width() - area.right() - 4, area.height());
    QCPAbstractLegendItem* item = plot.legend->item(0);
    const int icon = plot.legend->iconSize().width() + plot.legend->iconTextPadding();
    const QRect name = item->rect().adjusted(icon, 0, 0, 0);
    return Look{background_of(shot, area),
                std::min(text_contrast(shot, below), text_contrast(shot, right)),
                text_contrast(shot, name)};
  };
  const QColor white(Qt::white);
  Look light = look();
  EXPECT_EQ(light.background, white);
  EXPECT_GE(light.labels, 4.5);

  page->setPalette(dark_palette());
  QCoreApplication::processEvents();
  const Look dark = look();
  EXPECT_EQ(dark.background, QColor(30, 30, 30));
  EXPECT_GE(dark.labels, 4.5) << "tick labels";
  EXPECT_GE(dark.legend, 4.5) << "legend text";
  EXPECT_EQ(view().plot().xAxis->tickLabelColor(), QColor(235, 235, 235));

  prompts.print_files.push_back(path("dark.pdf"));
  page->print_chart();
  QProcess render;
  render.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), path("dark.pdf"), path("dark")});
  ASSERT_TRUE(render.waitForFinished(60000)) << "pdftoppm (poppler-utils) must be installed";
  const QImage page_image(path("dark.png"));
  ASSERT_FALSE(page_image.isNull());
  // The chart spans the page's width in its upper half: paper white there, not the screen's.
  EXPECT_EQ(background_of(page_image, QRect(page_image.width() / 4, page_image.height() / 4,
                                            page_image.width() / 2, page_image.height() / 8)),
            white);
  EXPECT_EQ(look().background, QColor(30, 30, 30)) << "the screen keeps its palette after";

  page->setPalette(QPalette());
  QCoreApplication::processEvents();
  light = look();
  EXPECT_EQ(light.background, white);
  EXPECT_EQ(view().plot().xAxis->grid()->pen().color(), QColor(190, 190, 190));
}
