// The remote view of the program on the demo folder: what /metrics, the JSON and the metrics
// file say is what the window measured and stored; the settings dialog switches the view.

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <charconv>
#include <regex>

#include "core/data/data_series.h"
#include "core/session/session.h"
#include "e2e_fixture.h"
#include "gui/graphs/graphs_page.h"
#include "net/remote_server.h"
#include "net/remote_view.h"
#include "support/loopback_client.h"

namespace {

// Runs the whole program on the demo folder with extra [Remote] lines in its ini, then compares
// what a loopback HTTP client and the metrics file say with the session's own store; the last test
// calls metrics_file_argument on its own. start_demo comes first in each fixture test, because the
// helpers reach everything through program. With no server or no stored point, the helpers give 0,
// an empty string or NaN, so the expectation fails instead of a null pointer being followed.
class Remote_e2e : public E2e_fixture {
 protected:
  void start_demo(const std::vector<std::string>& remote) {
    make_demo_folder();
    // A fatal assertion leaves only the function it stands in, so the failure is asked for here
    // and again in each test after start_demo.
    if (HasFatalFailure()) return;
    std::vector<std::string> lines = {"Seed=7",        "ResetRate=0",       "SilenceRate=0",
                                      "GarbageRate=0", "StatusErrorRate=0", "UnplugRate=0",
                                      "[Remote]"};
    // The caller's lines follow the "[Remote]" header and so become keys of that section; the
    // simulator's rates have to stay before it.
    lines.insert(lines.end(), remote.begin(), remote.end());
    append_ini(lines);
    start();
  }
  TMainFrm& frm() { return program->window(); }
  quint16 port() {
    Remote_server* s = program->remote().server();
    // The ini may say Port=0, so the real number is known only to the listening server.
    return s != nullptr && s->listening() ? s->port() : 0;
  }
  std::string fetch(const std::string& target) {
    Loopback_client c(port());
    c.send(http_get(target));
    const auto a = c.answers(1);
    return a.size() == 1 ? a[0] : std::string();
  }
  // The last stored value of a graph.
  double last(std::uint32_t address, int value) {
    const Data_ptr g = program->session().store().find({address, value});
    // NaN equals nothing, not even itself, so EXPECT_EQ against a missing or empty graph fails.
    return g && g->count() > 0 ? g->y(g->count() - 1) : std::nan("");
  }
};

TEST_F(Remote_e2e, MetricsStateAndPointsAreWhatTheWindowStored) {
  start_demo({"Enabled=1", "Port=0", "MetricsFile=" + (dir / "ksvmon.prom").string()});
  if (HasFatalFailure()) return;
  ASSERT_NE(port(), 0);
  QTest::mouseClick(&frm().graphs().record_button(), Qt::LeftButton);
  // 24 timer intervals: six for each of the four thermometers.
  run_for(6 * program->session().polling().DataTimer().interval() * 4);

  const std::string metrics = http_body(fetch("/metrics"));
  ASSERT_FALSE(metrics.empty());
  // The closing "\n" pins the whole value: "1" does not match a line ending in "10".
  EXPECT_NE(metrics.find("ksvmon_recording 1\n"), std::string::npos);
  EXPECT_NE(metrics.find("ksvmon_adapter_connected 1\n"), std::string::npos);
  const auto& nodes = program->session().net_config().nodes();
  ASSERT_EQ(nodes.size(), 4u);
  for (const auto& n : nodes) {
    // Eight hex digits and the terminating zero: 0x1A gives "0000001A".
    char address[9];
    std::snprintf(address, sizeof address, "%08X", n.address);
    const std::regex t_line("ksvmon_temperature_celsius\\{address=\"" + std::string(address) +
                            "\",description=\"[^\"]*\"\\} ([^\\n]+)\\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(metrics, m, t_line)) << address;
    double value = 0;
    const std::string text = m[1].str();
    std::from_chars(text.data(), text.data() + text.size(), value);  // not the locale's strtod
    // Compared exactly: the text must carry enough digits to read back as the very double in the
    // store.
    EXPECT_EQ(value, last(n.address, 2)) << address;
    EXPECT_NE(metrics.find("ksvmon_up{address=\"" + std::string(address) + "\"} 1\n"),
              std::string::npos);
  }

  const QJsonObject state =
      QJsonDocument::fromJson(QByteArray::fromStdString(http_body(fetch("/api/v1/state"))))
          .object();
  const QJsonArray rows = state[QStringLiteral("thermometers")].toArray();
  ASSERT_EQ(rows.size(), 4);
  // Row 0 is checked against nodes[0], so the JSON has to keep the order of the network
  // configuration.
  EXPECT_EQ(rows[0][QStringLiteral("r")].toDouble(), last(nodes[0].address, 1));
  EXPECT_GT(rows[0][QStringLiteral("replies")].toInt(), 0);

  const QJsonObject points =
      QJsonDocument::fromJson(QByteArray::fromStdString(http_body(fetch("/api/v1/points?since=0"))))
          .object();
  const QJsonArray series = points[QStringLiteral("series")].toArray();
  // Four thermometers with two graphs each, R and T.
  ASSERT_EQ(series.size(), 8);
  for (const auto& s : series) {
    const QJsonObject o = s.toObject();
    // The address is hex text, "0000001A" being 26; "R" is value 1 and anything else is taken as
    // 2, the numbering that last() uses too.
    const auto id = Series_id{o[QStringLiteral("address")].toString().toUInt(nullptr, 16),
                              o[QStringLiteral("value")].toString() == QStringLiteral("R") ? 1 : 2};
    const QJsonArray p = o[QStringLiteral("points")].toArray();
    // since=0 asks for the record from its start, so the number of points must equal the store's
    // count.
    EXPECT_EQ(p.size(), program->session().store().find(id)->count());
    EXPECT_EQ(p.last()[1].toDouble(), last(id.address, id.value_number));
  }

  // The metrics file, written every 10 s, says the same in the text format.
  run_for(10000, 100);
  // Recording went on during the wait, so only the presence of the lines is checked here, not
  // their values.
  const std::string file = read_file("ksvmon.prom");
  EXPECT_NE(file.find("# TYPE ksvmon_temperature_celsius gauge\n"), std::string::npos);
  EXPECT_NE(file.find("ksvmon_up{address=\""), std::string::npos);
}

TEST_F(Remote_e2e, OffByDefaultAndSwitchedByTheSettingsDialog) {
  start_demo({"Port=0"});  // any free port
  if (HasFatalFailure()) return;
  EXPECT_EQ(program->remote().server(), nullptr);
  // click() toggles the box, so the same lambda switches the view on at the first call and off at
  // the second. Its ASSERT leaves only the lambda; the server is therefore checked again after
  // each call.
  const auto switch_view = [this] {
    ASSERT_TRUE(with_modal([this] { frm().SettingsBtnClick(); },
                           [](QWidget& w) {
                             w.findChild<QCheckBox*>(QStringLiteral("cbRemote"))->click();
                             w.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
                           }));
  };
  switch_view();
  ASSERT_NE(program->remote().server(), nullptr);
  EXPECT_TRUE(program->remote().server()->listening());
  // The test's ini lines give no token, yet one of 32 characters is there once the view is on.
  EXPECT_EQ(program->session().app_settings().remote.token.size(), 32u);
  EXPECT_NE(http_body(fetch("/metrics")).find("ksvmon_recording 0\n"), std::string::npos);
  switch_view();
  EXPECT_EQ(program->remote().server(), nullptr);
  // The token is kept in ksvmon.ini for the next start.
  const std::string token = program->session().app_settings().remote.token;
  // The token is copied while the program still runs; the ini is read after its end.
  close_and_end();
  EXPECT_EQ(ini()["Remote"]["Token"], token);
  EXPECT_EQ(ini()["Remote"]["Enabled"], "0");
}

TEST_F(Remote_e2e, AnAddressThatCannotBeTakenIsLoggedAndServesNothing) {
  // Both addresses are wrong in their own way: 300 is above the 255 an octet can hold, and lab-pc
  // is a name. Each must get its own log line.
  start_demo({"Enabled=1", "Bind=300.1.1.1", "Port=0", "Trusted=127.0.0.1,lab-pc"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(program->remote().server(), nullptr);
  close_and_end();
  const std::string log = read_file("log.txt");
  EXPECT_NE(log.find("\tremote view: not an address in [Remote] Trusted: lab-pc\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("\tremote view: not an address in [Remote] Bind: 300.1.1.1\r\n"),
            std::string::npos);
}

TEST(Metrics_file_argument, BothFormsAndTheLastCounts) {
  const auto arg = [](std::initializer_list<const char*> a) {
    QStringList list;
    for (const char* s : a) list << QString::fromUtf8(s);
    return metrics_file_argument(list);
  };
  EXPECT_EQ(arg({"ksvmon"}), std::filesystem::path());
  EXPECT_EQ(arg({"ksvmon", "--metrics-file", "/var/lib/x.prom"}), "/var/lib/x.prom");
  // The expected path is built from UTF-16, so the Cyrillic letters do not depend on the narrow
  // encoding.
  EXPECT_EQ(arg({"ksvmon", "--metrics-file=/tmp/а б.prom"}),
            std::filesystem::path(u"/tmp/а б.prom"));
  // The two forms are mixed to show that position decides, not the form.
  EXPECT_EQ(arg({"ksvmon", "--metrics-file=a", "--metrics-file", "b"}), "b");
  // The option without a value after it counts as not given.
  EXPECT_EQ(arg({"ksvmon", "--metrics-file"}), std::filesystem::path());
  EXPECT_EQ(arg({"--metrics-file=a"}), std::filesystem::path());  // the program's own name
}

}  // namespace
