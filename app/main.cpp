// The program entry of Kiv: everything, the application shell included, lives
// in libkiv.so, so the process holds one kernel and one copy of the framework.
// SIGPIPE is ignored: a peer that closes a socket while we write to it is a
// failed write, never the end of the program. "--search TEXT [FOLDER]" runs
// the file browser's search and prints what it finds, with no window.
// Built with KIV_RUN_ONLY, the same entry is Kiv Runtime, the run-only
// program, which starts the kernel in the run-only build's order.

#include "app/search.h"
#include "kiv/runonly.h"
#include "kiv/startup.h"

#include <csignal>
#include <cstring>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    if (argc >= 3 && std::strcmp(argv[1], "--search") == 0)
        return kiv_search_command(argv[2], argc >= 4 ? argv[3] : nullptr);
#if KIV_RUN_ONLY
    return kivruntime_main(argc, argv);
#else
    return kiv_main(argc, argv);
#endif
}
