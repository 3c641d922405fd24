// The program's command line: help and version without a display, --dir and the file made
// absolute, every error with its message; a missing display told from the environment.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QDir>
#include <fstream>

#include "support/temp_dir.h"

namespace {

// Puts the program name in front as argument 0, so a test lists just what a user would type after
// it. The name and version are fixed here, which lets the tests compare the usage and version
// texts exactly.
Command_line parse(QStringList args) {
  args.prepend(QStringLiteral("ksvmon"));
  return parse_command_line(args, QStringLiteral("ksvmon"), QStringLiteral("1.2.3"),
                            QStringLiteral("The monitor."), true);
}

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(Command_line, HelpAndVersionAreShown) {
  for (const char* flag : {"--help", "-h"}) {
    const Command_line cl = parse({QString::fromLatin1(flag)});
    EXPECT_EQ(cl.action, Command_line::Action::show);
    EXPECT_TRUE(cl.text.startsWith(QStringLiteral("Usage: ksvmon [options] [file]\n")))
        << cl.text.toStdString();
    EXPECT_TRUE(cl.text.contains(QStringLiteral("--dir <DIR>")));
    EXPECT_FALSE(cl.text.contains(QStringLiteral("platform"))) << "Qt's options stay hidden";
  }
  for (const char* flag : {"--version", "-v"}) {
    const Command_line cl = parse({QString::fromLatin1(flag)});
    EXPECT_EQ(cl.action, Command_line::Action::show);
    EXPECT_EQ(cl.text, QStringLiteral("ksvmon 1.2.3\n"));
  }
}

TEST(Command_line, FolderAndFileBecomeAbsolute) {
  // Relative paths are resolved against the process's current folder, so the test moves into its
  // own folder for the one call.
  const Temp_dir dir;
  std::ofstream(dir / "run.ngd") << "x";
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(q(dir.path())));
  // The Qt option and its value come after the file on purpose: "offscreen" must not be counted as
  // a second file, which would end in the "one file at most" error.
  const Command_line cl =
      parse({QStringLiteral("--dir"), QStringLiteral("data/new"), QStringLiteral("run.ngd"),
             QStringLiteral("-platform"), QStringLiteral("offscreen")});
  // Restored before the assertions, since a failing ASSERT returns at once and would leave later
  // tests in this folder.
  QDir::setCurrent(old);
  ASSERT_EQ(cl.action, Command_line::Action::run) << cl.text.toStdString();
  // Both optionals are dereferenced below, so an empty one has to end the test here.
  ASSERT_TRUE(cl.dir && cl.file);
  // The current folder may be reported with symbolic links resolved, so the expected path is made
  // canonical too before the comparison.
  EXPECT_EQ(*cl.dir, std::filesystem::canonical(dir.path()) / "data" / "new");
  EXPECT_TRUE(std::filesystem::is_directory(*cl.dir)) << "created";
  EXPECT_EQ(*cl.file, std::filesystem::canonical(dir.path()) / "run.ngd");

  const Command_line none = parse({});
  EXPECT_EQ(none.action, Command_line::Action::run);
  EXPECT_FALSE(none.dir || none.file);
}

TEST(Command_line, ErrorsSayWhatAndPointToHelp) {
  const Temp_dir dir;
  // Gives --dir a path that exists but is a regular file, so no folder can be made there.
  std::ofstream(dir / "plain") << "x";
  // "--dir=" carries an empty value and "x" is then the file, yet the complaint must be about the
  // folder. The last row passes a folder as the file, which is answered like a missing one.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{QStringLiteral("--frobnicate")}, "Unknown option 'frobnicate'"},
      {{QStringLiteral("--dir")}, "Missing value after '--dir'"},
      {{QStringLiteral("--dir="), QStringLiteral("x")}, "--dir needs a folder"},
      {{QStringLiteral("--dir"), q(dir / "plain")}, "not a folder that can be made"},
      {{QStringLiteral("a.ngd"), QStringLiteral("b.ngd")}, "one file at most"},
      {{q(dir / "none.ngd")}, "none.ngd: no such file"},
      {{q(dir.path())}, ": no such file"},
  };
  for (const auto& c : cases) {
    const Command_line cl = parse(c.args);
    EXPECT_EQ(cl.action, Command_line::Action::fail) << c.says;
    EXPECT_TRUE(cl.text.startsWith(QStringLiteral("ksvmon: "))) << cl.text.toStdString();
    EXPECT_TRUE(cl.text.contains(QString::fromUtf8(c.says))) << cl.text.toStdString();
    EXPECT_TRUE(cl.text.endsWith(QStringLiteral("Try 'ksvmon --help'.\n")));
  }
}

TEST(Display_problem, FromPlatformAndEnvironment) {
  // none stays a null string and stands for a platform or variable that is not set.
  const QString x = QStringLiteral(":0"), w = QStringLiteral("wayland-0"), none;
  const QStringList bare{QStringLiteral("ksvmon")};
  // Without a platform either display will do; xcb needs DISPLAY and wayland needs
  // WAYLAND_DISPLAY, so having just the other one is still a problem. In the last two rows the
  // arguments win over the rest: -platform replaces xcb, and -display stands in for the unset
  // DISPLAY.
  const struct {
    QStringList args;
    QString platform, display, wayland;
    const char* problem;  // a part of the message, or nullptr for none
  } cases[] = {
      {bare, none, none, none, "neither DISPLAY nor WAYLAND_DISPLAY"},
      {bare, none, x, none, nullptr},
      {bare, none, none, w, nullptr},
      {bare, QStringLiteral("xcb"), none, w, "DISPLAY is not set"},
      {bare, QStringLiteral("wayland"), x, none, "WAYLAND_DISPLAY is not set"},
      {bare, QStringLiteral("offscreen"), none, none, nullptr},
      {bare, QStringLiteral("vnc:size=800x600"), none, none, nullptr},
      {{QStringLiteral("ksvmon"), QStringLiteral("-platform"), QStringLiteral("offscreen")},
       QStringLiteral("xcb"),
       none,
       none,
       nullptr},
      {{QStringLiteral("ksvmon"), QStringLiteral("-display"), QStringLiteral(":1")},
       QStringLiteral("xcb"),
       none,
       none,
       nullptr},
  };
  for (const auto& c : cases) {
    const QString problem = display_problem(c.args, c.platform, c.display, c.wayland);
    if (c.problem == nullptr) {
      EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    } else {
      EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problem))) << problem.toStdString();
      // Whatever the cause, the message has to offer the way to run without a display.
      EXPECT_TRUE(problem.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    }
  }
}

}  // namespace
