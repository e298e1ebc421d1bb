// What the Watchpoints window asks of a watchpoint beyond kiv/wiretap.h:
// where it stands and its count and history switches. Main thread; null or
// nothing for something not a watchpoint.

#pragma once

#include "kiv/types.h"

object *wiretap_getpatcher(object *tap);
object *wiretap_getcord(object *tap);
symbol *wiretap_getclassname(object *tap);
void wiretap_resetcount(object *tap);
long wiretap_gethistoryon(object *tap);
void wiretap_sethistoryon(object *tap, long on);
void wiretap_clearhistory(object *tap);
