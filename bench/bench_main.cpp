// Entry of the benchmark executables: an offscreen QApplication (the real chart line is a
// QCustomPlot graph), then Google Benchmark's command line.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <cstdlib>

namespace {

QtMessageHandler default_handler = nullptr;

// The offscreen platform warns about every shown top-level widget; that is no news here.
void quiet_handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("propagateSizeHints"))) return;
  if (default_handler) default_handler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  default_handler = qInstallMessageHandler(quiet_handler);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
