// The builders of the inspector windows: the small patcher that holds an
// inspector box, and the box itself over a list of objects.

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcher.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <string>
#include <utility>

namespace {

// Builds an inspector's pieces in order: a holding patcher, the inspector box inside it, then the
// optional line and tab row above the box. The maker of the box reads the patcher's size through
// patcher_size, and so does the maker of the tab row, and both take the same tab height, so their
// rectangles meet. Later size changes go through inspector_layout, which places the same three
// pieces by the same arithmetic. The owner object is attached to the patcher and the box here, but
// its caller must attach the tab itself.
void patcher_size(object *patcher, double *w, double *h)
{
    // Size used when the object gives fewer than four rect values, so callers get a usable width
    // and height even then.
    t_rect r = {0, 0, 500, 400};
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(patcher, _sym_rect, &count, &atoms);
    if (count >= 4) {
        r.width = atom_getfloat(atoms + 2);
        r.height = atom_getfloat(atoms + 3);
    }
    // The value array was allocated by the getvalueof call, since it was given a null pointer, and
    // belongs to this function.
    if (atoms)
        sysmem_freeptr(atoms);
    *w = r.width;
    *h = r.height;
}

// The box is made from a dictionary built entry by entry: a font name with
// a space ("DejaVu Sans") stays one value, as it would not in spliced text.
}  // namespace

object *inspector_makepatcher(object *owner, const double *rect4, symbol *toolbarid)
{
    t_dictionary *p = dictionary_new();
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, rect4[i]);
    dictionary_appendatoms(p, _sym_rect, 4, rect);
    dictionary_appendsym(p, _sym_toolbarid, toolbarid);
    object *patcher = jpatcher_new_fromdictionary(p);
    // The dictionary is only a recipe and is freed whether or not a patcher came of it. The
    // patcher itself passes to the caller, which has to free it.
    object_free(p);
    if (patcher)
        object_attach_byptr_register(owner, patcher, _sym_nobox);
    return patcher;
}

symbol *inspector_systemfont()
{
    symbol *font = preferences_defaultsystemfontname();
    // The result is never null, which inspector_maketab relies on when it reads the name directly.
    return font ? font : S("Lato");
}

t_inspector *inspector_makeinspector(object *owner, object *patcher, t_objectlist *targets,
                                     long boxtarget, long attrvisible, double tabheight)
{
    double w = 500, h = 400;
    patcher_size(patcher, &w, &h);
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, _sym_inspector);
    // The box fills what the tab row leaves: with a 500 by 400 patcher and a tab height of 30 it
    // gets 0, 30, 500, 370.
    atom rect[4];
    atom_setfloat(rect, 0);
    atom_setfloat(rect + 1, tabheight);
    atom_setfloat(rect + 2, w);
    atom_setfloat(rect + 3, h - tabheight);
    dictionary_appendatoms(d, _sym_patching_rect, 4, rect);
    dictionary_appendlong(d, S("autosize"), 1);
    dictionary_appendsym(d, _sym_fontname, inspector_systemfont());
    dictionary_appendfloat(d, _sym_fontsize, 14.);
    dictionary_appendfloat(d, S("rowheight"), 24.);
    t_jrgba odd = {0.2, 0.2, 0.2, 1.}, even = {0.16, 0.16, 0.16, 1.};
    jcolor_getjrgba(S("inspector_background"), &odd);
    jcolor_getjrgba(S("refbar_stripe2"), &even);
    atom c[4];
    for (auto [key, col] : {std::pair{"frgba", &odd}, std::pair{"brgba", &even}}) {
        atom_setfloat(c, col->red);
        atom_setfloat(c + 1, col->green);
        atom_setfloat(c + 2, col->blue);
        atom_setfloat(c + 3, col->alpha);
        dictionary_appendatoms(d, S(key), 4, c);
    }
    dictionary_appendlong(d, S("boxtarget"), boxtarget);
    dictionary_appendlong(d, S("attrvisible"), attrvisible);
    long count = 0;
    atom *atoms = nullptr;
    objectlist_toatoms(targets, &count, &atoms);
    // Each object atom is rewritten in place as an integer holding the pointer, so whatever reads
    // the inspectees has to cast the numbers back to objects.
    for (long i = 0; i < count; i++)
        atom_setlong(atoms + i, (int64_t)(intptr_t)atom_getobj(atoms + i));
    dictionary_appendatoms(d, _sym_inspectees, count, atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    // The box description is nested under a "box" key, and from then on belongs to the outer
    // dictionary: freeing outer frees d too, so d must not be freed separately.
    t_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, _sym_box, (object *)d);
    t_inspector *box = (t_inspector *)newobject_fromdictionary(patcher, outer);
    object_free(outer);
    if (!box) {
        object_error(owner, "could not make inspector");
        return nullptr;
    }
    // Attached so that the owner hears the box's notifications; the controller clears its box
    // pointer when the "free" one arrives.
    object_attach_byptr_register(owner, box, _sym_box);
    box->controller = owner;
    object_attr_setsym(box, _sym_varname, _sym_insp);
    return box;
}

namespace {

// The inspector's category popup is the drag function's business (the All
// tab); a plain press is handled by the selection the tab row reports.
void tabdrag(object *inspector, object *tabbox, symbol *name, double offset)
{
    // The first argument is the box that inspector_maketab registered along with this callback.
    jinspector_tabdrag((t_inspector *)inspector, tabbox, name, offset);
}

// Null becomes an empty string. Names and translated labels pass through here before they are
// spliced into object text, where a bare space would split them.
std::string quoted(const char *text) { return mayquote(text ? text : ""); }

}  // namespace

object *inspector_maketab(object *owner, object *patcher, t_inspector *box, object **line,
                          double tabheight)
{
    double w = 500, h = 400;
    patcher_size(patcher, &w, &h);
    // A caller that passes null gets no line. The line is 2 high and starts one above the tab's
    // lower edge: for a height of 30 it covers 29 to 31.
    if (line)
        *line = newobject_sprintf(patcher,
                                  "@kivclass tarsk.line @patching_rect 0. %.2f %.2f 2. "
                                  "@linecolor 0.5 0.5 0.5 1.0",
                                  tabheight - 1, w);
    // The owner may rename the second tab; the method is looked up first because not every owner
    // has it. The inspector controller answers "Layout".
    symbol *common = owner && zgetfn(owner, S("getcommontabname"))
                         ? (symbol *)object_method(owner, S("getcommontabname"))
                         : nullptr;
    if (!common)
        common = jinspector_viewname(1);
    // The order matters: the controller takes the active tab's index as the view number, so tab 2
    // has to be view 2.
    std::string tabs = quoted(jinspector_viewname(0)->name) + " " + quoted(common->name) + " " +
                       quoted(jinspector_viewname(2)->name) + " " +
                       quoted(jinspector_viewname(3)->name);
    t_jrgba off = {0.3, 0.3, 0.3, 1.}, on = {0.6, 0.6, 0.6, 1.};
    jcolor_getjrgba(S("toolbar_enabled_off"), &off);
    jcolor_getjrgba(_sym_inspector_tab, &on);
    const std::string fontname = quoted(inspector_systemfont()->name);
    const std::string label = quoted(str_tr("View Selector"));
    const std::string help =
        quoted(str_tr("Use this tab to filter the attributes you are viewing"));
    object *tab = newobject_sprintf(
        patcher,
        "@kivclass tab\t@patching_rect 0. 0. %.6f %.6f\t@fontsize 11.6\t"
        "@tabcolor %.2f %.2f %.2f 1.\t@fontname %s @fontface bold\t@tabs %s @mode 1\t"
        "@htabcolor %.2f %.2f %.2f 1.\t@valign 1 @segmented 1\t@colorselectedtext 1\t"
        "@annotation_name %s\t@annotation %s",
        w, tabheight, off.red, off.green, off.blue, fontname.c_str(), tabs.c_str(), on.red,
        on.green, on.blue, label.c_str(), help.c_str());
    // The tab is given a bare pointer to the box, so the box must outlive it. The controller keeps
    // to this by removing the tab row before the box.
    if (tab)
        object_method(tab, S("setdragcallback"), (void *)tabdrag, (void *)box);
    return tab;
}

void inspector_resized(object *patcher, t_inspector *box, object *tab, object *line,
                       double tabheight)
{
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!view)
        return;
    double w = 0, h = 0;
    // The view is measured here, not the patcher, so the layout follows the size on show.
    patcher_size(view, &w, &h);
    inspector_layout(box, tab, line, tabheight, w, h);
}

// Any of the three pieces may be null and is then skipped.
void inspector_layout(t_inspector *box, object *tab, object *line, double tabheight, double w,
                      double h)
{
    const t_rect tabrect = {0, 0, w, tabheight}, linerect = {0, tabheight - 1, w, 2},
                 boxrect = {0, tabheight, w, h - tabheight};
    if (tab)
        jbox_set_patching_rect(tab, &tabrect);
    if (line)
        jbox_set_patching_rect(line, &linerect);
    if (box)
        jbox_set_patching_rect((object *)box, &boxrect);
}
