// Snippet files in the user's "Snippets" folder: naming, saving and the
// browser's actions (the "kiv" messages "snippet_delete", "snippet_duplicate",
// "snippet_edit"). Main thread.

#pragma once

#include "kiv/types.h"

#include <string>

struct _dictionary;

// The user's "Snippets" folder, made when missing; 0 when it cannot be.
short snippets_folder(void);
// The name itself when no snippet file of that name is in the folder, else
// the first free numbered form ("Loop 2", "Untitled Snippet 1 drums").
std::string snippet_uniquename(const char *name, short folder);
// Writes the snippet file under the unique form of the information's name
// (stored back into it); 0 when it was written, -1 when not. *id is the file
// database's id of the new file, 0 when it has none yet.
long snippet_save(struct _dictionary *d, struct _dictionary *info, long *id);
// Deletes a snippet file of the user's snippets after the user agrees (no
// answer keeps it); 0 when it was deleted, -1 when not or when the file is
// outside the user's "Snippets" folder.
long snippet_remove(const char *filename, short folder);
// Makes the folder and installs the "kiv" messages' handlers (start-up).
void snippets_init(void);
