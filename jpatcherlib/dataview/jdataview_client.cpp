// The questions a data view's views ask the client about cells, and the user
// actions they report: the only senders of the cell protocol. Fixed names
// ("getcelltext", "getrowcolor" ...) are the same for every client; column
// messages are the names the client stored in the column. Every sender checks
// row, client and column first, resets its out-values so a silent client
// leaves defined ones, and hands every buffer with its size. Main thread.

#include "jpatcherlib/dataview/jdataview_internal.h"
#include "jpatcherlib/clue/jclue_store.h"

#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jclue.h"
#include "kiv/method.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>

namespace {

// The default cell text colour (the interface definition's "kivwindow_posttext").
const t_jrgba kCellTextColor = {1., 1., 1., 1.};

// Integers travel to the client in pointer-sized argument slots. Every plain long given to
// object_method here goes through P, while pointers to longs are passed as they are.
void *P(long v) { return (void *)(intptr_t)v; }

// Tests only that the four pointers are set. It does not look the column up or ask whether the
// client has the method, so callers that need either check it themselves.
bool ready(t_jdataview *x, symbol *colname, void *row) { return x && x->client && colname && row; }

// The client's own method for the message, or null: asking the kernel for a
// method the object lacks answers a stand-in that does nothing.
method client_method(t_jdataview *x, symbol *msg)
{
    // A null msg is accepted because callers pass message fields straight from the column, and a
    // field that was never set must count as "no method" instead of being looked up.
    messlist *m = x && x->client && msg ? object_mess(x->client, msg) : nullptr;
    return m ? m->function : nullptr;
}

void clear_text(char *text, long maxlen)
{
    // A size of 0 means there is not even room for the terminator, so nothing is written.
    if (text && maxlen > 0)
        text[0] = 0;
}

// Whatever the client wrote, the buffer ends within its size.
void terminate(char *text, long maxlen)
{
    // With maxlen 8 the terminator goes to text[7]. A shorter answer keeps its own earlier
    // terminator and is unaffected.
    if (text && maxlen > 0)
        text[maxlen - 1] = 0;
}

// A return of 0 means the question was sent, not that the client answered: a client without the
// method also gives 0, with an empty string. -1 means that the question could not be put at all.
long send_text(t_jdataview *x, const char *msg, symbol *colname, void *row, char *text, long maxlen)
{
    // Done before the check, so a caller that ignores the -1 still reads an empty string instead
    // of old buffer contents.
    clear_text(text, maxlen);
    if (!ready(x, colname, row) || !text || maxlen <= 0)
        return -1;
    object_method(x->client, gensym(msg), colname, row, text, P(maxlen));
    terminate(text, maxlen);
    return 0;
}

}  // namespace

long jdataview_getcelltext(t_jdataview *x, symbol *colname, void *row, char *text, long maxlen)
{
    return send_text(x, "getcelltext", colname, row, text, maxlen);
}

long jdataview_getcellunits(t_jdataview *x, symbol *colname, void *row, char *text, long maxlen)
{
    return send_text(x, "getcellunits", colname, row, text, maxlen);
}

// The buffer's size goes with it, as with every other text the client fills.
long jdataview_getcelldescription(t_jdataview *x, symbol *colname, void *row, char *text,
                                  long maxlen)
{
    return send_text(x, "getcelldescription", colname, row, text, maxlen);
}

// argc works both ways: the caller puts the capacity of argv in it, and the client overwrites it
// with the number of atoms it filled in.
long jdataview_getcellvalue(t_jdataview *x, symbol *colname, void *row, long *argc, atom *argv)
{
    if (!ready(x, colname, row) || !argc || !argv)
        return -1;
    // Saved now because the client writes its count into the same variable.
    long capacity = *argc;
    object_method(x->client, _sym_getcellvalue, colname, row, argc, argv);
    // The count is brought into range for callers that loop up to it: with a capacity of 4, an
    // answer of 6 becomes 4 and an answer of -1 becomes 0.
    if (*argc > capacity)
        *argc = capacity;
    if (*argc < 0)
        *argc = 0;
    return 0;
}

// The message is not a fixed name but the column's valuemsg, so a column that has none drops the
// new value silently, as does an unknown column.
void jdataview_setcellvalue(t_jdataview *x, symbol *colname, void *row, long argc, atom *argv)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!ready(x, colname, row) || !c || !c->valuemsg)
        return;
    object_method(x->client, c->valuemsg, colname, row, P(argc), argv);
}

// argc holds the array's capacity on entry; the answer never exceeds it.
long jdataview_getcellmenu(t_jdataview *x, symbol *colname, void *row, long *argc, atom *argv,
                           char **enabled, long *currentitemindex)
{
    if (!ready(x, colname, row) || !argc || !argv)
        return -1;
    long capacity = *argc;
    // Cleared before the client is asked, so a client that says nothing about enabled items leaves
    // null. The caller may also pass no enabled pointer at all.
    if (enabled)
        *enabled = nullptr;
    object_method(x->client, _sym_getcellmenu, colname, row, argc, argv, enabled, currentitemindex);
    if (*argc > capacity)
        *argc = capacity;
    return 0;
}

// Unlike setting a value, this uses one fixed message for all columns, so the column need not have
// a message of its own.
long jdataview_setcellunits(t_jdataview *x, symbol *colname, void *row, symbol *units)
{
    if (!ready(x, colname, row))
        return -1;
    object_method(x->client, _sym_setcellunits, colname, row, units);
    return 0;
}

// Here argv is the address of an atom pointer, so the client supplies the array itself instead of
// filling one the caller sized, as it does for getcellvalue.
long jdataview_getcellunitsyms(t_jdataview *x, symbol *colname, void *row, long *argc, atom **argv)
{
    if (!ready(x, colname, row))
        return -1;
    object_method(x->client, _sym_getcellunitsyms, colname, row, argc, argv);
    return 0;
}

long jdataview_getcelltooltip(t_jdataview *x, symbol *colname, void *row, t_rect *cellrect,
                              char *text, long maxlen)
{
    clear_text(text, maxlen);
    if (!ready(x, colname, row) || !text || maxlen <= 0)
        return -1;
    object_method(x->client, gensym("getcelltooltip"), colname, row, cellrect, text, P(maxlen));
    terminate(text, maxlen);
    return 0;
}

// The answer is the method's return value, not an out-argument. Null is also what the caller gets
// when view, client, column or row is missing.
symbol *jdataview_getcellfilterval(t_jdataview *x, symbol *colname, void *row)
{
    if (!ready(x, colname, row))
        return nullptr;
    return (symbol *)object_method(x->client, gensym("getcellfilterval"), colname, row);
}

long jdataview_getcellfiletypes(t_jdataview *x, symbol *colname, void *row, long *count,
                                uint32_t **types, char *alloc)
{
    // Both resets come before the check so that a -1 leaves them at zero too.
    if (count)
        *count = 0;
    if (alloc)
        *alloc = 0;
    if (!ready(x, colname, row))
        return -1;
    object_method(x->client, _sym_getcellfiletypes, colname, row, count, types, alloc);
    return 0;
}

long jdataview_getcelltextlength(t_jdataview *x, symbol *colname, void *row, long *length)
{
    if (length)
        *length = 0;
    // The method is looked up first so that -1 can tell the caller the client does not report
    // lengths. Without the lookup, a client lacking the method would seem to have answered a
    // length of 0.
    if (!ready(x, colname, row) || !client_method(x, _sym_getcelltextlength))
        return -1;
    object_method(x->client, _sym_getcelltextlength, colname, row, length);
    return 0;
}

// The client stores the surface through the pointer it is given; if it stores nothing, the result
// is null.
t_jsurface *jdataview_getcellicon(t_jdataview *x, symbol *colname, void *row)
{
    t_jsurface *icon = nullptr;
    if (ready(x, colname, row))
        object_method(x->client, _sym_getcellicon, colname, row, &icon);
    return icon;
}

// This question concerns a whole row, so ready, which also demands a column name, is not used.
object *jdataview_getrowobject(t_jdataview *x, void *row)
{
    if (!x || !x->client || !row)
        return nullptr;
    return (object *)object_method(x->client, _sym_getrowobject, row);
}

// A client colours by cell simply by having a getcellcolor method; there is no separate setting to
// keep in step with it.
long jdataview_colorbycell(t_jdataview *x) { return client_method(x, _sym_getcellcolor) ? 1 : 0; }

// The cell colour wins when the client has the method and both column and row are given; otherwise
// the row colour is used. On the cell path c is not preset here, so whatever colour the caller put
// in it stands if the client leaves it alone.
void jdataview_getcellcolor(t_jdataview *x, symbol *colname, void *row, long odd, t_jrgba *c)
{
    if (!c)
        return;
    if (!jdataview_colorbycell(x) || !colname || !row) {
        jdataview_getrowcolor(x, row, odd, c);
        return;
    }
    object_method(x->client, _sym_getcellcolor, colname, row, P(odd), c);
}

void jdataview_getrowcolor(t_jdataview *x, void *row, long isoddrow, t_jrgba *c)
{
    if (!c)
        return;
    *c = isoddrow ? x->rowcolor2 : x->rowcolor1;
    // The view's alternating colour is already in c, so a client may override some rows and leave
    // c untouched for the rest.
    if (row && client_method(x, _sym_getrowcolor))
        object_method(x->client, _sym_getrowcolor, row, P(isoddrow), c);
}

// Cells are editable unless the client says otherwise: a missing argument or a missing method both
// give 1.
long jdataview_getcelleditable(t_jdataview *x, symbol *colname, void *row)
{
    if (!ready(x, colname, row))
        return 1;
    method m = client_method(x, _sym_getcelleditable);
    if (!m)
        return 1;
    // Called through a typed pointer, so the client's method must take exactly the object, the
    // column name and the row, and return a pointer-sized result.
    return (long)(intptr_t)as_fn<void *(*)(object *, symbol *, void *)>(m)(x->client, colname, row);
}

long jdataview_getcellindent(t_jdataview *x, symbol *colname, void *row)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    // A spacing of zero makes every indent zero, so the client is not asked for a level.
    if (!c || c->indentspacing == 0. || !ready(x, colname, row))
        return 0;
    // The client answers the level as the method's result.
    const long level =
        (long)(intptr_t)object_method(x->client, _sym_getcellindentlevel, colname, row);
    // The product is cut to a whole number: level 3 with a spacing of 12.5 gives 37.
    return (long)(level * c->indentspacing);
}

void jdataview_getcelltextcolor(t_jdataview *x, symbol *colname, void *row, t_jrgba *c)
{
    if (!c)
        return;
    *c = kCellTextColor;
    t_jcolumn *col = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    // No client test is needed beside these, since client_method gives null when there is no
    // client. In all the cases that fail here the default colour stays in c.
    if (col && col->celltextcolormsg && row && client_method(x, col->celltextcolormsg))
        object_method(x->client, col->celltextcolormsg, colname, row, c);
}

void jdataview_getcelltextstyle(t_jdataview *x, symbol *colname, void *row, long *style,
                                long *align)
{
    if (style)
        *style = 0;
    if (align)
        *align = 0;
    t_jcolumn *col = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    // A column without a style message, or a client without the method, leaves style and align at
    // 0.
    if (col && col->celltextstylemsg && row && client_method(x, col->celltextstylemsg))
        object_method(x->client, col->celltextstylemsg, colname, row, style, align);
}

long jdataview_getcellcomponent(t_jdataview *x, symbol *colname, void *row, long *options,
                                symbol **optionsym)
{
    if (options)
        *options = 0;
    if (optionsym)
        *optionsym = _sym_nothing;
    t_jcolumn *col = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!col)
        return 0;
    // Without a per-row message the column's fixed component holds for every row, even a null one,
    // and the options keep the defaults set above.
    if (!col->rowcomponentmsg)
        return col->component;
    if (!ready(x, colname, row))
        return 0;
    // The client writes to locals, so it gets valid pointers even when the caller passes null for
    // options or optionsym. A silent client yields kind 0.
    long kind = 0, opts = 0;
    symbol *osym = _sym_nothing;
    object_method(x->client, col->rowcomponentmsg, colname, row, &kind, &opts, &osym);
    if (options)
        *options = opts;
    // A null symbol from the client becomes _sym_nothing, so the caller gets a real symbol on
    // every path.
    if (optionsym)
        *optionsym = osym ? osym : _sym_nothing;
    return kind;
}

namespace {
// User actions are optional notices: a client that has no method for one is skipped, and the
// caller is not told.
void send_if(t_jdataview *x, const char *msg, symbol *colname, void *row)
{
    if (ready(x, colname, row) && client_method(x, gensym(msg)))
        object_method(x->client, gensym(msg), colname, row);
}
}  // namespace

void jdataview_selected(t_jdataview *x, symbol *colname, void *row)
{
    send_if(x, "selected", colname, row);
}
void jdataview_selectedrow(t_jdataview *x, void *row)
{
    if (x && row && client_method(x, _sym_selectedrow))
        object_method(x->client, _sym_selectedrow, row);
}
void jdataview_doubleclick(t_jdataview *x, symbol *colname, void *row)
{
    send_if(x, "doubleclick", colname, row);
}
void jdataview_contextualclick(t_jdataview *x, symbol *colname, void *row)
{
    send_if(x, "contextualclick", colname, row);
}

void jdataview_begincellchange(t_jdataview *x, symbol *colname, void *row)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!c)
        return;
    // The state is recorded before the client is told, so a client that calls back into the view
    // from its method finds the change already under way. It is recorded even when the row is null
    // or the column has no begin message.
    x->inchange = 1;
    x->changecolname = colname;
    x->changerow = row;
    if (row && x->client && c->beginchangemsg)
        object_method(x->client, c->beginchangemsg, colname, row);
}

void jdataview_endcellchange(t_jdataview *x, symbol *colname, void *row)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!c)
        return;
    // Cleared before the end message goes out, so the client's method runs with the change already
    // over. The column must still be found by name for this line to be reached; changecolname and
    // changerow keep their last values.
    x->inchange = 0;
    if (row && x->client && c->endchangemsg)
        object_method(x->client, c->endchangemsg, colname, row);
}

long jdataview_getcolumnmenuforcell(t_jdataview *x, symbol *colname, void *row, long *argc,
                                    atom **argv, char **enabled)
{
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    if (enabled)
        *enabled = nullptr;
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    // A column without a custommenu_setmsg has no menu of its own, and -1 with the outputs cleared
    // tells the caller so.
    if (!c || !c->custommenu_setmsg || !ready(x, colname, row))
        return -1;
    object_method(x->client, c->custommenu_setmsg, colname, row, argc, argv, enabled);
    return 0;
}

// The second half of the column menu exchange: the result is handed back through a different
// message from the one that supplied the items, and only if the column defines it.
void jdataview_cellcolumnmenuresult(t_jdataview *x, symbol *colname, void *row, long result)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (c && c->custommenu_resultmsg && ready(x, colname, row))
        object_method(x->client, c->custommenu_resultmsg, colname, row, P(result));
}

void jdataview_clientpaintcell(t_jdataview *x, symbol *msg, object *pv, symbol *colname, void *row,
                               long selected, long index, double width, double height)
{
    if (!ready(x, colname, row) || !msg)
        return;
    method m = client_method(x, msg);
    // The cast spells out the two doubles so that they are passed as doubles, not as pointer-sized
    // values. A client's paint method must match this parameter list exactly.
    if (m)
        as_fn<void (*)(object *, object *, symbol *, void *, long, long, double, double)>(m)(
            x->client, pv, colname, row, selected, index, width, height);
}

namespace {
// Shared by enter, exit and move, which differ only in the column message they pass. A column
// without that message makes the call do nothing.
void direct_mouse(t_jdataview *x, symbol *msg, symbol *colname, void *row, long px, long py)
{
    if (!msg || !ready(x, colname, row))
        return;
    if (method m = client_method(x, msg))
        as_fn<void (*)(object *, symbol *, void *, long, long)>(m)(x->client, colname, row, px, py);
}

// The client's clue for a cell or a header: a headline and a text it
// allocated (freed here once written), or with is-message set a clue class
// and id of the clue file.
struct clue_answer {
    char *headline = nullptr;
    char *text = nullptr;
    char ismessage = 0;
    char isusertext = 0;
    // Freeing here covers every return path of the callers. A copy of this struct would free both
    // strings a second time, so pass it by reference, and null a field when its string is handed
    // to someone else.
    ~clue_answer()
    {
        sysmem_freeptr(headline);
        sysmem_freeptr(text);
    }
    // The kind matters only for literal text; when ismessage is set it is ignored.
    void write(long kind) const
    {
        if (ismessage)
            jclue_writemessage(headline, text);
        else
            jclue_writetext(kind, headline, text);
    }
};
}  // namespace

void jdataview_cellenter(t_jdataview *x, symbol *colname, void *row, long px, long py)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!c)
        return;
    if (c->cellcluemsg && ready(x, colname, row)) {
        clue_answer a;
        object_method(x->client, c->cellcluemsg, colname, row, &a.headline, &a.text, &a.ismessage,
                      &a.isusertext);
        // Both strings are required for a cell, whether they are literal text or a class and id.
        // With one missing, nothing is written and whatever was sent is still freed.
        if (a.headline && a.text)
            a.write(a.isusertext ? 1 : 0);
    }
    // Sent whether or not there was a clue, and after it, so a clue the client writes in its enter
    // method replaces the one written above.
    direct_mouse(x, c->cellentermsg, colname, row, px, py);
}
void jdataview_cellexit(t_jdataview *x, symbol *colname, void *row, long px, long py)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!c)
        return;
    // Clears before the client hears of the exit, so a clue written by its exit method is not
    // wiped. A null row still clears.
    jclue_clear();
    direct_mouse(x, c->cellexitmsg, colname, row, px, py);
}
// Movement inside a cell passes only the position on; the clue from entering the cell is not asked
// for again.
void jdataview_cellmoved(t_jdataview *x, symbol *colname, void *row, long px, long py)
{
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (c)
        direct_mouse(x, c->cellmovedmsg, colname, row, px, py);
}

// Asks the same question as entering the cell does, but returns the body to the caller instead of
// writing it to the clue store. The headline is dropped.
void jdataview_getcellclue(t_jdataview *x, symbol *colname, void *row, char **text)
{
    if (text)
        *text = nullptr;
    t_jcolumn *c = x ? jdataview_getnamedcolumn(x, colname) : nullptr;
    if (!text || !c || !c->cellcluemsg || !ready(x, colname, row))
        return;
    clue_answer a;
    object_method(x->client, c->cellcluemsg, colname, row, &a.headline, &a.text, &a.ismessage,
                  &a.isusertext);
    // The caller frees the text it is handed. A named clue hands over the
    // clue file's text, not the name.
    if (a.ismessage) {
        char *head = nullptr, *body = nullptr;
        jclue_getmessage(a.headline, a.text, &head, &body);
        *text = newstr(body);
        return;
    }
    *text = a.text;
    // Ownership has moved to the caller; without this the destructor would free the string just
    // returned.
    a.text = nullptr;
}

void jdataview_columnheadermouse(t_jdataview *x, t_jcolumn *col, long phase)
{
    if (!x)
        return;
    // Phase 2, or the lack of a column, ends the header's clue without asking the client. Any
    // other phase is passed on to the client as it is.
    if (phase == 2 || !col) {
        jclue_clear();
        return;
    }
    clue_answer a;
    if (x->client && x->columnheadercluemsg)
        object_method(x->client, x->columnheadercluemsg, col, P(phase), &a.headline, &a.text,
                      &a.ismessage);
    // A headline alone is enough here, unlike for a cell. With no header message or no headline,
    // the general columnheader clue is shown instead.
    if (a.headline)
        a.write(0);
    else
        jclue_writemessage("jdataview", "columnheader");
}

object *jdataview_getdragreceiver(t_jdataview *x)
{
    if (!x || !client_method(x, gensym("dragreceiver")))
        return nullptr;
    return (object *)object_method(x->client, gensym("dragreceiver"));
}

void jdataview_updatefontpanelforclient(t_jdataview *x, long)
{
    if (!x || !client_method(x, _sym_getfonttarget))
        return;
    long count = 0;
    atom *targets = nullptr;
    object *fontview = nullptr;
    object_method(x->client, _sym_getfonttarget, &count, &targets, &fontview);
    // The client allocates the array and gives it up with its answer, so it is released here.
    sysmem_freeptr(targets);
}

// Set as an attribute of the client, not sent as a message. Any nonzero way is stored as 1, so 5
// and 1 have the same effect.
void jdataview_entermodalstate(t_jdataview *x, long way)
{
    if (x && x->client)
        object_attr_setchar(x->client, gensym("modal"), way ? 1 : 0);
}
