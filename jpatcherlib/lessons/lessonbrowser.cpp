// The lesson browser: the sidebar view in which a user picks a lesson. It
// owns a locked patcher holding, for each of the three levels, a title and
// a "rectbar" of one coloured square per lesson (hovering one shows a
// bubble, clicking opens or downloads it), then a topic menu and the
// "lessonlist" of large rows. It hears the headmaster's
// "lesson_status_changed" and refreshes. Main thread.

#include "jpatcherlib/lessons/lessonbrowser.h"

#include "jpatcherlib/document/jpatcher_windows.h"
#include "jpatcherlib/lessons/LessonBubble.h"
#include "jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/lessonwindow.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/translation.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The levels run from 0 to 2 and match t_lesson's level. The same number indexes the titles, the
// browser's level records and the id given to each bar.
constexpr long kLevels = 3;
// Squares are 16 wide with a gap of 5, so square i begins at i * 21: square 3 covers 63 to 79.
// fill_bar and show_bubble both depend on this spacing.
constexpr double kSquare = 21;  // a square and the gap after it
const char *const kLevelTitles[kLevels] = {"Getting Started wth Kiv", "Building Projects",
                                           "Specialized Topics"};
// The colour of square state s (status + 1) is the bar's s-th colour.
const char *const kStateColours[] = {"lesson_todo",       "lesson_started", "calendar_success",
                                     "lesson_inprogress", "lesson_remote",  "lesson_downloading"};

// A square's index in the bar is the lesson's index in this vector. Hovering, clicking and
// getstate all turn one into the other, so the two must be filled together.
struct t_level {
    object *title;
    std::vector<t_lesson *> *lessons;
    object *bar;
};

// object_alloc runs no C++ constructors, so the vectors are held by pointer, made in
// lessonbrowser_new and deleted in lessonbrowser_free. The object header has to stay first, since
// the record is passed around as an object.
struct t_lessonbrowser {
    object ob;
    std::vector<t_lesson *> *filtered;
    object *patcher;
    object *view;
    // The view's last known x, y, width and height; layout falls back on it while there is no view
    // or the view has no width.
    double rect[4];
    object *holder;
    t_level levels[kLevels];
    object *topiclabel, *topicmenu, *list;
    object *ownerview;
    symbol *topic;  // the empty symbol: every topic
    LessonBubble *bubble;
};

kivclass *g_class = nullptr;

// The bar's states count from 1, so Not Started, code 0, is state 1.
long state_of(t_lesson *x)
{
    long code = LESSON_NOTSTARTED;
    lesson_getstatus(x, nullptr, &code);
    return code + 1;
}

// Makes a box in the browser's patcher from an attribute text and returns the object inside the
// box, or null. The format may hold one %s, which a fills.
object *make_box(t_lessonbrowser *x, const char *format, const char *a = "")
{
    object *box = newobject_sprintf(x->patcher, format, a);
    return box ? jbox_get_object(box) : nullptr;
}

void set_colour(object *box, const char *attr, t_jrgba c)
{
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(box, S(attr), 4, v);
}

// Collects the level's lessons in catalogue order and gives the bar a square for each. The vector
// is rebuilt even without a bar, because layout and getstate read it too.
void fill_bar(t_lessonbrowser *x, long level)
{
    t_level &l = x->levels[level];
    l.lessons->clear();
    // The first call, without a buffer, just asks for the count; the second fills an array of that
    // size.
    const long n = lessoncatalog_get(nullptr, 0);
    std::vector<t_lesson *> all((size_t)n);
    lessoncatalog_get(all.data(), n);
    for (t_lesson *lesson : all)
        if (lesson->level == level)
            l.lessons->push_back(lesson);
    if (!l.bar)
        return;
    for (size_t i = 0; i < l.lessons->size(); ++i) {
        char name[32];
        snprintf(name, sizeof name, "%ld", (long)i);
        atom a[4];
        // A square is named by its index and given its left and right edge: the third is "2" from
        // 42 to 58. The "set" that follows addresses it by that name and gives its state.
        atom_setsym(a, gensym(name));
        atom_setfloat(a + 1, (double)i * kSquare);
        atom_setfloat(a + 2, (double)i * kSquare + 16);
        atom_setlong(a + 3, -1);
        object_method_typed(l.bar, S("addrect"), 4, a, nullptr);
        atom_setlong(a + 1, state_of((*l.lessons)[i]));
        object_method_typed(l.bar, _sym_set, 2, a, nullptr);
    }
}

// Makes the boxes off the visible area at -100, -100; layout moves them into place. A box that
// can't be made leaves a null pointer and the others are still made.
void make_boxes(t_lessonbrowser *x)
{
    const char *font = lesson_systemfont();
    for (long i = 0; i < kLevels; ++i) {
        t_level &l = x->levels[i];
        l.title = make_box(x,
                           "@kivclass comment @patching_rect -100 -100 50 27 @fontsize 14 "
                           "@fontname \"%s\" @textcolor 1 1 1 1",
                           font);
        lesson_settext(l.title, str_tr(kLevelTitles[i]));
        l.bar = make_box(x, "@kivclass rectbar @patching_rect -100 -100 100 16 @expand 0 "
                            "@toggle 0 @showcaption 0 @normalheight 16 @playbutton 1 "
                            "@playcolor 0.9 0.9 0.9 1.0");
        if (!l.bar)
            continue;
        object_attr_setlong(l.bar, _sym_id, i);
        set_colour(l.bar, "bgcolor", {0, 0, 0, 0});
        const char *const colours[] = {"color", "color2", "color3", "color4", "color5", "color6"};
        for (int k = 0; k < 6; ++k)
            set_colour(l.bar, colours[k], lesson_colour(kStateColours[k]));
        // Brings the bar's click and track messages to lessonbrowser_notify, which finds the level
        // by comparing the sender with the bars.
        object_attach_byptr_register(x, l.bar, _sym_box);
        // Links the bar back to the browser, whose "getstate" method gives the state of a square
        // from level and index. The id set above is that level.
        object_attr_setobj(l.bar, S("statesupplier"), &x->ob);
        fill_bar(x, i);
    }
    x->topiclabel = make_box(x,
                             "@kivclass comment @patching_rect -100 -100 95 20 @fontsize 13 "
                             "@fontname \"%s\" @textcolor 0.8 0.8 0.8 1",
                             font);
    lesson_settext(x->topiclabel, str_tr("Filter by Topic:"));
    x->topicmenu = make_box(
        x, "@kivclass umenu @patching_rect -100 -100 150 20 @fontsize 13 @fontname \"%s\"", font);
    if (x->topicmenu)
        object_attach_byptr_register(x, x->topicmenu, _sym_box);
    x->list = make_box(x, "@kivclass lessonlist @patching_rect -100 -100 100 100");
    if (x->list)
        object_attr_setobj(x->list, S("browser"), &x->ob);
}

// On failure the patcher stays null and lessonbrowser_new gives the browser up, so make_boxes can
// count on having a patcher.
bool make_patcher(t_lessonbrowser *x)
{
    const t_jrgba bg = lesson_colour("browser_background");
    t_dictionary *d = dictionary_sprintf(
        "@defrect 600 100 250 600 @title \"lesson browser\" @bgcolor %.6f %.6f %.6f %.6f "
        "@presentation 0 @noedit 1 @toolbarid lessons",
        bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_toolwindow(d, &x->ob);
    return x->patcher != nullptr;
}

void show(object *box, bool visible) { jbox_set_hidden(box, visible ? 0 : 1); }

// Measures in the font the titles are made with. If the font can't be created the width is 0, and
// the title gets just its margins.
double text_width(const char *text, double size)
{
    double w = 0, h = 0;
    if (t_jfont *f = jfont_create(lesson_systemfont(), 0, 0, size)) {
        jfont_text_measure(f, text, &w, &h);
        jfont_destroy(f);
    }
    return w;
}

// Rebuilds the menu with "All" as item 0 and the topics after it, so topics[i] is item i + 1. With
// no topics the menu is left empty, and layout hides it.
void refill_topics(t_lessonbrowser *x, long count, symbol **topics)
{
    if (!x->topicmenu)
        return;
    symbol *was = x->topic;
    object_method(x->topicmenu, _sym_clear);
    if (count == 0)
        return;
    atom a;
    atom_setsym(&a, gensym(str_tr("All")));
    object_method_typed(x->topicmenu, _sym_append, 1, &a, nullptr);
    // Stays on item 0, "All", when the current topic is not among the topics.
    long chosen = 0;
    for (long i = 0; i < count; ++i) {
        atom_setsym(&a, topics[i]);
        object_method_typed(x->topicmenu, _sym_append, 1, &a, nullptr);
        if (topics[i] == was)
            chosen = i + 1;
    }
    // The menu keeps showing the topic the list is filtered by.
    atom_setlong(&a, chosen);
    object_method_typed(x->topicmenu, _sym_set, 1, &a, nullptr);
}

// Stacks the boxes from the top: title and bar of each level that has lessons, the topic row if
// there are topics, then the list in the height that is left. It reads the level vectors, so
// fill_bar must have run before.
void layout(t_lessonbrowser *x)
{
    if (x->view) {
        t_rect r{};
        // A failed query or a view with no width yet keeps the last good rectangle, so the boxes
        // are not squeezed to nothing.
        if (patcherview_get_rect(x->view, &r) == 0 && r.width > 0)
            x->rect[0] = r.x, x->rect[1] = r.y, x->rect[2] = r.width, x->rect[3] = r.height;
    }
    const double w = x->rect[2], h = x->rect[3];
    double y = 6;
    for (t_level &l : x->levels) {
        const bool any = !l.lessons->empty();
        show(l.title, any);
        show(l.bar, any);
        if (!any)
            continue;
        const char *title = l.title ? jbox_get_text(l.title) : "";
        // The comment keeps margins of its own round the text: without them
        // the title would wrap onto a second line.
        double left = 0, top = 0, right = 0, bottom = 0;
        if (object *field = l.title ? jbox_get_textfield(l.title) : nullptr)
            textfield_get_textmargins((t_textfield *)field, &left, &top, &right, &bottom);
        lesson_setrect(l.title, 15, y, text_width(title ? title : "", 14) + 5 + left + right, 27);
        lesson_setrect(l.bar, 20, y + 27, w - 20, 16);
        // Each level shown takes 46: 27 for the title, 16 for the bar and 3 between levels. An
        // empty level takes no room.
        y += 46;
    }
    long count = 0;
    symbol **topics = nullptr;
    lessontopics_getsorted(&count, &topics);
    refill_topics(x, count, topics);
    sysmem_freeptr(topics);
    // With three levels shown y is 6 + 3 * 46 = 144. The list then starts at 168 without topics
    // and at 208 with them, which in a view 600 high leaves it 432 or 392.
    double start = y + 24;
    show(x->topiclabel, count > 0);
    show(x->topicmenu, count > 0);
    if (count > 0) {
        lesson_setrect(x->topiclabel, 15, y + 24, 95, 20);
        lesson_setrect(x->topicmenu, 110, y + 23, 150, 20);
        start = y + 64;
    }
    lesson_setrect(x->list, 0, start, w, h - start > 0 ? h - start : 0);
}

// Refills the lessons the list shows, in catalogue order: all of them for the empty topic,
// otherwise those filed under the topic. The list box is not told here, so callers follow this
// with refresh_list or lessonbrowser_refresh.
void rebuild_filter(t_lessonbrowser *x)
{
    x->filtered->clear();
    const long n = lessoncatalog_get(nullptr, 0);
    std::vector<t_lesson *> all((size_t)n);
    lessoncatalog_get(all.data(), n);
    for (t_lesson *lesson : all)
        if (x->topic == _sym_nothing || lessontopics_contains(x->topic, lesson))
            x->filtered->push_back(lesson);
}

void refresh_list(t_lessonbrowser *x)
{
    if (x->list)
        object_method(x->list, _sym_refresh);
}

// The bars come first because layout hides a level whose vector is empty. The filtered lessons are
// not rebuilt here; the notify method does that itself before it calls this.
void lessonbrowser_refresh(t_lessonbrowser *x)
{
    for (long i = 0; i < kLevels; ++i)
        fill_bar(x, i);
    layout(x);
    refresh_list(x);
}

void close_bubble(t_lessonbrowser *x)
{
    delete x->bubble;
    x->bubble = nullptr;
}

// Compares pointers without following them. The check on sender keeps a null sender from matching
// a level whose bar could not be made.
long level_of(t_lessonbrowser *x, void *sender)
{
    for (long i = 0; i < kLevels; ++i)
        if (sender && x->levels[i].bar == sender)
            return i;
    return -1;
}

// The lesson under the bar's mouse, or null.
t_lesson *hovered(t_lessonbrowser *x, long level, long *index)
{
    // The bar's "mouseover" is the index of a square; one outside the vector, such as a negative
    // one, gives null. The index is handed back in both cases. level must be a valid level.
    const long i = (long)object_attr_getlong(x->levels[level].bar, S("mouseover"));
    const std::vector<t_lesson *> &l = *x->levels[level].lessons;
    *index = i;
    return i >= 0 && i < (long)l.size() ? l[(size_t)i] : nullptr;
}

void show_bubble(t_lessonbrowser *x, long level, long index, t_lesson *lesson, object *view)
{
    // One bubble at a time: the old one goes even when no new one can be placed.
    close_bubble(x);
    t_rect bar{};
    if (!view || jbox_get_patching_rect(x->levels[level].bar, &bar) != 0)
        return;
    // The point below the middle of the square, at the bar's lower edge. For square 2 of a bar at
    // x 20 that is 20 + 42 + 8 = 70. The view then turns it into screen coordinates, which the
    // bubble needs.
    double cx = bar.x + (double)index * kSquare + 8, cy = bar.y + bar.height;
    long sx = 0, sy = 0;
    object_method(view, _sym_canvastoscreen, &cx, &cy, &sx, &sy);
    x->bubble = new LessonBubble(lesson);
    x->bubble->showAt({(int)sx, (int)sy});
}

// Takes the messages of everything the browser is attached to: its patcher and view going, the
// view moving or showing, a choice in the topic menu, the mouse on a bar, and a lesson changing
// status.
void *lessonbrowser_notify(t_lessonbrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    const long level = level_of(x, sender);
    if (msg == _sym_free && sender == x->patcher) {
        // The boxes go with their patcher, so their pointers are dropped too. The vectors belong
        // to the browser and stay until it is freed.
        x->patcher = x->view = nullptr;
        for (t_level &l : x->levels)
            l.title = l.bar = nullptr;
        x->topiclabel = x->topicmenu = x->list = nullptr;
    } else if (msg == _sym_free && sender == x->view) {
        x->view = nullptr;
    } else if (msg == _sym_attr_modified && sender == x->view && data) {
        symbol *name = (symbol *)object_method(data, _sym_getname);
        if (name == _sym_rect) {
            layout(x);
        } else if (name == _sym_visible) {
            layout(x);
            // The filtered lessons are rebuilt when the view is shown, which also gives a new
            // browser its first ones: until then the list has nothing to show.
            if (patcherview_get_visible(x->view)) {
                rebuild_filter(x);
                refresh_list(x);
            }
        }
    } else if (msg == _sym_modified && sender && sender == x->topicmenu) {
        symbol *name = object_attr_getsym(x->topicmenu, S("activename"));
        // The menu gives the text of the chosen item, so "All" has to be compared in its
        // translated form, as refill_topics put it there. The empty symbol stands for it from here
        // on.
        x->topic = !name || name == gensym(str_tr("All")) ? _sym_nothing : name;
        rebuild_filter(x);
        refresh_list(x);
    } else if (level >= 0 && msg == S("rectbar_click")) {
        long index = -1;
        // hovered may give null between squares; lessonbrowser_activate ignores that.
        lessonbrowser_activate(hovered(x, level, &index));
    } else if (level >= 0 && msg == S("rectbar_track")) {
        long index = -1;
        if (t_lesson *lesson = hovered(x, level, &index))
            show_bubble(x, level, index, lesson, (object *)data);
        else
            close_bubble(x);
    } else if (msg == S("lesson_status_changed") && sender == headmaster_get()) {
        // Done before the refresh, whose last step makes the list read the filtered lessons again.
        rebuild_filter(x);
        lessonbrowser_refresh(x);
    }
    return nullptr;
}

// Replaces the browser's view: the old one is released first, and view stays null if there is no
// patcher or the new view can't be made. name is optional and passed on when given.
void lessonbrowser_makepatcherview(t_lessonbrowser *x, symbol *name)
{
    lesson_release(&x->ob, &x->view);
    if (!x->patcher)
        return;
    atom a[2];
    atom_setobj(a, x->patcher);
    if (name)
        atom_setsym(a + 1, name);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, name ? 2 : 1, a);
    if (!x->view)
        return;
    // Lets lessonbrowser_notify follow the view's rectangle, its visibility and its end.
    object_attach_byptr_register(x, x->view, _sym_nobox);
    object_attr_setobj(x->view, _sym_owner, &x->ob);
}

// Asks for the lesson's status at each call rather than keeping a copy. A level or index out of
// range gives 1, the state of a lesson not started.
long lessonbrowser_getstate(t_lessonbrowser *x, long level, long index)
{
    if (level < 0 || level >= kLevels)
        return 1;
    const std::vector<t_lesson *> &l = *x->levels[level].lessons;
    return index >= 0 && index < (long)l.size() ? state_of(l[(size_t)index]) : 1;
}

// The boxes by role: "title0" to "title2", "bar0" to "bar2", "topiclabel",
// "topicmenu" and "list"; null for another.
object *lessonbrowser_getbox(t_lessonbrowser *x, const char *role)
{
    // A null role becomes the empty string, which matches no box.
    const std::string r = role ? role : "";
    for (long i = 0; i < kLevels; ++i) {
        if (r == "title" + std::to_string(i))
            return x->levels[i].title;
        if (r == "bar" + std::to_string(i))
            return x->levels[i].bar;
    }
    return r == "topiclabel"  ? x->topiclabel
           : r == "topicmenu" ? x->topicmenu
           : r == "list"      ? x->list
                              : nullptr;
}

long lessonbrowser_updatecommand(t_lessonbrowser *, symbol *, long *) { return 1; }

void lessonbrowser_closesidebar(t_lessonbrowser *x)
{
    // ownerview is set from outside through the "ownerpatcherview" attribute; until then closing
    // the sidebar does nothing.
    if (x->ownerview)
        object_method(x->ownerview, S("closesidebar"));
}

// Stands behind "sidebarsearchbarenabler" and "titleenabler", so the browser accepts both messages
// without acting on them.
void lessonbrowser_nothing(t_lessonbrowser *) {}

// Also runs for a browser whose patcher could not be made. Its bars and menu were not created
// then, hence the checks before detaching.
void lessonbrowser_free(t_lessonbrowser *x)
{
    close_bubble(x);
    object_detach_byptr(x, headmaster_get());
    for (t_level &l : x->levels) {
        if (l.bar)
            object_detach_byptr(x, l.bar);
        delete l.lessons;
    }
    if (x->topicmenu)
        object_detach_byptr(x, x->topicmenu);
    // The view goes before the patcher it shows.
    lesson_release(&x->ob, &x->view);
    lesson_release(&x->ob, &x->patcher);
    delete x->filtered;
}

// The catalogue is loaded first because make_boxes fills the bars from it. The vectors must exist
// before that as well, since fill_bar writes into them.
void *lessonbrowser_new()
{
    lessoncatalog_load();
    auto *x = (t_lessonbrowser *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->filtered = new std::vector<t_lesson *>;
    for (t_level &l : x->levels)
        l.lessons = new std::vector<t_lesson *>;
    const double r[4] = {600, 100, 250, 600};
    std::copy(r, r + 4, x->rect);
    x->topic = _sym_nothing;
    object_attach_byptr_register(x, headmaster_get(), _sym_nobox);
    if (!make_patcher(x)) {
        object_free(x);
        return nullptr;
    }
    make_boxes(x);
    return x;
}

}  // namespace

// An object of another class, or null, counts as a browser with no lessons.
long lessonbrowser_filteredcount(object *browser)
{
    auto *x = browser && object_class(browser) == g_class ? (t_lessonbrowser *)browser : nullptr;
    return x ? (long)x->filtered->size() : 0;
}

t_lesson *lessonbrowser_filtered(object *browser, long i)
{
    const long n = lessonbrowser_filteredcount(browser);
    // The bound also guards the cast: for anything but a browser n is 0, so the right-hand part is
    // not reached.
    return i >= 0 && i < n ? (*((t_lessonbrowser *)browser)->filtered)[(size_t)i] : nullptr;
}

// Opens a local lesson or starts the download of a remote one. While a download is running a
// further click does nothing, so it isn't started twice.
void lessonbrowser_activate(t_lesson *x)
{
    if (!x)
        return;
    if (!x->remote)
        lesson_open(x);
    else if (!x->downloading)
        remotelesson_download(x);
}

// Gathers what one row of the list shows. The row is reset first, so a lesson without a dated
// status keeps an empty date rather than that of the row's last use.
void lessonbrowser_row(t_lesson *x, LessonRow *row)
{
    *row = LessonRow{};
    row->cover = lessoncover_get(x);
    row->title = x->title ? x->title->name : "";
    row->description = x->description ? x->description : "";
    // An estimate of 0 means none was given. Otherwise it is added to the text: "Basics" with 15
    // becomes "Basics (15 minutes)", with the word translated.
    if (x->estimatedtime != 0) {
        char text[512];
        snprintf(text, sizeof text, "%s (%ld %s)", row->description.c_str(), x->estimatedtime,
                 str_tr("minutes"));
        row->description = text;
    }
    t_datetime date{};
    if (lesson_getstatus(x, &date, &row->code)) {
        char text[512] = "";
        sysdateformat_formatdatetime(&date, 0, nullptr, text, sizeof text);
        row->date = text;
    }
    row->status = lesson_statustext(row->code);
    row->isnew = x->isnew != 0;
}

// Safe to call again: once g_class is set it returns at once. It has to run before
// lessonbrowser_new, which allocates from g_class.
void lessonbrowser_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("lessonbrowser", nullptr, as_method(lessonbrowser_free),
                            sizeof(t_lessonbrowser), nullptr, 0);
    class_addmethod(c, as_method(lessonbrowser_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonbrowser_makepatcherview), "makepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonbrowser_getstate), "getstate", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonbrowser_refresh), "refresh", 0);
    class_addmethod(c, as_method(lessonbrowser_getbox), "getbox", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonbrowser_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonbrowser_closesidebar), "closesidebar", 0);
    class_addmethod(c, as_method(lessonbrowser_nothing), "sidebarsearchbarenabler", 0);
    class_addmethod(c, as_method(lessonbrowser_nothing), "titleenabler", 0);
    // These attributes read and write the fields directly by offset, with no accessor, so a change
    // through them runs none of the browser's code.
    const struct {
        const char *name;
        long offset;
    } attrs[] = {{"view", (long)offsetof(t_lessonbrowser, view)},
                 {"ownerpatcherview", (long)offsetof(t_lessonbrowser, ownerview)}};
    for (const auto &a : attrs)
        class_addattr(
            c, (object *)attr_offset_new(a.name, _sym_object, 0, nullptr, nullptr, a.offset));
    class_register(_sym_nobox, c);
    g_class = c;
    lessonlist_initclass();
}

// Makes a browser and returns its view, not the browser itself, which can be reached through the
// view's owner attribute. The layout comes last because it needs the view's rectangle. The result
// is null if the browser or its view can't be made.
KIV_EXPORT object *lessonbrowser_getview(symbol *name)
{
    lessonbrowser_initclass();
    auto *x = (t_lessonbrowser *)lessonbrowser_new();
    if (!x)
        return nullptr;
    lessonbrowser_makepatcherview(x, name ? name : _sym_nothing);
    layout(x);
    return x->view;
}
