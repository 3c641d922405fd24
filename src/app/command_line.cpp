/*
 * Turns the arguments into a Command_line without needing an application object, and spots a
 * missing display before Qt would. Parsing stops at the first outcome: an error in the options,
 * then help, then version, and only then are the folder and the file looked at, so a request for
 * help creates no folder. The display check searches the same arguments by itself, since
 * Command_line does not carry Qt's own options. The guard and its handler share two variables of
 * this file.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <system_error>

namespace {

// A Qt message handler is a plain function and carries no state, so the name sits here. Just the
// pointer is kept: the text must outlive the guard.
const char* fatal_program = "ksvmon";
QtMessageHandler previous_handler = nullptr;

// Qt aborts once the handler returns from a fatal message, so that case must end the process here;
// the rest goes on to the earlier handler.
void fatal_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previous_handler != nullptr) previous_handler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", fatal_program, qPrintable(message));
  // _exit flushes no streams and runs no exit handlers, so the message has to be pushed out first.
  std::fflush(stderr);
  ::_exit(1);
}

std::filesystem::path absolute_path(const QString& path) {
  return std::filesystem::path(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
}

}  // namespace

QStringList arguments_of(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

Command_line parse_command_line(const QStringList& args, const QString& program,
                                const QString& version, const QString& description,
                                bool takes_file) {
  QCommandLineParser parser;
  parser.setApplicationDescription(description);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption show_version({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Show the version and exit."));
  const QCommandLineOption dir(
      QStringLiteral("dir"),
      QStringLiteral("Keep the settings, the log and the journal in DIR (created if missing) "
                     "instead of the usual program folder."),
      QStringLiteral("DIR"));
  parser.addOption(help);
  parser.addOption(show_version);
  parser.addOption(dir);
  // Read by the remote view (net/remote_view.h) from the arguments as they are.
  parser.addOption(QCommandLineOption(
      QStringLiteral("metrics-file"),
      QStringLiteral("Write the remote view's metrics to FILE every 10 seconds."),
      QStringLiteral("FILE")));
  // Qt's own options that a desktop file or a user may give, taken by the application later;
  // "-platform xcb" with one dash, as Qt spells them.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Undeclared, "-platform xcb" would fail as an unknown option. The values are not read from the
  // parser.
  for (const char* name : {"platform", "display", "style"}) {
    QCommandLineOption qt_option(QString::fromLatin1(name), QString(), QStringLiteral("VALUE"));
    qt_option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qt_option);
  }
  if (takes_file)
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A graph data file (.ngd) or a recording "
                                                "(.ksvrec) to open."),
                                 QStringLiteral("[file]"));

  Command_line cl;
  const auto fail = [&](const QString& why) {
    cl.action = Command_line::Action::fail;
    cl.text = program + QStringLiteral(": ") + why + QStringLiteral("\nTry '") + program +
              QStringLiteral(" --help'.\n");
    return cl;
  };
  // parse() just reports an error, where process() would print it and exit on its own.
  if (!parser.parse(args)) return fail(parser.errorText());
  if (parser.isSet(help)) {
    cl.action = Command_line::Action::show;
    // With no application object Qt puts this placeholder where the program's name belongs.
    cl.text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
    return cl;
  }
  if (parser.isSet(show_version)) {
    cl.action = Command_line::Action::show;
    cl.text = program + QLatin1Char(' ') + version + QLatin1Char('\n');
    return cl;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > (takes_file ? 1 : 0))
    return fail(takes_file ? QStringLiteral("one file at most")
                           : QStringLiteral("no file arguments taken"));
  if (parser.isSet(dir)) {
    const QString d = parser.value(dir);
    if (d.isEmpty()) return fail(QStringLiteral("--dir needs a folder"));
    std::error_code ec;
    const std::filesystem::path p = absolute_path(d);
    // The error is not looked at here: the folder test that follows accepts one that already
    // existed and catches a failed creation.
    std::filesystem::create_directories(p, ec);
    if (!std::filesystem::is_directory(p, ec))
      return fail(QStringLiteral("--dir ") + d + QStringLiteral(": not a folder that can be made"));
    cl.dir = p;
  }
  if (!files.isEmpty()) {
    const QFileInfo f(files.front());
    if (!f.isFile()) return fail(files.front() + QStringLiteral(": no such file"));
    cl.file = absolute_path(files.front());
  }
  return cl;
}

QString display_problem(const QStringList& args, const QString& qpa_platform,
                        const QString& display, const QString& wayland_display) {
  // Takes "-name value", "-name=value" and the two-dash forms. Index 0 is the program's name,
  // hence at >= 1. For "-platform=xcb" the flag is 9 characters long, so mid(10) leaves "xcb".
  const auto option = [&args](const char* name) -> QString {
    for (const QString& dashes : {QStringLiteral("-"), QStringLiteral("--")}) {
      const QString flag = dashes + QLatin1String(name);
      const qsizetype at = args.indexOf(flag);
      if (at >= 1 && at + 1 < args.size()) return args.at(at + 1);
      for (const QString& a : args)
        if (a.startsWith(flag + QLatin1Char('='))) return a.mid(flag.size() + 1);
    }
    return {};
  };
  QString platform = option("platform");
  if (platform.isEmpty()) platform = qpa_platform;
  const QString x_display = option("display").isEmpty() ? display : option("display");
  // Drops plugin parameters: "vnc:size=800x600" becomes "vnc".
  const QString name = platform.section(QLatin1Char(':'), 0, 0);
  const QString none = QStringLiteral(
      "no display: %1 (start it in a desktop session, or with QT_QPA_PLATFORM=offscreen to run "
      "without a screen)");
  if (name.startsWith(QStringLiteral("xcb")))
    return x_display.isEmpty() ? none.arg(QStringLiteral("DISPLAY is not set")) : QString();
  if (name.startsWith(QStringLiteral("wayland")))
    return wayland_display.isEmpty() ? none.arg(QStringLiteral("WAYLAND_DISPLAY is not set"))
                                     : QString();
  // With no platform named, either display will do. A named one that is neither xcb nor wayland,
  // such as offscreen, passes unjudged.
  if (name.isEmpty() && x_display.isEmpty() && wayland_display.isEmpty())
    return none.arg(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set"));
  return {};
}

QString display_problem(const QStringList& args) {
  return display_problem(args, qEnvironmentVariable("QT_QPA_PLATFORM"),
                         qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

// One guard at a time: a second would store fatal_handler as its own previous handler, and the
// next ordinary message would call itself without end.
Fatal_display_guard::Fatal_display_guard(const char* program) {
  fatal_program = program;
  previous_handler = qInstallMessageHandler(fatal_handler);
}

Fatal_display_guard::~Fatal_display_guard() { qInstallMessageHandler(previous_handler); }
