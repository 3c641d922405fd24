#pragma once
// The process set-up that the program and its tools share.

// Before the QApplication: the locale first (hidapi converts the device strings with the C
// library's multibyte functions), then hid_init, which must run before any thread starts (the
// platform plugin may start one). A failed hid_init shows as failed device opens in the log; the
// simulated network still works.
void begin_process();
// After the event loop: hid_exit.
void end_process();
// After the QApplication: the program's names. Qt's own texts in Russian come from a
// Russian_qt_texts (gui/common/qt_texts.h) that lives as long as the application.
void set_up_application();
