/*
 * Accepts connections, buffers what each one sends, cuts request heads out of it and sends back
 * what the Responder makes of them. listen opens the server and starts the sweep timer;
 * accept_pending enters each admitted socket in connections_ and wires its signals. Both readyRead
 * and bytesWritten lead to serve, so new data or a finished answer moves a connection on. Entries
 * leave the map through drop, except in close, which empties it whole.
 */
#include "net/remote_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace {

// A peer as an IPv4 address when it is one mapped into IPv6 (a dual-stack listener).
QHostAddress plain_address(const QHostAddress& peer) {
  bool ok = false;
  const quint32 v4 = peer.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : peer;
}

constexpr std::uint64_t denied_log_ms = 60000;
constexpr std::size_t denied_memory = 4096;

}  // namespace

std::vector<std::pair<QHostAddress, int>> parse_trusted(const QString& text, QStringList* bad) {
  std::vector<std::pair<QHostAddress, int>> out;
  for (const QString& raw : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString item = raw.trimmed();
    if (item.isEmpty()) continue;
    if (item.contains(QLatin1Char('/'))) {
      const auto subnet = QHostAddress::parseSubnet(item);
      if (subnet.second >= 0 && !subnet.first.isNull()) {
        out.emplace_back(subnet);
        continue;
      }
    } else if (QHostAddress a(item); !a.isNull()) {
      out.emplace_back(a, a.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128);
      continue;
    }
    if (bad != nullptr) bad->append(item);
  }
  return out;
}

Remote_server::Remote_server(const Remote_source& source, Timer_service& clock, Log_fn log,
                             QObject* parent)
    : QObject(parent),
      source_(source),
      clock_(clock),
      log_(std::move(log)),
      responder_(source),
      sweep_timer_(clock) {
  sweep_timer_.set_interval(1000);
  sweep_timer_.set_handler([this] { sweep(); });
}

Remote_server::~Remote_server() { close(); }

bool Remote_server::listen(const Remote_config& config, QString& error) {
  // The old server goes first, so that the same port can be bound again; if that fails, nothing is
  // left listening.
  close();
  config_ = config;
  responder_.set_token(config.token);
  server_ = std::make_unique<QTcpServer>();
  // The kernel's queue; connections beyond our cap are taken from it and closed at once.
  server_->setMaxPendingConnections(64);
  if (!server_->listen(config.bind, config.port)) {
    error = server_->errorString();
    server_.reset();
    return false;
  }
  connect(server_.get(), &QTcpServer::newConnection, this, &Remote_server::accept_pending);
  sweep_timer_.set_enabled(true);
  return true;
}

void Remote_server::close() {
  sweep_timer_.set_enabled(false);
  for (auto& [socket, c] : connections_) {
    // Disconnected before the abort, which can emit disconnected: drop would then erase from
    // connections_ in the middle of this loop.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
  }
  connections_.clear();
  server_.reset();
}

bool Remote_server::listening() const { return server_ != nullptr && server_->isListening(); }

quint16 Remote_server::port() const { return listening() ? server_->serverPort() : 0; }

bool Remote_server::trusted(const QHostAddress& peer) const {
  const QHostAddress p = plain_address(peer);
  return std::any_of(config_.trusted.begin(), config_.trusted.end(), [&p](const auto& subnet) {
    return p.isInSubnet(subnet.first, subnet.second);
  });
}

// The connection idle longest that is not sending an answer goes, to let a new one in: idle
// connections (slowloris, or keep-alive clients between polls) cannot lock the others out.
bool Remote_server::make_room() {
  Connection* oldest = nullptr;
  for (auto& [socket, c] : connections_)
    if (socket->bytesToWrite() == 0 && (oldest == nullptr || c.since_ms < oldest->since_ms))
      oldest = &c;
  if (oldest == nullptr) return false;
  // The pointer is copied because abort can emit disconnected, whose handler drops the connection
  // and frees what `oldest` points to. The drop below then finds no entry and returns.
  QTcpSocket* s = oldest->socket;
  s->abort();
  drop(s);
  return true;
}

void Remote_server::accept_pending() {
  if (!server_) return;
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (static_cast<int>(connections_.size()) >= config_.max_connections && !make_room()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    Connection c;
    c.socket = socket;
    c.since_ms = clock_.now_ms();
    connections_.emplace(socket, std::move(c));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
      const auto it = connections_.find(socket);
      if (it == connections_.end()) return;
      // Bytes that leave restart the idle time, so a long answer is not swept while the client
      // keeps reading. Bytes that arrive do not: a head sent in drips is cut after idle_ms.
      it->second.since_ms = clock_.now_ms();
      if (socket->bytesToWrite() == 0) serve(it->second);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    // Data that came before readyRead was connected may bring no further signal.
    if (socket->bytesAvailable() > 0) read(socket);
  }
}

void Remote_server::read(QTcpSocket* socket) {
  const auto it = connections_.find(socket);
  if (it == connections_.end()) return;
  serve(it->second);
}

// Answers every whole request that has arrived, one at a time: the next is read only once the
// answer before it has left, so a client that does not read its answers stops being served.
void Remote_server::serve(Connection& c) {
  QTcpSocket* socket = c.socket;
  while (!c.closing && socket->bytesToWrite() == 0) {
    // Never more than a head's worth buffered: the rest waits in the socket.
    if (c.in.size() <= Remote::max_head) {
      // With 8000 bytes held, at most 193 more are read, to 8193 in all: one over max_head, so
      // that parse_head can tell a head too long from one still arriving.
      const qint64 room = static_cast<qint64>(Remote::max_head + 1 - c.in.size());
      const QByteArray more = socket->read(room);
      c.in.append(more.constData(), static_cast<std::size_t>(more.size()));
    }
    const Remote::Head_result head = Remote::parse_head(c.in);
    if (head.status == Remote::Head_status::incomplete) return;
    out_.clear();
    Remote::Responder::Outcome o;
    if (head.status != Remote::Head_status::complete) {
      o = responder_.answer_error(head.status, out_);
    } else {
      const QHostAddress peer = socket->peerAddress();
      o = responder_.answer(head.request, trusted(peer), out_);
      if (o.denied) log_denied(peer);
      c.in.erase(0, head.length);
    }
    c.since_ms = clock_.now_ms();
    // This normally leaves bytesToWrite above 0, which ends the loop; the bytesWritten handler
    // calls serve again once the answer is out, and a request already waiting in c.in gets its
    // turn.
    socket->write(out_.data(), static_cast<qint64>(out_.size()));
    if (o.close) {
      // Set first, because disconnectFromHost can emit disconnected at once when nothing is left
      // to send, and drop then erases `c`; nothing may touch it afterwards.
      c.closing = true;
      socket->disconnectFromHost();
      return;
    }
  }
}

// Can run twice for one socket, from its signal and from the code that aborted it; the second call
// finds no entry. deleteLater is needed because the call may come from inside a signal of this
// very socket.
void Remote_server::drop(QTcpSocket* socket) {
  const auto it = connections_.find(socket);
  if (it == connections_.end()) return;
  connections_.erase(it);
  socket->disconnect(this);
  socket->deleteLater();
}

void Remote_server::sweep() {
  const std::uint64_t now = clock_.now_ms();
  // Gathered first, since drop erases from connections_ and would invalidate the loop's iterator.
  std::vector<QTcpSocket*> idle;
  for (const auto& [socket, c] : connections_)
    if (now - c.since_ms >= config_.idle_ms) idle.push_back(socket);
  for (QTcpSocket* s : idle) {
    s->abort();
    drop(s);
  }
}

void Remote_server::log_denied(const QHostAddress& peer) {
  const std::uint64_t now = clock_.now_ms();
  const QString text = plain_address(peer).toString();
  const std::string key = text.toStdString();
  // Aged entries are cleared only when the map is full. If all 4096 are younger than a minute, a
  // new address is neither stored nor logged, which bounds the memory.
  if (denied_at_.size() >= denied_memory)
    std::erase_if(denied_at_, [now](const auto& e) { return now - e.second >= denied_log_ms; });
  const auto it = denied_at_.find(key);
  if (it != denied_at_.end() && now - it->second < denied_log_ms) return;
  if (denied_at_.size() >= denied_memory) return;  // a flood of addresses: logged as they age
  denied_at_[key] = now;
  if (log_) log_(u"remote view: request without a valid token from " + text.toStdU16String());
}
