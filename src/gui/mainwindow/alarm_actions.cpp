/*
 * Turns one alarm event into a desktop notification, a beep, both or neither. The two settings are
 * read anew for each event and act independently, so the beep still sounds when there is no
 * session bus. The notification is sent without waiting, and the counter grows only when the bus
 * took the message.
 */
#include "gui/mainwindow/alarm_actions.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/data/graph_limits.h"
#include "core/settings/app_settings.h"
#include "gui/common/texts.h"

void Alarm_actions::tell(const Alarm_event& e) {
  // Events of other kinds can still be notified, but stay silent.
  const bool loud = e.kind == Alarm_event::Kind::alarm || e.kind == Alarm_event::Kind::warning ||
                    e.kind == Alarm_event::Kind::no_reply;
  if (settings_.alarm_notify) notify(e);
  if (settings_.alarm_sound && loud) QApplication::beep();
}

void Alarm_actions::notify(const Alarm_event& e) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The address is padded to eight hex digits in upper case: 0x1a2b gives "00001A2B".
  QString summary = QStringLiteral("ksvmon: ") + QString::fromLatin1(Ksv::event_name(e.kind)) +
                    QLatin1Char(' ') +
                    QStringLiteral("%1").arg(e.address, 8, 16, QLatin1Char('0')).toUpper();
  if (!e.value_kind.empty()) summary += QLatin1Char('-') + QString::fromStdString(e.value_kind);
  QString body = QString::fromStdU16String(e.description);
  if (e.value)
    body += QStringLiteral(" %1").arg(QString::fromStdString(Ksv::format_number(*e.value)));
  if (e.limit)
    body += QStringLiteral(" (%1)").arg(QString::fromStdString(Ksv::format_number(*e.limit)));
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // The order and types are fixed by the Notify call: the unsigned 0 replaces no earlier
  // notification, and -1 leaves the display time to the daemon.
  call << QStringLiteral("ksvmon") << 0u << QStringLiteral("dialog-warning") << summary
       << body.trimmed() << QStringList() << QVariantMap() << -1;
  // Not waited for: a slow or missing notification daemon must not hold the polling up.
  if (bus.send(call)) ++notifications_;
}
