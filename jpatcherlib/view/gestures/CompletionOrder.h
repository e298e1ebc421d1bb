// Layer jpatcherlib/view/gestures. The order in which the completion popup offers
// class names: the typed word itself first, then what the user chose before
// (most often first), then the names that begin with the word, then the
// rest; names the application prefers ("winners.json") win the top row when
// nothing better does. Each name keeps its kind. Main thread.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/symbol.h"

#include <unordered_set>
#include <vector>

using CompletionWinners = std::unordered_set<symbol *>;

// Reorders names (and kinds beside them) for the typed word. history maps a
// name to its use count, or is null; winners may be null.
void completion_order(std::vector<symbol *> &names, std::vector<symbol *> &kinds, const char *word,
                      t_hashtab *history, const CompletionWinners *winners);

// The preferred names of a preference dictionary: every name in any group's
// "winners" array (the "losers" arrays prefer nothing).
CompletionWinners completion_readwinners(t_dictionary *d);

// The application's preferred names from "winners.json" in its "interfaces"
// folder, read until one read succeeds; null while none has.
const CompletionWinners *completion_winners();
