/*
 * Runs the remote server on loopback sockets and checks what a client sees: headers, bodies,
 * refusals and closed connections. Requests go through real sockets and the Qt event loop, while
 * timeouts and log intervals follow a manual clock that moves only when a test advances it. A test
 * therefore has to let the event loop deliver its bytes before it moves the clock. The fake source
 * supplies the data and counts its reads, which shows whether a refused request got that far.
 */
#include "net/remote_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "support/fake_remote_source.h"
#include "support/loopback_client.h"
#include "support/manual_timer_service.h"

namespace {

// The server is built in SetUp but listens only after start(), since each test chooses its own
// trusted set and token.
class Remote_server_test : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = Fake_remote_source::with(4);
    server_ = std::make_unique<Remote_server>(
        source_, clock_, [this](const std::u16string& s) { log_.push_back(s); });
  }
  void start(std::vector<std::pair<QHostAddress, int>> trusted, const std::string& token = "") {
    Remote_config c;
    // Port 0 lets the system pick a free one; clients ask the server for the port it got.
    c.port = 0;
    c.token = token;
    c.trusted = std::move(trusted);
    QString error;
    ASSERT_TRUE(server_->listen(c, error)) << error.toStdString();
  }
  static std::vector<std::pair<QHostAddress, int>> loopback() {
    return parse_trusted(QStringLiteral("127.0.0.1,::1"), nullptr);
  }

  Fake_remote_source source_;
  Manual_timer_service clock_;
  std::vector<std::u16string> log_;
  // Declared last and so destroyed first: the source, the clock and the log that its callback
  // writes to are still there while it shuts down.
  std::unique_ptr<Remote_server> server_;
};

TEST_F(Remote_server_test, TrustedPeerGetsMetricsStateAndPointsWithTheirHeaders) {
  // Both series have points at 10 and 20. The request asks for since=10, and a point at exactly
  // that time is not sent again, so one point remains in each.
  source_.graphs = {{1, 1, {{10, 100.5}, {20, 100.75}}}, {1, 2, {{10, 20.5}, {20, 20.25}}}};
  start(loopback());
  Loopback_client c(server_->port());
  // Three requests are sent in one go on one connection. The answers must come back in the same
  // order, which is what the indexes below rely on.
  c.send(http_get("/metrics") + http_get("/api/v1/state") + http_get("/api/v1/points?since=10"));
  const auto a = c.answers(3);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[0].starts_with("HTTP/1.1 200 OK\r\n"));
  for (const char* h :
       {"Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n",
        "Content-Security-Policy: default-src 'self'\r\n", "X-Content-Type-Options: nosniff\r\n",
        "Referrer-Policy: no-referrer\r\n", "Connection: keep-alive\r\n"})
    EXPECT_NE(a[0].find(h), std::string::npos) << h;
  EXPECT_NE(http_body(a[0]).find("ksvmon_temperature_celsius{address=\"00000004\""),
            std::string::npos);

  const QJsonObject state =
      QJsonDocument::fromJson(QByteArray::fromStdString(http_body(a[1]))).object();
  ASSERT_EQ(state[QStringLiteral("thermometers")].toArray().size(), 4);
  EXPECT_EQ(state[QStringLiteral("thermometers")][3][QStringLiteral("description")].toString(),
            QStringLiteral("Термометр 4"));

  const QJsonObject points =
      QJsonDocument::fromJson(QByteArray::fromStdString(http_body(a[2]))).object();
  const QJsonArray series = points[QStringLiteral("series")].toArray();
  ASSERT_EQ(series.size(), 2);
  // Only what came after `since`.
  EXPECT_EQ(series[0][QStringLiteral("points")].toArray().size(), 1);
  // The first index is the point and the second its half, time or value: this is the value at time
  // 20.
  EXPECT_EQ(series[1][QStringLiteral("points")][0][1].toDouble(), 20.25);
}

TEST_F(Remote_server_test, OpenMetricsAndHeadAnswers) {
  start(loopback());
  Loopback_client c(server_->port());
  c.send(http_get("/metrics", "Accept: application/openmetrics-text; version=1.0.0\r\n"));
  const auto om = c.answers(1);
  ASSERT_EQ(om.size(), 1u);
  EXPECT_NE(om[0].find("Content-Type: application/openmetrics-text; version=1.0.0"),
            std::string::npos);
  EXPECT_TRUE(http_body(om[0]).ends_with("# EOF\n"));

  Loopback_client h(server_->port());
  // The client has to know that HEAD was asked: the answer announces a length but no body follows
  // it.
  h.set_head_requests(true);
  h.send("HEAD / HTTP/1.1\r\nHost: lab\r\nConnection: close\r\n\r\n");
  const auto a = h.answers(1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(a[0].ends_with("\r\n\r\n"));  // no body
  EXPECT_NE(a[0].find("Content-Type: text/html"), std::string::npos);
  // The header must not claim an empty page just because the body is left out.
  EXPECT_EQ(a[0].find("Content-Length: 0\r\n"), std::string::npos);
  EXPECT_TRUE(h.wait_closed());
}

TEST_F(Remote_server_test, OutsideTheTrustedSetTheTokenIsNeeded) {
  const std::string token = "00112233445566778899aabbccddeeff";
  start(loopback(), token);
  // 127.0.0.2 is loopback too, but not in the trusted set.
  const QHostAddress outside(QStringLiteral("127.0.0.2"));
  struct Case {
    std::string request;
    int status;
  };
  // The path is looked up before the token is asked for, so /nothing is 404 and not 401. The
  // script and the style sheet are served without a token. The shifted token has the right length
  // but the wrong characters, and the right token under Basic does not count.
  const Case cases[] = {
      {http_get("/metrics"), 401},
      {http_get("/metrics", "Authorization: Bearer " + token + "\r\n"), 200},
      {http_get("/metrics", "Authorization: Bearer " + token.substr(1) + "0\r\n"), 401},
      {http_get("/metrics", "Authorization: Basic " + token + "\r\n"), 401},
      {http_get("/metrics?token=" + token), 401},  // only the page takes the token in its address
      {http_get("/?token=" + token), 200},
      {http_get("/?token=wrong"), 401},
      {http_get("/api/v1/state"), 401},
      {http_get("/api/v1/points?since=0"), 401},
      {http_get("/page.js"), 200},
      {http_get("/page.css"), 200},
      {http_get("/nothing"), 404},
  };
  for (const Case& k : cases) {
    // A fresh connection for each case, from the outside address, so that no case can gain from an
    // earlier one that was let in.
    Loopback_client c(server_->port(), outside);
    c.send(k.request);
    const auto a = c.answers(1);
    ASSERT_EQ(a.size(), 1u) << k.request;
    EXPECT_TRUE(a[0].starts_with("HTTP/1.1 " + std::to_string(k.status))) << k.request << a[0];
    if (k.status == 401) {
      // A refusal carries no body, only the header that tells the client which scheme to use.
      EXPECT_EQ(http_body(a[0]), "");
      EXPECT_NE(a[0].find("WWW-Authenticate: Bearer\r\n"), std::string::npos);
    }
  }
  // Six refusals from one address within a minute: logged once; a minute on, once more.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], u"remote view: request without a valid token from 127.0.0.2");
  clock_.advance(60000);
  Loopback_client c(server_->port(), outside);
  c.send(http_get("/metrics"));
  // Waiting for the answer makes sure the refusal has been handled before the log is counted.
  c.answers(1);
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(Remote_server_test, NoTokenSetLetsOnlyTheTrustedSetIn) {
  // Neither an address nor a token is configured, so even loopback is refused. An empty token, by
  // header or in the page address, must not match the empty setting. Both answers come over one
  // connection, so a 401 does not close it.
  start({});
  Loopback_client c(server_->port());
  c.send(http_get("/metrics", "Authorization: Bearer \r\n") + http_get("/?token="));
  const auto a = c.answers(2);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(a[0].starts_with("HTTP/1.1 401"));
  EXPECT_TRUE(a[1].starts_with("HTTP/1.1 401"));
}

TEST_F(Remote_server_test, BadHeadsAreRefusedAndTheConnectionClosed) {
  start(loopback());
  // The first head never ends and is refused once it is too long. The POST gets 413 rather than
  // 405, because its body is refused while the head is read, before the method is looked at. The
  // DELETE parses well and asks for the close itself.
  const std::pair<std::string, std::string> cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(9000, 'x'), "431"},
      {"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\n\r\nabcd", "413"},
      {"GET / HTTP/1.1\nHost: a\n\n", "400"},
      {"DELETE /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "405"},
  };
  for (const auto& [request, status] : cases) {
    Loopback_client c(server_->port());
    c.send(request);
    const auto a = c.answers(1);
    ASSERT_EQ(a.size(), 1u) << request.substr(0, 40);
    EXPECT_TRUE(a[0].starts_with("HTTP/1.1 " + status)) << a[0];
    if (status == "405") {
      EXPECT_NE(a[0].find("Allow: GET, HEAD\r\n"), std::string::npos);
    }
    EXPECT_TRUE(c.wait_closed()) << request.substr(0, 40);
  }
  // Nothing of the refused requests reached the source.
  EXPECT_EQ(source_.reads, 0);
}

TEST_F(Remote_server_test, IdleConnectionsCloseAfterTenSecondsEvenWhenTrickling) {
  start(loopback());
  Loopback_client idle(server_->port());
  Loopback_client trickle(server_->port());
  Loopback_client served(server_->port());
  served.send(http_get("/metrics"));
  ASSERT_EQ(served.answers(1).size(), 1u);
  // All three must be accepted before the clock moves, or their ten seconds would not start
  // together.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->connection_count() == 3; }, 5000));
  for (int i = 0; i < 9; ++i) {
    trickle.send("G");
    // Lets the event loop deliver the byte before the next second passes.
    QTest::qWait(1);
    clock_.advance(1000);
  }
  EXPECT_FALSE(idle.closed());
  EXPECT_EQ(server_->connection_count(), 3);
  // The tenth second. The trickling client sent a byte in each of the nine before, yet closes with
  // the idle one: bytes of an unfinished head do not extend the time. The served connection,
  // answered at the start, goes too.
  clock_.advance(1000);
  EXPECT_TRUE(idle.wait_closed());
  EXPECT_TRUE(trickle.wait_closed());
  EXPECT_TRUE(served.wait_closed());
  EXPECT_EQ(server_->connection_count(), 0);
}

TEST_F(Remote_server_test, IdleConnectionsBeyondTheCapMakeRoomForNewOnes) {
  start(loopback());
  std::vector<std::unique_ptr<Loopback_client>> idle;
  // Forty unfinished requests against a cap of 32, so eight must already have been dropped.
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<Loopback_client>(server_->port()));
    idle.back()->send("GET / HTTP/1.1\r\n");
    // One millisecond between clients lets their connections differ in age.
    clock_.advance(1);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->connection_count() == 32; }, 5000));
  Loopback_client c(server_->port());
  c.send(http_get("/metrics"));
  const auto a = c.answers(1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(a[0].starts_with("HTTP/1.1 200"));
  // The new client is served at the full cap because an idle connection gives up its place; the
  // total does not grow.
  EXPECT_LE(server_->connection_count(), 32);
  // The oldest went first.
  EXPECT_TRUE(idle.front()->wait_closed());
  EXPECT_FALSE(idle.back()->closed());
}

TEST(Remote_trusted, AddressesAndSubnets) {
  QStringList bad;
  const auto set =
      parse_trusted(QStringLiteral(" 127.0.0.1, ::1,10.1.0.0/16,lab-pc,300.1.1.1"), &bad);
  EXPECT_EQ(bad, (QStringList{QStringLiteral("lab-pc"), QStringLiteral("300.1.1.1")}));
  ASSERT_EQ(set.size(), 3u);
  Fake_remote_source source;
  Manual_timer_service clock;
  Remote_server server(source, clock, nullptr);
  Remote_config c;
  c.port = 0;
  c.trusted = set;
  QString error;
  ASSERT_TRUE(server.listen(c, error));
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},  {"::ffff:127.0.0.1", true}, {"::1", true}, {"127.0.0.2", false},
      {"10.1.200.3", true}, {"10.2.0.1", false},        {"::", false},
  };
  for (const auto& [address, want] : cases)
    EXPECT_EQ(server.trusted(QHostAddress(QString::fromLatin1(address))), want) << address;
}

}  // namespace
