// The user history's own state as the file database's shut-down and tests
// reach it. Main thread only.

#pragma once

// Drops the history read so far, unsaved, so the next use reads the file
// again (a new run's view of it).
void userhistory_forget(void);
