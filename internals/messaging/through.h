// Named send and receive (internals/messaging/through.cpp). Main thread.
#pragma once

#include "kiv/through.h"

#include <vector>

// Makes and registers "through" in "nobox" and send, receive and value
// (with "s", "r", "v") in "box"; later calls do nothing.
void through_initclass(void);
// Puts the "kiv" receiver's "handleremotesend" in place
// (internals/messaging/through_remote.cpp).
void through_remote_init(void);

// The name a through object is bound to.
symbol *through_name(t_through *x);

// The message a name's value boxes share: replaced whole, read as a copy;
// under the through object's value lock.
void through_setvalue(t_through *x, symbol *head, long argc, atom *argv);
std::vector<atom> through_getvalue(t_through *x);

// Registration of send and receive (sendreceive.cpp) and value (value.cpp);
// through_initclass calls them.
void sendreceive_initclass(void);
void value_initclass(void);
