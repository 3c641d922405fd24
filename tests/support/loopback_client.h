#pragma once
// An HTTP client on the test's event loop, for servers on the same loop (so nothing may block):
// connects from a chosen loopback address, sends bytes, and splits what comes back into whole
// answers by their Content-Length.

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <string>
#include <vector>

// A client on the test's event loop (the server shares it, so nothing may block).
class Loopback_client {
 public:
  explicit Loopback_client(quint16 port, const QHostAddress& from = QHostAddress::LocalHost) {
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
  // The answers are to HEAD requests: no bodies follow their heads.
  void set_head_requests(bool on) { head_request_ = on; }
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

 private:
  QTcpSocket socket_;
  QByteArray in_;
  bool closed_ = false;
  bool connected_ = false;
  bool head_request_ = false;
};

inline std::string http_get(const std::string& target, const std::string& extra = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: lab\r\n" + extra + "\r\n";
}

inline std::string http_body(const std::string& answer) {
  return answer.substr(answer.find("\r\n\r\n") + 4);
}
