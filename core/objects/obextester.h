// The test classes the object layer registers at every start-up: one class
// that answers every kind of message and carries every kind of attribute, and
// a subclass of it, so the object model's paths can be exercised from
// message text.

#pragma once

// Makes and registers "obex_tester" and "obex_tester_subclass" in "nobox"; a
// second call does nothing. Called by obex_init.
void obextester_initclass(void);
