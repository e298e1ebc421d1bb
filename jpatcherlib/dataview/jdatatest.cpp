// Two sample boxes that are worked clients of the data-view API.
// "jdatatest" shows two sections with text, numeric, custom-painted,
// check-box and per-row component columns; "fcb" is a grid of floating-point
// numbers with single-cell selection, cell editing and output. Both answer
// the client messages of the data view and show it in every patcher view
// they are placed in. Main thread.

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jdatatree.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_views.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Each pointer is set at the end of its class's registration. It then guards against registering
// twice and lets jdatatest_dataview recognise a box's type.
kivclass *g_jdatatest_class = nullptr;
kivclass *g_fcb_class = nullptr;

// Row references here are plain integers carried in a pointer, so they must not be dereferenced. N
// reads the number and R makes the reference.
intptr_t N(void *row) { return (intptr_t)row; }
void *R(intptr_t n) { return (void *)n; }

// Cuts the text to fit and terminates it; a null or zero-sized destination is left alone.
void copy_text(char *dest, long size, const char *src)
{
    if (dest && size > 0)
        snprintf(dest, (size_t)size, "%s", src);
}

// ---- jdatatest ----

struct t_jdatatest {
    // Must stay the first member: the same address is used as the object, as its t_jbox and as the
    // t_jdatatest.
    t_jbox box;
    void *outlet;
    t_jdataview *dv;
    // The number last given to a row; jdatatest_addrow raises it before using it.
    int32_t rowcounter;
};

// The check-box column's values: byte i is 1 when i mod 5 is 1 or 3.
unsigned char s_checks[50];
// These values are static, so all jdatatest boxes share them: an edit in one box changes what the
// others answer.
long s_five_row1 = 1, s_five_row3 = 0;
long s_row2_editable = 0;
// Points to the record last passed to jdatatest_sortdata; null until then.
t_jdataview_psr *s_sortrecord = nullptr;

void jdatatest_newpatcherview(t_jdatatest *x, object *pv)
{
    // The box has one model, and each patcher view that opens gets its own display of it.
    // jdatatest_freepatcherview is the counterpart.
    jdataview_patchervis(x->dv, pv, &x->box.b_ob);
}
void jdatatest_freepatcherview(t_jdatatest *x, object *pv) { jdataview_patcherinvis(x->dv, pv); }

// Symbols are unique, so comparing pointers is enough. Columns other than the first three give 0.
int colnum(symbol *c) { return c == _sym_one ? 1 : c == _sym_two ? 2 : c == _sym_three ? 3 : 0; }

void jdatatest_getcelltext(t_jdatatest *, symbol *col, void *row, char *text, long maxlen)
{
    // Rows other than 1 to 4 are shown as 0: in column one, row 3 reads "1--3" and row 7 reads
    // "1--0". Column two uses the real number instead.
    intptr_t r = N(row) >= 1 && N(row) <= 4 ? N(row) : 0;
    char buf[64];
    // The same doubling as in jdatatest_getcellvalue, so the shown text and the value agree: row 3
    // gives 6 in both.
    if (col == _sym_two)
        snprintf(buf, sizeof buf, "%d", (int)(2 * N(row)));
    else
        snprintf(buf, sizeof buf, "%d--%d", colnum(col), (int)r);
    copy_text(text, maxlen, buf);
}

void jdatatest_getcellvalue(t_jdatatest *, symbol *col, void *row, long *argc, atom *argv)
{
    intptr_t r = N(row);
    if (col == _sym_two) {
        atom_setlong(argv, 2 * r);
    } else if (col == _sym_four) {
        // The check uses the row number directly as index, so rows outside 0 to 49 read as
        // unchecked.
        atom_setlong(argv, r >= 0 && r < 50 ? s_checks[r] : 0);
    } else if (col == _sym_five) {
        if (r == 1)
            atom_setlong(argv, s_five_row1);
        else if (r == 3)
            atom_setlong(argv, s_five_row3);
    } else {
        // Columns one and three have no value: the return leaves the count as the caller set it.
        return;
    }
    *argc = 1;
}

void jdatatest_getcellcolor(t_jdatatest *, symbol *col, void *, long odd, t_jrgba *c)
{
    // Colours are written on a 0 to 255 scale and divided at the end. This first one serves the
    // columns not named below.
    double rgb[3] = {239, 211, 225};
    if (col == _sym_one)
        rgb[0] = rgb[1] = rgb[2] = 198;
    else if (col == _sym_two)
        rgb[0] = 215, rgb[1] = 232, rgb[2] = 137;
    else if (col == _sym_three)
        rgb[0] = 185, rgb[1] = 206, rgb[2] = 226;
    // Odd rows are darkened by a tenth, which gives the stripes: 198 becomes about 0.78 on an even
    // row and 0.70 on an odd one.
    double f = odd ? 0.9 : 1.;
    *c = {rgb[0] / 255. * f, rgb[1] / 255. * f, rgb[2] / 255. * f, 1.};
}

void *jdatatest_getcelleditable(t_jdatatest *, symbol *, void *row)
{
    if (N(row) != 2)
        return R(1);
    // Asking changes the answer: row 2 flips on every query, whichever column or box asks,
    // starting with editable on the first. The other rows are always editable.
    s_row2_editable = !s_row2_editable;
    return R(s_row2_editable);
}

// Draws column three's cells, whose custom paint message is this method's name: a light rectangle
// with a black cross over it. Coordinates are relative to the cell, from 0, 0 to width, height.
void jdatatest_paint3(t_jdatatest *, object *pv, symbol *, void *, long, long, double width,
                      double height)
{
    t_jgraphics *g = patcherview_get_jgraphics(pv);
    if (!g)
        return;
    jgraphics_set_source_rgba(g, 0.9, 0.9, 0.9, 1.);
    // Inset by 5 on each side, so a cell of 100 by 20 gets a rectangle of 90 by 10.
    jgraphics_rectangle(g, 5, 5, width - 10, height - 10);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_line_cap(g, (t_jgraphics_line_cap)2);
    // Both diagonals go into one path, so the single stroke at the end draws them together.
    jgraphics_move_to(g, 1, 1);
    jgraphics_line_to(g, width - 1, height - 1);
    jgraphics_move_to(g, width - 1, 1);
    jgraphics_line_to(g, 1, height - 1);
    jgraphics_stroke(g);
}

void jdatatest_check4(t_jdatatest *, symbol *, void *row, long argc, atom *argv)
{
    // The range test mirrors the one in jdatatest_getcellvalue and keeps the write inside the 50
    // entries. Only the low byte of the value is kept.
    if (argc > 0 && N(row) >= 0 && N(row) < 50)
        s_checks[N(row)] = (unsigned char)(atom_getlong(argv) & 0xff);
}

// The row number itself is the component kind, so rows 1 to 4 each get a different one and any
// other row gets 0.
void jdatatest_rowcomp5(t_jdatatest *, symbol *, void *row, long *kind, long *options)
{
    *options = 0;
    *kind = N(row) >= 1 && N(row) <= 4 ? (long)N(row) : 0;
}

// Receives edits from column five. Only rows 1 and 3 have storage, the same two
// jdatatest_getcellvalue reads back; for other rows the edit is just posted to the console.
void jdatatest_value5(t_jdatatest *, symbol *, void *row, long argc, atom *argv)
{
    if (N(row) == 1) {
        post("row one value5");
        if (argc > 0)
            s_five_row1 = (long)atom_getlong(argv);
    } else if (N(row) == 3) {
        post("row three value5");
        if (argc > 0)
            s_five_row3 = (long)atom_getlong(argv);
    } else {
        post("some other value row %lx", (unsigned long)N(row));
    }
}

// Keeps the pointer, not a copy, so jdatatest_sort3 reads the direction from the record at each
// comparison. The record must therefore outlive the sort.
void jdatatest_sortdata(t_jdatatest *, symbol *, t_jdataview_psr *record) { s_sortrecord = record; }

void *jdatatest_sort3(void *a, void *b)
{
    // Without a record the order is forward. For rows 2 and 3 the answer is 1 forward and 0
    // backward; a row compared with itself gives 0 forward and 1 backward.
    bool fwd = !s_sortrecord || s_sortrecord->p_fwd;
    return R(fwd ? N(a) < N(b) : N(a) >= N(b));
}

// Arguments by position: name, label, width, minimum, maximum, name of the column to insert
// before. Each may be left off from the end. A name or label that is not a symbol falls back to
// the generated text.
void jdatatest_addcolumn(t_jdatatest *x, symbol *, long argc, atom *argv)
{
    char name[64];
    // Numbered from the current count: with five columns the new one is "col 6".
    snprintf(name, sizeof name, "col %ld", jdataview_getnumcolumns(x->dv) + 1);
    symbol *colname = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : S(name);
    symbol *label =
        argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : S(name);
    long width = argc > 2 ? (long)atom_getlong(argv + 2) : 100;
    long minw = argc > 3 ? (long)atom_getlong(argv + 3) : 50;
    long maxw = argc > 4 ? (long)atom_getlong(argv + 4) : 200;
    symbol *before =
        argc > 5 && atom_gettype(argv + 5) == ATOM_SYM ? atom_getsym(argv + 5) : nullptr;
    // Added hidden, so the label and the widths are in place before the last call makes the column
    // visible.
    t_jcolumn *c = jdataview_addcolumn_hidden(x->dv, colname, before);
    if (!c)
        return;
    jcolumn_setlabel(c, label);
    jcolumn_setminwidth(c, minw);
    jcolumn_setmaxwidth(c, maxw);
    jcolumn_setwidth(c, width);
    jcolumn_setvisible(c, 1);
}

void jdatatest_addrow(t_jdatatest *x) { jdataview_addrow(x->dv, R(++x->rowcounter)); }

void jdatatest_deletecolumn(t_jdatatest *x, symbol *name) { jdataview_colname_delete(x->dv, name); }

// The setter is a template argument, so each use becomes a separate function with the plain
// signature a message needs. A name without a column is ignored.
template <void (*Setter)(t_jcolumn *, long)>
void jdatatest_colsetter(t_jdatatest *x, symbol *name, long v)
{
    if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, name))
        Setter(c, v);
}

// Lets the box accept setcolumnresizable without acting on it.
void jdatatest_nothing(t_jdatatest *, symbol *, long) {}

// Always relabels column three; the symbol argument is not used.
void jdatatest_colname(t_jdatatest *x, symbol *)
{
    if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, _sym_three)) {
        jcolumn_setlabel(c, S("oof!"));
        // The label setter sends a message only when the label changes, so from the second call on
        // this is the only one sent.
        jcolumn_update(c, _sym_three);
    }
}

void jdatatest_editcell(t_jdatatest *x, symbol *col, long row)
{
    // The number typed by the user is the row's reference, not its position on screen, so sorting
    // does not change which row is meant.
    jdataview_editcell(x->dv, col, R(row));
}

void jdatatest_scrollstuff(t_jdatatest *x)
{
    double a, b, c, d;
    // A nonzero return means there are no values to print, and that axis is left out.
    if (jdataview_gethorizscrollvalues(x->dv, &a, &b, &c, &d) == 0)
        post("horiz %.2f %.2f %.2f %.2f", a, b, c, d);
    if (jdataview_getvertscrollvalues(x->dv, &a, &b, &c, &d) == 0)
        post("vert %.2f %.2f %.2f %.2f", a, b, c, d);
}

void jdatatest_setscroll(t_jdatatest *x, double h, double v)
{
    double a, b, c, d;
    // The current values are read first because the setter also wants d, which goes back
    // unchanged. If the read fails, that axis is not scrolled.
    if (jdataview_gethorizscrollvalues(x->dv, &a, &b, &c, &d) == 0)
        jdataview_sethorizscrollvalues(x->dv, h, d);
    if (jdataview_getvertscrollvalues(x->dv, &a, &b, &c, &d) == 0)
        jdataview_setvertscrollvalues(x->dv, v, d);
}

// The table fills the box to its edges: short tabs on the very edges, no
// border, no corner and nothing painted around the view.
void jdatatest_getdrawparams(t_jdatatest *, object *, t_jboxdrawparams *p)
{
    p->d_inletheight = p->d_outletheight = 3;
    p->d_inletoffset = p->d_outletoffset = 0;
    p->d_cornersize = p->d_borderthickness = 0;
    p->d_bordercolor.alpha = p->d_boxfillcolor.alpha = 0;
}

void jdatatest_bang(t_jdatatest *) { post("test"); }
void jdatatest_key(t_jdatatest *) { post("key!"); }
void jdatatest_boxmouseenter(t_jdatatest *, void *a)
{
    // The argument is printed as a number and not followed.
    post("boxmouseenter %lx", (unsigned long)(uintptr_t)a);
}
void jdatatest_boxmousemove(t_jdatatest *, void *a)
{
    post("boxmousemove %lx", (unsigned long)(uintptr_t)a);
}
void jdatatest_boxmouseleave(t_jdatatest *, void *a)
{
    post("boxmouseleave %lx", (unsigned long)(uintptr_t)a);
}

// Builds the whole model: five columns, then two sections with two rows each. The message names
// given to the columns must match entries in the table of jdatatest_initclass, or the cells' calls
// will not reach their handlers.
void build_jdatatest_view(t_jdatatest *x)
{
    t_jdataview *dv = x->dv = jdataview_new();
    jdataview_setclient(dv, &x->box.b_ob);
    jdataview_setcolumnheaderheight(dv, 40);
    jdataview_setoverridefocus(dv, 1);
    // A null insert-before name appends, so the columns end up in the order written here.
    jdataview_addcolumn(dv, _sym_one, nullptr);
    jcolumn_setlabel(jdataview_getnamedcolumn(dv, _sym_one), _sym_one);
    t_jcolumn *two = jdataview_addcolumn(dv, _sym_two, nullptr);
    jcolumn_setlabel(two, _sym_two);
    // Its cells answer with the integers 2, 4, 6 and 8, which should be treated as numbers, not
    // text.
    jcolumn_setnumeric(two, 1);
    jcolumn_setinitiallysorted(two, 1);
    t_jcolumn *three = jdataview_addcolumn(dv, _sym_three, nullptr);
    jcolumn_setlabel(three, _sym_three);
    jcolumn_setcustompaint(three, S("paint3"));
    jcolumn_setsortable(three, 0);
    jcolumn_sethideable(three, 1);
    t_jcolumn *four = jdataview_addcolumn(dv, _sym_four, nullptr);
    jcolumn_setlabel(four, S("checked?"));
    // Sets the value message, the component and the numeric flag in one call; clicks then arrive
    // in jdatatest_check4.
    jcolumn_setcheckbox(four, S("check4"));
    t_jcolumn *five = jdataview_addcolumn(dv, _sym_five, nullptr);
    jcolumn_setlabel(five, _sym_five);
    // Column five has no fixed component: jdatatest_rowcomp5 chooses one for each row, and
    // jdatatest_value5 receives the edits.
    jcolumn_setrowcomponentmsg(five, S("rowcomp5"));
    jcolumn_setvaluemsg(five, S("value5"), nullptr, nullptr);
    jcolumn_setdraggable(five, 0);
    t_jdataview_section *one = jdataview_newsection(dv, "section one", nullptr, nullptr, 1, 1);
    t_jdataview_section *sec2 = jdataview_newsection(dv, "section two", nullptr, nullptr, 1, 1);
    // The numbers continue across the sections because the handlers get only the row reference,
    // not the section; a repeated number would mean the same row to them.
    void *rows1[] = {R(1), R(2)}, *rows2[] = {R(3), R(4)};
    jdataview_addrowstosection(dv, one, 2, rows1);
    jdataview_addrowstosection(dv, sec2, 2, rows2);
}

void *jdatatest_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_jdatatest *)object_alloc(g_jdatatest_class);
    if (!x)
        return nullptr;
    x->rowcounter = 3;
    // The model is built before jbox_new and jbox_ready, so a newpatcherview message that follows
    // from either finds x->dv set.
    build_jdatatest_view(x);
    long err = jbox_new(&x->box, 327, argc, argv);
    x->outlet = outlet_new(x, nullptr);
    x->box.b_object = &x->box.b_ob;
    // A box without a patcher has nothing to listen to. The listener added here is removed in
    // jdatatest_free.
    if (object *patcher = jbox_get_patcher(&x->box.b_ob))
        jpatcher_addboxlistener(patcher, &x->box.b_ob);
    // When jbox_new reports an error the object is still returned, but it is not announced as
    // ready.
    if (err == 0)
        jbox_ready(&x->box);
    return x;
}

void jdatatest_free(t_jdatatest *x)
{
    // Done before jbox_free, while the box can still name its patcher.
    if (object *patcher = jbox_get_patcher(&x->box.b_ob))
        jpatcher_removeboxlistener(patcher, &x->box.b_ob);
    jbox_free(&x->box);
    // Freed after the box, so a freepatcherview message arriving during jbox_free still has a
    // model to work on.
    object_free(x->dv);
}

// ---- fcb ----

struct t_fcb {
    // First member, for the same reason as in t_jdatatest.
    t_jbox box;
    void *outlet;
    t_jdataview *dv;
    int32_t rows;
    int32_t columns;
    // One block, row after row: cell (r, c) is at r * columns + c. With 10 columns, cell (2, 3) is
    // entry 23. The layout depends on the column count, so fcb_resize replaces this array and the
    // selection together.
    double *values;
    // One byte per cell in the same layout, nonzero where the cell is selected.
    char *selection;
};

// Takes grid positions counted from 0, while row references count from 1; callers subtract 1 from
// the reference first.
bool in_grid(t_fcb *x, long r, long c) { return r >= 0 && r < x->rows && c >= 0 && c < x->columns; }

// The grid column a data-view column stands for: the number after "c ".
long grid_column(symbol *col)
{
    // Skips the first letter and lets sscanf skip the blank: "c 4" gives 4. A null symbol, an
    // empty name or one without a number gives -1, which in_grid rejects.
    int c = -1;
    if (col && col->name[0] && sscanf(col->name + 1, "%d", &c) != 1)
        c = -1;
    return c;
}

void fcb_addgridcolumn(t_fcb *x, long c)
{
    char name[32];
    // grid_column reads this name back, so the two formats must change together.
    snprintf(name, sizeof name, "c %ld", c);
    t_jcolumn *col = jdataview_addcolumn(x->dv, S(name), nullptr);
    if (!col)
        return;
    jcolumn_setlabel(col, S(name));
    jcolumn_setsortable(col, 0);
    jcolumn_sethideable(col, 0);
    jcolumn_setdraggable(col, 0);
    // Edits in the cell are sent to fcb_setcellvalue under this message name.
    jcolumn_setvaluemsg(col, _sym_setcellvalue, nullptr, nullptr);
}

void fcb_resize(t_fcb *x, int32_t rows, int32_t columns)
{
    // Widened before multiplying, so the product is not computed in 32 bits. The extra byte in
    // both allocations keeps the request above zero for an empty grid.
    size_t n = (size_t)rows * (size_t)columns;
    auto *values = (double *)sysmem_newptrclear((t_ptr_size)(n * sizeof(double) + 1));
    auto *selection = (char *)sysmem_newptrclear((t_ptr_size)(n + 1));
    // If either allocation fails, the grid keeps its old arrays and its old size.
    if (!values || !selection) {
        sysmem_freeptr(values);
        sysmem_freeptr(selection);
        return;
    }
    // Copies the part both sizes share, with the new width on the left and the old one on the
    // right: going from 10 to 11 columns, cell (1, 0) moves from entry 10 to entry 11. New cells
    // stay 0 and unselected because the blocks come cleared.
    for (int32_t r = 0; r < rows && r < x->rows; r++)
        for (int32_t c = 0; c < columns && c < x->columns; c++) {
            values[(size_t)r * (size_t)columns + (size_t)c] = x->values[r * x->columns + c];
            selection[(size_t)r * (size_t)columns + (size_t)c] = x->selection[r * x->columns + c];
        }
    // Only now, after the copy, can the old arrays go.
    sysmem_freeptr(x->values);
    sysmem_freeptr(x->selection);
    x->values = values;
    x->selection = selection;
    x->rows = rows;
    x->columns = columns;
}

// No range check here or in selected(): callers test in_grid first or loop within the grid. The
// pointer becomes invalid at the next fcb_resize.
double *cell(t_fcb *x, long r, long c) { return &x->values[r * x->columns + c]; }
char *selected(t_fcb *x, long r, long c) { return &x->selection[r * x->columns + c]; }

void fcb_newpatcherview(t_fcb *x, object *pv) { jdataview_patchervis(x->dv, pv, &x->box.b_ob); }
void fcb_freepatcherview(t_fcb *x, object *pv) { jdataview_patcherinvis(x->dv, pv); }

void fcb_getcelltext(t_fcb *x, symbol *col, void *row, char *text, long maxlen)
{
    long r = (long)N(row) - 1, c = grid_column(col);
    char buf[64];
    // A cell outside the grid shows as 0.00; the conditional keeps cell() from being called for
    // it.
    snprintf(buf, sizeof buf, "%.2f", in_grid(x, r, c) ? *cell(x, r, c) : 0.);
    copy_text(text, maxlen, buf);
}

// Only a float is a value for the grid; a typed integer is not taken.
void fcb_setcellvalue(t_fcb *x, symbol *col, void *row, long argc, atom *argv)
{
    long r = (long)N(row) - 1, c = grid_column(col);
    if (argc > 0 && atom_gettype(argv) == ATOM_FLOAT && in_grid(x, r, c))
        *cell(x, r, c) = atom_getfloat(argv);
}

void fcb_getcellvalue(t_fcb *, symbol *, void *, long *argc, atom *argv)
{
    *argc = 1;
    // Answers 0 for every cell; the number a cell displays comes from fcb_getcelltext.
    atom_setlong(argv, 0);
}

void fcb_getcellcolor(t_fcb *x, symbol *col, void *row, long, t_jrgba *c)
{
    long r = (long)N(row) - 1, gc = grid_column(col);
    c->alpha = 1.;
    // Selection wins over the stripes: a selected cell is mid grey whatever its row and column.
    if (in_grid(x, r, gc) && *selected(x, r, gc)) {
        c->red = c->green = c->blue = 0.67;
        return;
    }
    // Parity is taken from the reference, which counts from 1, so grid row 1 (reference 2) is a
    // darker one. In odd columns red drops by 0.1: reference 2, column 1 gives 0.7, 0.8, 0.8. A
    // column of -1 gets no tint, since -1 % 2 is -1.
    bool even = (N(row) % 2) == 0;
    c->red = c->green = c->blue = even ? 0.8 : 1.0;
    if (gc % 2 == 1)
        c->red = even ? 0.7 : 0.9;
}

// Clears the whole grid's selection, then marks one cell, which must lie in the grid. Dividing an
// entry number by the column count gives its row: with 10 columns, entry 23 is in row 2. The row
// is redrawn from here only if the old selection was in it too.
void select_only(t_fcb *x, long r, long c)
{
    bool sameRow = false;
    for (long i = 0; i < (long)x->rows * x->columns; i++)
        if (x->selection[i]) {
            sameRow = sameRow || i / x->columns == r;
            x->selection[i] = 0;
        }
    *selected(x, r, c) = 1;
    if (sameRow)
        jdataview_redrawrow(x->dv, R(r + 1));
}

void fcb_selected(t_fcb *x, symbol *col, void *row)
{
    long r = (long)N(row) - 1, c = grid_column(col);
    // A cell that is already selected needs no work and no redraw.
    if (!in_grid(x, r, c) || *selected(x, r, c))
        return;
    select_only(x, r, c);
}

void fcb_addrow(t_fcb *x)
{
    // The arrays grow first, so the cells exist when the view asks for the new row's text. After
    // growing from 10 to 11, x->rows is 11, which is also the new row's reference.
    fcb_resize(x, x->rows + 1, x->columns);
    jdataview_addrow(x->dv, R(x->rows));
}

void fcb_addcolumn(t_fcb *x)
{
    // The count before growing is the new column's number: with 10 columns, 0 to 9, the next is "c
    // 10".
    int32_t old = x->columns;
    fcb_resize(x, x->rows, x->columns + 1);
    fcb_addgridcolumn(x, old);
}

// Takes deleterow and deletecolumn without changing the grid.
void fcb_nothing(t_fcb *, long) {}
void fcb_bang(t_fcb *) {}

// Handles a list of row, column and number, counted from 0. The result says whether the list had
// that form, not whether a cell changed: a position outside the grid also returns true, so
// fcb_list stops there.
bool set_from_atoms(t_fcb *x, long argc, atom *argv)
{
    if (argc != 3 || atom_gettype(argv) != ATOM_LONG || atom_gettype(argv + 1) != ATOM_LONG ||
        (atom_gettype(argv + 2) != ATOM_LONG && atom_gettype(argv + 2) != ATOM_FLOAT))
        return false;
    long r = (long)atom_getlong(argv), c = (long)atom_getlong(argv + 1);
    if (!in_grid(x, r, c))
        return true;
    *cell(x, r, c) = atom_getfloat(argv + 2);
    // The view does not watch the value array, so the changed row must be redrawn explicitly; its
    // reference is one more than the grid row.
    jdataview_redrawrow(x->dv, R(r + 1));
    return true;
}

void fcb_setcell(t_fcb *x, symbol *, long argc, atom *argv) { set_from_atoms(x, argc, argv); }

// Three atoms set a cell. Two integers ask for one: the list "2 3" sends out 2, 3 and the cell's
// value, 26 at the start, and selects the cell. Other lists are ignored.
void fcb_list(t_fcb *x, symbol *, long argc, atom *argv)
{
    if (set_from_atoms(x, argc, argv))
        return;
    if (argc != 2 || atom_gettype(argv) != ATOM_LONG || atom_gettype(argv + 1) != ATOM_LONG)
        return;
    long r = (long)atom_getlong(argv), c = (long)atom_getlong(argv + 1);
    if (!in_grid(x, r, c))
        return;
    atom out[3];
    atom_setlong(out, r);
    atom_setlong(out + 1, c);
    atom_setfloat(out + 2, *cell(x, r, c));
    // Sent before the selection changes. If the patch sends something back into this box from
    // here, that is handled first, and the lines below then work on the arrays as they are by that
    // time.
    outlet_list((outlet *)x->outlet, nullptr, 3, out);
    for (long i = 0; i < (long)x->rows * x->columns; i++)
        x->selection[i] = 0;
    *selected(x, r, c) = 1;
    jdataview_redrawrow(x->dv, R(r + 1));
}

void fcb_setscroll(t_fcb *x, long v, long h)
{
    jdataview_setscrollvisible(x->dv, v, h);
    post("scroller call succeeded");
}

void *fcb_new(symbol *, long argc, atom *argv)
{
    // Without a dictionary among the arguments no box is made.
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_fcb *)object_alloc(g_fcb_class);
    if (!x)
        return nullptr;
    long err = jbox_new(&x->box, 0x47, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Zero sizes tell the first fcb_resize that there are no old cells to copy.
    x->rows = 0;
    x->columns = 0;
    fcb_resize(x, 10, 10);
    // Starting values that differ from cell to cell: (3, 4) holds 32, while the first row and the
    // first column hold 20.
    for (long r = 0; r < x->rows; r++)
        for (long c = 0; c < x->columns; c++)
            *cell(x, r, c) = 20. + (double)(r * c);
    attr_dictionary_process(x, d);
    x->dv = jdataview_new();
    jdataview_setclient(x->dv, &x->box.b_ob);
    jdataview_setcustomselectcolor(x->dv, 1);
    jdataview_setborderthickness(x->dv, 1);
    // The columns and rows of the model are made from the grid's size, so the grid must exist by
    // now.
    for (long c = 0; c < x->columns; c++)
        fcb_addgridcolumn(x, c);
    // References start at 1, because reference 0 would be a null pointer.
    for (long r = 1; r <= x->rows; r++)
        jdataview_addrow(x->dv, R(r));
    x->outlet = outlet_new(x, nullptr);
    if (err == 0)
        jbox_ready(&x->box);
    return x;
}

void fcb_free(t_fcb *x)
{
    jbox_free(&x->box);
    object_free(x->dv);
    // The arrays go after the model, whose cells read their text and colour from them.
    sysmem_freeptr(x->values);
    sysmem_freeptr(x->selection);
}

void fcb_initclass(void)
{
    if (g_fcb_class)
        return;
    kivclass *c = class_new("fcb", as_method(fcb_new), as_method(fcb_free), sizeof(t_fcb), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    // Matches fcb_new, which looks for a dictionary in its arguments and gives up without one.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0x102000);
    const class_methodentry messages[] = {
        {"newpatcherview", as_method(fcb_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(fcb_freepatcherview), ATOM_CANT},
        {"getcelltext", as_method(fcb_getcelltext), ATOM_CANT},
        {"setcellvalue", as_method(fcb_setcellvalue), ATOM_CANT},
        {"getcellvalue", as_method(fcb_getcellvalue), ATOM_CANT},
        {"getcellcolor", as_method(fcb_getcellcolor), ATOM_CANT},
        {"selected", as_method(fcb_selected), ATOM_CANT},
        {"addrow", as_method(fcb_addrow), ATOM_NONE},
        {"addcolumn", as_method(fcb_addcolumn), ATOM_NONE},
        {"deleterow", as_method(fcb_nothing), ATOM_LONG},
        {"deletecolumn", as_method(fcb_nothing), ATOM_LONG},
        {"bang", as_method(fcb_bang), ATOM_NONE},
        {"setcell", as_method(fcb_setcell), ATOM_GIMME},
        {"list", as_method(fcb_list), ATOM_GIMME},
    };
    class_addmethods(c, messages);
    // Added separately because a table entry holds one argument type and this message takes two.
    class_addmethod(c, as_method(fcb_setscroll), "setscroll", ATOM_LONG, ATOM_LONG, 0);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    testcontrol_addmethods(c);
    class_register(_sym_box, c);
    // Set last: if class_new fails the pointer stays null and the next call tries again.
    g_fcb_class = c;
}

}  // namespace

// Finds the model behind a box by comparing its class. The test of c keeps a null class from
// matching a pointer that has not been set yet. Any other object gives null, and the model stays
// owned by the box.
t_jdataview *jdatatest_dataview(object *box)
{
    if (!box)
        return nullptr;
    kivclass *c = object_class(box);
    if (c && c == g_jdatatest_class)
        return ((t_jdatatest *)box)->dv;
    if (c && c == g_fcb_class)
        return ((t_fcb *)box)->dv;
    return nullptr;
}

void jdatatest_initclass(void)
{
    // Comes first, since both boxes create a data view as soon as they are made.
    jdataview_initclass();
    if (!g_jdatatest_class) {
        for (long i = 0; i < 50; i++)
            s_checks[i] = (i % 5 == 1 || i % 5 == 3) ? 1 : 0;
        kivclass *c = class_new("jdatatest", as_method(jdatatest_new), as_method(jdatatest_free),
                                sizeof(t_jdatatest), nullptr, ATOM_GIMME, 0);
        if (!c)
            return;
        c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, 0x2000);
        const class_methodentry messages[] = {
            {"newpatcherview", as_method(jdatatest_newpatcherview), ATOM_CANT},
            {"freepatcherview", as_method(jdatatest_freepatcherview), ATOM_CANT},
            {"getcelltext", as_method(jdatatest_getcelltext), ATOM_CANT},
            {"getcellvalue", as_method(jdatatest_getcellvalue), ATOM_CANT},
            {"getcellcolor", as_method(jdatatest_getcellcolor), ATOM_CANT},
            {"getcelleditable", as_method(jdatatest_getcelleditable), ATOM_CANT},
            {"paint3", as_method(jdatatest_paint3), ATOM_CANT},
            {"check4", as_method(jdatatest_check4), ATOM_CANT},
            {"rowcomp5", as_method(jdatatest_rowcomp5), ATOM_CANT},
            {"value5", as_method(jdatatest_value5), ATOM_CANT},
            {"sortdata", as_method(jdatatest_sortdata), ATOM_CANT},
            {"sort3", as_method(jdatatest_sort3), ATOM_CANT},
            {"getdrawparams", as_method(jdatatest_getdrawparams), ATOM_CANT},
            {"addcolumn", as_method(jdatatest_addcolumn), ATOM_GIMME},
            {"addrow", as_method(jdatatest_addrow), ATOM_NONE},
            {"deletecolumn", as_method(jdatatest_deletecolumn), ATOM_SYM},
            {"colname", as_method(jdatatest_colname), ATOM_DEFSYM},
            {"scrollstuff", as_method(jdatatest_scrollstuff), ATOM_NONE},
            {"bang", as_method(jdatatest_bang), ATOM_NONE},
            {"key", as_method(jdatatest_key), ATOM_GIMME},
            {"boxmouseenter", as_method(jdatatest_boxmouseenter), ATOM_CANT},
            {"boxmousemove", as_method(jdatatest_boxmousemove), ATOM_CANT},
            {"boxmouseleave", as_method(jdatatest_boxmouseleave), ATOM_CANT},
        };
        class_addmethods(c, messages);
        // These messages carry a column name and a number, so they need the call that takes
        // several argument types. Each instance of jdatatest_colsetter wraps one column setter.
        class_addmethod(c, as_method(jdatatest_colsetter<jcolumn_setvisible>), "setcolumnvisible",
                        ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(c, as_method(jdatatest_colsetter<jcolumn_setdraggable>),
                        "setcolumndraggable", ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(c, as_method(jdatatest_colsetter<jcolumn_setsortable>), "setcolumnsortable",
                        ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(c, as_method(jdatatest_colsetter<jcolumn_sethideable>), "setcolumnhideable",
                        ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(c, as_method(jdatatest_colsetter<jcolumn_setwidth>), "setcolumnwidth",
                        ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(c, as_method(jdatatest_nothing), "setcolumnresizable", ATOM_SYM, ATOM_LONG,
                        0);
        class_addmethod(c, as_method(jdatatest_editcell), "editcell", ATOM_SYM, ATOM_LONG, 0);
        class_addmethod(c, as_method(jdatatest_setscroll), "setscroll", ATOM_FLOAT, ATOM_FLOAT, 0);
        class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0,
                                 "0. 0. 320. 240.");
        testcontrol_addmethods(c);
        class_register(_sym_box, c);
        g_jdatatest_class = c;
    }
    // Outside the block above, so it runs on every call; fcb_initclass has its own check against
    // registering twice.
    fcb_initclass();
    jdatatreetest_initclass();
}
