// What the clue window reads of the clue store (jclue_store.cpp): the last
// text written and its kind, and the hook through which the store tells the
// window that a text was written. The store sits below every writer (the
// document model, the data views, the inspector); the window sits in the
// shell and fills the hook when it exists. Main thread.
#pragma once

#include "kiv/export.h"

#include <string>

struct jclue_window_hooks {
    // A text was written; the window shows the store's last text and kind.
    void (*written)(void);
};

extern jclue_window_hooks g_jclue_window_hooks;

const std::string &jclue_lastheadline();
const std::string &jclue_lasttext();
long jclue_lastkind();

// A client's answer naming a clue of the file: the class as the headline,
// the id as the text, is-message set. Any out may be null.
void jclue_answernamed(const char *classname, const char *id, char **headline, char **text,
                       char *ismessage);

KIV_BEGIN_C
// Reads the clue file ("kivclues.json") when the table is first looked in or
// added to, rather than now: for a start that shows no clue window.
KIV_EXPORT void jclue_parsejsonstrings_atfirstneed(void);
// The last text written (the store's own strings) and its kind: what a
// window shown now would show, for tests and tools that have none.
KIV_EXPORT long jclue_getlast(const char **headline, const char **text);
KIV_END_C
