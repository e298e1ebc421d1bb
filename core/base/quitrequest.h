// A quit asked for from outside the message loop (SIGTERM or SIGINT):
// quitrequest_raise and quitrequest_pending, kept with the kernel's shared
// helpers, which the shell that raises it and the work that checks it use.

#pragma once

#include "core/internal/callcast.h"
