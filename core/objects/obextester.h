// The test classes the object layer registers on their first lookup: one class
// that answers every kind of message and carries every kind of attribute, and
// a subclass of it, so the object model's paths can be exercised from
// message text.

#pragma once

// Makes and registers "obex_tester" and "obex_tester_subclass" in "nobox"; a
// second call does nothing. Run by the class registry on the first lookup of
// either name (obex_init defers it).
void obextester_initclass(void);
