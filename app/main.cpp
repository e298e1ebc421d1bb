// The program entry of Kiv: everything, the application shell included, lives
// in libkiv.so, so the process holds one kernel and one copy of the framework.

#include "kiv/startup.h"

int main(int argc, char **argv) { return kiv_main(argc, argv); }
