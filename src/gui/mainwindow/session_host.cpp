#include "gui/mainwindow/session_host.h"

#include "core/session/session.h"
#include "gui/chart/qcp_chart.h"

#ifndef KSV_VERSION
#define KSV_VERSION "0"
#endif

Session_host::Session_host(const std::filesystem::path& dir, Timer_service& timers)
    : plot_(std::make_unique<Chart_plot>(nullptr)),
      chart_(std::make_unique<Qcp_chart>(*plot_)),
      session_(std::make_unique<Session>(Session::Deps{dir, timers, *chart_, KSV_VERSION})) {
  plot_->setObjectName(QStringLiteral("Chart"));
}

Session_host::~Session_host() {
  // The lines leave the chart while it and its widget still exist.
  session_.reset();
  chart_.reset();
  // A page that laid the widget out gave it back when it went; one still parented is deleted
  // by its parent.
  if (plot_->parent() != nullptr) static_cast<void>(plot_.release());
}
