// Named send and receive (internals/messaging/through.cpp). Main thread.
#pragma once

// Makes and registers "through" in "nobox" and send, receive and value
// (with "s", "r", "v") in "box"; later calls do nothing.
void through_initclass(void);
// Puts the "kiv" receiver's "handleremotesend" in place
// (internals/messaging/through_remote.cpp).
void through_remote_init(void);
