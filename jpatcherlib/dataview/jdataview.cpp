// The data-view model: its class, settings, sections and rows, its views and
// the notifications it broadcasts to them. The model keeps structure only;
// cell contents come from the client by message (jdataview_client.cpp).
// Every view gets every notification synchronously, in the order the views
// were made. Main thread, except the redraw requests, which reach the views
// through defer and the redraw queue element.

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>

// Holds the rows and sections of a table and carries changes to the views that draw it. Rows are
// opaque client references kept in one index map per section; views address a row by section and
// index, and jdataview_findrow and jdataview_id2row translate between the two. A change of rows
// edits the maps, then drops the navigation cache and notifies the views. Setters store a value,
// and many also send a named notification; jdataview_attachview replays the main ones to a view
// that comes later. Redraws and cell editing are put off, so their targets are checked when they
// run.
DataViewSink *dataviewcomponent_make(t_jdataview *dv);

namespace {

kivclass *g_jdataview_class = nullptr;
kivclass *g_jcolumn_class = nullptr;

// The interface definition is the shell's; the model keeps the built-in
// values the definition would otherwise fill.
const t_jrgba kRowColor1 = {1., 1., 1., 1.};
const t_jrgba kRowColor2 = {0.95, 0.95, 0.95, 1.};
const t_jrgba kSelectColor = {1., 1., 1., 1.};

// Reduces a long to 0 or 1 before it is stored in a char. A plain cast would keep only the low
// byte, so 256 would become 0; here it becomes 1.
char flag(long v) { return v ? 1 : 0; }

void notify(t_jdataview *x, const char *name, void *data = nullptr)
{
    jdataview_notifycomponents(x, dv_sym(name), data);
}

void *jdataview_classnew(void) { return jdataview_new(); }
// Gives nullptr when the column class could not be made, and jdataview_makecolumn passes that on.
void *jcolumn_classnew(void) { return g_jcolumn_class ? object_alloc(g_jcolumn_class) : nullptr; }

void *jdataview_getheight_method(t_jdataview *x)
{
    // The number travels in a pointer-sized method result, hence the step through intptr_t. The
    // height is cut to a whole number: 18.5 gives 18.
    return (void *)(intptr_t)jdataview_getheight(x);
}

// Runs from the queue element set for a whole redraw. It names no row or section, so nothing it
// refers to can have gone in the meantime.
void jdataview_redraw_task(t_jdataview *x) { notify(x, "cellschanged"); }

bool section_listed(t_jdataview *x, t_jdataview_section *s)
{
    auto &v = *x->sections;
    // Compares pointers and does not read through s, so it can be asked about a section that was
    // already freed.
    return s && std::find(v.begin(), v.end(), s) != v.end();
}

// Runs on the main thread: a deferred row or cell redraw.
void jdataview_dfn(t_jdataview *x, symbol *msg, short argc, atom *argv)
{
    // The three atoms are column, row index and section, in the order in which jdataview_redrawrow
    // and jdataview_redrawcell pack them.
    if (argc < 3)
        return;
    long column = (long)atom_getlong(argv);
    long index = (long)atom_getlong(argv + 1);
    auto *section = (t_jdataview_section *)atom_getobj(argv + 2);
    // The section may have gone with a clear between the request and now.
    if (!section_listed(x, section))
        return;
    // Redraws everything when no single cell is known. "rowchanged" with column -1 and index 4
    // goes on as a redraw of row 4, but "1cellchanged" with column -1 has no column to aim at.
    if (index == -1 || (msg == dv_sym("1cellchanged") && column == -1)) {
        notify(x, "cellschanged");
        return;
    }
    t_celldesc desc = {index, column, section, 0};
    jdataview_notifycomponents(x, msg, &desc);
}

void free_section(t_jdataview_section *s)
{
    if (!s)
        return;
    // Frees the index map and the section, but neither data nor icon; those stay with whoever
    // passed them to jdataview_newsection.
    object_free(s->rows);
    sysmem_freeptr(s);
}

void jdataview_doeditcell(t_jdataview *x)
{
    t_celldesc desc{};
    // The row is looked up only when the clock fires. If it was deleted during the wait it is no
    // longer found, and no editor opens.
    if (jdataview_celldesc(x, x->editcolname, x->editrow, &desc) == 0)
        jdataview_notifycomponents(x, dv_sym("editcell"), &desc);
}

void rows_changed(t_jdataview *x)
{
    // The cache goes first, because a view may ask the model about rows while it handles the
    // notification.
    jdataview_navcache_invalidate(x);
    notify(x, "numrowschanged");
}

}  // namespace

// gensym gives one pointer for one name, so messages can be compared with ==, as jdataview_dfn
// does.
symbol *dv_sym(const char *name) { return gensym(name); }

void jdataview_initclass(void)
{
    if (g_jdataview_class)
        return;
    // Sections keep their rows in index maps, so that class has to exist before the first
    // jdataview_newsection.
    indexmap_initclass();
    kivclass *col =
        class_new("jcolumn", as_method(jcolumn_classnew), nullptr, sizeof(t_jcolumn), nullptr, 0);
    // If the column class fails, the data view class is still made; only jdataview_makecolumn then
    // gives nullptr.
    if (col) {
        class_register(_sym_nobox, col);
        g_jcolumn_class = col;
    }
    kivclass *c = class_new("jdataview", as_method(jdataview_classnew), as_method(jdataview_free),
                            sizeof(t_jdataview), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(jdataview_show_hidden_columns), "showhidden", ATOM_CANT, 0);
    class_addmethod(c, as_method(jdataview_notifycomponents), "notifycomponents", ATOM_CANT, 0);
    class_addmethod(c, as_method(jdataview_getheight_method), "getheight", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_jdataview_class = c;
}

t_jcolumn *jdataview_makecolumn(void)
{
    jdataview_initclass();
    return (t_jcolumn *)jcolumn_classnew();
}

t_jdataview *jdataview_new(void)
{
    jdataview_initclass();
    auto *x = (t_jdataview *)object_alloc(g_jdataview_class);
    if (!x)
        return nullptr;
    // The containers are held by pointer and made with new, so each one added here needs its
    // delete in jdataview_free.
    x->views = new std::vector<DataViewSink *>();
    x->colsbyname = new std::unordered_map<symbol *, t_jcolumn *>();
    x->colsbyid = new std::unordered_map<long, t_jcolumn *>();
    x->columns = new std::vector<t_jcolumn *>();
    x->sections = new std::vector<t_jdataview_section *>();
    x->rowheight = 18.;
    x->autoheight = 1;
    x->rowcolor1 = kRowColor1;
    x->rowcolor2 = kRowColor2;
    x->selectcolor = kSelectColor;
    symbol *font = preferences_defaultsystemfontname();
    x->fontname = font ? font : gensym("Lato");
    x->fontsize = 14.;
    // The queue element and the clock below both carry x as their argument, so jdataview_free has
    // to free them along with the model.
    x->redrawqelem = qelem_new(x, as_method(jdataview_redraw_task));
    x->columnheaderheight = 22.;
    x->drawgrid = 1;
    x->keyfocusable = 1;
    x->vscroll = 1;
    x->hscroll = 1;
    x->usesystemfont = 1;
    x->editclock = clock_new(x, as_method(jdataview_doeditcell));
    // Makes the first section, open and with its header hidden. Calls that name no section, such
    // as jdataview_addrow, use it, and jdataview_clear keeps it. The sections vector must exist by
    // now.
    jdataview_newsection(x, "default", nullptr, nullptr, 1, 0);
    return x;
}

void jdataview_free(t_jdataview *x)
{
    if (!x || !x->views)
        return;
    if (x->inchange) {
        // An edit is still open. The views are told now, while they are still listed and can reach
        // the model.
        notify(x, "wantfree");
        // The views stop reporting ends of change from here on; close the
        // change the client was told began, so its undo step is not left open.
        jdataview_endcellchange(x, x->changecolname, x->changerow);
        x->inchange = 0;
    }
    // Views that outlive the model must not reach it again.
    for (DataViewSink *v : *x->views)
        v->modelFreed();
    delete x->views;
    // jdataview_notifycomponents tests this pointer, so a notification sent during the rest of the
    // teardown goes nowhere.
    x->views = nullptr;
    // The two maps only point at columns. The columns themselves are owned by x->columns and freed
    // once, in the loop below.
    delete x->colsbyname;
    delete x->colsbyid;
    for (t_jcolumn *c : *x->columns)
        object_free(c);
    delete x->columns;
    // Freeing the queue element and the clock drops a redraw or edit that is still waiting, which
    // would otherwise run on a freed model.
    if (x->redrawqelem)
        qelem_free((t_qelem *)x->redrawqelem);
    if (x->editclock)
        clock_free((t_clock *)x->editclock);
    for (t_jdataview_section *s : *x->sections)
        free_section(s);
    delete x->sections;
    x->sections = nullptr;
    jdataview_freenavcache(x);
}

void jdataview_setclient(t_jdataview *x, object *client) { x->client = client; }
object *jdataview_getclient(t_jdataview *x) { return x->client; }

// ---- Settings ----

void jdataview_setheight(t_jdataview *x, long height)
{
    x->rowheight = (double)height;
    notify(x, "rowheightchanged");
}
long jdataview_getheight(t_jdataview *x) { return (long)x->rowheight; }
void jdataview_setautoheight(t_jdataview *x, long way)
{
    x->autoheight = flag(way);
    notify(x, "autoheightchanged");
}
long jdataview_getautoheight(t_jdataview *x) { return x->autoheight; }

void jdataview_setrowcolor1(t_jdataview *x, t_jrgba *c)
{
    // A null colour keeps the old one, yet the notification still goes out; the second row colour
    // and the select colour work the same way.
    if (c)
        x->rowcolor1 = *c;
    notify(x, "rowcolorchanged");
}
void jdataview_getrowcolor1(t_jdataview *x, t_jrgba *c)
{
    if (c)
        *c = x->rowcolor1;
}
void jdataview_setrowcolor2(t_jdataview *x, t_jrgba *c)
{
    if (c)
        x->rowcolor2 = *c;
    notify(x, "rowcolorchanged");
}
void jdataview_getrowcolor2(t_jdataview *x, t_jrgba *c)
{
    if (c)
        *c = x->rowcolor2;
}
void jdataview_setselectcolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        x->selectcolor = *c;
    notify(x, "rowcolorchanged");
}
void jdataview_getselectcolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        *c = x->selectcolor;
}
void jdataview_setcustomselectcolor(t_jdataview *x, long way) { x->customselectcolor = way; }
long jdataview_getcustomselectcolor(t_jdataview *x) { return x->customselectcolor; }

void jdataview_setbordercolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        x->bordercolor = *c;
    x->bordercolorset = 1;
    notify(x, "borderchanged");
}
long jdataview_getbordercolor(t_jdataview *x, t_jrgba *c)
{
    // Returns 0 and leaves c untouched until jdataview_setbordercolor has been called, so a caller
    // can tell an unset colour from a real one.
    if (!x->bordercolorset)
        return 0;
    if (c)
        *c = x->bordercolor;
    return 1;
}
void jdataview_setborderthickness(t_jdataview *x, long val)
{
    x->borderthickness = val;
    notify(x, "borderchanged");
}
long jdataview_getborderthickness(t_jdataview *x) { return x->borderthickness; }

void jdataview_setcanselectmultiple(t_jdataview *x, long way)
{
    x->canselectmultiple = flag(way);
    notify(x, "canselectchanged");
}
long jdataview_getcanselectmultiple(t_jdataview *x) { return x->canselectmultiple; }
void jdataview_setcancopy(t_jdataview *x, long way)
{
    x->cancopy = flag(way);
    notify(x, "cancopychanged");
}
long jdataview_getcancopy(t_jdataview *x) { return x->cancopy; }
void jdataview_setcanpaste(t_jdataview *x, long way)
{
    x->canpaste = flag(way);
    notify(x, "canpastechanged");
}
long jdataview_getcanpaste(t_jdataview *x) { return x->canpaste; }
void jdataview_setkeyfocusable(t_jdataview *x, long val)
{
    x->keyfocusable = flag(val);
    notify(x, "keyfocuschanged");
}
long jdataview_getkeyfocusable(t_jdataview *x) { return x->keyfocusable; }

void jdataview_setfontname(t_jdataview *x, symbol *fontname)
{
    // A null name keeps the current font, so fontname stays usable for views that read it.
    if (fontname)
        x->fontname = fontname;
    notify(x, "fontnamechanged");
}
symbol *jdataview_getfontname(t_jdataview *x) { return x->fontname; }
void jdataview_setfontsize(t_jdataview *x, double fsize)
{
    x->fontsize = fsize;
    notify(x, "fontsizechanged");
}
double jdataview_getfontsize(t_jdataview *x) { return x->fontsize; }
void jdataview_setcolumnheaderheight(t_jdataview *x, double height)
{
    x->columnheaderheight = height;
    notify(x, "columnheaderheightchanged");
}
double jdataview_getcolumnheaderheight(t_jdataview *x) { return x->columnheaderheight; }

// From here through jdataview_setstyleobject the setters send no notification themselves. A view
// that is already up learns of a new value only by reading the model.
void jdataview_setinset(t_jdataview *x, long inset) { x->inset = inset; }
long jdataview_getinset(t_jdataview *x) { return x->inset; }
void jdataview_setautosizeright(t_jdataview *x, long way) { x->autosizeright = flag(way); }
long jdataview_getautosizeright(t_jdataview *x) { return x->autosizeright; }
void jdataview_setautosizebottom(t_jdataview *x, long way) { x->autosizebottom = flag(way); }
long jdataview_getautosizebottom(t_jdataview *x) { return x->autosizebottom; }
void jdataview_setautosizerightcolumn(t_jdataview *x, long way)
{
    x->autosizerightcolumn = flag(way);
}
long jdataview_getautosizerightcolumn(t_jdataview *x) { return x->autosizerightcolumn; }
void jdataview_setdragenabled(t_jdataview *x, long way) { x->dragenabled = flag(way); }
long jdataview_getdragenabled(t_jdataview *x) { return x->dragenabled; }
void jdataview_setdrawgrid(t_jdataview *x, long way) { x->drawgrid = way; }
long jdataview_getdrawgrid(t_jdataview *x) { return x->drawgrid; }
void jdataview_setpaintcellseparator(t_jdataview *x, long way) { x->paintcellseparator = way; }
long jdataview_getpaintcellseparator(t_jdataview *x) { return x->paintcellseparator; }
void jdataview_setrowinset(t_jdataview *x, long top, long bottom)
{
    x->rowinsettop = top;
    x->rowinsetbottom = bottom;
}
void jdataview_getrowinset(t_jdataview *x, long *top, long *bottom)
{
    if (top)
        *top = x->rowinsettop;
    if (bottom)
        *bottom = x->rowinsetbottom;
}
void jdataview_setenabledeletekey(t_jdataview *x, long way) { x->enabledeletekey = flag(way); }
long jdataview_getenabledeletekey(t_jdataview *x) { return x->enabledeletekey; }
void jdataview_setusegradient(t_jdataview *x, long way) { x->usegradient = flag(way); }
long jdataview_getusegradient(t_jdataview *x) { return x->usegradient; }
void jdataview_setusesystemfont(t_jdataview *x, long way) { x->usesystemfont = flag(way); }
long jdataview_getusesystemfont(t_jdataview *x) { return x->usesystemfont; }
// jdataview_attachview passes this on to a view as it is attached; views already there are not
// told.
void jdataview_setusecharheightfont(t_jdataview *x, long way) { x->usecharheight = flag(way); }
void jdataview_setoverridefocus(t_jdataview *x, long way) { x->overridefocus = flag(way); }
long jdataview_getoverridefocus(t_jdataview *x) { return x->overridefocus; }
// While this is set, jdataview_free closes the open edit with changecolname and changerow, so
// those two must describe the same edit.
void jdataview_setinchange(t_jdataview *x, long inchange) { x->inchange = flag(inchange); }
void jdataview_setcolumnheadercluemsg(t_jdataview *x, symbol *msg) { x->columnheadercluemsg = msg; }
symbol *jdataview_getcolumnheadercluemsg(t_jdataview *x) { return x->columnheadercluemsg; }
void jdataview_setsearchcolumn(t_jdataview *x, t_jcolumn *col)
{
    x->searchcolumn = col;
    // Dropped so that navigation is not answered from entries made for the old search column.
    jdataview_navcache_invalidate(x);
}
t_jcolumn *jdataview_getsearchcolumn(t_jdataview *x) { return x->searchcolumn; }
void jdataview_setreturnkeycolumn(t_jdataview *x, t_jcolumn *col) { x->returnkeycolumn = col; }
t_jcolumn *jdataview_getreturnkeycolumn(t_jdataview *x) { return x->returnkeycolumn; }
void jdataview_setsectionheaderplain(t_jdataview *x, long way) { x->sectionheaderplain = way; }
long jdataview_getsectionheaderplain(t_jdataview *x) { return x->sectionheaderplain; }
void jdataview_setsectionheadercolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        x->sectionheadercolor = *c;
}
void jdataview_getsectionheadercolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        *c = x->sectionheadercolor;
}
void jdataview_setsectionheadertextcolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        x->sectionheadertextcolor = *c;
}
void jdataview_getsectionheadertextcolor(t_jdataview *x, t_jrgba *c)
{
    if (c)
        *c = x->sectionheadertextcolor;
}
void jdataview_setstyleobject(t_jdataview *x, object *obj) { x->styleobject = obj; }
object *jdataview_getstyleobject(t_jdataview *x) { return x->styleobject; }

void jdataview_setscrollvisible(t_jdataview *x, long vbar, long hbar)
{
    x->vscroll = flag(vbar);
    x->hscroll = flag(hbar);
    // Records that a choice was made, so jdataview_attachview applies it to later views. Until
    // then a new view keeps its own scroll bar state.
    x->scrollapplied = 1;
    for (DataViewSink *v : *x->views)
        v->setScrollBarsVisible(x->vscroll, x->hscroll);
}

t_jcolumn *jdataview_addcolumnfromdictionary(t_jdataview *, t_dictionary *) { return nullptr; }
void jdataview_colname_setvisible(t_jdataview *, symbol *, long) {}
long jdataview_colname_getvisible(t_jdataview *, symbol *) { return 1; }

// ---- Sections ----

t_jdataview_section *jdataview_newsection(t_jdataview *x, const char *name, void *data,
                                          t_jsurface *icon, char open, char headervisible)
{
    auto *s = (t_jdataview_section *)sysmem_newptrclear(sizeof(t_jdataview_section));
    // On failure nothing has been added to the list, so the model is unchanged.
    if (!s)
        return nullptr;
    s->name = gensym(name ? name : "");
    s->open = open;
    s->headervisible = headervisible;
    s->rows = indexmap_new();
    s->data = data;
    s->icon = icon;
    // New sections go last, so the first one stays the default. No notification is sent here;
    // adding rows or changing an open state sends one.
    x->sections->push_back(s);
    return s;
}

t_jdataview_section *jdataview_defaultsection(t_jdataview *x)
{
    return x->sections->empty() ? nullptr : x->sections->front();
}
long jdataview_numsections(t_jdataview *x) { return (long)x->sections->size(); }
t_jdataview_section *jdataview_getnthsection(t_jdataview *x, long n)
{
    // The range is tested before the cast to size_t, which would turn -1 into a huge index.
    return n >= 0 && n < (long)x->sections->size() ? (*x->sections)[(size_t)n] : nullptr;
}
symbol *jdataview_section_getname(t_jdataview *, t_jdataview_section *s)
{
    return s ? s->name : nullptr;
}
t_jsurface *jdataview_section_geticon(t_jdataview *, t_jdataview_section *s)
{
    return s ? s->icon : nullptr;
}
long jdataview_section_isopen(t_jdataview *, t_jdataview_section *s) { return s ? s->open : 0; }
long jdataview_section_headervisible(t_jdataview *, t_jdataview_section *s)
{
    return s ? s->headervisible : 0;
}
void jdataview_section_setheadervisible(t_jdataview *, t_jdataview_section *s, long way)
{
    if (s)
        s->headervisible = flag(way);
}
void jdataview_section_setopen(t_jdataview *x, t_jdataview_section *s, long way)
{
    // The value is reduced to 0 or 1 before the comparison, so passing 5 for a section that is
    // already open changes nothing and sends nothing.
    if (!s || s->open == flag(way))
        return;
    s->open = flag(way);
    rows_changed(x);
}
void jdataview_setsectionopenstates(t_jdataview *x, char *states)
{
    if (!states)
        return;
    // states needs one byte per section, in section order. Each section whose state really changes
    // sends its own "numrowschanged".
    for (size_t i = 0; i < x->sections->size(); i++)
        jdataview_section_setopen(x, (*x->sections)[i], states[i]);
}
void jdataview_getsectionopenstates(t_jdataview *x, char **states)
{
    if (!states)
        return;
    // The array gets one byte more than there are sections, so three sections give four bytes, the
    // last one 0. The caller owns the array, and its order suits jdataview_setsectionopenstates.
    size_t n = x->sections->size();
    *states = (char *)sysmem_newptrclear((t_ptr_size)(n + 1));
    if (*states)
        for (size_t i = 0; i < n; i++)
            (*states)[i] = (*x->sections)[i]->open;
}
void jdataview_scrolltosection(t_jdataview *x, t_jdataview_section *s)
{
    for (DataViewSink *v : *x->views)
        v->scrollToSection(s);
}
void jdataview_scrolltotop(t_jdataview *x)
{
    jdataview_scrolltosection(x, jdataview_defaultsection(x));
}

void jdataview_clear(t_jdataview *x)
{
    auto &v = *x->sections;
    // Empties every section; the loop after it frees all but the first. Pointers to those other
    // sections that a caller still holds are dead after this.
    for (t_jdataview_section *s : v)
        indexmap_clear(s->rows);
    for (size_t i = 1; i < v.size(); i++)
        free_section(v[i]);
    // Resizing is left to lists longer than one, because resize(1) on an empty list would add a
    // null section.
    if (v.size() > 1)
        v.resize(1);
    rows_changed(x);
}

// ---- Rows ----

void jdataview_addrowstosection(t_jdataview *x, t_jdataview_section *s, long count, void **rows)
{
    // A null section or array adds nothing, but the notification is still sent. References should
    // not be null, since null ends the row arrays this model hands out.
    if (s && rows)
        for (long i = 0; i < count; i++)
            indexmap_append(s->rows, rows[i]);
    // Sent once for the whole batch. Adding 1000 rows through jdataview_addrow would notify the
    // views 1000 times.
    rows_changed(x);
}
void jdataview_addrowtosection(t_jdataview *x, t_jdataview_section *s, void *row)
{
    jdataview_addrowstosection(x, s, 1, &row);
}
void jdataview_addrow(t_jdataview *x, void *row)
{
    jdataview_addrowtosection(x, jdataview_defaultsection(x), row);
}
void jdataview_addrows(t_jdataview *x, long count, void **rows)
{
    jdataview_addrowstosection(x, jdataview_defaultsection(x), count, rows);
}
void jdataview_deleterowsfromsection(t_jdataview *x, t_jdataview_section *s, long count,
                                     void **rows)
{
    if (s && rows && count > 0)
        indexmap_delete_multi(s->rows, count, rows);
    rows_changed(x);
}
void jdataview_deleterowfromsection(t_jdataview *x, t_jdataview_section *s, void *row)
{
    if (s)
        indexmap_delete(s->rows, row);
    rows_changed(x);
}
void jdataview_deleterow(t_jdataview *x, void *row)
{
    // Looks only in the default section; a row held by another one needs
    // jdataview_deleterowfromsection.
    jdataview_deleterowfromsection(x, jdataview_defaultsection(x), row);
}
void jdataview_deleterows(t_jdataview *x, long count, void **rows)
{
    jdataview_deleterowsfromsection(x, jdataview_defaultsection(x), count, rows);
}
void jdataview_deleteztrows(t_jdataview *x, void **rows)
{
    if (!rows)
        return;
    // Counts up to the closing null, the form in which jdataview_getselectedrows returns its rows:
    // {a, b, null} gives 2. The rows are then removed from the default section only.
    long n = 0;
    while (rows[n])
        n++;
    jdataview_deleterows(x, n, rows);
}

long jdataview_getnumrows(t_jdataview *x)
{
    long n = 0;
    // Rows in closed sections count too, so this can exceed the number of rows on show.
    for (t_jdataview_section *s : *x->sections)
        n += indexmap_getsize(s->rows);
    return n;
}
long jdataview_section_getnumrows(t_jdataview *, t_jdataview_section *s)
{
    return s ? indexmap_getsize(s->rows) : 0;
}

long jdataview_findrow(t_jdataview *x, void *row, t_jdataview_section **section)
{
    for (t_jdataview_section *s : *x->sections) {
        long index = -1;
        // The index counts within its section: with sections of 5 and 3 rows, the second row of
        // the second section gives 1, not 6. If two sections hold the same reference, the earlier
        // one wins.
        if (indexmap_indexfromdata(s->rows, row, &index) == 0) {
            if (section)
                *section = s;
            return index;
        }
    }
    if (section)
        *section = nullptr;
    return -1;
}
long jdataview_row2id(t_jdataview *x, void *row, t_jdataview_section **section)
{
    const long index = jdataview_findrow(x, row, section);
    if (index >= 0)
        return index;
    // A row no section holds reads as the first row of the first section;
    // callers that must tell the two apart compare jdataview_id2row's answer.
    if (section)
        *section = x->sections->empty() ? nullptr : x->sections->front();
    return 0;
}
void *jdataview_id2row(t_jdataview *, t_jdataview_section *s, long index)
{
    return s ? indexmap_datafromindex(s->rows, index) : nullptr;
}

// ---- Views ----

DataViewSink *jdataview_firstview(t_jdataview *x)
{
    // The views are kept in the order they were attached, so this is the oldest one still listed.
    return x && x->views && !x->views->empty() ? x->views->front() : nullptr;
}

DataViewSink *jdataview_viewfor(t_jdataview *x, object *pv)
{
    // A null patcher view means the first view, but one that matches no view gives nullptr and
    // does not fall back to the first.
    if (!pv)
        return jdataview_firstview(x);
    for (DataViewSink *v : *x->views)
        if (v->getPatcherView() == pv)
            return v;
    return nullptr;
}

void jdataview_attachview(t_jdataview *x, DataViewSink *v, object *pv, object *box)
{
    // Goes ahead of patchervis and of the font and height settings, so the view knows of it while
    // it sets itself up.
    if (x->usecharheight)
        v->handleNotification(x, dv_sym("usecharheight"), nullptr);
    v->patchervis(pv, box);
    // The new view missed the notifications sent before it existed, so the main settings are
    // replayed. No data goes with them; the view gets the model to read from.
    for (const char *name : {"rowheightchanged", "fontnamechanged", "fontsizechanged",
                             "canselectchanged", "update", "keyfocuschanged", "borderchanged"})
        v->handleNotification(x, dv_sym(name), nullptr);
    // Listed only now, so a broadcast sent while the view catches up does not reach it half set
    // up.
    x->views->push_back(v);
    if (x->scrollapplied)
        v->setScrollBarsVisible(x->vscroll, x->hscroll);
    // A pending sort column goes to the first view attached after it was set and is then cleared,
    // so views that come later do not get it.
    if (x->pendingsortcolumn) {
        v->handleNotification(x, dv_sym("sortcolumn"), x->pendingsortcolumn);
        x->pendingsortcolumn = nullptr;
    }
}

void jdataview_patchervis(t_jdataview *x, object *pv, object *box)
{
    // A host without windows (a test) may make views of its own.
    auto maker = (DataViewMaker)testcontrol_hook("dataview_maker");
    // A maker that returns null leaves the model with no new view, and nothing is attached.
    if (DataViewSink *v = maker ? maker(x) : dataviewcomponent_make(x))
        jdataview_attachview(x, v, pv, box);
}

// The view is owned by its patcher view's container, which deletes it.
void jdataview_patcherinvis(t_jdataview *x, object *pv)
{
    // A null patcher view is stopped here, because jdataview_viewfor would read it as the first
    // view and the wrong one would be dropped.
    DataViewSink *v = pv ? jdataview_viewfor(x, pv) : nullptr;
    if (!v)
        return;
    v->patcherinvis();
    auto &views = *x->views;
    // Taken off the list so that later broadcasts do not reach a view its container may have
    // deleted.
    views.erase(std::remove(views.begin(), views.end(), v), views.end());
}

// The void pointer is made from a DataViewSink *, so a caller must cast it back to that type
// before converting it to another.
void *jdataview_componentforview(t_jdataview *x, object *pv) { return jdataview_viewfor(x, pv); }

void jdataview_endeditforview(t_jdataview *x, object *pv)
{
    if (DataViewSink *v = jdataview_viewfor(x, pv))
        v->closePopups(false);
}

void jdataview_notifycomponents(t_jdataview *x, symbol *msg, void *data)
{
    if (!x || !x->views || !msg)
        return;
    // A view may go while it handles a notification: walk a copy.
    std::vector<DataViewSink *> views = *x->views;
    for (DataViewSink *v : views)
        v->handleNotification(x, msg, data);
}

void jdataview_show_hidden_columns(t_jdataview *x) { notify(x, "showallcolumns"); }

namespace {

void **rows_array(t_jdataview *x, const std::vector<DataViewSink::SectionRow> &sel)
{
    // One spare slot in cleared memory gives the closing null. The caller owns the array and frees
    // it with sysmem_freeptr, as jdataview_applytoselectedrowsforview does.
    auto **out = (void **)sysmem_newptrclear((t_ptr_size)((sel.size() + 1) * sizeof(void *)));
    if (!out)
        return nullptr;
    // Advances only when a row is found, so gaps close up: three positions of which the second has
    // no row give {r0, r2, null, null}. A gap left as null would end the array early.
    size_t n = 0;
    // Each range keeps the section it came from, so rows of every section
    // map to their own references.
    for (const auto &r : sel)
        if (void *row = jdataview_id2row(x, r.section, r.index))
            out[n++] = row;
    return out;
}

void **selected_rows(t_jdataview *x, DataViewSink *v)
{
    if (!v)
        return nullptr;
    auto sel = v->getSelection();
    // No selection gives nullptr, not an empty array, so callers have to test the pointer before
    // they walk it.
    return sel.empty() ? nullptr : rows_array(x, sel);
}

// Deletes each selected row from the section that holds it.
void delete_selection(t_jdataview *x, DataViewSink *v)
{
    if (!v)
        return;
    auto sel = v->getSelection();
    if (sel.empty())
        return;
    // All positions are turned into references before anything is deleted, because a deletion
    // shifts the indexes behind it: with rows 2 and 5 selected, removing 2 moves the other to 4.
    std::vector<std::pair<t_jdataview_section *, std::vector<void *>>> bysection;
    for (const auto &r : sel) {
        void *row = jdataview_id2row(x, r.section, r.index);
        if (!row)
            continue;
        // Finds the group for this row's section, or none if this is its first row. Grouping lets
        // each index map be changed in a single call.
        auto it = std::find_if(bysection.begin(), bysection.end(),
                               [&](const auto &p) { return p.first == r.section; });
        if (it == bysection.end()) {
            bysection.push_back({r.section, {}});
            it = bysection.end() - 1;
        }
        it->second.push_back(row);
    }
    // The selection is dropped while its indexes still match the rows. This runs view code, so
    // each section is looked for in the list again before its map is touched.
    v->selectNone();
    for (auto &[section, rows] : bysection)
        if (section_listed(x, section))
            indexmap_delete_multi(section->rows, (long)rows.size(), rows.data());
    // One notification covers the deletions in all sections, after the last of them.
    rows_changed(x);
}

}  // namespace

// The null stands for the first view, here and in the other selection calls that take no patcher
// view; selections in further views are not touched.
void jdataview_selectnone(t_jdataview *x) { jdataview_selectnoneforview(x, nullptr); }
void jdataview_selectall(t_jdataview *x) { jdataview_selectallforview(x, nullptr); }
void jdataview_selectnoneforview(t_jdataview *x, object *pv)
{
    if (DataViewSink *v = jdataview_viewfor(x, pv))
        v->selectNone();
}
void jdataview_selectallforview(t_jdataview *x, object *pv)
{
    if (DataViewSink *v = jdataview_viewfor(x, pv))
        v->selectAll();
}
void **jdataview_getselectedrows(t_jdataview *x)
{
    return jdataview_getselectedrowsforview(x, nullptr);
}
void **jdataview_getselectedrowsforview(t_jdataview *x, object *pv)
{
    return selected_rows(x, jdataview_viewfor(x, pv));
}
long jdataview_selectedrowcount(t_jdataview *x)
{
    return jdataview_selectedrowcountforview(x, nullptr);
}
long jdataview_selectedrowcountforview(t_jdataview *x, object *pv)
{
    DataViewSink *v = jdataview_viewfor(x, pv);
    // Counts selected positions. The array of selected rows can be shorter, since it leaves out
    // positions that have no row.
    return v ? (long)v->getSelection().size() : 0;
}
void **jdataview_section_getallrows(t_jdataview *x, t_jdataview_section *s, long *count)
{
    if (count)
        *count = 0;
    // Without a view the result is nullptr and the count 0. With a view, an empty section gives an
    // array that holds just the closing null.
    if (!jdataview_firstview(x) || !s)
        return nullptr;
    long n = indexmap_getsize(s->rows);
    auto **out = (void **)sysmem_newptrclear((t_ptr_size)((n + 1) * sizeof(void *)));
    if (!out)
        return nullptr;
    for (long i = 0; i < n; i++)
        out[i] = indexmap_datafromindex(s->rows, i);
    if (count)
        *count = n;
    return out;
}
void **jdataview_getallrows(t_jdataview *x)
{
    if (!jdataview_firstview(x))
        return nullptr;
    long n = jdataview_getnumrows(x);
    auto **out = (void **)sysmem_newptrclear((t_ptr_size)((n + 1) * sizeof(void *)));
    if (!out)
        return nullptr;
    long k = 0;
    // Rows come out section by section, closed sections included. The limit on k keeps the last
    // slot free for the closing null.
    for (t_jdataview_section *s : *x->sections)
        for (long i = 0; i < indexmap_getsize(s->rows) && k < n; i++)
            out[k++] = indexmap_datafromindex(s->rows, i);
    return out;
}
void jdataview_deleteselectedrows(t_jdataview *x, long)
{
    delete_selection(x, jdataview_firstview(x));
}
void jdataview_deleteselectedrowsforview(t_jdataview *x, object *pv)
{
    delete_selection(x, jdataview_viewfor(x, pv));
}
void jdataview_applytorows(t_jdataview *x, symbol *msg, long bycell, void **rows)
{
    if (!x->client || !rows || !msg)
        return;
    // Stops at the first null. With bycell set, the client gets a column name and a row for each
    // pair: 2 rows and 3 columns make 6 messages, against 2 without it.
    for (long i = 0; rows[i]; i++) {
        if (!bycell) {
            object_method(x->client, msg, rows[i]);
            continue;
        }
        for (long c = 0; c < x->numcolumns; c++)
            if (t_jcolumn *col = jdataview_getnthcolumn(x, c))
                object_method(x->client, msg, col->name, rows[i]);
    }
}
void jdataview_applytoselectedrows(t_jdataview *x, symbol *msg, long bycell)
{
    jdataview_applytoselectedrowsforview(x, msg, bycell, nullptr);
}
void jdataview_applytoselectedrowsforview(t_jdataview *x, symbol *msg, long bycell, object *pv)
{
    // The array is a snapshot, so a message that changes the selection does not change which rows
    // are visited. It belongs to this call and is freed below.
    void **rows = jdataview_getselectedrowsforview(x, pv);
    jdataview_applytorows(x, msg, bycell, rows);
    sysmem_freeptr(rows);
}

namespace {
long scroll_values(t_jdataview *x, bool vertical, double *a, double *b, double *c, double *d)
{
    DataViewSink *v = jdataview_firstview(x);
    double out[4];
    // With no view, or a view that has no values to give, the result is -1 and none of the
    // caller's variables is written.
    if (!v || !v->getScrollValues(vertical, out))
        return -1;
    // The order is minimum, maximum, start and size, for the view and both callers alike. A null
    // pointer skips that value.
    double *dest[4] = {a, b, c, d};
    for (int i = 0; i < 4; i++)
        if (dest[i])
            *dest[i] = out[i];
    return 0;
}
}  // namespace

long jdataview_gethorizscrollvalues(t_jdataview *x, double *min, double *max, double *start,
                                    double *size)
{
    return scroll_values(x, false, min, max, start, size);
}
long jdataview_getvertscrollvalues(t_jdataview *x, double *min, double *max, double *start,
                                   double *size)
{
    return scroll_values(x, true, min, max, start, size);
}
void jdataview_sethorizscrollvalues(t_jdataview *x, double start, double size)
{
    // Setting reaches every view, while jdataview_gethorizscrollvalues reads the first one alone.
    for (DataViewSink *v : *x->views)
        v->setScrollValues(false, start, size);
}
void jdataview_setvertscrollvalues(t_jdataview *x, double start, double size)
{
    for (DataViewSink *v : *x->views)
        v->setScrollValues(true, start, size);
}
void jdataview_forcecellvisible(t_jdataview *x, symbol *colname, void *row)
{
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    // A row that no section holds leaves all views where they are.
    if (index < 0)
        return;
    long id = jdataview_colname2id(x, colname);
    for (DataViewSink *v : *x->views)
        v->forceCellVisible(s, index, id);
}
void jdataview_cellcut(t_jdataview *x)
{
    // Cut, copy, paste and clear act on the first view only and do nothing when there is none.
    if (DataViewSink *v = jdataview_firstview(x))
        v->cellCut();
}
void jdataview_cellcopy(t_jdataview *x)
{
    if (DataViewSink *v = jdataview_firstview(x))
        v->cellCopy();
}
void jdataview_cellpaste(t_jdataview *x)
{
    if (DataViewSink *v = jdataview_firstview(x))
        v->cellPaste();
}
void jdataview_cellclear(t_jdataview *x)
{
    if (DataViewSink *v = jdataview_firstview(x))
        v->cellClear();
}
long jdataview_iscelltextselected(t_jdataview *x, char justfocused)
{
    DataViewSink *v = jdataview_firstview(x);
    return v && v->enableCellTextMenu(justfocused != 0) ? 1 : 0;
}

long jdataview_containersize(t_jdataview *x, object *box, double *width, double *height,
                             double newwidth, double newheight)
{
    // 0 tells the caller that neither side is sized automatically and that width and height were
    // left alone.
    if (!x->autosizeright && !x->autosizebottom)
        return 0;
    // A box may work out its own size under this message, and its result is then returned as it
    // is. jdataview_containersizechange has the matching parameters.
    messlist *entry = box ? object_mess(box, _sym_containersizechange) : nullptr;
    // Called through its full signature, because the method's doubles and longs must be passed as
    // their own types.
    if (method m = entry ? entry->function : nullptr)
        return (long)(intptr_t)
            as_fn<void *(*)(object *, double *, double *, long, long, double, double)>(m)(
                box, width, height, x->autosizeright, x->autosizebottom, newwidth, newheight);
    // Without a method of the box's own, the new size is taken as given, for each side whose
    // setting is on.
    if (x->autosizeright && width)
        *width = newwidth;
    if (x->autosizebottom && height)
        *height = newheight;
    return 1;
}

long jdataview_containersizechange(object *box, double *width, double *height, long right,
                                   long bottom, double newwidth, double newheight)
{
    t_rect r{};
    jbox_get_rect_for_sym(box, _sym_patching_rect, &r);
    // The box keeps its top left corner and grows to the container's edge: at x 20 and width 100,
    // a new container width of 320 gives 300, or still 100 when right is 0.
    double w = right ? newwidth - r.x : r.width;
    double h = bottom ? newheight - r.y : r.height;
    if (width)
        *width = w;
    if (height)
        *height = h;
    jbox_set_patching_size(box, w, h);
    return 1;
}

// ---- Redraw, selection and editing of cells ----

void jdataview_redrawrow(t_jdataview *x, void *row)
{
    // No row means redraw everything, which goes through the queue element instead of a deferred
    // call of its own.
    if (!row) {
        qelem_set((t_qelem *)x->redrawqelem);
        return;
    }
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    if (index < 0)
        return;
    atom a[3];
    // Column -1 stands for the whole row; jdataview_dfn accepts it for "rowchanged".
    atom_setlong(a, -1);
    atom_setlong(a + 1, index);
    atom_setobj(a + 2, s);
    defer(x, as_method(jdataview_dfn), dv_sym("rowchanged"), 3, a);
}

void jdataview_redrawcell(t_jdataview *x, symbol *colname, void *row)
{
    if (!colname || colname == _sym_nothing || !row) {
        qelem_set((t_qelem *)x->redrawqelem);
        return;
    }
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    // A closed section shows no cells, so there is nothing to redraw.
    if (index < 0 || !s || !s->open)
        return;
    atom a[3];
    atom_setlong(a, jdataview_colname2id(x, colname));
    atom_setlong(a + 1, index);
    atom_setobj(a + 2, s);
    defer(x, as_method(jdataview_dfn), dv_sym("1cellchanged"), 3, a);
}

void jdataview_enablerow(t_jdataview *x, void *row, long enabled)
{
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    if (index < 0)
        return;
    t_celldesc desc = {index, -1, s, enabled};
    // The new state goes out first and the redraw second, so the row is not drawn with its old
    // state. Unlike jdataview_redrawrow, both are sent at once and not deferred.
    notify(x, "rowenabled", &desc);
    notify(x, "rowchanged", &desc);
}

void jdataview_enablecell(t_jdataview *x, symbol *colname, void *row, long enabled)
{
    long id = jdataview_colname2id(x, colname);
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    // Both the column and the row must be known; unlike a redraw, this has no fallback to the
    // whole table.
    if (id < 0 || index < 0)
        return;
    t_celldesc desc = {index, id, s, enabled};
    notify(x, "cellenabled", &desc);
    notify(x, "1cellchanged", &desc);
}

// Here the data is the row reference itself, not a t_celldesc as with "rowchanged", so a view has
// to pick the type by the message name.
void jdataview_showrow(t_jdataview *x, void *row) { notify(x, "showrow", row); }

long jdataview_celldesc(t_jdataview *x, symbol *colname, void *row, t_celldesc *desc)
{
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    // Only a missing row or a null desc fails, and desc is then left as it was. A column name is
    // not checked, so a result of 0 does not prove that the column exists.
    if (index < 0 || !desc)
        return -1;
    desc->row = index;
    desc->column = jdataview_colname2id(x, colname);
    desc->section = s;
    desc->value = 0;
    return 0;
}

void jdataview_selectcell(t_jdataview *x, symbol *colname, void *row)
{
    t_celldesc desc{};
    // A row no section holds selects nothing in the views; the client, whose
    // row it is, still hears of the selection it was asked for.
    if (jdataview_celldesc(x, colname, row, &desc) == 0)
        notify(x, "selectcell", &desc);
    jdataview_selected(x, colname, row);
}

void jdataview_selectcellinview(t_jdataview *x, object *pv, symbol *colname, void *row)
{
    DataViewSink *v = jdataview_viewfor(x, pv);
    t_jdataview_section *s = nullptr;
    long index = jdataview_findrow(x, row, &s);
    if (!v || index < 0)
        return;
    // Replaces nothing in the other views by itself; the call after it then tells all views and
    // the client about the cell.
    v->selectRows({{s, index}}, true);
    jdataview_selectcell(x, colname, row);
}

void jdataview_editcell(t_jdataview *x, symbol *colname, void *row)
{
    // There is room for one request. A second call before the clock fires overwrites name and row,
    // so the editor opens for the later cell.
    x->editcolname = colname;
    x->editrow = row;
    // The delay is in milliseconds. When it ends, jdataview_doeditcell reads the two fields set
    // above, so they must be stored first.
    clock_delay((t_clock *)x->editclock, 300);
}
