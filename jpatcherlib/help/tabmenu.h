// The tab action menu of a patcher view (tabmenu.cpp), built from the
// interface definition's "tab_actionmenu" with the items the view fills in
// when it opens, and the operator help popup ("helpover") shown under an
// operator box of a code-generator patcher. Main thread.
#pragma once

#include "jpatcherlib/help/objectinfo.h"

#include "kiv/interfacetypes.h"
#include "kiv/jpopupmenu.h"
#include "kiv/types.h"

#include <string>
#include <vector>

// One item of an open tab menu; item id n is entry n - 1.
struct TabmenuEntry {
    symbol *header = nullptr;
    t_objectinfo *record = nullptr;
    t_jcommand *command = nullptr;
};

// The entries a menu holds at most; items past them are left out.
constexpr size_t kTabmenuMaxEntries = 200;

void tabmenu_initclasses();
// Fills the menu from "tab_actionmenu" for the view; the records lists the
// view handed out (freed, with their records, by tabmenu_freelists).
void tabmenu_build(object *view, t_jpopupmenu *menu, std::vector<TabmenuEntry> &entries,
                   std::vector<t_linklist *> &lists);
void tabmenu_freelists(std::vector<t_linklist *> &lists);
// Runs the item of that id: the command's message to the view, with the
// item's record when it has one. Id 0 (nothing chosen) does nothing.
void tabmenu_choose(object *view, const std::vector<TabmenuEntry> &entries, long id);
// Shows the menu at the screen point and runs the choice.
void tabmenu_popup(object *view, long x, long y);
// The text of a record's item: " name - digest" for an object with a
// digest, the digest alone for another kind, else the shown name.
std::string tabmenu_itemtext(t_objectinfo *record);

// The file-name form of an operator name ("!=" is "noteq").
const char *map_objectname_to_filename(const char *name);
// The popup's height for a description of that many lines at that line
// height: (lines + 1) x the rounded line height + 32.
double helpover_height(long lines, double lineheight);
// A dedicated help patcher "NAMESPACE-OPERATOR.kivhelp" when one is on the
// search path (opened, answered), else a new "helpover" for the box (null
// when it cannot be made); the caller sends it "vis".
object *helpover_open(object *view, symbol *name_space, object *box, symbol *operatorname,
                      const char *description);
// The markup text of the popup: a link on the escaped name, then the
// escaped plain text of the description.
std::string helpover_markuptext(const char *name, const char *description);
