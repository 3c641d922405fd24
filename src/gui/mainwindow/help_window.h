#pragma once
// The help page F1 opens: the user's part of the README, built into the program.

class QDialog;
class QWidget;

// A window of its own (not modal), so the user can read beside the program; owned by `parent`.
QDialog* make_help_window(QWidget* parent);
