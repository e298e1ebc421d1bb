// The document loader: files to running documents by their four-character
// type. JSON patchers are parsed into a dictionary and made into a patcher;
// message-text documents are evaluated; everything else is refused. Around
// every outermost load it keeps the self-load list and the loadbang bracket,
// so the loadbangs of nested sub-patchers wait for the outermost load. The
// patcher itself is made through the "jpatcher" class and its loadbang sent
// through the hook table. Opens that documents ask for wait for the
// outermost load and run one after another, each knowing the chain of opens
// that led to it. Main thread only; the state below is unguarded.

#include "core/files/docloader.h"
#include "core/base/nesting.h"
#include "core/files/docstream.h"
#include "core/files/loadstate.h"
#include "core/internal/callcast.h"
#include "core/objects/eval.h"
#include "core/objects/object.h"
#include "core/values/json.h"

#include "core/files/loader.h"
#include "core/files/loadlimit.h"
#include "core/files/loadstate.h"
#include "core/internal/layerhooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/errors.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/globalsymbol.h"
#include "kiv/filetypes.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr t_fourcc kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
constexpr t_fourcc kJson = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
constexpr t_fourcc kSnapshot = FOUR_CHAR_CODE('m', 'S', 'n', 'p');
constexpr t_fourcc kDevice = FOUR_CHAR_CODE('a', 'k', 'v', 'd');
constexpr t_fourcc kCollective = FOUR_CHAR_CODE('k', 'v', '@', 'c');
constexpr t_fourcc kOldCollective = FOUR_CHAR_CODE('k', 'i', 'v', 'c');
constexpr t_fourcc kBinary = FOUR_CHAR_CODE('k', 'i', 'v', 'b');
constexpr t_fourcc kProject = FOUR_CHAR_CODE('m', 'P', 'r', 'j');
constexpr t_fourcc kZippedProject = FOUR_CHAR_CODE('m', 'Z', 'i', 'p');

bool ends_with(const char *name, const char *suffix)
{
    size_t n = strlen(name), k = strlen(suffix);
    return n > k && strcasecmp(name + n - k, suffix) == 0;
}
constexpr long kNameMax = 2048;  // names are at most 2047 bytes
constexpr long kJsonTestBytes = 256;
constexpr short kUnresolved = -32768;  // a queued name still to be found

// The chain of opens a document's request came from: the files whose opening
// led to it, newest first. The requests a document makes while it opens
// share its chain and add to it.
struct Lineage {
    std::string file;  // full name
    std::shared_ptr<const Lineage> parent;
};

// A document's request to open, waiting for the outermost load to end.
struct Request {
    loader_requestfn open;
    void *x;
    symbol *s;
    std::vector<atom> argv;
    long depth;  // opens in the chain that led to it, this one included
    std::shared_ptr<const Lineage> lineage;
};

struct LoaderState {
    long loaddepth = 0;                                              // of jpatcher_load_namespace
    std::unordered_map<std::string, object *> *jsoncache = nullptr;  // one outermost load
    std::vector<symbol *> recurse;                                   // documents being loaded
    long suspendcount = 0;
    bool inprogress = false;  // an outermost load runs
    bool no_unlock = false;
    std::vector<std::pair<std::string, short>> dropqueue;
    bool dropready = false;
    std::vector<std::vector<atom>> arguments;  // of each patcher being built, innermost last
    object *consumable = nullptr;     // the patcher dictionary being built that nothing reads after
    struct Stream *stream = nullptr;  // its elements, when they are read one at a time
    t_fourcc usetype = 0;             // for the next box of an unknown class
    short usepath = 0;
    std::vector<std::pair<symbol *, short>> opening;      // files being loaded, outermost first
    std::deque<Request> requests;                         // in the order they were made
    bool serving = false;                                 // requests are running
    long served_depth = 0;                                // of the request running, else 0
    std::shared_ptr<const Lineage> served_lineage;        // of the request running
    std::unordered_map<std::string, object *> documents;  // outermost loads, by full name
    std::unordered_set<std::string> served_files;         // opened by the requests running
};

// The box and cord elements of a document being built that are parsed one
// at a time, from the text the document was read from.
struct Stream {
    object *patcher_dictionary;  // the skeleton's patcher, which the build reads
    const char *text;
    docstream split;
    t_jsonreader *reader;
    bool failed = false;  // an element could not be read: the build stops there
    // When the loader owns the text, the pages behind the elements already
    // built go back to the system as the build goes on: a large patcher's
    // text would otherwise stay resident beside everything made from it.
    bool release = false;
    bool released = false;      // some went back: the text is no longer whole
    long next[2] = {0, 0};      // of each array, the element expected next
    uint32_t kept[2] = {0, 0};  // of each array, where the text still held starts
};

// Gives back the whole pages of the text from where the array's held text
// starts up to offset, once they add up to enough to be worth a call.
void stream_release(Stream *s, long which, uint32_t offset)
{
    constexpr uintptr_t kMinimum = 64 << 10;
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t from = ((uintptr_t)(s->text + s->kept[which]) + page - 1) & ~(page - 1);
    uintptr_t to = (uintptr_t)(s->text + offset) & ~(page - 1);
    if (to < from + kMinimum)
        return;
    if (madvise((void *)from, to - from, MADV_DONTNEED) == 0) {
        s->released = true;
        s->kept[which] = (uint32_t)(to - (uintptr_t)s->text);
    }
}

LoaderState &state()
{
    static LoaderState s;
    return s;
}

symbol *sym_box()
{
    static symbol *s = _sym_box;
    return s;
}
symbol *sym_nobox()
{
    static symbol *s = _sym_nobox;
    return s;
}

// Whether the file starts as a JSON patcher does: its first bytes (all of
// them when the file is shorter than the test) hold the quoted key "patcher".
bool json_test(const char *name, short path)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM) != 0 || !fh)
        return false;
    char buf[kJsonTestBytes + 1] = {};
    uint64_t count = kJsonTestBytes;
    long err = sysfile_read(fh, &count, buf);
    sysfile_close(fh);
    if (err && err != KIV_FILEERR_EOF)
        return false;
    buf[std::min<uint64_t>(count, kJsonTestBytes)] = 0;
    return strstr(buf, "\"patcher\"") != nullptr;
}

std::string cache_key(const char *name, short path)
{
    char key[kNameMax + 16];
    snprintf(key, sizeof key, "%s+%d", name ? name : "", (int)path);
    return key;
}

// The self-load check: false (reported) when the name is already loading.
bool recurse_enter(symbol *name)
{
    LoaderState &S = state();
    if (std::find(S.recurse.begin(), S.recurse.end(), name) != S.recurse.end()) {
        error("patcher attempting to load itself: %s", name->name);
        error("perhaps you have mistakenly named a patcher file the same name as an object it "
              "contains. this is not permitted.");
        return false;
    }
    S.recurse.push_back(name);
    return true;
}

void recurse_leave()
{
    if (!state().recurse.empty())
        state().recurse.pop_back();
}

// Opens the loadbang bracket; true when this load is nested in another.
bool lowload_preload(short path)
{
    LoaderState &S = state();
    const layer_hooks &h = g_layer_hooks;
    bool nested = S.inprogress;
    if (!nested) {
        if (!S.suspendcount && h.loadbang_clearqueue)
            h.loadbang_clearqueue();
        S.inprogress = true;
    }
    S.no_unlock = path > 0;
    return nested;
}

// Closes the bracket: the outermost load sends loadbang to the document and
// its sub-patchers, then to whatever the queue holds.
void lowload_postload(object *x, bool nested)
{
    LoaderState &S = state();
    const layer_hooks &h = g_layer_hooks;
    S.no_unlock = false;
    if (nested)
        return;
    S.inprogress = false;
    if (S.suspendcount)
        return;
    if (x && h.loadbang_patcher)
        h.loadbang_patcher(x);
    if (h.loadbang_dequeue)
        h.loadbang_dequeue();
}

// A file's full name, by which documents and chains of opens know it.
std::string full_name(const char *name, short path)
{
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(path, name, full) != 0 || !*full)
        snprintf(full, sizeof full, "%s@%d", name, (int)path);
    return full;
}

// The document opened from the file on its own (not as a box of another),
// while it lives; null when there is none.
object *open_document(const std::string &full)
{
    auto &documents = state().documents;
    auto it = documents.find(full);
    if (it == documents.end())
        return nullptr;
    object *x = it->second;
    // The address may since belong to another object: it must still be a
    // patcher of that file, and not inside another patcher.
    if (object_islive(x) && ispatcher(x) &&
        object_attr_getsym(x, _sym_filepath) == gensym(full.c_str()) &&
        !object_attr_getobj(x, _sym_parentpatcher))
        return x;
    documents.erase(it);
    return nullptr;
}

// Runs the waiting requests in order, each in the chain it was made in; the
// requests they make wait behind them. Called when the outermost load ends.
void requests_serve()
{
    LoaderState &S = state();
    if (S.serving)
        return;
    S.serving = true;
    while (!S.requests.empty()) {
        Request r = std::move(S.requests.front());
        S.requests.pop_front();
        S.served_depth = r.depth;
        S.served_lineage = r.lineage;
        r.open(r.x, r.s, (short)r.argv.size(), r.argv.data());
    }
    S.served_depth = 0;
    S.served_lineage.reset();
    S.served_files.clear();
    S.serving = false;
}

// Text documents: only text that starts as a document does ("#N", "kiv",
// "new", "table") is evaluated as one; start-up files, the system's own, are
// message text whose every message goes to the receiver its first word names.
object *load_text(const char *name, short path, long argc, atom *argv, bool startup)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    if (!b)
        return nullptr;
    object *result = nullptr;
    if (binbuf_read(b, name, path, 0) != 0) {
        error(layer_str_tr("can't load patcher: error %d opening %s"), -43, name);
    } else if (startup) {
        binbuf_eval(b, 0, nullptr, nullptr);
    } else if (binbuf_chkload(b)) {
        // Old patcher text reaches only the receivers a load binds ("#N", "#P" ...).
        const bool was_restricted = eval_loadtimeonly();
        if (binbuf_ispatchertext(b))
            eval_setloadtimeonly(true);
        result = (object *)binbuf_loadeval(b, (short)argc, argv, nullptr);
        eval_setloadtimeonly(was_restricted);
    } else {
        error("%s: %s", name, layer_str_tr("not a patcher document"));
    }
    object_free(b);
    return result;
}

// The core of every file load: the reader by type, the self-load check, the
// loadbang bracket and the "filename" the document is told.
object *lowload_type(const char *name, short path, t_fourcc type, long argc, atom *argv,
                     bool startup = false)
{
    bool json = false;
    if (type == kDevice)
        return loader_loaddevice(name, path);
    if (type == kJson || type == kSnapshot) {
        json = json_test(name, path);
    } else if (type == kText) {
        t_fourcc ext_type = 0;
        json = fileformat_type(name, &ext_type) && ext_type == kJson && json_test(name, path);
    } else {
        return nullptr;
    }
    symbol *named = gensym(name);
    if (!recurse_enter(named))
        return nullptr;
    state().opening.emplace_back(named, path);
    bool nested = lowload_preload(path);
    // Everything this open makes, nested documents included, counts in one
    // bound.
    loadlimit_begin(name);
    object *x = json ? jpatcher_load_namespace(name, path, argc, argv, sym_box())
                     : load_text(name, path, argc, argv, startup);
    loadlimit_end();
    if (x && object_getmethod(x, _sym_filename)) {
        atom a[3];
        atom_setsym(a, named);
        atom_setlong(a + 1, path);
        atom_setlong(a + 2, 0);
        object_method_typed(x, _sym_filename, 3, a, nullptr);
    }
    recurse_leave();
    lowload_postload(x, nested);
    state().opening.pop_back();
    if (state().opening.empty()) {
        if (x)
            state().documents[full_name(name, path)] = x;
        requests_serve();
    }
    return x;
}

// A native path name or a name on the search path to (name, path).
bool resolve(const char *given, char *filename, short *path)
{
    if (given[0] == '/')
        return path_frompathname(given, path, filename) == 0;
    snprintf(filename, kNameMax, "%s", given);
    t_fourcc found = 0;
    return locatefile_extended(filename, path, &found, nullptr, 0) == 0;
}

}  // namespace

// ---- Document arguments ----

KIV_EXPORT void crosshatch(short *outcount, atom *out)
{
    if (out)
        for (int i = 0; i < 10; i++) {
            char text[4] = {'#', (char)('0' + i), 0, 0};
            atom_setsym(out + i, gensym(text));
        }
    if (outcount)
        *outcount = 10;
}

// ---- JSON patchers ----

namespace {

// Builds the patcher of document d. A document that is freed once it is
// built and read by nothing else (consumable) may be taken apart while it is
// built: the patcher releases each box's and cord's dictionary as soon as it
// has made that box or cord, so a load's peak holds little more than the
// built patcher instead of the patcher and its whole parsed document.
object *build_fromdictionary(const char *name, short path, object *d, long argc, atom *argv,
                             symbol *name_space, bool consumable)
{
    object *pd = nullptr;
    if (!d || dictionary_getdictionary((t_dictionary *)d, _sym_patcher, &pd) != 0 || !pd) {
        error(layer_str_tr("patcher file %s missing patcher!"), name ? name : "");
        return nullptr;
    }
    t_dictionary *P = (t_dictionary *)pd;
    // A document with more boxes or cords than may still be made is refused
    // whole before anything of it is made.
    long counts[2] = {0, 0};
    for (long which = 0; which < 2; which++) {
        Stream *s = state().stream;
        long n = 0;
        atom *v = nullptr;
        if (s && s->patcher_dictionary == pd)
            counts[which] = (long)(which == 0 ? s->split.boxes : s->split.lines).size();
        else if (dictionary_getatoms(P, which == 0 ? _sym_boxes : _sym_lines, &n, &v) == 0)
            counts[which] = n;
    }
    if (!loadlimit_fits(counts[0], counts[1], true))
        return nullptr;
    static symbol *const s_arguments = _sym_arguments, *const s_filename = _sym_filename,
                         *const s_vol = _sym_vol,
                         *const s_classnamespace = gensym("classnamespace");
    dictionary_deleteentry(P, s_arguments);
    if (argc > 0 && argv)
        dictionary_appendatoms(P, s_arguments, argc, argv);
    if (name && *name && path) {
        dictionary_deleteentry(P, s_filename);
        dictionary_appendsym(P, s_filename, gensym(name));
        dictionary_deleteentry(P, s_vol);
        dictionary_appendlong(P, s_vol, path);
    }
    dictionary_deleteentry(P, s_classnamespace);
    dictionary_appendsym(P, s_classnamespace,
                         name_space && *name_space->name ? name_space : sym_box());
    if (g_layer_hooks.jpatcher_initclass)
        g_layer_hooks.jpatcher_initclass();
    atom a;
    atom_setobj(&a, P);
    // The boxes made while the patcher is built read its arguments here.
    std::vector<atom> &args = state().arguments.emplace_back();
    if (argc > 0 && argv)
        args.assign(argv, argv + argc);
    object *saved_consumable = state().consumable;
    state().consumable = consumable ? &P->ob : nullptr;
    object *x = (object *)object_new_typed(sym_nobox(), _sym_jpatcher, 1, &a);
    state().consumable = saved_consumable;
    state().arguments.pop_back();
    return x;
}

}  // namespace

KIV_EXPORT object *jpatcher_load_fromdictionary_namespace(const char *name, short path, object *d,
                                                          long argc, atom *argv, symbol *name_space)
{
    return build_fromdictionary(name, path, d, argc, argv, name_space, false);
}

bool loader_documentconsumable(object *patcher_dictionary)
{
    return patcher_dictionary && patcher_dictionary == state().consumable;
}

KIV_EXPORT object *jpatcher_load_fromdictionary(const char *name, short path, object *d, long argc,
                                                atom *argv)
{
    return jpatcher_load_fromdictionary_namespace(name, path, d, argc, argv, sym_box());
}

long loader_streamcount(object *patcher_dictionary, long which)
{
    Stream *s = state().stream;
    if (!s || !patcher_dictionary || s->patcher_dictionary != patcher_dictionary || s->failed)
        return -1;
    return (long)(which == 0 ? s->split.boxes : s->split.lines).size();
}

object *loader_streamtake(object *patcher_dictionary, long which, long i, bool *bare)
{
    long count = loader_streamcount(patcher_dictionary, which);
    if (i < 0 || i >= count)
        return nullptr;
    Stream *s = state().stream;
    const std::vector<docstream::span> &spans = which == 0 ? s->split.boxes : s->split.lines;
    const docstream::span &e = spans[(size_t)i];
    // Elements are taken in order; one taken again may lie in text already
    // given back.
    if (s->released && i < s->next[which]) {
        s->failed = true;
        return nullptr;
    }
    atom out{};
    jsonreader_setunwrap(s->reader, !bare ? nullptr : which == 0 ? _sym_box : _sym_patchline);
    long read = jsonreader_parse_len(s->reader, s->text + e.offset, (long)e.length, &out);
    if (bare)
        *bare = read == 0 && jsonreader_unwrapped(s->reader);
    if (read == 0 && atom_gettype(&out) == ATOM_OBJ) {
        s->next[which] = std::max(s->next[which], i + 1);
        if (s->release && i + 1 == s->next[which])
            stream_release(s, which,
                           i + 1 < count ? spans[(size_t)i + 1].offset : e.offset + e.length);
        return (object *)atom_getobj(&out);
    }
    if (atom_gettype(&out) == ATOM_OBJ)
        object_free((object *)atom_getobj(&out));
    s->failed = true;
    return nullptr;
}

namespace {

// Builds the patcher of a document nothing keeps, reading its boxes and cords
// one at a time as they are made; false (and nothing made) when the text is
// not split that way or an element could not be read, and the caller parses
// the text whole. With release the text is the loader's own and its pages
// are given back as the build passes them; *lost then says whether a failed
// build left it unfit to be parsed again.
bool build_streamed(const char *name, short path, const char *text, long length, long argc,
                    atom *argv, symbol *name_space, object **made, bool release, bool *lost)
{
    Stream s{nullptr, text, {}, nullptr};
    s.release = release;
    if (!docstream_split(text, (size_t)length, &s.split))
        return false;
    // The spans are held until the last cord is built, beside everything
    // made: they keep no room to grow.
    s.split.boxes.shrink_to_fit();
    s.split.lines.shrink_to_fit();
    for (long which = 0; which < 2; which++) {
        const std::vector<docstream::span> &spans = which == 0 ? s.split.boxes : s.split.lines;
        s.kept[which] = spans.empty() ? 0 : spans.front().offset;
    }
    s.reader = jsonreader_new();
    if (!s.reader)
        return false;
    atom out{};
    object *d = nullptr, *P = nullptr;
    if (jsonreader_parse_len(s.reader, s.split.skeleton.data(), (long)s.split.skeleton.size(),
                             &out) == 0 &&
        atom_gettype(&out) == ATOM_OBJ)
        d = (object *)atom_getobj(&out);
    else if (atom_gettype(&out) == ATOM_OBJ)
        object_free((object *)atom_getobj(&out));
    if (d && (dictionary_getdictionary((t_dictionary *)d, _sym_patcher, &P) != 0 || !P)) {
        object_free(d);
        d = nullptr;
    }
    // What an element's box or cord reads of these only as names (its
    // class, its id, the ends of a cord) is made a name as it is read.
    static symbol *const names[] = {_sym_kivclass, _sym_id, _sym_source, _sym_destination};
    jsonreader_setnamekeys(s.reader, names, 4);
    object *x = nullptr;
    if (d) {
        s.patcher_dictionary = P;
        Stream *saved = state().stream;
        state().stream = &s;
        x = build_fromdictionary(name, path, d, argc, argv, name_space, true);
        state().stream = saved;
        object_free(d);
        if (s.failed && x) {
            object_free(x);
            x = nullptr;
        }
    }
    object_free(s.reader);
    if (!d || s.failed) {
        *lost = s.released;
        return false;
    }
    *made = x;
    return true;
}

// Parses text and builds its patcher. The document is kept in the load's
// cache for the nested loads of the same file when may_cache, else freed (and
// then read one box or cord at a time when its text allows). With lost given,
// the text is the caller's to throw away after the call, and the build may
// give back its pages as it goes; *lost is set when it did and then failed,
// so that the caller reads the text again to parse it whole.
object *build_frombuffer(const char *name, short path, const char *text, long length, long argc,
                         atom *argv, symbol *name_space, bool may_cache, bool *lost = nullptr)
{
    if (!text || length <= 0) {
        if (g_layer_hooks.jpatcher_initclass)
            g_layer_hooks.jpatcher_initclass();
        return (object *)object_new_typed(sym_nobox(), _sym_jpatcher, 0, nullptr);
    }
    LoaderState &S = state();
    const bool cache = may_cache && S.jsoncache && name && *name;
    object *x = nullptr;
    bool gone = false;
    if (!cache && build_streamed(name, path, text, length, argc, argv, name_space, &x,
                                 lost != nullptr, &gone))
        return x;
    if (gone) {
        *lost = true;
        return nullptr;
    }
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return nullptr;
    atom out{};
    if (jsonreader_parse_len(reader, text, length, &out) != 0 || atom_gettype(&out) != ATOM_OBJ) {
        char why[JSONREADER_ERRORSTRING_SIZE] = {};
        jsonreader_errorstring(reader, text, why);
        // One line: the file and why it could not be read.
        error("%s %s: %s", layer_str_tr("error parsing patcher file"), name ? name : "",
              *why ? why : "not a JSON dictionary");
        if (atom_gettype(&out) == ATOM_OBJ)
            object_free((object *)atom_getobj(&out));
    } else {
        object *d = (object *)atom_getobj(&out);
        x = build_fromdictionary(name, path, d, argc, argv, name_space, !cache);
        if (cache)
            (*S.jsoncache)[cache_key(name, path)] = d;
        else
            object_free(d);
    }
    object_free(reader);
    return x;
}

}  // namespace

KIV_EXPORT object *jpatcher_load_frombuffer_namespace(const char *name, short path,
                                                      const char *text, long length, long argc,
                                                      atom *argv, symbol *name_space)
{
    return build_frombuffer(name, path, text, length, argc, argv, name_space, true);
}

KIV_EXPORT object *jpatcher_load_frombuffer(const char *name, short path, const char *text,
                                            long length, long argc, atom *argv)
{
    return jpatcher_load_frombuffer_namespace(name, path, text, length, argc, argv, sym_box());
}

KIV_EXPORT object *jpatcher_load_namespace(const char *name, short path, long argc, atom *argv,
                                           symbol *name_space)
{
    if (!name || !*name)
        return nullptr;
    LoaderState &S = state();
    S.loaddepth++;
    bool owns_cache = !S.jsoncache;
    if (owns_cache)
        S.jsoncache = new std::unordered_map<std::string, object *>;
    object *x = nullptr;
    auto cached = S.jsoncache->find(cache_key(name, path));
    if (cached != S.jsoncache->end()) {
        x = build_fromdictionary(name, path, cached->second, argc, argv, name_space, false);
    } else if (json_test(name, path)) {
        // The text is the loader's own, so the build may give its pages
        // back; a build that did and then failed leaves it to be read once
        // more and parsed whole.
        bool lost = false;
        for (int attempt = 0; attempt < 2 && (attempt == 0 || lost); attempt++) {
            t_filehandle fh = nullptr;
            long err = path_opensysfile(name, path, &fh, READ_PERM);
            if (err || !fh) {
                error(layer_str_tr("can't load patcher: error %d opening %s"),
                      (int)(err ? err : -43), name);
                break;
            }
            t_handle h = sysmem_newhandle(0);
            long r = h ? sysfile_readtextfile(fh, h, 0, TEXT_LB_UNIX | TEXT_NULL_TERMINATE) : -1;
            sysfile_close(fh);
            long size = h ? (long)sysmem_handlesize(h) - 1 : -1;
            if (r != 0 || size < 0)
                error("jpatcher_load_namespace: patcher [%s] is too big!", name);
            else
                // The outermost load's own document is never asked for
                // again: its cache ends with this load.
                x = build_frombuffer(name, path, *h, size, argc, argv, name_space, !owns_cache,
                                     attempt == 0 ? &lost : nullptr);
            if (h)
                sysmem_freehandle(h);
        }
    }
    if (owns_cache) {
        for (auto &entry : *S.jsoncache)
            object_free(entry.second);
        delete S.jsoncache;
        S.jsoncache = nullptr;
    }
    S.loaddepth--;
    return x;
}

KIV_EXPORT object *jpatcher_load(const char *name, short path, long argc, atom *argv)
{
    return jpatcher_load_namespace(name, path, argc, argv, sym_box());
}

KIV_EXPORT object *lowload_jpatcher_frombuffer(const char *text, long length)
{
    bool nested = lowload_preload(1);
    loadlimit_begin("patcher text");
    object *x = jpatcher_load_frombuffer(nullptr, 0, text, length, 0, nullptr);
    loadlimit_end();
    lowload_postload(x, nested);
    return x;
}

namespace {
symbol *sym_nextobexprototype()
{
    static symbol *const s = gensym("##nextobexprototype##");
    return s;
}
}  // namespace

KIV_EXPORT void jpatcher_setobexprototype(object *table) { sym_nextobexprototype()->thing = table; }

object *loader_takeobexprototype()
{
    object *table = sym_nextobexprototype()->thing;
    sym_nextobexprototype()->thing = nullptr;
    return table;
}

KIV_EXPORT object *lowload_jpatcher_frombuffer_withobexprototype(const char *text, long length,
                                                                 object *prototype)
{
    jpatcher_setobexprototype(prototype);
    object *x = lowload_jpatcher_frombuffer(text, length);
    // Text that made no patcher leaves the table handed over; the caller
    // frees it after this call, so no later patcher may find it.
    jpatcher_setobexprototype(nullptr);
    return x;
}

long jpatcher_loaddepth() { return state().loaddepth; }

long loader_documentarguments(atom **argv)
{
    LoaderState &S = state();
    if (S.arguments.empty() || S.arguments.back().empty()) {
        *argv = nullptr;
        return 0;
    }
    *argv = S.arguments.back().data();
    return (long)S.arguments.back().size();
}

// ---- Loadbang suspension ----

KIV_EXPORT void loadbang_suspend(void)
{
    LoaderState &S = state();
    if (!S.suspendcount && g_layer_hooks.loadbang_clearqueue)
        g_layer_hooks.loadbang_clearqueue();
    S.suspendcount++;
}

KIV_EXPORT void loadbang_resume(void)
{
    LoaderState &S = state();
    if (S.suspendcount > 0 && --S.suspendcount == 0 && !S.inprogress &&
        g_layer_hooks.loadbang_dequeue)
        g_layer_hooks.loadbang_dequeue();
}

// ---- File entry points ----

KIV_EXPORT object *fileload_extended(const char *name, short path, t_fourcc type, long argc,
                                     atom *argv, short *out)
{
    if (out)
        *out = 0;
    if (!name || !*name)
        return nullptr;
    if (strlen(name) >= (size_t)kNameMax) {
        error("%.64s...: file name too long", name);
        return nullptr;
    }
    char filename[kNameMax];
    snprintf(filename, sizeof filename, "%s", name);
    path_setdefault(path, 0);
    if (!type && (path_getkivfiletype(filename, path, &type) != 0 || !type))
        return nullptr;
    // Every file load starts its own self-load list.
    std::vector<symbol *> outer;
    outer.swap(state().recurse);
    object *x = lowload_type(filename, path, type, argc, argv);
    state().recurse.swap(outer);
    return x;
}

object *fileload_unique(const char *filename, short path, uint32_t type, long)
{
    atom args[10];
    short count = 0;
    crosshatch(&count, args);
    return fileload_extended(filename, path, type, count, args, nullptr);
}

KIV_EXPORT object *fileload(const char *name, short path)
{
    return fileload_unique(name, path, 0, 0);
}

KIV_EXPORT object *fileload_type(const char *name, short path, t_fourcc type)
{
    return fileload_unique(name, path, type, 0);
}

KIV_EXPORT object *intload(const char *name, short path, long, short argc, atom *argv, long)
{
    if (!name)
        return nullptr;
    atom args[10];
    short count = 0;
    argpad(argc, argv, &count, args);
    t_fourcc type = 0;
    if (path_getkivfiletype(name, path, &type) != 0 || !type)
        return nullptr;
    return lowload_type(name, path, type, count, args);
}

KIV_EXPORT object *intload_type(const char *name, short path, t_fourcc type, symbol *, short argc,
                                atom *argv, long)
{
    if (!name || !type)
        return nullptr;
    atom args[10];
    short count = 0;
    argpad(argc, argv, &count, args);
    return lowload_type(name, path, type, count, args);
}

KIV_EXPORT object *nameload_unique_internal(const char *name, short path, t_fourcc type, short argc,
                                            atom *argv, long front, long)
{
    if (!name)
        return nullptr;
    if (type == kCollective || type == kOldCollective) {
        xpcoll_open(name, path, type, 1, argc, argv);
        return nullptr;
    }
    if (type != kJson && type != kText && type != kSnapshot && type != kBinary)
        return nullptr;
    std::vector<symbol *> outer;
    outer.swap(state().recurse);
    object *x = intload_type(name, path, type, nullptr, argc, argv, 0);
    state().recurse.swap(outer);
    if (x && front) {
        const char *dot = strrchr(name, '.');
        if (dot && !strcasecmp(dot, ".kivhelp"))
            object_attr_setlong(x, gensym("ishelpfile"), 1);
        object_method(x, _sym_vis);
    }
    return x;
}

KIV_EXPORT object *nameload_unique(const char *name, short argc, atom *argv, long front,
                                   long unique)
{
    if (!name || !*name || strlen(name) >= (size_t)kNameMax)
        return nullptr;
    char filename[kNameMax];
    snprintf(filename, sizeof filename, "%s", name);
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types,
                  TYPELIST_DOCUMENTS | TYPELIST_COLLECTIVES | TYPELIST_DEVICES | TYPELIST_SNIPPETS,
                  &count);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(filename, &path, &type, types, count) != 0)
        return nullptr;
    return nameload_unique_internal(filename, path, type, argc, argv, front, unique);
}

KIV_EXPORT object *nameload(const char *name, short argc, atom *argv, long front)
{
    return nameload_unique(name, argc, argv, front, 0);
}

KIV_EXPORT void loader_setpath(t_fourcc type, short path)
{
    state().usetype = type;
    state().usepath = path;
}

bool loader_takepath(t_fourcc *type, short *path)
{
    LoaderState &S = state();
    const bool set = S.usepath != 0;
    if (set) {
        *type = S.usetype;
        *path = S.usepath;
    }
    S.usetype = 0;
    S.usepath = 0;
    return set;
}

KIV_EXPORT object *stringload(const char *name)
{
    if (!name || !*name || strlen(name) >= (size_t)kNameMax)
        return nullptr;
    char filename[kNameMax];
    short path = 0;
    if (!resolve(name, filename, &path))
        return nullptr;
    object *x = fileload_unique(filename, path, 0, 0);
    if (x)
        object_method(x, _sym_vis);
    return x;
}

long startupfile(const char *name, short path, t_fourcc type)
{
    if (!name)
        return 0;
    symbol *comment = gensym("//");
    object *before = comment->thing;
    comment->thing = _sym_kiv->thing;
    if (!type)
        type = kText;
    // Start-up files are message text; a patcher among them opens as one.
    object *x = lowload_type(name, path, type, 0, nullptr, true);
    bool loaded = x != nullptr || type == kText;
    comment->thing = before;
    if (x)
        object_method(x, _sym_front);
    return loaded ? 1 : 0;
}

// ---- Dropped and named files ----

// A project's document opens its project, not a patcher.
static bool is_project_document(const char *name)
{
    const char *dot = strrchr(name, '.');
    return dot && !strcasecmp(dot, ".kivproj");
}

// The files the user opens (not the abstractions and start-up files the
// loader reads on its own) are what the calendar history remembers.
static void record_opened(const char *name, short path, t_fourcc type, const char *kind)
{
    if (!g_layer_hooks.history_add)
        return;
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(path, name, full) != 0 || !*full)
        return;
    std::string shown(name);
    if (size_t dot = shown.rfind('.'); dot != std::string::npos && dot > 0)
        shown.erase(dot);
    symbol *typesym = nullptr;
    fileformat_filetypetosym(type, &typesym);
    g_layer_hooks.history_add(full, shown.c_str(), typesym, gensym(kind));
}

KIV_EXPORT long dropload(const char *name, short path)
{
    if (!name || !*name)
        return 0;
    LoaderState &S = state();
    if (!S.dropready) {
        S.dropqueue.emplace_back(std::string(name).substr(0, kNameMax - 1), path);
        return 1;
    }
    if (is_project_document(name) && g_layer_hooks.project_open) {
        const long opened = g_layer_hooks.project_open(name, path);
        if (opened)
            record_opened(name, path, kJson, "project");
        return opened;
    }
    t_fourcc type = 0;
    if (path_getkivfiletype(name, path, &type) != 0)
        type = 0;
    // The run-only program opens a project document (JSON inside) and a
    // zipped project as projects, through whoever opens those kinds.
    if (kiv_isrunonly() && ends_with(name, ".kivproj"))
        type = kProject;
    else if (kiv_isrunonly() && ends_with(name, ".kivzip"))
        type = kZippedProject;
    if (type == kCollective || type == kOldCollective) {
        path_setdefault(path, 0);
        atom args[10];
        short count = 0;
        crosshatch(&count, args);
        xpcoll_open(name, path, type, 1, count, args);
        return 1;
    }
    // What the application cannot open itself is offered to the patches.
    if (type != kJson && type != kText && type != kSnapshot && type != kDevice)
        return g_layer_hooks.opened_load ? g_layer_hooks.opened_load(name, path, type) : 0;
    object *x = fileload_unique(name, path, type, 1);
    if (x) {
        object_method(x, _sym_vis);
        const char *dot = strrchr(name, '.');
        record_opened(name, path, type,
                      dot && !strcasecmp(dot, ".kivhelp") ? "helpfile" : "document");
    }
    return 1;
}

KIV_EXPORT void dropload_flushqueue(void)
{
    LoaderState &S = state();
    S.dropready = true;
    std::vector<std::pair<std::string, short>> queue;
    queue.swap(S.dropqueue);
    for (auto &[name, path] : queue) {
        if (path == kUnresolved) {
            if (!dropload_named(name.c_str()))
                error("Kiv: unable to open %s", name.c_str());
        } else if (!dropload(name.c_str(), path)) {
            error("%s: can't open this kind of file", name.c_str());
        }
    }
}

long dropload_named(const char *name)
{
    if (!name || !*name || strlen(name) >= (size_t)kNameMax)
        return 0;
    LoaderState &S = state();
    // Named files wait with the others, so that every file's console line
    // comes in command-line order.
    if (!S.dropready) {
        S.dropqueue.emplace_back(name, kUnresolved);
        return 1;
    }
    char filename[kNameMax];
    short path = 0;
    if (!resolve(name, filename, &path))
        return 0;
    if (!dropload(filename, path))
        error("%s: can't open this kind of file", filename);
    return 1;
}

bool loader_isloading() { return state().inprogress; }

// ---- Documents that open documents ----

void loader_request(const char *who, const char *file, loader_requestfn open, void *x, symbol *s,
                    short argc, atom *argv)
{
    LoaderState &S = state();
    const long depth = S.served_depth + 1;
    if (depth > kNestingMax) {
        error("%s: %s: not opened: documents that open documents nest at most %ld deep", who, file,
              kNestingMax);
        return;
    }
    std::shared_ptr<const Lineage> lineage = S.served_lineage;
    for (const auto &[name, path] : S.opening)
        lineage = std::make_shared<const Lineage>(Lineage{full_name(name->name, path), lineage});
    if (S.opening.empty() && !S.serving) {
        // Nothing is loading: the request runs now, as the start of a chain.
        S.served_depth = depth;
        S.served_lineage = lineage;
        open(x, s, argc, argv);
        S.served_depth = 0;
        S.served_lineage.reset();
        S.served_files.clear();
        return;
    }
    S.requests.push_back(
        Request{open, x, s, std::vector<atom>(argv, argv + (argc > 0 ? argc : 0)), depth, lineage});
}

bool loader_requestmayopen(const char *who, const char *name, short path)
{
    if (!name || !*name)
        return false;
    const std::string full = full_name(name, path);
    for (const Lineage *l = state().served_lineage.get(); l; l = l->parent.get())
        if (l->file == full) {
            error("%s: %s: not opened: it is already being opened", who, name);
            return false;
        }
    if (object *x = open_document(full)) {
        object_method(x, _sym_front);
        return false;
    }
    // Documents asking for one document many times, level after level,
    // would open it as often as the product of their requests.
    if (!state().served_files.insert(full).second) {
        error("%s: %s: not opened again: the documents that asked for it opened it already", who,
              name);
        return false;
    }
    return true;
}

namespace {

// One name of "open": atom 0.
void open_requested(void *, symbol *, short argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    const char *name = atom_getsym(argv)->name;
    if (!state().dropready) {
        dropload_named(name);  // waits with the command line's files
        return;
    }
    char filename[kNameMax];
    short path = 0;
    if (!*name || strlen(name) >= (size_t)kNameMax || !resolve(name, filename, &path)) {
        error("open: %s: file not found", name);
        return;
    }
    if (loader_requestmayopen("open", filename, path) && !dropload(filename, path))
        error("%s: can't open this kind of file", filename);
}

// The names of "open", each a request, on the main thread.
void open_names(void *, symbol *, short argc, atom *argv)
{
    for (short i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_SYM)
            loader_request("open", atom_getsym(argv + i)->name, open_requested, nullptr, nullptr, 1,
                           argv + i);
}

}  // namespace

void dropload_request(long argc, atom *argv)
{
    // The loader's state is the main thread's: from another thread the
    // names wait for it.
    defer(nullptr, as_method(open_names), nullptr, (short)std::min(argc, 32767L), argv);
}

// A document of which one copy stays open: the open one is shown again.
KIV_EXPORT object *onecopy_fileload(const char *filename, short path)
{
    object *document = fileload_unique(filename, path, 0, 1);
    if (document)
        object_method(document, _sym_vis);
    return document;
}
