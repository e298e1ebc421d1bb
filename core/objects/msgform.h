// The ready form of a message box's text: the atoms of one plain message
// kept decoded, with the places of its "$1" .. "$9", so that a box sending
// for every incoming message only copies them and fills its arguments in
// rather than walking the text again. Texts with separators, "$" symbols or
// anything else to report have no ready form and go through the evaluation
// walk. A form remembers the text's raw bytes it was made from, so a text
// changed behind its owner's back (it is handed out for saving) is noticed.
// Owned by one box; used on that box's thread.
#pragma once

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/outlet.h"

#include <cstring>

struct msgform;

// The most atoms a ready form holds: they are copied onto the sender's stack.
constexpr long MSGFORM_MAX = 32;

// The form of a text, or null when it has none (empty, longer than
// MSGFORM_MAX, or not one plain message).
msgform *msgform_new(const t_binbuf *text);
void msgform_free(msgform *f);
// Whether the text still holds exactly what the form was made from.
bool msgform_matches(const msgform *f, const t_binbuf *text);
// Sends the form out of the outlet as the evaluation would: "$N" is the
// N-th argument, integer 0 past the given ones; it takes a unique number
// first, as the evaluation's argument padding does.
void *msgform_send(const msgform *f, long argc, const atom *argv, outlet *out);
