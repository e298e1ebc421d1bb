// A quit asked for from outside the message loop (SIGTERM or SIGINT): the
// signal watcher raises it before it asks the loop to stop, and long work on
// the main thread (a project's load, a scan it waits for) checks it between
// steps and ends early, so the quit is answered while that work would still
// run. Any thread; it stays raised until the process ends.
#pragma once

void quitrequest_raise(void);
bool quitrequest_pending(void);
