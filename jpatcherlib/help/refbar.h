// The "refbar" box (refbar.cpp): a sectioned list of documentation items,
// one section per category of a dictionary its owner feeds it, filtered by
// text, reporting the chosen row through "selectedname" and "selecteditem".
// Its list model and component (RefbarListModel, RefbarComponent) read the
// record below; nothing else does. Main thread.
#pragma once

#include "jpatcherlib/help/objectinfo.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "kiv/jbox.h"

#include <string>
#include <vector>

class RefbarComponent;

// One section: a key of the categories dictionary and its records.
struct RefbarCategory {
    symbol *key;
    symbol *label;  // the key in the user's language
    long visible = 0;
    std::vector<t_objectinfo *> items;  // owned
    bool open = true;
    bool showsAll = false;
};

struct t_refbar {
    t_jbox box;
    ViewComponents<RefbarComponent> *components;  // owned; one per view
    std::string *contains;                        // the filter texts
    std::string *startswith;
    symbol *selectedname;
    symbol *fontname;  // stored only
    double scrollpos;  // stored only
    symbol *objectname;
    symbol *classnamespace;
    std::vector<RefbarCategory *> *categories;  // owned
    atom selecteditem[2];                       // category key, item name
};

void refbar_initclass();
// The record shown in row r of the section: the (r+1)-th marked one.
t_objectinfo *refbar_getnthmarked(RefbarCategory *category, int row);
// The user chose a row: "selectedname", then "selecteditem", through the
// attribute layer so attached clients hear both in that order.
void refbar_select(t_refbar *x, RefbarCategory *category, int row);
