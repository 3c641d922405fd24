#pragma once
// The process set-up that the program and its tools share.

#include "app/process.h"

// After the QApplication: the program's names. Qt's own texts in Russian come from a
// Russian_qt_texts (gui/common/qt_texts.h) that lives as long as the application.
void set_up_application();

#include <filesystem>

// Qt's own settings (the file dialog's history and sidebar, which it writes when a dialog closes)
// go to QtProject.conf in the program folder, not to ~/.config, so that the program leaves
// nothing outside its folder.
void keep_qt_settings_in(const std::filesystem::path& dir);
