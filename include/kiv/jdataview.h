// The data view: the generic table and list model that the console, the
// inspector, the object list and the tool windows show their contents
// through. A client object owns a "jdataview", gives it columns, sections and
// rows (opaque row references of its own), and answers every question about
// a cell by message; each patcher view showing the model gets a view
// component of its own. Each section keeps its rows in an "indexmap". Main
// thread, except the redraw requests, which may come from any thread.
#ifndef KIV_JDATAVIEW_H
#define KIV_JDATAVIEW_H

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/export.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

#include <stdint.h>

// Declares a C interface in which the model keeps structure and the client keeps content. The
// model stores columns, sections and row pointers; what a cell shows is fetched through calls that
// take a column name and a row pointer. A client creates the model, attaches itself, adds columns
// and rows, and then reports each patcher view that appears or goes away. The same row pointer
// later serves as the key for selecting, redrawing, editing and deleting, so it must keep naming
// the same row while the model holds it. Sorting and layout work on the model's own order and
// leave the client's data where it is.
KIV_BEGIN_C

typedef struct _jdataview t_jdataview;
// Column handle. Calls that configure a column take this handle, while calls about a cell take the
// column's name; jcolumn_getname and jdataview_getnamedcolumn convert between the two.
typedef struct _jcolumn t_jcolumn;
// Maps both ways: indexmap_indexfromdata goes from a row to its position and
// indexmap_datafromindex from a position to its row. Appending, deleting, moving and sorting all
// have to keep the two directions in agreement.
typedef struct _indexmap t_indexmap;
// Section handle. The section calls take the model as well as the section, so the two must be
// passed as a matching pair.
typedef struct _jdataview_section t_jdataview_section;

// The block handed with the cell notifications: column -1 for a whole row;
// value is the enabled flag of "rowenabled" and "cellenabled", else 0.
typedef struct _celldesc {
  // A number, where most calls below take the client's row pointer. The two are not
  // interchangeable: a long has 32 bits on 64-bit Windows and cannot hold a pointer there.
  long row;
  // Test for -1 before using this to look up a column, because a whole-row notification has no
  // column to find.
  long column;
  t_jdataview_section *section;
  // Look at the message before reading this: 0 means disabled in "rowenabled" and "cellenabled"
  // but carries no information in the other notifications.
  long value;
} t_celldesc;

// The record every sort fills and hands to a custom-sorting client.
typedef struct _jdataview_psr {
  // The comparison given to indexmap_sort receives two rows and nothing else, so the column,
  // direction and client a sort depends on must reach it some other way. This record holds them
  // together.
  t_jcolumn *p_col;
  // A char, while jdataview_sort takes its direction as a long. Keep directions to 0 and 1: a long
  // of 256 narrowed to an 8-bit char becomes 0 and would turn the order round.
  char p_fwd;
  object *p_client;
  t_jdataview *p_dv;
} t_jdataview_psr;

// Cell component kinds a client names for a cell; option bit 0x1000 builds
// the component disabled.
enum {
  // The kinds are consecutive numbers, not bits, so they must be compared for equality and never
  // combined: CHECKBOX | TEXTEDITOR is 1 | 2 = 3, which is SLIDER.
  JCOLUMN_COMPONENT_NONE = 0,
  JCOLUMN_COMPONENT_CHECKBOX = 1,
  JCOLUMN_COMPONENT_TEXTEDITOR = 2,
  JCOLUMN_COMPONENT_SLIDER = 3,
  JCOLUMN_COMPONENT_COLOR = 4,
  JCOLUMN_COMPONENT_MENU = 5,
  // A flag rather than a sixth kind. Its value, 4096, shares no bits with the kinds 0 to 5. Test
  // it with a mask, since an equality test fails as soon as another option bit is set too.
  JCOLUMN_DISABLED = 0x1000
};

// ---- The row store of one section ----
KIV_EXPORT void indexmap_initclass(void);
// Pair with indexmap_free. The store holds bare pointers, and no release function for the rows is
// passed in, so their lifetime is the client's concern.
KIV_EXPORT t_indexmap *indexmap_new(void);
KIV_EXPORT void indexmap_free(t_indexmap *x);
KIV_EXPORT void indexmap_append(t_indexmap *x, void *row);
// Finds the row by its pointer, not by what it points to: an equal record at another address is a
// different row.
KIV_EXPORT long indexmap_delete(t_indexmap *x, void *row);
KIV_EXPORT long indexmap_delete_multi(t_indexmap *x, long count, void **rows);
// Positions close up after a removal. Deleting 1 and then 2 from a, b, c, d with single calls
// removes b and d, because c has moved to 1 by the second call; delete from the highest index down
// to avoid this.
KIV_EXPORT long indexmap_delete_index(t_indexmap *x, long index);
KIV_EXPORT long indexmap_delete_index_multi(t_indexmap *x, long count, long *indices);
// The row is named by its pointer and only the destination by index, so the caller needs no lookup
// of the old position first.
KIV_EXPORT long indexmap_move(t_indexmap *x, void *row, long newindex);
// cmp answers nonzero when its first row belongs before its second; rows it
// calls equal keep their order. It runs under the store's lock.
KIV_EXPORT void indexmap_sort(t_indexmap *x, long (*cmp)(void *a, void *b));
KIV_EXPORT void indexmap_clear(t_indexmap *x);
// The position comes back through the pointer and the result separately, so that position 0 is not
// confused with the outcome of the lookup.
KIV_EXPORT long indexmap_indexfromdata(t_indexmap *x, void *row, long *index);
KIV_EXPORT void *indexmap_datafromindex(t_indexmap *x, long index);
KIV_EXPORT long indexmap_getsize(t_indexmap *x);

// ---- The model: class, life cycle, client ----
KIV_EXPORT void jdataview_initclass(void);
// Takes no client: there is nobody to answer questions about cells until jdataview_setclient has
// been called, so attach the client before the model is shown.
KIV_EXPORT t_jdataview *jdataview_new(void);
KIV_EXPORT void jdataview_free(t_jdataview *x);
KIV_EXPORT void jdataview_setclient(t_jdataview *x, object *client);
KIV_EXPORT object *jdataview_getclient(t_jdataview *x);

// ---- Settings ----
KIV_EXPORT void jdataview_setheight(t_jdataview *x, long height);
KIV_EXPORT long jdataview_getheight(t_jdataview *x);
KIV_EXPORT void jdataview_setautoheight(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getautoheight(t_jdataview *x);
KIV_EXPORT void jdataview_setrowcolor1(t_jdataview *x, t_jrgba *c);
// The colour getters write into a record the caller provides, so c must point to real storage and
// not to an unset pointer.
KIV_EXPORT void jdataview_getrowcolor1(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_setrowcolor2(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_getrowcolor2(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_setselectcolor(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_getselectcolor(t_jdataview *x, t_jrgba *c);
// Whether a custom selection colour is used is a setting of its own, apart from the colour given
// to jdataview_setselectcolor; code that changes one should consider the other.
KIV_EXPORT void jdataview_setcustomselectcolor(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getcustomselectcolor(t_jdataview *x);
KIV_EXPORT void jdataview_setbordercolor(t_jdataview *x, t_jrgba *c);
// Unlike the other colour getters here, this one also returns a long, which is separate from the
// colour written to c.
KIV_EXPORT long jdataview_getbordercolor(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_setborderthickness(t_jdataview *x, long val);
KIV_EXPORT long jdataview_getborderthickness(t_jdataview *x);
KIV_EXPORT void jdataview_setcanselectmultiple(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getcanselectmultiple(t_jdataview *x);
KIV_EXPORT void jdataview_setcancopy(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getcancopy(t_jdataview *x);
KIV_EXPORT void jdataview_setcanpaste(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getcanpaste(t_jdataview *x);
KIV_EXPORT void jdataview_setkeyfocusable(t_jdataview *x, long val);
KIV_EXPORT long jdataview_getkeyfocusable(t_jdataview *x);
KIV_EXPORT void jdataview_setfontname(t_jdataview *x, symbol *fontname);
KIV_EXPORT symbol *jdataview_getfontname(t_jdataview *x);
KIV_EXPORT void jdataview_setfontsize(t_jdataview *x, double fsize);
KIV_EXPORT double jdataview_getfontsize(t_jdataview *x);
// Heights of the column header are doubles, but jdataview_setheight takes a long. Passing a header
// height of 18.5 through a long drops the fraction and leaves 18.
KIV_EXPORT void jdataview_setcolumnheaderheight(t_jdataview *x, double height);
KIV_EXPORT double jdataview_getcolumnheaderheight(t_jdataview *x);
KIV_EXPORT void jdataview_setinset(t_jdataview *x, long inset);
KIV_EXPORT long jdataview_getinset(t_jdataview *x);
KIV_EXPORT void jdataview_setautosizeright(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getautosizeright(t_jdataview *x);
KIV_EXPORT void jdataview_setautosizebottom(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getautosizebottom(t_jdataview *x);
KIV_EXPORT void jdataview_setautosizerightcolumn(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getautosizerightcolumn(t_jdataview *x);
KIV_EXPORT void jdataview_setdragenabled(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getdragenabled(t_jdataview *x);
KIV_EXPORT void jdataview_setdrawgrid(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getdrawgrid(t_jdataview *x);
KIV_EXPORT void jdataview_setpaintcellseparator(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getpaintcellseparator(t_jdataview *x);
// Both insets are set at once. To change just one, read the pair first: with top 2 and bottom 3,
// raising the top to 4 means calling this with 4 and 3.
KIV_EXPORT void jdataview_setrowinset(t_jdataview *x, long top, long bottom);
KIV_EXPORT void jdataview_getrowinset(t_jdataview *x, long *top, long *bottom);
KIV_EXPORT void jdataview_setenabledeletekey(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getenabledeletekey(t_jdataview *x);
KIV_EXPORT void jdataview_setusegradient(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getusegradient(t_jdataview *x);
KIV_EXPORT void jdataview_setusesystemfont(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getusesystemfont(t_jdataview *x);
// No getter is declared for this setting, so code that wants to restore it later has to remember
// the value itself.
KIV_EXPORT void jdataview_setusecharheightfont(t_jdataview *x, long way);
KIV_EXPORT void jdataview_setoverridefocus(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getoverridefocus(t_jdataview *x);
KIV_EXPORT void jdataview_setinchange(t_jdataview *x, long inchange);
KIV_EXPORT void jdataview_setcolumnheadercluemsg(t_jdataview *x, symbol *msg);
KIV_EXPORT symbol *jdataview_getcolumnheadercluemsg(t_jdataview *x);
// Takes a column handle, not a name; the column should belong to this same model.
KIV_EXPORT void jdataview_setsearchcolumn(t_jdataview *x, t_jcolumn *col);
KIV_EXPORT t_jcolumn *jdataview_getsearchcolumn(t_jdataview *x);
KIV_EXPORT void jdataview_setreturnkeycolumn(t_jdataview *x, t_jcolumn *col);
KIV_EXPORT t_jcolumn *jdataview_getreturnkeycolumn(t_jdataview *x);
KIV_EXPORT void jdataview_setsectionheaderplain(t_jdataview *x, long way);
KIV_EXPORT long jdataview_getsectionheaderplain(t_jdataview *x);
KIV_EXPORT void jdataview_setsectionheadercolor(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_getsectionheadercolor(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_setsectionheadertextcolor(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_getsectionheadertextcolor(t_jdataview *x, t_jrgba *c);
KIV_EXPORT void jdataview_setstyleobject(t_jdataview *x, object *obj);
KIV_EXPORT object *jdataview_getstyleobject(t_jdataview *x);
// The vertical bar comes first. Both arguments are longs, so swapping them compiles without
// complaint: 1, 0 asks for the vertical bar alone.
KIV_EXPORT void jdataview_setscrollvisible(t_jdataview *x, long vbar, long hbar);
KIV_EXPORT t_jcolumn *jdataview_addcolumnfromdictionary(t_jdataview *x, t_dictionary *d);
// For callers that hold only the column's name; jcolumn_setvisible does the same job from a
// handle.
KIV_EXPORT void jdataview_colname_setvisible(t_jdataview *x, symbol *colname, long way);
KIV_EXPORT long jdataview_colname_getvisible(t_jdataview *x, symbol *colname);

// ---- Sections ----
KIV_EXPORT t_jdataview_section *jdataview_newsection(t_jdataview *x, const char *name, void *data,
                                                     t_jsurface *icon, char open,
                                                     char headervisible);
KIV_EXPORT t_jdataview_section *jdataview_defaultsection(t_jdataview *x);
KIV_EXPORT long jdataview_numsections(t_jdataview *x);
KIV_EXPORT t_jdataview_section *jdataview_getnthsection(t_jdataview *x, long n);
KIV_EXPORT symbol *jdataview_section_getname(t_jdataview *x, t_jdataview_section *s);
KIV_EXPORT t_jsurface *jdataview_section_geticon(t_jdataview *x, t_jdataview_section *s);
KIV_EXPORT long jdataview_section_isopen(t_jdataview *x, t_jdataview_section *s);
// Open state and header visibility are two independent settings, so a section can be open while
// its header is hidden. jdataview_newsection takes a starting value for each.
KIV_EXPORT void jdataview_section_setopen(t_jdataview *x, t_jdataview_section *s, long way);
KIV_EXPORT long jdataview_section_headervisible(t_jdataview *x, t_jdataview_section *s);
KIV_EXPORT void jdataview_section_setheadervisible(t_jdataview *x, t_jdataview_section *s,
                                                   long way);
// Takes the char pointer itself, while the getter needs the address of one. No length is passed,
// so a caller should carry the states from getter to setter unchanged instead of building them by
// hand.
KIV_EXPORT void jdataview_setsectionopenstates(t_jdataview *x, char *states);
KIV_EXPORT void jdataview_getsectionopenstates(t_jdataview *x, char **states);
KIV_EXPORT void jdataview_scrolltosection(t_jdataview *x, t_jdataview_section *s);
KIV_EXPORT void jdataview_scrolltotop(t_jdataview *x);
KIV_EXPORT void jdataview_clear(t_jdataview *x);

// ---- Rows ----
KIV_EXPORT void jdataview_addrow(t_jdataview *x, void *row);
// The count comes before the array, and the array holds row pointers, not the row records laid end
// to end.
KIV_EXPORT void jdataview_addrows(t_jdataview *x, long count, void **rows);
KIV_EXPORT void jdataview_addrowtosection(t_jdataview *x, t_jdataview_section *s, void *row);
KIV_EXPORT void jdataview_addrowstosection(t_jdataview *x, t_jdataview_section *s, long count,
                                           void **rows);
KIV_EXPORT void jdataview_deleterow(t_jdataview *x, void *row);
KIV_EXPORT void jdataview_deleterows(t_jdataview *x, long count, void **rows);
// Naming the section matters when several sections hold the same row. If a row is at 0 in the
// first section and at 4 in the second, jdataview_row2id reports only the first place, and this
// call is the way to address the second.
KIV_EXPORT void jdataview_deleterowfromsection(t_jdataview *x, t_jdataview_section *s, void *row);
KIV_EXPORT void jdataview_deleterowsfromsection(t_jdataview *x, t_jdataview_section *s, long count,
                                                void **rows);
// No count is passed, so the end of the list must be recognisable in the list itself; do not hand
// over an array prepared for jdataview_deleterows without checking that.
KIV_EXPORT void jdataview_deleteztrows(t_jdataview *x, void **rows);
KIV_EXPORT long jdataview_getnumrows(t_jdataview *x);
KIV_EXPORT long jdataview_section_getnumrows(t_jdataview *x, t_jdataview_section *s);
// The row's index in the first section holding it and that section; 0 and
// the first section for a row no section holds (jdataview_id2row of the
// answer gives the row back only when a section holds it).
KIV_EXPORT long jdataview_row2id(t_jdataview *x, void *row, t_jdataview_section **section);
// Compare the answer with the row that was looked up. If the first section holds P and Q, looking
// up an absent R gives 0 and that section, and this call then returns P.
KIV_EXPORT void *jdataview_id2row(t_jdataview *x, t_jdataview_section *s, long index);

// ---- Views ----
KIV_EXPORT void jdataview_patchervis(t_jdataview *x, object *pv, object *box);
// The patcher view alone identifies what to take down, so the box given to jdataview_patchervis is
// not needed again. Call it for each view that was announced there.
KIV_EXPORT void jdataview_patcherinvis(t_jdataview *x, object *pv);
KIV_EXPORT void *jdataview_componentforview(t_jdataview *x, object *pv);
KIV_EXPORT void jdataview_endeditforview(t_jdataview *x, object *pv);
// data has no type, so its meaning depends on msg; sender and receiver must agree on the record
// behind each message, such as t_celldesc for the cell notifications.
KIV_EXPORT void jdataview_notifycomponents(t_jdataview *x, symbol *msg, void *data);
KIV_EXPORT void jdataview_show_hidden_columns(t_jdataview *x);
KIV_EXPORT void jdataview_selectnone(t_jdataview *x);
KIV_EXPORT void jdataview_selectall(t_jdataview *x);
KIV_EXPORT void jdataview_selectnoneforview(t_jdataview *x, object *pv);
KIV_EXPORT void jdataview_selectallforview(t_jdataview *x, object *pv);
// Returns an array without a count; jdataview_selectedrowcount gives the number for the model.
KIV_EXPORT void **jdataview_getselectedrows(t_jdataview *x);
// Use this with jdataview_selectedrowcountforview for the same view. If one view has 3 rows
// selected and another has 1, using the first count on the second array would run past its single
// entry.
KIV_EXPORT void **jdataview_getselectedrowsforview(t_jdataview *x, object *pv);
KIV_EXPORT long jdataview_selectedrowcount(t_jdataview *x);
KIV_EXPORT long jdataview_selectedrowcountforview(t_jdataview *x, object *pv);
// Reports its count through the last argument, unlike jdataview_getallrows, which returns just the
// array.
KIV_EXPORT void **jdataview_section_getallrows(t_jdataview *x, t_jdataview_section *s, long *count);
KIV_EXPORT void **jdataview_getallrows(t_jdataview *x);
KIV_EXPORT void jdataview_deleteselectedrows(t_jdataview *x, long flags);
KIV_EXPORT void jdataview_deleteselectedrowsforview(t_jdataview *x, object *pv);
KIV_EXPORT void jdataview_applytoselectedrows(t_jdataview *x, symbol *msg, long bycell);
KIV_EXPORT void jdataview_applytoselectedrowsforview(t_jdataview *x, symbol *msg, long bycell,
                                                     object *pv);
KIV_EXPORT void jdataview_applytorows(t_jdataview *x, symbol *msg, long bycell, void **rows);
KIV_EXPORT long jdataview_gethorizscrollvalues(t_jdataview *x, double *min, double *max,
                                               double *start, double *size);
KIV_EXPORT long jdataview_getvertscrollvalues(t_jdataview *x, double *min, double *max,
                                              double *start, double *size);
// Only start and size can be set; min and max are read-only through this interface. To restore a
// saved scroll position, keep the last two values from jdataview_gethorizscrollvalues and pass
// them back here.
KIV_EXPORT void jdataview_sethorizscrollvalues(t_jdataview *x, double start, double size);
KIV_EXPORT void jdataview_setvertscrollvalues(t_jdataview *x, double start, double size);
KIV_EXPORT void jdataview_forcecellvisible(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT void jdataview_cellcut(t_jdataview *x);
KIV_EXPORT void jdataview_cellcopy(t_jdataview *x);
KIV_EXPORT void jdataview_cellpaste(t_jdataview *x);
KIV_EXPORT void jdataview_cellclear(t_jdataview *x);
KIV_EXPORT long jdataview_iscelltextselected(t_jdataview *x, char justfocused);
// width and height are pointers the call can write through, while newwidth and newheight are plain
// inputs.
KIV_EXPORT long jdataview_containersize(t_jdataview *x, object *box, double *width, double *height,
                                        double newwidth, double newheight);
// Takes a box but no model, so right and bottom have to be supplied by the caller.
KIV_EXPORT long jdataview_containersizechange(object *box, double *width, double *height,
                                              long right, long bottom, double newwidth,
                                              double newheight);

// ---- Redraw, selection, editing of cells ----
KIV_EXPORT void jdataview_redrawrow(t_jdataview *x, void *row);
// A redraw request, so it may come from any thread. The enabling, selecting and editing calls next
// to it are not redraw requests and stay on the main thread.
KIV_EXPORT void jdataview_redrawcell(t_jdataview *x, symbol *colname, void *row);
// The flag is what t_celldesc carries as value in "rowenabled": disabling a whole row corresponds
// to column -1 and value 0.
KIV_EXPORT void jdataview_enablerow(t_jdataview *x, void *row, long enabled);
KIV_EXPORT void jdataview_enablecell(t_jdataview *x, symbol *colname, void *row, long enabled);
KIV_EXPORT void jdataview_showrow(t_jdataview *x, void *row);
KIV_EXPORT void jdataview_selectcell(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT void jdataview_selectcellinview(t_jdataview *x, object *pv, symbol *colname, void *row);
// Translates a column name and row pointer into the numeric form used by the notifications,
// filling a record the caller provides.
KIV_EXPORT long jdataview_celldesc(t_jdataview *x, symbol *colname, void *row, t_celldesc *desc);
KIV_EXPORT void jdataview_editcell(t_jdataview *x, symbol *colname, void *row);

// ---- Columns ----
KIV_EXPORT t_jcolumn *jdataview_addcolumn(t_jdataview *x, symbol *name, symbol *before);
// before is the name of another column, not a position, so it stays meaningful when columns are
// added or removed.
KIV_EXPORT t_jcolumn *jdataview_addcolumn_hidden(t_jdataview *x, symbol *name, symbol *before);
KIV_EXPORT void jdataview_deletecolumn(t_jdataview *x, t_jcolumn *col);
KIV_EXPORT void jdataview_colname_delete(t_jdataview *x, symbol *name);
KIV_EXPORT t_jcolumn *jdataview_getnamedcolumn(t_jdataview *x, symbol *name);
// Ids and positions are separate numberings. Answers from jdataview_colname2id and
// jdataview_column2id belong here; an answer from jdataview_colname2index belongs with
// jdataview_getnthcolumn. Both are longs, so the compiler cannot catch a mix-up.
KIV_EXPORT t_jcolumn *jdataview_id2column(t_jdataview *x, long id);
KIV_EXPORT symbol *jdataview_id2colname(t_jdataview *x, long id);
KIV_EXPORT long jdataview_colname2id(t_jdataview *x, symbol *name);
KIV_EXPORT long jdataview_column2id(t_jdataview *x, t_jcolumn *col);
KIV_EXPORT long jdataview_colname2index(t_jdataview *x, symbol *name);
KIV_EXPORT t_jcolumn *jdataview_getnthcolumn(t_jdataview *x, long n);
KIV_EXPORT long jdataview_getnumcolumns(t_jdataview *x);

KIV_EXPORT void jcolumn_update(t_jcolumn *c, symbol *msg);
KIV_EXPORT void jcolumn_setvisible(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getvisible(t_jcolumn *c);
// Whether the column may be hidden, as opposed to jcolumn_setvisible, which says whether it is
// shown now.
KIV_EXPORT void jcolumn_sethideable(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_gethideable(t_jcolumn *c);
KIV_EXPORT void jcolumn_setdraggable(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getdraggable(t_jcolumn *c);
KIV_EXPORT void jcolumn_setsortable(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getsortable(t_jcolumn *c);
KIV_EXPORT void jcolumn_setlabel(t_jcolumn *c, symbol *label);
KIV_EXPORT symbol *jcolumn_getlabel(t_jcolumn *c);
KIV_EXPORT void jcolumn_setwidth(t_jcolumn *c, long width);
KIV_EXPORT long jcolumn_getwidth(t_jcolumn *c);
// The two limits are set by separate calls, so their order matters. Going from 50..100 to
// 120..200, set the maximum first; setting the minimum first would ask for 120 while the maximum
// is still 100.
KIV_EXPORT void jcolumn_setminwidth(t_jcolumn *c, long width);
KIV_EXPORT long jcolumn_getminwidth(t_jcolumn *c);
KIV_EXPORT void jcolumn_setmaxwidth(t_jcolumn *c, long width);
KIV_EXPORT long jcolumn_getmaxwidth(t_jcolumn *c);
KIV_EXPORT void jcolumn_setautosize(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getautosize(t_jcolumn *c);
// The argument order is value, begin, end, which differs from the order of an edit, where begin
// comes before the value. All three are symbols, so a swap is not caught at compile time.
KIV_EXPORT void jcolumn_setvaluemsg(t_jcolumn *c, symbol *msg, symbol *beginmsg, symbol *endmsg);
KIV_EXPORT symbol *jcolumn_getvaluemsg(t_jcolumn *c);
KIV_EXPORT symbol *jcolumn_getbeginchangemsg(t_jcolumn *c);
KIV_EXPORT symbol *jcolumn_getendchangemsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcheckbox(t_jcolumn *c, symbol *msg);
KIV_EXPORT long jcolumn_getcomponent(t_jcolumn *c);
// Names a message by which the component can differ from row to row, where jcolumn_setcheckbox
// settles it for the column.
KIV_EXPORT void jcolumn_setrowcomponentmsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getrowcomponentmsg(t_jcolumn *c);
// Sets both messages together. To replace one, read the other with its getter and pass it again.
KIV_EXPORT void jcolumn_setcustommenu(t_jcolumn *c, symbol *setmsg, symbol *resultmsg);
KIV_EXPORT symbol *jcolumn_getcustommenu_setmsg(t_jcolumn *c);
KIV_EXPORT symbol *jcolumn_getcustommenu_resultmsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcustompaint(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcustompaint(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcustomsort(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcustomsort(t_jcolumn *c);
KIV_EXPORT void jcolumn_setoverridesort(t_jcolumn *c, char val);
KIV_EXPORT char jcolumn_getoverridesort(t_jcolumn *c);
KIV_EXPORT void jcolumn_setnumeric(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getnumeric(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcasesensitive(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getcasesensitive(t_jcolumn *c);
KIV_EXPORT void jcolumn_setinitiallysorted(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getinitiallysorted(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcellcluemsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcellcluemsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcelltextcolormsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcelltextcolormsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcelltextstylemsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcelltextstylemsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcellentermsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcellentermsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcellexitmsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcellexitmsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setcellmovedmsg(t_jcolumn *c, symbol *msg);
KIV_EXPORT symbol *jcolumn_getcellmovedmsg(t_jcolumn *c);
KIV_EXPORT void jcolumn_setindentspacing(t_jcolumn *c, double spacing);
KIV_EXPORT double jcolumn_getindentspacing(t_jcolumn *c);
// The pointer's type is known only to the caller. No size or release function goes with it, so the
// caller must keep the target alive for as long as it may be read back.
KIV_EXPORT void jcolumn_setreference(t_jcolumn *c, void *ref);
KIV_EXPORT void *jcolumn_getreference(t_jcolumn *c);
KIV_EXPORT void jcolumn_setinfobutton(t_jcolumn *c, long way);
KIV_EXPORT long jcolumn_getinfobutton(t_jcolumn *c);
KIV_EXPORT void jcolumn_setinsertbefore(t_jcolumn *c, symbol *before);
KIV_EXPORT symbol *jcolumn_getinsertbefore(t_jcolumn *c);
KIV_EXPORT void jcolumn_setname(t_jcolumn *c, symbol *name);
KIV_EXPORT symbol *jcolumn_getname(t_jcolumn *c);
KIV_EXPORT void jcolumn_setdataview(t_jcolumn *c, t_jdataview *dv);
KIV_EXPORT long jcolumn_getid(t_jcolumn *c);
// The direction last asked of a sort by this column: 1 forwards, 0 backwards.
KIV_EXPORT long jcolumn_getsortdirection(t_jcolumn *c);

// ---- Client messages (the only senders of the cell protocol) ----
KIV_EXPORT long jdataview_getcelltext(t_jdataview *x, symbol *colname, void *row, char *text,
                                      long maxlen);
// argv is a single pointer, so the atoms go into an array the caller owns. Compare
// jdataview_getcellunitsyms, whose atom ** lets it hand an array back.
KIV_EXPORT long jdataview_getcellvalue(t_jdataview *x, symbol *colname, void *row, long *argc,
                                       atom *argv);
KIV_EXPORT void jdataview_setcellvalue(t_jdataview *x, symbol *colname, void *row, long argc,
                                       atom *argv);
// Mixes both styles: the atoms go through a plain pointer into the caller's array, while the
// enabled flags come back as a pointer.
KIV_EXPORT long jdataview_getcellmenu(t_jdataview *x, symbol *colname, void *row, long *argc,
                                      atom *argv, char **enabled, long *currentitemindex);
KIV_EXPORT long jdataview_getcellunits(t_jdataview *x, symbol *colname, void *row, char *text,
                                       long maxlen);
KIV_EXPORT long jdataview_setcellunits(t_jdataview *x, symbol *colname, void *row, symbol *units);
KIV_EXPORT long jdataview_getcellunitsyms(t_jdataview *x, symbol *colname, void *row, long *argc,
                                          atom **argv);
KIV_EXPORT long jdataview_getcelltooltip(t_jdataview *x, symbol *colname, void *row,
                                         t_rect *cellrect, char *text, long maxlen);
KIV_EXPORT long jdataview_getcelldescription(t_jdataview *x, symbol *colname, void *row, char *text,
                                             long maxlen);
KIV_EXPORT symbol *jdataview_getcellfilterval(t_jdataview *x, symbol *colname, void *row);
// count, types and alloc describe one array and must be read together. The entries are exactly 32
// bits wide, so they must not be walked as longs, which have 64 bits on many platforms.
KIV_EXPORT long jdataview_getcellfiletypes(t_jdataview *x, symbol *colname, void *row, long *count,
                                           uint32_t **types, char *alloc);
// Lets a caller size the buffer for jdataview_getcelltext. Leave room for the terminator: 300
// characters need 301 bytes.
KIV_EXPORT long jdataview_getcelltextlength(t_jdataview *x, symbol *colname, void *row,
                                            long *length);
KIV_EXPORT t_jsurface *jdataview_getcellicon(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT object *jdataview_getrowobject(t_jdataview *x, void *row);
// Takes no column or row, so the answer covers the whole table. It tells whether colours are asked
// for by cell, as in jdataview_getcellcolor, or by row, as in jdataview_getrowcolor.
KIV_EXPORT long jdataview_colorbycell(t_jdataview *x);
KIV_EXPORT void jdataview_getcellcolor(t_jdataview *x, symbol *colname, void *row, long odd,
                                       t_jrgba *c);
KIV_EXPORT void jdataview_getrowcolor(t_jdataview *x, void *row, long isoddrow, t_jrgba *c);
KIV_EXPORT long jdataview_getcelleditable(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT long jdataview_getcellindent(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT void jdataview_getcelltextcolor(t_jdataview *x, symbol *colname, void *row, t_jrgba *c);
KIV_EXPORT void jdataview_getcelltextstyle(t_jdataview *x, symbol *colname, void *row, long *style,
                                           long *align);
// The kind is the result and the options arrive through the pointer, so a disabled menu is 5 with
// the 0x1000 bit set in *options.
KIV_EXPORT long jdataview_getcellcomponent(t_jdataview *x, symbol *colname, void *row,
                                           long *options, symbol **optionsym);
KIV_EXPORT void jdataview_selected(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT void jdataview_selectedrow(t_jdataview *x, void *row);
KIV_EXPORT void jdataview_doubleclick(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT void jdataview_contextualclick(t_jdataview *x, symbol *colname, void *row);
// Forms a pair with jdataview_endcellchange around one or more jdataview_setcellvalue calls; an
// early return between them would leave the change open.
KIV_EXPORT void jdataview_begincellchange(t_jdataview *x, symbol *colname, void *row);
KIV_EXPORT void jdataview_endcellchange(t_jdataview *x, symbol *colname, void *row);
// Takes atom **, unlike jdataview_getcellmenu, so pass the address of a pointer and not an array.
KIV_EXPORT long jdataview_getcolumnmenuforcell(t_jdataview *x, symbol *colname, void *row,
                                               long *argc, atom **argv, char **enabled);
KIV_EXPORT void jdataview_cellcolumnmenuresult(t_jdataview *x, symbol *colname, void *row,
                                               long result);
// The row pointer says what to paint, index is a number beside it; the client should use the
// pointer to find its data, because a position can change when rows are sorted.
KIV_EXPORT void jdataview_clientpaintcell(t_jdataview *x, symbol *msg, object *pv, symbol *colname,
                                          void *row, long selected, long index, double width,
                                          double height);
KIV_EXPORT void jdataview_cellenter(t_jdataview *x, symbol *colname, void *row, long px, long py);
KIV_EXPORT void jdataview_cellexit(t_jdataview *x, symbol *colname, void *row, long px, long py);
KIV_EXPORT void jdataview_cellmoved(t_jdataview *x, symbol *colname, void *row, long px, long py);
KIV_EXPORT void jdataview_getcellclue(t_jdataview *x, symbol *colname, void *row, char **text);
KIV_EXPORT void jdataview_columnheadermouse(t_jdataview *x, t_jcolumn *col, long phase);
KIV_EXPORT object *jdataview_getdragreceiver(t_jdataview *x);
KIV_EXPORT void jdataview_updatefontpanelforclient(t_jdataview *x, long show);
KIV_EXPORT void jdataview_entermodalstate(t_jdataview *x, long way);

// ---- Sorting, type-ahead, row text, column layout ----
KIV_EXPORT void jdataview_sort(t_jdataview *x, symbol *colname, long fwd);
KIV_EXPORT void jdataview_sortcolumn(t_jdataview *x, symbol *colname, long fwd);
// Takes neither column nor direction, so it relies on the sort the model remembers. Use it after
// row data has changed and the existing order should be applied again.
KIV_EXPORT void jdataview_resort(t_jdataview *x);
// Answers with a number, not a handle, so the column still has to be looked up before any jcolumn
// call.
KIV_EXPORT long jdataview_getsortcolumn(t_jdataview *x);
KIV_EXPORT long jdataview_keynavigate(t_jdataview *x, char *buffer);
KIV_EXPORT void jdataview_buildnavcache(t_jdataview *x);
// Returns a row pointer, which can go straight to jdataview_showrow or jdataview_selectcell
// without a lookup by index.
KIV_EXPORT void *jdataview_search(t_jdataview *x, char *text);
// Counterpart of jdataview_buildnavcache; a cache that has been built is given up here.
KIV_EXPORT void jdataview_freenavcache(t_jdataview *x);
KIV_EXPORT void jdataview_gettextinrows(t_jdataview *x, void **rows, char *separator, char **text);
// The sample clients "jdatatest" and "fcb".
KIV_EXPORT void jdatatest_initclass(void);

// Takes the address of a dictionary pointer, because the dictionary is handed back to the caller;
// jdataview_restorecolumnwidths takes the pointer itself.
KIV_EXPORT void jdataview_savecolumnwidths(t_jdataview *x, t_dictionary **d);
KIV_EXPORT void jdataview_restorecolumnwidths(t_jdataview *x, t_dictionary *d);

KIV_END_C

#endif
