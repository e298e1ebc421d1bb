// Snippet files in the user's "Snippets" folder: naming, saving and the
// browser's actions (the "kiv" messages "snippet_delete", "snippet_duplicate",
// "snippet_edit"). Main thread.

#pragma once

#include "core/internal/filedb.h"

#include "kiv/types.h"

#include <string>

struct _dictionary;

// The user's "Snippets" folder, made when missing; 0 when it cannot be.
short snippets_folder(void);
// The name itself when no snippet file of that name is in the folder, else
// the first free numbered form ("Loop 2", "Untitled Snippet 1 drums").
std::string snippet_uniquename(const char *name, short folder);
// snippet_save, which the browser calls, is in core/internal/filedb.h.
// Deletes a snippet file of the user's snippets after the user agrees (no
// answer keeps it); 0 when it was deleted, -1 when not or when the file is
// outside the user's "Snippets" folder.
long snippet_remove(const char *filename, short folder);
// Makes the folder and installs the "kiv" messages' handlers (start-up).
void snippets_init(void);
