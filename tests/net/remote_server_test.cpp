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
#include "support/manual_timer_service.h"

namespace {

// A client on the test's event loop (the server shares it, so nothing may block).
class Client {
 public:
  explicit Client(quint16 port, const QHostAddress& from = QHostAddress::LocalHost) {
    if (from != QHostAddress::LocalHost) socket_.bind(from);
    socket_.connectToHost(QHostAddress::LocalHost, port);
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { in_ += socket_.readAll(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
    connected_ = QTest::qWaitFor(
        [this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000);
  }
  void send(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_.flush();
  }
  // Waits for `n` whole answers (head and Content-Length body) or the end of the connection.
  std::vector<std::string> answers(int n) {
    std::vector<std::string> out;
    (void)QTest::qWaitFor(
        [&] {
          split(out);
          return static_cast<int>(out.size()) >= n || closed_;
        },
        5000);
    split(out);
    return out;
  }
  bool wait_closed() {
    return QTest::qWaitFor([this] { return closed_; }, 5000);
  }
  bool closed() const { return closed_; }
  bool connected() const { return connected_; }
  QTcpSocket& socket() { return socket_; }

 private:
  void split(std::vector<std::string>& out) {
    while (true) {
      const int end = in_.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray head = in_.left(end + 4);
      const int at = head.indexOf("Content-Length: ");
      const int len = at < 0 ? 0 : head.mid(at + 16, head.indexOf('\r', at) - at - 16).toInt();
      const bool no_body = head_request_;
      const int total = end + 4 + (no_body ? 0 : len);
      if (in_.size() < total) return;
      out.push_back(in_.left(total).toStdString());
      in_.remove(0, total);
    }
  }

 public:
  bool head_request_ = false;

 private:
  QTcpSocket socket_;
  QByteArray in_;
  bool closed_ = false;
  bool connected_ = false;
};

std::string get(const std::string& target, const std::string& extra = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: lab\r\n" + extra + "\r\n";
}

std::string body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

class Remote_server_test : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = Fake_remote_source::with(4);
    server_ = std::make_unique<Remote_server>(
        source_, clock_, [this](const std::u16string& s) { log_.push_back(s); });
  }
  void start(std::vector<std::pair<QHostAddress, int>> trusted, const std::string& token = "") {
    Remote_config c;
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
  std::unique_ptr<Remote_server> server_;
};

TEST_F(Remote_server_test, TrustedPeerGetsMetricsStateAndPointsWithTheirHeaders) {
  source_.graphs = {{1, 1, {{10, 100.5}, {20, 100.75}}}, {1, 2, {{10, 20.5}, {20, 20.25}}}};
  start(loopback());
  Client c(server_->port());
  c.send(get("/metrics") + get("/api/v1/state") + get("/api/v1/points?since=10"));
  const auto a = c.answers(3);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[0].starts_with("HTTP/1.1 200 OK\r\n"));
  for (const char* h :
       {"Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n",
        "Content-Security-Policy: default-src 'self'\r\n", "X-Content-Type-Options: nosniff\r\n",
        "Referrer-Policy: no-referrer\r\n", "Connection: keep-alive\r\n"})
    EXPECT_NE(a[0].find(h), std::string::npos) << h;
  EXPECT_NE(body(a[0]).find("ksvmon_temperature_celsius{address=\"00000004\""), std::string::npos);

  const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(body(a[1]))).object();
  ASSERT_EQ(state[QStringLiteral("thermometers")].toArray().size(), 4);
  EXPECT_EQ(state[QStringLiteral("thermometers")][3][QStringLiteral("description")].toString(),
            QStringLiteral("Термометр 4"));

  const QJsonObject points =
      QJsonDocument::fromJson(QByteArray::fromStdString(body(a[2]))).object();
  const QJsonArray series = points[QStringLiteral("series")].toArray();
  ASSERT_EQ(series.size(), 2);
  // Only what came after `since`.
  EXPECT_EQ(series[0][QStringLiteral("points")].toArray().size(), 1);
  EXPECT_EQ(series[1][QStringLiteral("points")][0][1].toDouble(), 20.25);
}

TEST_F(Remote_server_test, OpenMetricsAndHeadAnswers) {
  start(loopback());
  Client c(server_->port());
  c.send(get("/metrics", "Accept: application/openmetrics-text; version=1.0.0\r\n"));
  const auto om = c.answers(1);
  ASSERT_EQ(om.size(), 1u);
  EXPECT_NE(om[0].find("Content-Type: application/openmetrics-text; version=1.0.0"),
            std::string::npos);
  EXPECT_TRUE(body(om[0]).ends_with("# EOF\n"));

  Client h(server_->port());
  h.head_request_ = true;
  h.send("HEAD / HTTP/1.1\r\nHost: lab\r\nConnection: close\r\n\r\n");
  const auto a = h.answers(1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(a[0].ends_with("\r\n\r\n"));  // no body
  EXPECT_NE(a[0].find("Content-Type: text/html"), std::string::npos);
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
  const Case cases[] = {
      {get("/metrics"), 401},
      {get("/metrics", "Authorization: Bearer " + token + "\r\n"), 200},
      {get("/metrics", "Authorization: Bearer " + token.substr(1) + "0\r\n"), 401},
      {get("/metrics", "Authorization: Basic " + token + "\r\n"), 401},
      {get("/metrics?token=" + token), 401},  // only the page takes the token in its address
      {get("/?token=" + token), 200},
      {get("/?token=wrong"), 401},
      {get("/api/v1/state"), 401},
      {get("/api/v1/points?since=0"), 401},
      {get("/page.js"), 200},
      {get("/page.css"), 200},
      {get("/nothing"), 404},
  };
  for (const Case& k : cases) {
    Client c(server_->port(), outside);
    c.send(k.request);
    const auto a = c.answers(1);
    ASSERT_EQ(a.size(), 1u) << k.request;
    EXPECT_TRUE(a[0].starts_with("HTTP/1.1 " + std::to_string(k.status))) << k.request << a[0];
    if (k.status == 401) {
      EXPECT_EQ(body(a[0]), "");
      EXPECT_NE(a[0].find("WWW-Authenticate: Bearer\r\n"), std::string::npos);
    }
  }
  // Six refusals from one address within a minute: logged once; a minute on, once more.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], u"remote view: request without a valid token from 127.0.0.2");
  clock_.advance(60000);
  Client c(server_->port(), outside);
  c.send(get("/metrics"));
  c.answers(1);
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(Remote_server_test, NoTokenSetLetsOnlyTheTrustedSetIn) {
  start({});
  Client c(server_->port());
  c.send(get("/metrics", "Authorization: Bearer \r\n") + get("/?token="));
  const auto a = c.answers(2);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(a[0].starts_with("HTTP/1.1 401"));
  EXPECT_TRUE(a[1].starts_with("HTTP/1.1 401"));
}

TEST_F(Remote_server_test, BadHeadsAreRefusedAndTheConnectionClosed) {
  start(loopback());
  const std::pair<std::string, std::string> cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(9000, 'x'), "431"},
      {"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\n\r\nabcd", "413"},
      {"GET / HTTP/1.1\nHost: a\n\n", "400"},
      {"DELETE /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "405"},
  };
  for (const auto& [request, status] : cases) {
    Client c(server_->port());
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
  Client idle(server_->port());
  Client trickle(server_->port());
  Client served(server_->port());
  served.send(get("/metrics"));
  ASSERT_EQ(served.answers(1).size(), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->connection_count() == 3; }, 5000));
  for (int i = 0; i < 9; ++i) {
    trickle.send("G");
    QTest::qWait(1);
    clock_.advance(1000);
  }
  EXPECT_FALSE(idle.closed());
  EXPECT_EQ(server_->connection_count(), 3);
  clock_.advance(1000);
  EXPECT_TRUE(idle.wait_closed());
  EXPECT_TRUE(trickle.wait_closed());
  EXPECT_TRUE(served.wait_closed());
  EXPECT_EQ(server_->connection_count(), 0);
}

TEST_F(Remote_server_test, IdleConnectionsBeyondTheCapMakeRoomForNewOnes) {
  start(loopback());
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<Client>(server_->port()));
    idle.back()->send("GET / HTTP/1.1\r\n");
    clock_.advance(1);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_->connection_count() == 32; }, 5000));
  Client c(server_->port());
  c.send(get("/metrics"));
  const auto a = c.answers(1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(a[0].starts_with("HTTP/1.1 200"));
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
