// ksvmon-recorder: the recording service's entry (app/recorder.h).

#include "app/recorder.h"

int main(int argc, char** argv) { return run_recorder(argc, argv); }
