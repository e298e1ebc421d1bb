// The headless search command of the program entry.

#pragma once

// Scans the folder (the program's examples when null) and prints what the
// typed text finds; the process's exit status.
int kiv_search_command(const char *text, const char *folder);
