#pragma once
// The remote view's HTTP server on the event loop: a QTcpServer with our own strict HTTP/1.1
// reading (http_request.h), so that its limits are ours to hold: at most max_connections open
// (a new one beyond them takes the place of the connection idle longest, or is closed at once
// when every one is busy sending), a request head of at most Remote::max_head bytes, no request
// body, and a connection closed after idle_ms without a whole request or once it is idle after
// an answer. Peers in the trusted set need no token; a 401 is logged once per address and minute.
// GUI thread only; the source is read directly from the handlers.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/adapter/timer.h"
#include "net/responder.h"

class QTcpServer;
class QTcpSocket;

struct Remote_config {
  QHostAddress bind = QHostAddress::LocalHost;
  quint16 port = 9466;
  std::string token;
  // Addresses and subnets ("10.1.0.0/16") whose requests need no token.
  std::vector<std::pair<QHostAddress, int>> trusted;
  int max_connections = 32;
  unsigned idle_ms = 10000;
};

// "127.0.0.1,::1": a comma-separated list of addresses and subnets; entries that are neither are
// returned in `bad`.
std::vector<std::pair<QHostAddress, int>> parse_trusted(const QString& text, QStringList* bad);

class Remote_server : public QObject {
  Q_OBJECT

 public:
  using Log_fn = std::function<void(const std::u16string&)>;
  // `source` and `clock` outlive the server.
  Remote_server(const Remote_source& source, Timer_service& clock, Log_fn log,
                QObject* parent = nullptr);
  ~Remote_server() override;

  // Closes what is open and listens anew; false with the reason in `error`.
  bool listen(const Remote_config& config, QString& error);
  void close();
  bool listening() const;
  quint16 port() const;
  int connection_count() const { return static_cast<int>(connections_.size()); }

  bool trusted(const QHostAddress& peer) const;

 private:
  struct Connection {
    QTcpSocket* socket = nullptr;
    std::string in;
    std::uint64_t since_ms = 0;  // of the last answer sent, or the connection's start
    bool closing = false;
  };

  void accept_pending();
  void read(QTcpSocket* socket);
  void serve(Connection& c);
  void drop(QTcpSocket* socket);
  void sweep();
  bool make_room();
  void log_denied(const QHostAddress& peer);

  const Remote_source& source_;
  Timer_service& clock_;
  Log_fn log_;
  Remote::Responder responder_;
  Remote_config config_;
  std::unique_ptr<QTcpServer> server_;
  std::unordered_map<QTcpSocket*, Connection> connections_;
  std::unordered_map<std::string, std::uint64_t> denied_at_;  // address -> ms of its last log
  Timer sweep_timer_;
  std::string out_;
};
