/*
 * Brackets the process's use of hidapi, with the locale set first.
 */
#include "app/process.h"

#include <hidapi.h>

#include <clocale>

void begin_process() {
  std::setlocale(LC_ALL, "");
  hid_init();
}

void end_process() { hid_exit(); }
