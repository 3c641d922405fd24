#pragma once
// The process set-up that the program and its tools share.

#include "app/process.h"

// After the QApplication: the program's names. Qt's own texts in Russian come from a
// Russian_qt_texts (gui/common/qt_texts.h) that lives as long as the application.
void set_up_application();
