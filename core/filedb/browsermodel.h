// The file browser's model as its windows reach it: the one instance, made
// on first use and kept for the run, its latest results, and the run of its
// pending query that its clock defers to the main thread. Main thread only.

#pragma once

#include "core/internal/filedb.h"

#include "kiv/categoryowner.h"

struct _dictionary;

struct _dictionary *browsermodel_results(object *model);
// Runs the newest query now: the owner's SQL (or its own rows) through its
// filter into a new results dictionary, announced as "results".
void browsermodel_runpending(object *model);
