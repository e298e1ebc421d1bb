// The program entry of Kiv: everything, the application shell included, lives
// in libkiv.so, so the process holds one kernel and one copy of the framework.
// SIGPIPE is ignored: a peer that closes a socket while we write to it is a
// failed write, never the end of the program.

#include "kiv/startup.h"

#include <csignal>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    return kiv_main(argc, argv);
}
