// The main-thread event handler's entry points: requests from any thread, and
// the application object's install and overdrive command.

#pragma once

#include "kiv/export.h"

KIV_BEGIN_C

KIV_EXPORT void kivapplication_requestscheduler(void);
KIV_EXPORT void kivapplication_requestsysqelem(void);
KIV_EXPORT void kivapplication_requestpoll(void);
// On (nonzero): make the handler; off: remove it. Message thread only.
KIV_EXPORT void kivapplication_eventhandler_install(long on);
KIV_EXPORT void kiv_overdrive(long on);

KIV_END_C
