// The "querylist" box (querylist.cpp): thirteen fixed sections of files the
// file database knows (objects, abstractions of each kind, code-generator
// patchers, clippings, patchers, devices, MIDI and audio files), each row a
// file and its kind, with a prefix or a substring filter over the names.
// The sections are made with the first box and shared, with their marking,
// by every box for the life of the program. Each patcher view shows its own
// QueryListComponent; the box keeps safe pointers to them. Main thread.
#pragma once

#include "jpatcherlib/help/refbar.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "kiv/jbox.h"

#include <vector>

class QueryListComponent;

// A section: its name (key and label alike), its rows (one "obc_objectinfo"
// per file: the name, its kind as "dragrole") and how many passed the last
// filter ("visible").
using QueryListSection = RefbarCategory;

struct t_querylist {
    t_jbox box;
    ViewComponents<QueryListComponent> *components;  // owned; one per view
    char contains[64];                               // the filter texts, cut to 63
    char startswith[64];
    symbol *selectedname;
    symbol *fontname;  // stored only
    double scrollpos;  // stored only
};

void querylist_initclass(void);
// The shared sections, in their fixed order; empty until the first box.
const std::vector<QueryListSection *> &querylist_sections(void);
// The user chose row r of the section: "selectedname" becomes its name.
void querylist_select(t_querylist *x, QueryListSection *section, int row);
// A double click on row r: the box's clients get "fakedrag" with the drag
// object holding that row.
void querylist_fakedrag(t_querylist *x, QueryListSection *section, int row);
