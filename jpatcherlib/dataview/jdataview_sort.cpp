// Four services of the data view over its rows, all through the client's
// cell messages: sorting every section by a column, type-ahead search, the
// plain-text form of rows, and the column layout as a dictionary. The sort
// record is one process-wide record that every sort fills and the
// comparisons read while their sort runs (under the section store's lock).
// Main thread.

#include "jpatcherlib/dataview/jdataview_internal.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Filled at the start of each jdataview_sort and read by the comparison functions, which receive
// two rows and nothing else. Column, direction and model reach them only through here, so the
// record must be set before indexmap_sort is called.
t_jdataview_psr s_jdataview_psr;
// The client's comparison for the sort in progress, read by sortfun_custom. It is set just before
// each custom indexmap_sort.
method s_customsort = nullptr;

// The cast keeps bytes above 127 from reaching toupper as negative ints, for which its behaviour
// is undefined.
int fold(int c) { return std::toupper((unsigned char)c); }

int compare_text(const char *a, const char *b, bool casesensitive)
{
    if (casesensitive)
        return std::strcmp(a, b);
    for (;; a++, b++) {
        // A shorter text ends the loop through its terminator: "ab" against "abc" compares 0 with
        // 'C' and gives a negative result.
        int d = fold(*a) - fold(*b);
        if (d || !*a)
            return d;
    }
}

// Answers 1 or 0, not a signed difference. Forward, "apple" against "Bell" in a case-insensitive
// column gives d < 0 and so 1; backward the same pair gives 0. Both texts are fetched from the
// client on every comparison.
long sortfun_textual(void *a, void *b)
{
    t_jdataview_psr &p = s_jdataview_psr;
    char ta[kDataViewTextSize], tb[kDataViewTextSize];
    jdataview_getcelltext(p.p_dv, p.p_col->name, a, ta, kDataViewTextSize);
    jdataview_getcelltext(p.p_dv, p.p_col->name, b, tb, kDataViewTextSize);
    int d = compare_text(ta, tb, p.p_col->casesensitive);
    return p.p_fwd ? d <= 0 : d >= 0;
}

double cell_number(void *row)
{
    t_jdataview_psr &p = s_jdataview_psr;
    atom a;
    // The atom starts as 0 and n offers room for one value. A count of 0 on return makes the row
    // sort as 0.
    atom_setlong(&a, 0);
    long n = 1;
    jdataview_getcellvalue(p.p_dv, p.p_col->name, row, &n, &a);
    return n > 0 ? atom_getfloat(&a) : 0.;
}

long sortfun_numeric(void *a, void *b)
{
    double va = cell_number(a), vb = cell_number(b);
    return s_jdataview_psr.p_fwd ? vb > va : !(vb > va);
}

// The direction is not an argument here; the client finds it in the record sent with the sortdata
// message.
long sortfun_custom(void *a, void *b)
{
    return (long)(intptr_t)as_fn<void *(*)(void *, void *)>(s_customsort)(a, b);
}

// Copies at most size - 1 characters, in upper case, and terminates the result. size must be at
// least 1, since the terminator is written in any case.
void copy_upper(char *dest, size_t size, const char *src)
{
    size_t i = 0;
    for (; i + 1 < size && src[i]; i++)
        dest[i] = (char)fold(src[i]);
    dest[i] = 0;
}

}  // namespace

// Reorders the rows inside each section; rows never move between sections. An unknown or
// unsortable column leaves everything as it was, including the stored direction.
void jdataview_sort(t_jdataview *x, symbol *colname, long fwd)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, colname);
    if (!c || !c->sortable)
        return;
    s_jdataview_psr = {c, (char)(fwd & 0xff), x->client, x};
    for (t_jdataview_section *s : *x->sections) {
        if (c->customsort) {
            // The custom sort is a message name looked up on the client. Without a client or a
            // method for it, the section keeps its order.
            messlist *entry = x->client ? object_mess(x->client, c->customsort) : nullptr;
            method m = entry ? entry->function : nullptr;
            if (!m)
                continue;
            // Sent before each section's sort, so the client has column and direction at hand when
            // its comparison is called. With overridesort set, this message is all that happens
            // and no sort runs here.
            object_method(x->client, _sym_sortdata, colname, &s_jdataview_psr);
            if (!c->overridesort) {
                s_customsort = m;
                indexmap_sort(s->rows, sortfun_custom);
            }
        } else {
            indexmap_sort(s->rows, c->numeric ? sortfun_numeric : sortfun_textual);
        }
    }
    c->sortdirection = fwd ? 1 : 0;
    jdataview_navcache_invalidate(x);
}

// Orders no rows itself: it stores the direction, then passes the column to the views. With no
// view attached the column is kept in pendingsortcolumn instead. The direction is set first so
// that a view handling the notification can read it.
void jdataview_sortcolumn(t_jdataview *x, symbol *colname, long fwd)
{
    t_jcolumn *c = jdataview_getnamedcolumn(x, colname);
    if (!c)
        return;
    c->sortdirection = fwd ? 1 : 0;
    if (x->views->empty())
        x->pendingsortcolumn = c;
    else
        jdataview_notifycomponents(x, dv_sym("sortcolumn"), c);
}

void jdataview_resort(t_jdataview *x) { jdataview_notifycomponents(x, dv_sym("resort"), nullptr); }

long jdataview_getsortcolumn(t_jdataview *x)
{
    DataViewSink *v = jdataview_firstview(x);
    return v ? v->getSortColumnId() : 0;
}

// ---- Type-ahead ----

void jdataview_freenavcache(t_jdataview *x)
{
    delete x->navcache;
    x->navcache = nullptr;
}

void jdataview_navcache_invalidate(t_jdataview *x) { jdataview_freenavcache(x); }

// Lists the rows of open sections only, so type-ahead never lands in a closed one. Texts are cut
// to 31 characters and upper-cased to match the folded text in jdataview_search. Without a search
// column the cache stays null.
void jdataview_buildnavcache(t_jdataview *x)
{
    jdataview_freenavcache(x);
    if (!x->searchcolumn)
        return;
    x->navcache = new std::vector<_ncentry>();
    char text[kDataViewTextSize];
    for (t_jdataview_section *s : *x->sections) {
        if (!s->open)
            continue;
        for (long i = 0; i < indexmap_getsize(s->rows); i++) {
            void *row = indexmap_datafromindex(s->rows, i);
            jdataview_getcelltext(x, x->searchcolumn->name, row, text, sizeof text);
            _ncentry e{};
            copy_upper(e.text, sizeof e.text, text);
            e.row = row;
            x->navcache->push_back(e);
        }
    }
    // jdataview_search depends on this order. A stable sort keeps rows with equal text in list
    // order, so the uppermost of them is found first.
    std::stable_sort(x->navcache->begin(), x->navcache->end(),
                     [](const _ncentry &a, const _ncentry &b) {
                         return compare_text(a.text, b.text, false) < 0;
                     });
}

// Finds the row sharing the longest prefix with the typed text, the first such row on a tie. With
// entries "BA", "BEL", "BZ" and "bel" typed, "BA" matches 1 character, "BEL" raises that to 3, and
// "BZ" fails at its second, which ends the scan.
void *jdataview_search(t_jdataview *x, char *typed)
{
    if (!x->navcache || !typed)
        return nullptr;
    auto &cache = *x->navcache;
    char text[kDataViewTextSize];
    copy_upper(text, sizeof text, typed);
    long len = (long)std::strlen(text);
    long best = -1, matched = 0;
    int first = (unsigned char)text[0], prev = 0;
    void *result = nullptr;
    for (long n = 0; n < (long)cache.size(); n++) {
        const char *entry = cache[(size_t)n].text;
        bool stop = false;
        for (long i = 0; i < len; i++) {
            // The typed text holds no zero byte before len, so an entry's terminator always
            // mismatches and the loop cannot run past the 32-byte entry, however long the typed
            // text is.
            if (text[i] == entry[i]) {
                if (i >= matched) {
                    best = n;
                    result = cache[(size_t)n].row;
                    matched = i + 1;
                }
                continue;
            }
            // No later entry in the sorted cache can match more than the best.
            stop = i < matched && best >= 0 && best < n;
            break;
        }
        if (stop)
            break;
        int c0 = (unsigned char)entry[0];
        // No prefix matched so far, and the typed first character falls between two neighbours:
        // the later one is taken. With "A" and "D" entries, typing "c" picks the first "D".
        if (best < 0 && n > 0 && prev <= first && first <= c0) {
            best = n;
            result = cache[(size_t)n].row;
            matched = 0;
        }
        prev = c0;
    }
    if (best >= 0)
        return result;
    if (cache.empty())
        return nullptr;
    // A first character outside the cached range goes to the nearest end of the list.
    if (first <= (unsigned char)cache.front().text[0])
        return cache.front().row;
    if (first >= (unsigned char)cache.back().text[0])
        return cache.back().row;
    return nullptr;
}

// An empty buffer ends the type-ahead and drops the cache, so the next typing rebuilds it from the
// current rows. The result is 0 in every case, whether or not a row was selected.
long jdataview_keynavigate(t_jdataview *x, char *buffer)
{
    if (!x->searchcolumn)
        return 0;
    if (!buffer || !*buffer) {
        jdataview_freenavcache(x);
        return 0;
    }
    if (!x->navcache)
        jdataview_buildnavcache(x);
    if (void *row = jdataview_search(x, buffer)) {
        symbol *name = x->searchcolumn->name;
        jdataview_forcecellvisible(x, name, row);
        jdataview_selectcell(x, name, row);
    }
    return 0;
}

// ---- Row text ----

void jdataview_gettextinrows(t_jdataview *x, void **rows, char *separator, char **text)
{
    if (!rows)
        return;
    std::string out;
    char cell[kDataViewTextSize];
    // The row array has no count; a null pointer must end it.
    for (long r = 0; rows[r]; r++) {
        bool any = false;
        for (long c = 0; c < x->numcolumns; c++) {
            t_jcolumn *col = jdataview_getnthcolumn(x, c);
            if (!col)
                continue;
            jdataview_getcelltext(x, col->name, rows[r], cell, sizeof cell);
            if (!*cell)
                continue;
            // The separator goes only between cells that have text: "a", "" and "b" with "," give
            // "a,b" and a carriage return. A row without any text adds no line.
            if (any && separator)
                out += separator;
            out += cell;
            any = true;
        }
        if (any)
            out += '\r';
    }
    // *text is left untouched when there is nothing to return, so the caller must set it
    // beforehand. Otherwise it receives a sysmem block that the caller has to free.
    if (out.empty() || !text)
        return;
    auto *buf = (char *)sysmem_newptr((t_ptr_size)(out.size() + 1));
    if (!buf)
        return;
    std::memcpy(buf, out.c_str(), out.size() + 1);
    *text = buf;
}

// ---- Column layout ----

void jdataview_savecolumnwidths(t_jdataview *x, t_dictionary **d)
{
    if (!d)
        return;
    *d = dictionary_new();
    // Without a view the caller still receives the new dictionary, only empty.
    DataViewSink *v = jdataview_firstview(x);
    if (!v || !*d)
        return;
    // Width 0 stands for a hidden column, so its real width is not kept.
    for (const auto &h : v->getHeaderColumns())
        if (t_jcolumn *c = jdataview_id2column(x, h.id))
            dictionary_appendlong(*d, c->name, h.visible ? h.width : 0);
}

void jdataview_restorecolumnwidths(t_jdataview *x, t_dictionary *d)
{
    if (!d)
        return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return;
    // Names without a column in this view are skipped, and columns missing from the dictionary
    // keep their state. An entry of 80 shows the column at width 80; an entry of 0 hides it and
    // leaves its width alone.
    for (long i = 0; i < count; i++) {
        t_jcolumn *c = jdataview_getnamedcolumn(x, keys[i]);
        int64_t width = 0;
        if (!c || dictionary_getlong(d, keys[i], &width) != 0)
            continue;
        if (width) {
            jcolumn_setvisible(c, 1);
            jcolumn_setwidth(c, (long)width);
        } else {
            jcolumn_setvisible(c, 0);
        }
    }
    dictionary_freekeys(d, count, keys);
}
