// The media categories of the file browser: audio files filtered by their
// length (read once per file through the sound-file reader), images, movies
// and snippets filtered by the collections that hold them. Each lists files
// of its kind by name; the image, movie and snippet owners remember their
// view in the simple preferences. Movie pictures and previews come from the
// interface layer through its hooks. Main thread only.

#include "kiv/categoryowner.h"

#include "core/filedb/collections.h"
#include "core/filedb/ownerbase.h"
#include "core/filedb/snippets.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/commonsyms.h"
#include "system/imagesize.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The 128 steps of the duration slider: the first 36 in tens of samples at
// 44.1 kHz (steps 5 and 6 alike), the rest in milliseconds.
const long kSteps[128] = {
    0,     1,     2,     3,     4,     6,     6,     7,     8,      9,      10,     20,    30,
    40,    50,    60,    70,    80,    90,    100,   120,   140,    160,    180,    200,   250,
    300,   350,   400,   450,   500,   550,   600,   650,   700,    800,    200,    225,   250,
    275,   300,   325,   350,   375,   400,   425,   450,   475,    500,    525,    550,   575,
    600,   650,   700,   750,   800,   850,   900,   950,   1000,   1050,   1100,   1150,  1200,
    1250,  1300,  1350,  1400,  1450,  1500,  1600,  1700,  1800,   1900,   2000,   2100,  2200,
    2300,  2400,  2500,  2600,  2700,  2800,  2900,  3000,  3250,   3500,   3750,   4000,  4250,
    4500,  4750,  5000,  5250,  5500,  5750,  6000,  6500,  7000,   7500,   8000,   8500,  9000,
    9500,  10000, 11000, 12000, 13000, 14000, 15000, 16000, 17000,  18000,  19000,  20000, 25000,
    30000, 35000, 40000, 50000, 60000, 70000, 80000, 90000, 300000, 600000, 1200000};

// The length in milliseconds of a step, 0 to 127.
double step_ms(long step) { return step < 36 ? kSteps[step] * 10000 / 44100. : kSteps[step]; }

// The slider's values last set, the start of the next audio owner's.
long g_slider[2] = {25, 75};

// Each name keys both the preference itself and its cached value in read_option, so read and write
// must use the same string.
const char *const kAudioOption = "audiobrowser_factorycontent";
const char *const kImageOption = "imagesbrowser_factorycontent";
const char *const kVideoOption = "videobrowser_factorycontent";

// The built-in-content preference of an owner, defined on first use.
char read_option(const char *name, const char *label)
{
    // The map lives on the heap and is not freed, because the preferences are given the address of
    // a value in it. A std::map does not move its entries when others are added, so that address
    // stays good.
    static std::map<std::string, char> *values = new std::map<std::string, char>;
    auto found = values->find(name);
    if (found == values->end()) {
        // The value stands at 1, built-in content listed, before its address is handed to the
        // preferences.
        found = values->emplace(name, 1).first;
        preferences_defineoption(name, label, "interface", &found->second, nullptr, 0);
    }
    return found->second;
}

// Stores the choice under the same name that read_option defines, so the next owner made starts
// from it.
void write_option(const char *name, const char *label, char value)
{
    // Called only for its side effect: the option has to be defined before a value is set on it.
    read_option(name, label);
    preferences_setchar(name, value);
}

// The file a record names by its folder and file name: 0 and its folder
// and name, or the path layer's error.
long locate_record(const char *folder, const char *file, short *path, char *name)
{
    // A null folder and a null or empty file name give -1 without asking the path layer. An empty
    // folder does go through, as "/file".
    if (!folder || !file || !*file)
        return -1;
    std::string full = std::string(folder) + "/" + file;
    return path_frompathname(full.c_str(), path, name);
}

// ---- Audio ----

struct t_audio_owner {
    // Stays the first member: the owner is cast to object * throughout, so the object's header has
    // to lie at its start.
    owner_attrs a;
    char include;  // built-in content listed
    // The low and the high handle, 0 to 127 counted from the bottom. The table of lengths runs the
    // other way, so a handle at v stands for step 127 - v.
    long slider[2];
    // The owner holds these dictionaries until audio_free. Rows get clones of them, and the
    // playing code reads the rate and the path from them.
    std::map<symbol *, t_dictionary *> *info;  // file name -> its facts
    object *browser;
    object *slider_box;
    std::vector<object *> *labels;
    object *toggle;
    object *comment;
    // The preview: a patcher of a player, the sound output, the position
    // sampler, its number box and the end-of-play object, made once.
    object *preview;
    object *player;
    object *output;
    // The number box itself, since its value is read with object_getvalueof.
    object *position_box;
    // In spite of the name, this is the bbbang object inside the box, not the box. The object is
    // what sends the notification, so audio_notify compares the sender with it.
    object *end_box;
    // Compared by pointer, which works because equal names give the same symbol. It is not null
    // after audio_new, so its name can be read without a test.
    symbol *current;  // the file playing or held, the empty symbol for none
    double position;  // ms
    double length;    // ms, 0 when unknown
    // Belongs to the interface layer. The owner only points at it, and drops the pointer in
    // audio_close.
    void *component;  // the play circle of the current file
    // While this is set, the next end-of-play notice is taken to be that of the file that was
    // replaced, and the new file stays current.
    char restart;     // the player was switched while a file played
    // Carries a refresh to the main thread. The clock below fires every 200 ms while a file is
    // current and only sets this element.
    t_qelem *update;
    t_clock *poll;
    // Holds the last statement of audio_basequery or audio_query. Both answer with a pointer into
    // it, so a statement is good only until the next one is built.
    char sql[4096];
    char details[1024];
};

kivclass *g_audio;
kivclass *g_bbbang;
}  // namespace

// Zero at start and outside the unnamed namespace. Each hook is tested before it is called, so the
// browser works with no interface layer, only without progress circles.
previewcomponent_hooks g_preview_hooks;

namespace {

void *audio_new(symbol *, symbol *)
{
    // The preview pointers, the clock and the control boxes are not set here, yet later code tests
    // them against null before anything assigns them. The allocation therefore has to come back
    // zeroed.
    auto *x = (t_audio_owner *)object_alloc(g_audio);
    if (!x)
        return nullptr;
    ownerbase_setattrs(&x->a, 22, 0, "Audio", "audio files", "kind:audio factory:true", "audiofile",
                       1);
    x->include = read_option(kAudioOption, "Audio Browser Built-in Content");
    x->slider[0] = g_slider[0];
    x->slider[1] = g_slider[1];
    x->info = new std::map<symbol *, t_dictionary *>;
    x->labels = new std::vector<object *>;
    x->current = _sym_nothing;
    return x;
}

// Null entries are passed over, so callers can list boxes that may not have been made. Only the
// vector is emptied: fields that pointed to the boxes are the caller's to clear.
void free_boxes(std::vector<object *> &boxes)
{
    for (object *box : boxes)
        if (box)
            object_free(box);
    boxes.clear();
}

void audio_freecontrols(t_audio_owner *x)
{
    // The labels are copied into this list, so x->labels still holds the dead pointers after
    // free_boxes and is cleared by itself below.
    std::vector<object *> boxes = {x->slider_box, x->toggle, x->comment};
    boxes.insert(boxes.end(), x->labels->begin(), x->labels->end());
    free_boxes(boxes);
    x->labels->clear();
    // Null boxes are what tells the layout methods to make new ones when the browser opens again.
    x->slider_box = x->toggle = x->comment = nullptr;
}

void audio_freepreview(t_audio_owner *x);

// The controls and the preview go first, while the facts and the containers they may still refer
// to exist. The dictionaries in the map are the owner's own and go with it.
void audio_free(t_audio_owner *x)
{
    audio_freecontrols(x);
    audio_freepreview(x);
    for (auto &entry : *x->info)
        object_free(entry.second);
    delete x->info;
    delete x->labels;
}

// Only statement 0 exists, and only until audio_finalize has run. Any other number, or a finalized
// owner, gets null. The answer is given twice, as the result and through sql.
void *audio_basequery(t_audio_owner *x, long n, char **sql)
{
    char *answer = nullptr;
    if (!x->a.finalized && n == 0)
        answer = ownerbase_copy(x->sql, sizeof x->sql,
                                "SELECT _filename, _path FROM _things WHERE _status = '' AND "
                                "_kind IS 'audiofile'");
    if (sql)
        *sql = answer;
    return answer;
}

// The file's length, channels, format and rate through the sound-file
// reader, kept under its name; a file that does not open is reported and
// left out (it is tried again by the next query).
void audio_baseresult(t_audio_owner *x, long, long, long count, char **fields)
{
    // The first row of a file name wins: a second folder with the same name adds nothing, and a
    // file already read is not opened again. The fields are _filename and _path, in the order of
    // audio_basequery.
    if (count < 2 || !fields[0] || x->info->count(gensym(fields[0])))
        return;
    std::string full = std::string(fields[1] ? fields[1] : "") + "/" + fields[0];
    short path = 0;
    char name[KIV_PATH_MAX];
    object *reader = (object *)object_new(_sym_nobox, gensym("jsoundfile"));
    // The tests run in order: locate_record fills path and name, which the open message then uses.
    // The reader answers null when it has opened the file.
    bool opened = reader && locate_record(fields[1], fields[0], &path, name) == 0 &&
                  object_method(reader, _sym_open, (void *)(intptr_t)path, (void *)name, nullptr,
                                nullptr) == nullptr;
    if (!opened) {
        object_error((object *)x, "audio browser: unable to open sound file [%s]", full.c_str());
        if (reader)
            object_free(reader);
        return;
    }
    // The reader returns its numbers in place of a pointer, so they are cast back. All of them
    // have to be asked before the reader is freed.
    auto ask = [&](const char *m) { return (long)(intptr_t)object_method(reader, gensym(m)); };
    long rate = ask("getsr"), channels = ask("getchannelcount");
    uint32_t format = (uint32_t)ask("getformat");
    double frames = (double)ask("getlength");
    object_free(reader);
    t_dictionary *d = dictionary_new();
    // Frames to milliseconds: 88200 frames at 44100 give 2000. A rate of 0 or less gives a length
    // of 0 instead of a division by zero.
    dictionary_appendfloat(d, gensym("duration"), rate > 0 ? frames * 1000. / rate : 0.);
    dictionary_appendlong(d, gensym("channels"), channels);
    dictionary_appendsym(d, gensym("format"), gensym(OSTypeString(format)));
    // The rate is kept beside the duration because audio_playlength needs both to get back to the
    // number of frames.
    dictionary_appendlong(d, _sym_sr, rate);
    // Where the row's file is: another folder on the search path may hold a
    // file of the same name.
    dictionary_appendsym(d, _sym_path, gensym(full.c_str()));
    (*x->info)[gensym(fields[0])] = d;
}

// From here audio_basequery answers null. None of the audio methods clears the flag, so the facts
// gathered once serve the owner for good.
void audio_finalize(t_audio_owner *x) { x->a.finalized = 1; }

// Builds the list of tabs as an array of dictionaries, which pass to the caller inside *out and
// are not freed here.
void audio_filtertab(t_audio_owner *, t_dictionary **out)
{
    if (!out)
        return;
    // Lengths in milliseconds. A max of 0 means no upper limit, and 0 for both means every length,
    // which is how audio_filter reads these two keys.
    struct tab {
        const char *label;
        double min, max;
    };
    static const tab kTabs[] = {{"All", 0, 0},         {"Impulses", 0, 1000},
                                {"Hits", 1000, 2000},  {"Samples", 2000, 3000},
                                {"Loops", 3000, 5000}, {"Recordings", 5000, 0}};
    // The six here, in the loop and in the append below have to match the number of entries in
    // kTabs.
    std::vector<atom> atoms(6);
    for (size_t i = 0; i < 6; ++i) {
        t_dictionary *t = dictionary_new();
        dictionary_appendsym(t, _sym_label, gensym_tr(kTabs[i].label));
        dictionary_appendfloat(t, gensym("minduration"), kTabs[i].min);
        dictionary_appendfloat(t, gensym("maxduration"), kTabs[i].max);
        atom_setobj(&atoms[i], t);
    }
    *out = dictionary_new();
    dictionary_appendatoms(*out, gensym("tabs"), 6, atoms.data());
    dictionary_appendlong(*out, gensym("defaultvalue"), 0);
}

// Keeps an index inside kSteps. Slider values come in from a box and label indexes from callers,
// so neither is taken to be in range.
long clamp_step(long v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

// Whatever the tab, the lengths under the slider: its top value is the
// shortest length, its bottom the longest.
void audio_oucdictionary(t_audio_owner *x, long, long, t_dictionary **out)
{
    if (!out)
        return;
    *out = dictionary_new();
    // With the starting handles 25 and 75, the shortest length is step 127 - 75 = 52, which is 600
    // ms, and the longest is step 127 - 25 = 102, which is 8500 ms.
    dictionary_appendfloat(*out, gensym("minduration"), step_ms(127 - clamp_step(x->slider[1])));
    dictionary_appendfloat(*out, gensym("maxduration"), step_ms(127 - clamp_step(x->slider[0])));
}

// The statement narrows by name and by the built-in-content option only. The length limits are
// applied afterwards, row by row, in audio_filter, which expects the file name in the first column
// and the name to show in the second.
void *audio_query(t_audio_owner *x, symbol *text, t_dictionary *, char **sql)
{
    char name[1024], factory[256];
    ownerbase_copy(name, sizeof name, categoryowner_likecondition("_filename", text, 0));
    ownerbase_copy(factory, sizeof factory, categoryowner_pathcondition(x->include));
    std::string statement =
        "SELECT _filename, _name FROM _things WHERE _status = '' AND _kind IS 'audiofile' " +
        std::string(name) + " " + factory + " ORDER BY _name COLLATE NOCASE";
    char *answer = ownerbase_copy(x->sql, sizeof x->sql, statement);
    if (sql)
        *sql = answer;
    return answer;
}

// A missing dictionary or key gives 0, which audio_filter takes as no limit.
double extra_float(t_dictionary *extra, const char *key)
{
    double v = 0;
    if (extra)
        dictionary_getfloat(extra, gensym(key), &v);
    return v;
}

// Decides whether a row is shown and fills in what it shows. It needs the facts gathered by
// audio_baseresult: a file without them, such as one that did not open, is hidden whatever the
// limits.
void audio_filter(t_audio_owner *x, long, long count, char **fields, t_dictionary *extra,
                  char **display, char *skip, t_dictionary **metadata, symbol **kind)
{
    auto found = count > 0 && fields[0] ? x->info->find(gensym(fields[0])) : x->info->end();
    double min = extra_float(extra, "minduration"), max = extra_float(extra, "maxduration");
    double d = 0;
    if (found != x->info->end())
        dictionary_getfloat(found->second, gensym("duration"), &d);
    // The lower limit is included and the upper one is not: with limits 1000 and 2000, a file of
    // 1000 ms is listed and one of 2000 ms is not.
    bool listed =
        found != x->info->end() && ((min == 0 && max == 0) || (d >= min && (max == 0 || d < max)));
    if (skip)
        *skip = listed ? 0 : 1;
    // A hidden row leaves display, metadata and kind as the caller had them.
    if (!listed)
        return;
    // Points into the row's own fields, so it lasts no longer than they do.
    if (display)
        *display = count > 1 && fields[1] ? fields[1] : fields[0];
    if (kind)
        *kind = _sym_audiofile;
    // The row gets a clone, since the map keeps its own dictionary until audio_free.
    if (metadata)
        *metadata = dictionary_clone(found->second);
}

// Gives the dictionary inside the row, not a copy, or null if there is none.
// gallery_readdimensions depends on this when it stores an image's size there.
t_dictionary *row_metadata(t_dictionary *item)
{
    object *m = nullptr;
    if (item && dictionary_getdictionary(item, _sym_metadata, &m) == 0)
        return (t_dictionary *)m;
    return nullptr;
}

// The text is markup, so names and formats are escaped before they go in. A row without metadata
// reads as 0.0 seconds and 0 Channels.
void audio_makedetails(t_audio_owner *x, t_dictionary *item, char **text, char *mustfree)
{
    symbol *file = ownerbase_selection(item, "filename", _sym_nothing);
    t_dictionary *m = row_metadata(item);
    symbol *format = ownerbase_selection(m, "format", gensym("Unknown"));
    double duration = 0;
    int64_t channels = 0;
    if (m) {
        dictionary_getfloat(m, gensym("duration"), &duration);
        dictionary_getlong(m, gensym("channels"), &channels);
    }
    char line[256];
    std::string details = "Name: " + ownerbase_markupescape(file->name) + "<br/><br/>";
    // The stored duration is in milliseconds: 2345 shows as 2.3 seconds.
    snprintf(line, sizeof line, "Format: %s<br/>Length: %.1f seconds<br/>",
             ownerbase_markupescape(format->name).c_str(), duration / 1000.);
    details += line;
    if (channels == 1)
        details += "Mono";
    else if (channels == 2)
        details += "Stereo";
    else {
        snprintf(line, sizeof line, "%d Channels", (int)channels);
        details += line;
    }
    if (text)
        *text = ownerbase_copy(x->details, sizeof x->details, details);
    // The text lives in the owner's own buffer, so the caller must not free it. The next call
    // overwrites it.
    if (mustfree)
        *mustfree = 0;
}

void audio_optionlayout(t_audio_owner *x, object *browser, object *patcher, object *, double *rect)
{
    // Remembered because audio_notify has to tell the browser to query again when a control
    // changes.
    x->browser = browser;
    ownerbase_optioncontrol(patcher, rect, "Include Built-in Content", x->include, &x->toggle,
                            &x->comment, (object *)x);
}

// Runs at each layout. The first call with a patcher makes the slider and its labels; once the
// slider exists, a call only gives it the new rectangle.
void audio_filtertablayout(t_audio_owner *x, object *browser, object *patcher, object *,
                           double *rect)
{
    x->browser = browser;
    if (!rect)
        return;
    double left = rect[0], top = rect[1], width = rect[2], height = rect[3];
    if (x->slider_box) {
        double r[4] = {left, top, 30, height};
        object_attr_setdouble_array(x->slider_box, _sym_patching_rect, 4, r);
        return;
    }
    if (!patcher)
        return;
    x->slider_box = newobject_sprintf(patcher,
                                      "@kivclass rslider @patching_rect %.2f %.2f %.2f %.2f "
                                      "@bgcolor 0 0 0 0 @fgcolor 0.596 0.62 0.33 1. "
                                      "@bordercolor 1. 1. 1. 1.",
                                      left, top, 30., height);
    if (x->slider_box) {
        atom values[2];
        // The range is set before the owner attaches itself below, so this first set does not come
        // back to audio_notify and start a query.
        atom_setlong(values, x->slider[0]);
        atom_setlong(values + 1, x->slider[1]);
        object_method_typed(x->slider_box, _sym_set, 2, values, nullptr);
        object_attach_byptr(x, x->slider_box);
    }
    // A label sits as far down as its step is along the table, centred in a box 20 high. In a
    // slider 254 high, step 111 is centred 222 below the top and reads "16 seconds"; step 15 near
    // the top reads "600 samples".
    for (long index : {15L, 39L, 63L, 87L, 111L}) {
        std::string label = audio_durationlabel(index);
        object *c = newobject_sprintf(
            patcher,
            "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s "
            "@textcolor patcherbrowser_results_textcolor @text \"%s\"",
            left + 32, top + index / 127. * height - 10, width - 32, 20.,
            preferences_defaultsystemfontname()->name, label.c_str());
        if (c)
            x->labels->push_back(c);
    }
}

// ---- The audio preview ----

// The object an object box holds: what the preview sends its messages to.
object *box_object(object *box)
{
    return box ? (object *)object_attr_getobj(box, _sym_object) : nullptr;
}

// The connect message takes the source box, its outlet, the target box and its inlet, in this
// order. These are the boxes themselves, not the objects inside them.
void preview_connect(object *patcher, object *from, long outlet, object *to, long inlet)
{
    atom a[4];
    atom_setobj(a, from);
    atom_setlong(a + 1, outlet);
    atom_setobj(a + 2, to);
    atom_setlong(a + 3, inlet);
    object_method_typed(patcher, _sym_connect, 4, a, nullptr);
}

// Declared ahead because audio_makepreview hands both functions to the queue element and the clock
// it makes.
void audio_update(t_audio_owner *x);
void audio_poll(t_audio_owner *x);

// True means the patcher, the queue element and the clock all have been set up, which audio_resume
// relies on. If the patcher cannot be made it answers false, and the next call tries again.
bool audio_makepreview(t_audio_owner *x)
{
    if (x->preview)
        return true;
    t_dictionary *d = dictionary_sprintf("@defrect 0 0 100 100 @title preview @isolateaudio 1");
    atom a;
    atom_setobj(&a, d);
    x->preview = d ? (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 1, &a) : nullptr;
    // The dictionary only describes the patcher, so it goes whether or not the patcher was made.
    if (d)
        object_free(d);
    if (!x->preview)
        return false;
    object *player =
        newobject_sprintf(x->preview, "@kivclass newobj @patching_rect 0 0 100 15 @text "
                                      "\"sfplay~ 2 120000 1\"");
    object *output =
        newobject_sprintf(x->preview, "@kivclass newobj @patching_rect 0 20 100 15 @text dac~");
    object *sampler =
        newobject_sprintf(x->preview, "@kivclass newobj @patching_rect 0 40 100 15 @text "
                                      "\"snapshot~ 200\"");
    x->position_box = newobject_sprintf(x->preview, "@kivclass flonum @patching_rect 0 60 100 15");
    object *end =
        newobject_sprintf(x->preview, "@kivclass newobj @patching_rect 0 80 100 15 @text bbbang");
    // The player's first two outlets carry the sound. The third carries the position, which the
    // sampler turns into numbers for the number box, and the fourth bangs at the end of the file.
    preview_connect(x->preview, player, 0, output, 0);
    preview_connect(x->preview, player, 1, output, 1);
    preview_connect(x->preview, player, 2, sampler, 0);
    preview_connect(x->preview, sampler, 0, x->position_box, 0);
    preview_connect(x->preview, player, 3, end, 0);
    // Messages go to the objects inside the boxes. The number box is used as it is.
    x->player = box_object(player);
    x->output = box_object(output);
    x->end_box = box_object(end);
    // A missing player is reported, but the preview stays: send_player passes over a null target,
    // so later calls do nothing for it.
    if (!x->player || !x->output)
        object_error((object *)x, "audio browser: the preview player is missing");
    // Only a registered object tells its clients.
    if (x->position_box)
        object_attach_byptr_register(x, x->position_box, _sym_nobox);
    if (x->end_box)
        object_attach_byptr_register(x, x->end_box, _sym_nobox);
    x->update = qelem_new(x, as_method(audio_update));
    x->poll = clock_new(x, as_method(audio_poll));
    return true;
}

// Without the patcher or without a make hook the answer is null, both as the result and through
// component.
void *audio_createpreviewcomponent(t_audio_owner *x, object *, void **component)
{
    void *made =
        audio_makepreview(x) && g_preview_hooks.make ? g_preview_hooks.make((object *)x) : nullptr;
    if (component)
        *component = made;
    return made;
}

// A message to one of the preview's objects; n < 0 sends no number.
void send_player(object *to, const char *selector, long n = -1)
{
    // Lets callers send without checking. audio_close, for one, runs on owners whose preview was
    // not made.
    if (!to)
        return;
    atom a;
    atom_setlong(&a, n);
    object_method_typed(to, gensym(selector), n < 0 ? 0 : 1, &a, nullptr);
}

// The audio system's rate: what the object bound to "dsp" answers.
double audio_samplerate()
{
    // The method is looked up before it is called, and a rate of 0 or less is refused, because
    // audio_playlength divides by the answer. In those cases 44100 stands in.
    object *dsp = (object *)_sym_dsp->thing;
    atom result = {};
    if (dsp && object_getmethod(dsp, gensym("getsr")) &&
        object_method_typed(dsp, gensym("getsr"), 0, nullptr, &result) == 0 &&
        atom_getfloat(&result) > 0)
        return atom_getfloat(&result);
    return 44100;
}

// The file's length as it plays (frames at the audio system's rate): from
// the facts read for the browser, else from the file; 0 when neither has
// it, which leaves the preview without progress.
double audio_playlength(t_audio_owner *x, symbol *file)
{
    double frames = 0;
    auto found = x->info->find(file);
    if (found != x->info->end()) {
        double duration = 0;
        int64_t rate = 0;
        dictionary_getfloat(found->second, gensym("duration"), &duration);
        dictionary_getlong(found->second, _sym_sr, &rate);
        // Undoes the conversion made when the file was read: 2000 ms at 48000 is 96000 frames
        // again.
        frames = duration * (double)rate / 1000.;
    } else {
        char name[KIV_PATH_MAX];
        short path = 0;
        t_fourcc type = 0;
        snprintf(name, sizeof name, "%s", file->name);
        // A name with a slash is taken as a full path; a bare name is looked for on the search
        // path. Either way path and name end up in the form the reader opens.
        long located = strchr(file->name, '/')
                           ? path_frompathname(file->name, &path, name)
                           : locatefile_extended(name, &path, &type, nullptr, 0);
        object *reader = (object *)object_new(_sym_nobox, gensym("jsoundfile"));
        // When the file is not found or does not open, frames stays 0 and so does the length.
        if (located == 0 && reader &&
            object_method(reader, _sym_open, (void *)(intptr_t)path, (void *)name, nullptr,
                          nullptr) == nullptr)
            frames = (double)(intptr_t)object_method(reader, gensym("getlength"));
        if (reader)
            object_free(reader);
    }
    // The frames are timed at the system's rate, not the file's: 96000 frames last 2000 ms at
    // 48000 but about 2177 ms at 44100. The position is compared with this length.
    return frames * 1000. / audio_samplerate();
}

void audio_resetcomponent(void *component)
{
    if (component && g_preview_hooks.reset)
        g_preview_hooks.reset(component);
}

// The row's file as the database found it, else its name for the search path.
symbol *audio_wherefile(t_audio_owner *x, symbol *file)
{
    auto found = x->info->find(file);
    symbol *where = nullptr;
    if (found != x->info->end() && dictionary_getsym(found->second, _sym_path, &where) == 0 &&
        where && *where->name)
        return where;
    return file;
}

// Starts or continues a row's file. For the current file it continues from the pause, or starts
// from the top if the position is 0. For another file it turns the output on, opens and starts the
// file, and moves the progress display to the new component.
void audio_resume(t_audio_owner *x, symbol *file, void *component)
{
    if (!file || !audio_makepreview(x))
        return;
    x->restart = 0;
    if (file == x->current) {
        if (x->position != 0)
            send_player(x->player, "resume");
        else
            send_player(x->player, "int", 1);
    } else {
        send_player(x->output, "int", 1);
        // Has to look at the old current file before it is replaced below. If one was loaded, its
        // end-of-play notice may still arrive and must not be taken for the new file's end.
        if (*x->current->name)
            x->restart = 1;
        x->current = file;
        if (x->player) {
            atom a;
            // The player opens the full path when the facts have one, while x->current keeps the
            // row's bare name, because that is what the next call compares.
            atom_setsym(&a, audio_wherefile(x, file));
            object_method_typed(x->player, _sym_open, 1, &a, nullptr);
        }
        send_player(x->player, "int", 1);
        x->position = 0;
        x->length = audio_playlength(x, file);
        // The component that showed the former file goes back to its start, unless the same one
        // now shows the new file.
        if (x->component && x->component != component)
            audio_resetcomponent(x->component);
        x->component = component;
    }
    // Starts the reading of the position. audio_update winds the clock again for as long as a file
    // is current.
    clock_fdelay(x->poll, 200);
}

// The current file and the position stay as they are, which is how audio_resume knows to continue
// instead of starting over.
void audio_pause(t_audio_owner *x) { send_player(x->player, "pause"); }

// The clock goes before the queue element it sets, and both before the boxes they read. The fields
// are not cleared, so this serves only the end of the owner; audio_close keeps the preview for the
// next opening.
void audio_freepreview(t_audio_owner *x)
{
    if (x->poll)
        clock_free(x->poll);
    if (x->update)
        qelem_free(x->update);
    if (!x->preview)
        return;
    // The sound device stops before the boxes it plays go.
    send_player(x->output, "int", 0);
    // The owner stops being a client of these objects before the patcher, which holds them, is
    // freed.
    if (x->position_box)
        object_detach_byptr(x, x->position_box);
    if (x->end_box)
        object_detach_byptr(x, x->end_box);
    object_free(x->preview);
}

// The position the number box holds; answers whether it moved.
bool audio_takeposition(t_audio_owner *x)
{
    // The atoms come back in memory allocated for the caller, so they are freed here whatever the
    // outcome. A value equal to the last one counts as not moved, which spares audio_notify a
    // refresh.
    long argc = 0;
    atom *argv = nullptr;
    bool moved = false;
    if (x->position_box && object_getvalueof(x->position_box, &argc, &argv) == 0 && argc >= 1 &&
        atom_getfloat(argv) != x->position) {
        x->position = atom_getfloat(argv);
        moved = true;
    }
    if (argv)
        sysmem_freeptr(argv);
    return moved;
}

// The preview component shows the position; with no file current it starts
// over. The number box tells no one of a value that arrives through its
// inlet, so while a file is current the position is also read every 200 ms.
void audio_update(t_audio_owner *x)
{
    // Comes first, so the progress below is worked out from the position of this moment.
    audio_takeposition(x);
    if (x->component) {
        x->restart = 0;
        // Progress runs from 0 to 1: 500 ms of 2000 gives 0.25. It is held at 1 if the position
        // passes the computed length, and an unknown length gives 0.
        if (g_preview_hooks.setprogress)
            g_preview_hooks.setprogress(x->component,
                                        x->length > 0 ? std::min(1., x->position / x->length) : 0);
        // The current file is empty once playing has ended, so this puts the display back after
        // the last progress was drawn.
        if (!*x->current->name)
            audio_resetcomponent(x->component);
    }
    // With no file current the clock is not wound again, so the reading stops by itself after the
    // end of play or a close.
    if (*x->current->name)
        clock_fdelay(x->poll, 200);
}

// The clock may run on the scheduler's thread: it only hands over to the
// main thread.
void audio_poll(t_audio_owner *x) { qelem_set(x->update); }

// Sorts notices by sender. The sender is tested against null first, since the boxes it is compared
// with may be null too and would otherwise match.
void audio_notify(t_audio_owner *x, symbol *, symbol *message, object *sender, void *)
{
    // Comes before the test for the modified message, because the end-of-play object sends a
    // message of its own.
    if (sender && sender == x->end_box) {
        // An end that belongs to a replaced file only clears the restart mark; otherwise nothing
        // is playing any more. The refresh then goes through the queue element to the main thread.
        if (!x->restart)
            x->current = _sym_nothing;
        x->restart = 0;
        qelem_set(x->update);
        return;
    }
    if (message != _sym_modified || !sender)
        return;
    if (sender == x->position_box) {
        if (audio_takeposition(x))
            qelem_set(x->update);
    } else if (sender == x->slider_box) {
        long argc = 0;
        atom *argv = nullptr;
        object_getvalueof(sender, &argc, &argv);
        // Both handles are needed. They are stored in g_slider as well, so the next audio owner
        // made opens with the same range.
        if (argc >= 2) {
            g_slider[0] = x->slider[0] = atom_getlong(argv);
            g_slider[1] = x->slider[1] = atom_getlong(argv + 1);
        }
        if (argv)
            sysmem_freeptr(argv);
        // The range reaches the browser through audio_oucdictionary and not through the statement.
        // The toggle below, in contrast, changes the statement of audio_query.
        if (x->browser)
            object_method(x->browser, gensym("initquery"));
    } else if (sender == x->toggle) {
        x->include = (char)ownerbase_getcheck(sender);
        write_option(kAudioOption, "Audio Browser Built-in Content", x->include);
        if (x->browser)
            object_method(x->browser, gensym("sendquery"));
    }
}

// Stops the sound and forgets the file, but keeps the preview patcher for the next opening. With
// no current file, audio_update no longer winds the clock; with no component, it leaves the
// interface layer alone.
void audio_close(t_audio_owner *x)
{
    send_player(x->player, "pause");
    send_player(x->output, "int", 0);
    audio_freecontrols(x);
    x->component = nullptr;
    x->position = 0;
    x->current = _sym_nothing;
}

// "bbbang": the preview's end-of-play object tells the objects attached to
// it of each bang.
void bbbang_bang(object *x) { object_notify(x, gensym("bbbang"), nullptr); }

void *bbbang_new(void) { return object_alloc(g_bbbang); }

// ---- Images and snippets ----

enum gallery_kind { GALLERY_IMAGE, GALLERY_SNIPPET, GALLERY_VIDEO };

// One structure serves three classes, and the shared methods branch on which. Values of
// gallery_kind also index g_gallery, kViewPrefs and kGalleryOptions, so those arrays must keep the
// order of the enumeration.
struct t_gallery_owner {
    owner_attrs a;
    // Exposed as an attribute by its offset in define_gallery. gallery_close writes it to the
    // preferences and remembered_view reads it back.
    symbol *results_classname;
    gallery_kind which;
    char include;  // built-in content listed (images, movies)
    // Set by gallery_close and cleared by gallery_finalize. It decides whether a change of the
    // collections is acted on at once.
    char closed;
    // The collections changed while the browser was open; the lists are rebuilt after it closes.
    char reset_pending;
    std::vector<std::string> *names[2];  // collections; images: without, with built-in content
    std::string *domain;                 // snippets: the class name space's clause
    // The hooks get the address of this field, so that they can fill it in. gallery_close and
    // gallery_free release it.
    void *preview;                       // movies: the interface layer's, made on first use
    object *browser;
    object *toggle;
    object *comment;
    char sql[4096];
    // Holds the name shown for the row last filtered, and is overwritten by the next row.
    char name[512];
    char details[2048];
};

kivclass *g_gallery[3];
}  // namespace

// Zero until video_setpreviewhooks is called. Each hook is tested before use, so movies can be
// listed without pictures or playing.
moviepreview_hooks g_movie_hooks;

namespace {

const char *const kViewPrefs[3] = {"image_categoryowner_resultsclass",
                                   "snippet_categoryowner_resultsclass",
                                   "video_categoryowner_resultsclass"};

// The built-in-content option of the kinds that have one.
struct gallery_option {
    const char *name, *label;
};
// The null name of the snippets' entry is what has_option looks for.
const gallery_option kGalleryOptions[3] = {{kImageOption, "Images Browser Built-in Content"},
                                           {nullptr, nullptr},
                                           {kVideoOption, "Video Browser Built-in Content"}};

// Images and movies list files of the application too, on the option.
bool has_option(gallery_kind which) { return kGalleryOptions[which].name != nullptr; }

// Falls back to the photo grid when there are no preferences, no entry, or an empty one.
symbol *remembered_view(gallery_kind which)
{
    symbol *s = nullptr;
    t_dictionary *prefs = simpleprefs_dictionary();
    if (prefs && dictionary_getsym(prefs, gensym(kViewPrefs[which]), &s) == 0 && s && *s->name)
        return s;
    return gensym("photogrid");
}

// Chooses snippets by the text in their _meta column. Every name other than the two tested here
// gets the snippets that have no _meta at all.
std::string domain_clause(symbol *name)
{
    if (name == gensym("dsp.morl"))
        return "AND (_meta LIKE '%: \"morlaudio\"%') ";
    if (name == gensym("rvl.morl"))
        return "AND (_meta LIKE '%: \"morlravlen\"%') ";
    return "AND (_meta IS NULL) ";
}

// The kind is fixed at compile time, so each class has its own constructor. The name argument
// matters for snippets only, where it selects the clause added to their statements.
template <gallery_kind K> void *gallery_new(symbol *, symbol *name)
{
    auto *x = (t_gallery_owner *)object_alloc(g_gallery[K]);
    if (!x)
        return nullptr;
    if (K == GALLERY_IMAGE)
        ownerbase_setattrs(&x->a, 20, 60, "Images", "image files", "kind:image factory:true",
                           "imagefile", 0);
    else if (K == GALLERY_VIDEO)
        ownerbase_setattrs(&x->a, 20, 60, "Videos", "videos", "kind:video factory:true",
                           "videofile", 1);
    else
        ownerbase_setattrs(&x->a, 20, 60, "Snippets", "snippets", "kind:snippet factory:true",
                           "snippetfile", 0);
    x->which = K;
    x->results_classname = remembered_view(K);
    // A kind without the option is set to 1, a value gallery_tabnames does not look at for it.
    x->include = has_option(K) ? read_option(kGalleryOptions[K].name, kGalleryOptions[K].label) : 1;
    x->names[0] = new std::vector<std::string>;
    x->names[1] = new std::vector<std::string>;
    x->domain = new std::string(K == GALLERY_SNIPPET ? domain_clause(name) : "");
    // Being attached to the manager is what brings changes of the collections to gallery_notify.
    // If no manager is bound to the symbol yet, the owner gets none.
    if (object *manager = (object *)gensym("##collectionmanager##")->thing)
        object_attach_byptr(x, manager);
    return x;
}

// Detaching comes first, so no notice of the collections reaches the owner while its lists are
// being deleted. After a close the boxes and the preview are null and are not released twice.
void gallery_free(t_gallery_owner *x)
{
    if (object *manager = (object *)gensym("##collectionmanager##")->thing)
        object_detach_byptr(x, manager);
    std::vector<object *> boxes = {x->toggle, x->comment};
    free_boxes(boxes);
    if (x->preview && g_movie_hooks.release)
        g_movie_hooks.release(x->preview);
    delete x->names[0];
    delete x->names[1];
    delete x->domain;
}

// Empties both lists and clears the finalized mark, so that gallery_basequery gives statements
// again and the names are gathered anew. An owner that is not finalized is left as it is.
void gallery_reset(t_gallery_owner *x)
{
    x->reset_pending = 0;
    if (!x->a.finalized)
        return;
    x->names[0]->clear();
    x->names[1]->clear();
    x->a.finalized = 0;
}

// Gives the statements that gather collection names. Images and movies have two, number 0 without
// built-in content and number 1 with it; snippets have one. The same number picks the list that
// gallery_baseresult fills.
void *gallery_basequery(t_gallery_owner *x, long n, char **sql)
{
    std::string statement;
    // A finalized owner leaves the statement empty, which becomes a null answer below.
    if (x->a.finalized) {
    } else if (x->which == GALLERY_IMAGE && (n == 0 || n == 1)) {
        char factory[256];
        // The statement's number doubles as the built-in-content switch: 0 leaves it out, 1
        // includes it.
        ownerbase_copy(factory, sizeof factory, categoryowner_pathcondition(n));
        statement = "SELECT DISTINCT _filename FROM _things WHERE (_filename IS NOT NULL AND "
                    "(_status IS '') AND _kind IN ('imagefile', 'vectorimagefile') AND _kind NOT "
                    "IN ('folder', 'application') " +
                    std::string(factory) + ")";
    } else if (x->which == GALLERY_VIDEO && (n == 0 || n == 1)) {
        char factory[256];
        ownerbase_copy(factory, sizeof factory, categoryowner_pathcondition(n));
        statement = "SELECT DISTINCT _filename FROM _things WHERE _kind IS 'moviefile' AND _path "
                    "NOT LIKE '%lesson%' AND _status = '' " +
                    std::string(factory);
    } else if (x->which == GALLERY_SNIPPET && n == 0) {
        statement = "SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS "
                    "'snippetfile' AND _path NOT LIKE 'OQZ:/snippets/%'  " +
                    *x->domain + ") ";
    }
    char *answer = statement.empty() ? nullptr : ownerbase_copy(x->sql, sizeof x->sql, statement);
    if (sql)
        *sql = answer;
    return answer;
}

// Adds the collections holding a file, each name once however many files share it. The caller
// passes a bare file name, as collections are looked up by name and not by folder.
void add_collections(std::vector<std::string> &names, const char *file)
{
    t_linklist *list = linklist_new();
    // The list holds symbols, which are not objects to be freed, so it is marked as holding plain
    // data before it is filled and freed.
    linklist_flags(list, CONTAINER_FLAG_DATA);
    collectionindex_collectionsof(nullptr, file, list);
    for (long i = 0, n = linklist_getsize(list); i < n; ++i) {
        std::string s = ((symbol *)linklist_getindex(list, i))->name;
        if (std::find(names.begin(), names.end(), s) == names.end())
            names.push_back(s);
    }
    object_free(list);
}

void gallery_baseresult(t_gallery_owner *x, long n, long, long count, char **fields)
{
    if (count < 1 || !fields[0])
        return;
    if (has_option(x->which)) {
        // Rows of statement 1 go to the list with built-in content, all others to the list
        // without.
        add_collections(*x->names[n == 1 ? 1 : 0], fields[0]);
        return;
    }
    // A snippet counts only where its file is found.
    short path = 0;
    char name[KIV_PATH_MAX];
    if (count >= 2 && locate_record(fields[1], fields[0], &path, name) == 0)
        add_collections(*x->names[0], fields[0]);
}

// Ends the gathering. The lists must be in their final order here, since tabs are numbered by
// position. The sort compares bytes, so capitals come before small letters.
void gallery_finalize(t_gallery_owner *x)
{
    x->a.finalized = 1;
    // The browser is in use from here on, so later changes of the collections wait for
    // gallery_close.
    x->closed = 0;
    for (std::vector<std::string> *list : x->names)
        std::sort(list->begin(), list->end());
}

// The tabs and the category of a tab both come through here, so their numbers agree. The reference
// is to the owner's own list, which gallery_reset empties.
const std::vector<std::string> &gallery_tabnames(t_gallery_owner *x)
{
    return *x->names[has_option(x->which) && x->include ? 1 : 0];
}

void gallery_filtertab(t_gallery_owner *x, t_dictionary **out)
{
    if (out)
        *out = ownerbase_tabs(gallery_tabnames(x), nullptr);
}

void gallery_oucdictionary(t_gallery_owner *x, long tab, long, t_dictionary **out)
{
    if (!out)
        return;
    *out = dictionary_new();
    const std::vector<std::string> &names = gallery_tabnames(x);
    // Tab 0 has no collection, and neither it nor a number past the end sets a category, so
    // gallery_filter then lists files from any collection. With the names Drums and Voices, tab 2
    // gives Voices.
    if (tab >= 1 && tab <= (long)names.size())
        dictionary_appendsym(*out, _sym_category, gensym(names[(size_t)tab - 1].c_str()));
}

// The order of the columns matters to gallery_filter: the file name, then the folder, and for
// snippets the description third. Unlike the gathering statements, these keep a row for each
// folder that holds a file of the same name.
void *gallery_query(t_gallery_owner *x, symbol *text, t_dictionary *, char **sql)
{
    char name[1024], factory[256];
    ownerbase_copy(name, sizeof name, categoryowner_likecondition("_filename", text, 0));
    std::string statement;
    if (x->which == GALLERY_IMAGE) {
        ownerbase_copy(factory, sizeof factory, categoryowner_pathcondition(x->include));
        statement = "SELECT DISTINCT _filename, _path FROM _things WHERE (_filename IS NOT NULL "
                    "AND (_status IS '') AND _kind NOT IN ('folder', 'application')) AND (_kind "
                    "IN ('imagefile', 'vectorimagefile')) " +
                    std::string(name) + " " + factory + " ORDER BY _filename COLLATE NOCASE";
    } else if (x->which == GALLERY_VIDEO) {
        ownerbase_copy(factory, sizeof factory, categoryowner_pathcondition(x->include));
        statement = "SELECT DISTINCT _filename, _path FROM _things WHERE _kind IS 'moviefile' " +
                    std::string(name) + " " + factory +
                    " AND _path NOT LIKE '%lesson%' AND _status = '' ORDER BY _filename COLLATE "
                    "NOCASE";
    } else {
        statement = "SELECT _filename, _path, _desc, _text FROM _things WHERE (_status = '' AND "
                    "_kind IS 'snippetfile' " +
                    std::string(name) + " AND _status = '' AND _path NOT LIKE 'OQZ:/snippets/%'  " +
                    *x->domain + ") ORDER BY _filename COLLATE NOCASE";
    }
    char *answer = ownerbase_copy(x->sql, sizeof x->sql, statement);
    if (sql)
        *sql = answer;
    return answer;
}

// The kinds of picture the grid's thumbnails can be read from: the
// kernel's image readers (PNG, JPEG) and vector drawings (SVG). The file
// database counts other formats (GIF, BMP, TIFF) as images too, but a file
// no reader opens is not offered.
bool readable_picture(const char *file)
{
    // Only what follows the last dot counts, in either case: "Photo.JPG" passes, "a.png.gif" and a
    // name without a dot do not.
    const char *dot = strrchr(file, '.');
    if (!dot)
        return false;
    for (const char *suffix : {".png", ".jpg", ".jpeg", ".svg"})
        if (strcasecmp(dot, suffix) == 0)
            return true;
    return false;
}

void gallery_filter(t_gallery_owner *x, long, long count, char **fields, t_dictionary *extra,
                    char **display, char *skip, t_dictionary **metadata, symbol **kind)
{
    const char *file = count > 0 && fields[0] ? fields[0] : "";
    symbol *category = ownerbase_selection(extra, "category", nullptr);
    // No category in the dictionary means no limit to one collection.
    bool held = !category || collectionindex_contains(gensym(file), category);
    if (x->which == GALLERY_IMAGE && !readable_picture(file))
        held = false;
    // A movie is listed only where its file is found: its preview reads it.
    short path = 0;
    char found[KIV_PATH_MAX];
    if (x->which == GALLERY_VIDEO &&
        (count < 2 || locate_record(fields[1], file, &path, found) != 0))
        held = false;
    if (skip)
        *skip = held ? 0 : 1;
    // As with audio rows, a hidden row leaves the other outputs untouched.
    if (!held)
        return;
    // The shown name is the file name without its suffix, held in the owner's buffer, so it must
    // be taken before the next row is filtered.
    if (display)
        *display = ownerbase_copy(x->name, sizeof x->name, ownerbase_withoutsuffix(file));
    if (kind)
        *kind = gensym(x->which == GALLERY_IMAGE   ? "imagefile"
                       : x->which == GALLERY_VIDEO ? "moviefile"
                                                   : "snippetfile");
    if (metadata) {
        *metadata = dictionary_new();
        // The path is stored even when it is empty. The details, the image size and the snippets'
        // menu all read the row's folder from here.
        dictionary_appendstring(*metadata, _sym_path, count > 1 && fields[1] ? fields[1] : "");
        if (x->which == GALLERY_SNIPPET)
            dictionary_appendstring(*metadata, _sym_description,
                                    count > 2 && fields[2] ? fields[2] : "");
    }
}

// An image's details name its size, read from the file's header the first
// time the row is shown and kept in the row's metadata; a file whose header
// states no size (damaged, cut, a vector picture) is shown without one.
void gallery_readdimensions(t_dictionary *m, symbol *file)
{
    const char *folder = nullptr;
    // A size already stored ends the call, so a header is read once per row. A failure below
    // stores nothing, which means the file is tried again the next time the row is shown.
    if (!m || dictionary_hasentry(m, gensym("dimensions")) ||
        dictionary_getstring(m, _sym_path, &folder) != 0)
        return;
    short path = 0;
    char name[KIV_PATH_MAX];
    char native[KIV_PATH_MAX];
    long width = 0, height = 0;
    // The steps run in order: the record gives a path and a name, those give the system's own
    // path, and that is what the header reader opens.
    if (locate_record(folder, file->name, &path, name) != 0 ||
        path_toabsolutesystempath(path, name, native) != 0 ||
        imagesize_read(native, &width, &height) != IMAGESIZE_ERR_NONE)
        return;
    atom dims[2];
    atom_setlong(dims, width);
    atom_setlong(dims + 1, height);
    dictionary_appendatoms(m, gensym("dimensions"), 2, dims);
}

// Builds markup from the file name, the size if the row has one, and the folder. An image's size
// is fetched first, so that the common code below finds it in the metadata.
void gallery_makedetails(t_gallery_owner *x, t_dictionary *item, char **text, char *mustfree)
{
    symbol *file = ownerbase_selection(item, "filename", _sym_nothing);
    std::string details = "<b>" + ownerbase_markupescape(file->name) + "</b> ";
    t_dictionary *m = row_metadata(item);
    if (x->which == GALLERY_IMAGE)
        gallery_readdimensions(m, file);
    long n = 0;
    atom *dims = nullptr;
    // The atoms stay the dictionary's and are not freed here. Fewer than two are ignored, since
    // the text needs a width and a height, as in "(640 x 480)".
    if (m && dictionary_getatoms(m, gensym("dimensions"), &n, &dims) == 0 && n >= 2) {
        char line[64];
        snprintf(line, sizeof line, "(%lld x %lld)", (long long)atom_getlong(dims),
                 (long long)atom_getlong(dims + 1));
        details += line;
    }
    const char *path = nullptr;
    if (m && dictionary_getstring(m, _sym_path, &path) == 0 && path)
        details += "<br />" + ownerbase_markupescape(path);
    if (text)
        *text = ownerbase_copy(x->details, sizeof x->details, details);
    if (mustfree)
        *mustfree = 0;
}

void gallery_viewcontrol(t_gallery_owner *x, symbol **first, symbol **second)
{
    if (first)
        *first = gensym_tr(x->which == GALLERY_IMAGE ? "View by Image" : "View by Preview");
    if (second)
        *second = gensym_tr("View by Name");
}

// Snippets get no toggle, but their browser is still remembered here, because nth_result needs it.
void gallery_optionlayout(t_gallery_owner *x, object *browser, object *patcher, object *,
                          double *rect)
{
    x->browser = browser;
    if (has_option(x->which))
        ownerbase_optioncontrol(patcher, rect, "Include Built-in Content", x->include, &x->toggle,
                                &x->comment, (object *)x);
}

void gallery_notify(t_gallery_owner *x, symbol *, symbol *message, object *sender, void *data)
{
    // A notice about the collections ends here. With the browser closed the lists are dropped at
    // once; with it open they stay until the close, so the tabs in view keep their numbers.
    if (collectionindex_notify((object *)x, sender, message, data)) {
        if (x->closed)
            gallery_reset(x);
        else
            x->reset_pending = 1;
        return;
    }
    if (message == _sym_modified && sender && sender == x->toggle) {
        x->include = (char)ownerbase_getcheck(sender);
        // The toggle exists only for kinds with an option, so the name taken from the table is not
        // null here.
        write_option(kGalleryOptions[x->which].name, kGalleryOptions[x->which].label, x->include);
        if (x->browser) {
            // The toggle switches between the two lists of names, so the tabs are renewed before
            // the query that goes by them.
            object_method(x->browser, gensym("updatefiltertabs"));
            object_method(x->browser, gensym("sendquery"));
        }
    }
}

// Marks the owner closed, carries out a reset that was waiting, saves the view, and then lets go
// of the boxes and the movie preview. The owner itself stays usable for another opening.
void gallery_close(t_gallery_owner *x)
{
    x->closed = 1;
    if (x->reset_pending)
        gallery_reset(x);
    if (t_dictionary *prefs = simpleprefs_dictionary()) {
        // The old entry is removed first, so that the new one takes its place.
        dictionary_deleteentry(prefs, gensym(kViewPrefs[x->which]));
        dictionary_appendsym(prefs, gensym(kViewPrefs[x->which]), x->results_classname);
        simpleprefs_write();
    }
    std::vector<object *> boxes = {x->toggle, x->comment};
    free_boxes(boxes);
    x->toggle = x->comment = nullptr;
    // A closed browser plays nothing: the movie preview goes with it.
    if (x->preview && g_movie_hooks.release)
        g_movie_hooks.release(x->preview);
    // Cleared so that gallery_free does not release it a second time and the hooks can make a new
    // one at the next opening.
    x->preview = nullptr;
}

// The snippet file a row stands for: "folder/file" from its metadata.
symbol *snippet_rowfile(t_dictionary *row)
{
    symbol *file = ownerbase_selection(row, "filename", _sym_nothing);
    const char *path = nullptr;
    t_dictionary *m = row_metadata(row);
    if (m && dictionary_getstring(m, _sym_path, &path) == 0 && path)
        return gensym((std::string(path) + "/" + file->name).c_str());
    // Without metadata or a path there is only the bare file name to go by.
    return file;
}

// The browser writes the row through the pointer. Without a browser, or if it writes nothing, the
// answer is null, which the callers test. They treat the row as the browser's and do not free it.
t_dictionary *nth_result(t_gallery_owner *x, long row)
{
    t_dictionary *d = nullptr;
    if (x->browser)
        object_method(x->browser, gensym("getnthresult"), (void *)(intptr_t)row, &d);
    return d;
}

// Gives the full "folder/file" where the browser has the row, and otherwise the file name passed
// in.
void snippet_getname(t_gallery_owner *x, object *, long row, symbol *file, symbol **out)
{
    t_dictionary *d = nth_result(x, row);
    if (out)
        *out = d ? snippet_rowfile(d) : file;
}

void snippet_resultscustomize(t_gallery_owner *, object *results)
{
    if (!results)
        return;
    object_attr_setlong(results, gensym("itemsize"), 120);
    object_attr_setlong(results, gensym("centeringmode"), 0);
    object_attr_setlong(results, gensym("scalingmode"), 1);
    double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(results, gensym("imagebgcolor"), 4, white);
}

void snippet_getcontextmenu(t_gallery_owner *x, long row, long *count, symbol ***items)
{
    // Set first, so that each early return below reports an empty menu.
    if (count)
        *count = 0;
    t_dictionary *d = nth_result(x, row);
    if (!d || !count || !items)
        return;
    symbol *shown = ownerbase_selection(d, "displayname", _sym_nothing);
    // The placeholder is replaced by hand instead of through printf, so percent signs in a name
    // mean nothing special and a translation without the placeholder is shown as it is. "Beat"
    // gives "Remove Beat" in English.
    std::string text = str_tr("Remove %s");
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, shown->name);
    *items = (symbol **)sysmem_newptr(sizeof(symbol *));
    (*items)[0] = gensym(text.c_str());
    *count = 1;
}

// The one item removes the row's snippet through the snippets' own removal,
// which asks first and never touches a file outside the user's snippets.
void snippet_contextmenu(t_gallery_owner *x, long row, long item)
{
    // The menu has a single item, number 0; any other number is ignored.
    t_dictionary *d = item == 0 ? nth_result(x, row) : nullptr;
    if (!d)
        return;
    symbol *full = snippet_rowfile(d);
    short path = 0;
    char name[KIV_PATH_MAX];
    if (path_frompathname(full->name, &path, name) == 0)
        snippet_remove(name, path);
}

// Sets the result to null for each row, so snippets give no information dictionary of their own.
void snippet_getresultinfo(t_gallery_owner *, long, t_dictionary **info)
{
    if (info)
        *info = nullptr;
}

// ---- Movies: pictures and previews through the interface layer ----

void video_resultscustomize(t_gallery_owner *x, object *results)
{
    if (!results)
        return;
    object_attr_setlong(results, gensym("itemsize"), 120);
    // The owner names itself as the supplier of pictures, which goes with the supplyimage message
    // that define_gallery adds for movies only.
    object_attr_setobj(results, gensym("imagesupplier"), (object *)x);
    object_attr_setlong(results, gensym("playpreview"), 1);
}

// The hook gets the address of x->preview, so it can make its state on first use and find it again
// later. Without a hook or a file name the surface is null.
void video_supplyimage(t_gallery_owner *x, long index, const char *file, long path, void **surface)
{
    void *made = g_movie_hooks.supplyimage && file
                     ? g_movie_hooks.supplyimage(&x->preview, index, file, (short)path)
                     : nullptr;
    if (surface)
        *surface = made;
}

// Passes the request on with the same preview state as video_supplyimage, and does nothing without
// a hook or a file name.
void video_playpreview(t_gallery_owner *x, object *grid, long index, const char *file, long path,
                       long play)
{
    if (g_movie_hooks.playpreview && file)
        g_movie_hooks.playpreview(&x->preview, grid, index, file, (short)path, play);
}

// The thumbnails keep their own size, whatever the grid's cells.
void video_imagedimensions(t_gallery_owner *, long, long) {}

// Registers one class for each kind. The first messages are common to all three and branch on
// x->which; the later ones exist only in the class they are added to. A new message for one kind
// therefore belongs in its own block.
template <gallery_kind K> kivclass *define_gallery(const char *classname, const char *key)
{
    std::vector<owner_message> messages = {{"makedetails", as_method(gallery_makedetails)},
                                           {"filtertab", as_method(gallery_filtertab)},
                                           {"ouc_dictionary", as_method(gallery_oucdictionary)},
                                           {"basequery", as_method(gallery_basequery)},
                                           {"baseresult", as_method(gallery_baseresult)},
                                           {"finalize", as_method(gallery_finalize)},
                                           {"query", as_method(gallery_query)},
                                           {"filter", as_method(gallery_filter)},
                                           {"viewcontrol", as_method(gallery_viewcontrol)},
                                           {"option_layout", as_method(gallery_optionlayout)},
                                           {"notify", as_method(gallery_notify)},
                                           {"close", as_method(gallery_close)}};
    if (K == GALLERY_SNIPPET) {
        messages.push_back({"results_customize", as_method(snippet_resultscustomize)});
        messages.push_back({"getname", as_method(snippet_getname)});
        messages.push_back({"getresultinfo", as_method(snippet_getresultinfo)});
        messages.push_back({"getcontextmenu", as_method(snippet_getcontextmenu)});
        messages.push_back({"contextmenu", as_method(snippet_contextmenu)});
    }
    if (K == GALLERY_VIDEO) {
        messages.push_back({"results_customize", as_method(video_resultscustomize)});
        messages.push_back({"supplyimage", as_method(video_supplyimage)});
        messages.push_back({"playpreview", as_method(video_playpreview)});
        messages.push_back({"imagedimensions", as_method(video_imagedimensions)});
    }
    return ownerbase_makeclass(
        classname, sizeof(t_gallery_owner), as_method(gallery_new<K>), as_method(gallery_free),
        messages, key,
        {{"results_classname", "symbol", (long)offsetof(t_gallery_owner, results_classname)}});
}

}  // namespace

// The hooks are copied, so the caller's structure need not outlive the call. Null takes them all
// away.
void video_setpreviewhooks(const moviepreview_hooks *hooks)
{
    g_movie_hooks = hooks ? *hooks : moviepreview_hooks{};
}

void audio_setpreviewhooks(const previewcomponent_hooks *hooks)
{
    g_preview_hooks = hooks ? *hooks : previewcomponent_hooks{};
}

// The class is checked before the cast, so an owner of another kind gives null, as does an audio
// owner whose preview has not been made yet.
object *audio_previewpatcher(object *owner)
{
    return owner && object_class(owner) == g_audio ? ((t_audio_owner *)owner)->preview : nullptr;
}

std::string audio_durationlabel(long index)
{
    double ms = step_ms(clamp_step(index));
    char text[64];
    // The length was divided into milliseconds, so half a sample is added before the cut to a
    // whole number, in case the way back lands just below it.
    if (index < 36)
        snprintf(text, sizeof text, "%d samples", (int)(ms * 44.1 + 0.5));
    else if (index < 60)
        snprintf(text, sizeof text, "%d ms", (int)ms);
    else if (ms / 1000 > 5)
        snprintf(text, sizeof text, "%d seconds", (int)(ms / 1000));
    else
        snprintf(text, sizeof text, "%.1f seconds", ms / 1000);
    return text;
}

// Has to run before any owner is made, since the constructors allocate from the classes stored
// here.
void mediaowners_init(void)
{
    g_audio = ownerbase_makeclass(
        "audio_categoryowner", sizeof(t_audio_owner), as_method(audio_new), as_method(audio_free),
        {{"makedetails", as_method(audio_makedetails)},
         {"filtertab", as_method(audio_filtertab)},
         {"ouc_dictionary", as_method(audio_oucdictionary)},
         {"basequery", as_method(audio_basequery)},
         {"baseresult", as_method(audio_baseresult)},
         {"finalize", as_method(audio_finalize)},
         {"query", as_method(audio_query)},
         {"filter", as_method(audio_filter)},
         {"option_layout", as_method(audio_optionlayout)},
         {"filtertab_layout", as_method(audio_filtertablayout)},
         {"notify", as_method(audio_notify)},
         {"createpreviewcomponent", as_method(audio_createpreviewcomponent)},
         {"resume", as_method(audio_resume)},
         {"pause", as_method(audio_pause)},
         {"close", as_method(audio_close)}},
        "browser_audio");
    // Made only once, even if this function runs again. It is registered among the boxes because
    // audio_makepreview creates it by its name, as text in an object box.
    if (!g_bbbang) {
        g_bbbang = class_new("bbbang", as_method(bbbang_new), nullptr, sizeof(object), nullptr, 0);
        class_addmethod(g_bbbang, as_method(bbbang_bang), "bang", 0);
        class_register(_sym_box, g_bbbang);
    }
    g_gallery[GALLERY_IMAGE] =
        define_gallery<GALLERY_IMAGE>("image_categoryowner", "browser_images");
    g_gallery[GALLERY_SNIPPET] =
        define_gallery<GALLERY_SNIPPET>("snippet_categoryowner", "browser_snippet");
    g_gallery[GALLERY_VIDEO] =
        define_gallery<GALLERY_VIDEO>("video_categoryowner", "browser_video");
}
