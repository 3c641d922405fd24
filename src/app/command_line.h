#pragma once
// The command line of the programs with Qt (ksvmon, and the conventions the other programs
// follow): parsed with QCommandLineParser before any Q*Application exists, so --help and
// --version never need a display, and a display that cannot be opened ends the program with a
// message instead of Qt's abort.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

struct Command_line {
  enum class Action { run, show, fail };
  Action action = Action::run;
  // show: the text for standard output (help, version); fail: the message for standard error.
  QString text;
  // --dir DIR: the program folder instead of the usual one (absolute).
  std::optional<std::filesystem::path> dir;
  // The file to open (absolute), when the program takes one.
  std::optional<std::filesystem::path> file;
};

// The exit status of a command line not understood, as the export tool's.
inline constexpr int usage_status = 2;

// `args` as QCoreApplication::arguments() would give them (the program's name first).
// `takes_file`: one optional positional file (ksvmon: a .ngd or .ksvrec to open).
Command_line parse_command_line(const QStringList& args, const QString& program,
                                const QString& version, const QString& description,
                                bool takes_file);
QStringList arguments_of(int argc, char** argv);

// Why no display can be opened, judged from the environment the platform plugin will look at
// (QT_QPA_PLATFORM or -platform, DISPLAY, WAYLAND_DISPLAY); empty when one may be.
QString display_problem(const QStringList& args, const QString& qpa_platform,
                        const QString& display, const QString& wayland_display);
// From the process's environment.
QString display_problem(const QStringList& args);
// Until the Q*Application is built, a fatal message of Qt (a display that the environment named
// but that does not answer) prints "<program>: <message>" and ends the process with status 1
// instead of aborting. Restores Qt's handler when destroyed.
class Fatal_display_guard {
 public:
  explicit Fatal_display_guard(const char* program);
  ~Fatal_display_guard();
  Fatal_display_guard(const Fatal_display_guard&) = delete;
  Fatal_display_guard& operator=(const Fatal_display_guard&) = delete;
};
