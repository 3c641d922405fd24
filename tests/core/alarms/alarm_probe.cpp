// A stand-in alarm command for the tests: writes its KSV_* variables, one a line, to the file
// named by ALARM_PROBE_OUT (as "<file>.<pid>"); with ALARM_PROBE_MODE=hang it waits forever,
// with =fail it writes two lines to its standard error and ends with status 3.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main() {
  const char* out = std::getenv("ALARM_PROBE_OUT");
  const char* mode = std::getenv("ALARM_PROBE_MODE");
  if (out != nullptr) {
    const std::string name = std::string(out) + "." + std::to_string(getpid());
    if (FILE* f = std::fopen((name + ".tmp").c_str(), "w")) {
      for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "KSV_", 4) == 0) std::fprintf(f, "%s%c", *e, '\0');
      std::fclose(f);
      std::rename((name + ".tmp").c_str(), name.c_str());
    }
  }
  if (mode != nullptr && std::strcmp(mode, "hang") == 0)
    for (;;) pause();
  if (mode != nullptr && std::strcmp(mode, "fail") == 0) {
    std::fputs("mail: no route to host\nsecond line\n", stderr);
    return 3;
  }
  return 0;
}
