#pragma once
// The process set-up of every program that opens adapters, with a display or without.

// Before the Q*Application: the locale first (hidapi converts the device strings with the C
// library's multibyte functions), then hid_init, which must run before any thread starts (the
// platform plugin may start one). A failed hid_init shows as failed device opens in the log; the
// simulated network still works.
void begin_process();
// After the event loop: hid_exit.
void end_process();
