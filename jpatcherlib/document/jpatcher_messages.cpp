// The patcher's window, name, file, collective, help and error-bar messages:
// thin layers over the record and its views. Window requests are queued at
// low priority and, in a run without windows, only change what the record
// holds. Error-bar records are dictionaries kept oldest first; a link in one
// reaches the "kiv" receiver only for the messages of one table. Main thread
// only (the queued messages run there).

#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/atomcalls.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_windows.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/layerhooks.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstring>
#include <string>

namespace {

// Size of every name buffer here, and of the one a caller passes to jpatcher_helpname, which is
// written up to this limit without a size argument.
constexpr long kNameBytes = 2048;

symbol *emptysym() { return _sym_nothing; }

bool has_text(symbol *s) { return s && s->name[0]; }

// Reads the magic field through the pointer, so it tells an object from other readable memory; it
// cannot test an arbitrary address.
bool is_object(void *x) { return x && ((object *)x)->magic == OBJECT_MAGIC; }

// ---- Window requests ----

void front_deferred(object *patcher, symbol *, short, atom *)
{
    // Without a window layer showing the patcher is the record's business.
    if (jpatcher_record *p = jpatcher_cast(patcher)) {
        p->visible = 1;
        jpatcher_tellviews(patcher, _sym_vis);
    }
}

void select_deferred(object *, symbol *, short, atom *)
{
    // The front window's view would be asked to "select"; no window can be
    // the front one in this build.
}

void dispose_deferred(object *patcher, symbol *, short, atom *)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    // A nested patcher goes by way of the box that holds it, so that no box is left behind with
    // its patcher gone. A top-level patcher has no such box and is freed itself.
    object_free(p->vnewobj ? p->vnewobj : patcher);
}

// The work runs later from the low-priority queue and not inside the message, so a patcher that
// gets "dispose" from one of its own boxes is not freed under the running call.
void queue(jpatcher_record *p, void (*fn)(object *, symbol *, short, atom *))
{
    defer_low(&p->ob, as_method(fn), nullptr, 0, nullptr);
}

// Both front messages queue the same function, so they act alike.
void msg_front(jpatcher_record *p) { queue(p, front_deferred); }
void msg_frontnocheck(jpatcher_record *p) { queue(p, front_deferred); }
void msg_select(jpatcher_record *p) { queue(p, select_deferred); }
void msg_dispose(jpatcher_record *p) { queue(p, dispose_deferred); }

object *first_view(jpatcher_record *p)
{
    return p->views && linklist_getsize(p->views) ? (object *)linklist_getindex(p->views, 0)
                                                  : nullptr;
}

void msg_savewindow(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    if (object *view = first_view(p))
        object_method_typed(view, s, argc, argv, nullptr);
}

// "topmost" and "fullscreen" go to the first view with the patcher first.
void msg_withpatcher(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    object *view = first_view(p);
    if (!view)
        return;
    // The view gets exactly two atoms, the patcher and one value. A missing value becomes 0, and
    // arguments after the first are dropped.
    atom a[2];
    atom_setobj(a, p);
    if (argc > 0 && argv)
        a[1] = argv[0];
    else
        atom_setlong(a + 1, 0);
    object_method_typed(view, s, 2, a, nullptr);
}

// An optional leading integer picks one view, counted from 0; the next symbol is the message and
// the rest its arguments. "view 1 zoom 2" sends "zoom 2" to the second view, "view zoom 2" to all
// of them. A negative index also reaches all, and one past the end reaches none.
void msg_view(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    long index = -1;
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        index = (long)atom_getlong(argv);
        argc--;
        argv++;
    }
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM || !p->views)
        return;
    symbol *selector = atom_getsym(argv);
    std::vector<object *> views = jpatcher_items(p->views);
    for (long i = 0; i < (long)views.size(); i++) {
        if (index >= 0 && i != index)
            continue;
        object_method_typed(views[(size_t)i], selector, argc - 1, argv + 1, nullptr);
        if (index >= 0)
            break;
    }
}

// ---- Names ----

void msg_setname(jpatcher_record *p, symbol *name)
{
    // A null name is stored as the empty symbol. The views hear about the title even for a name,
    // because the window title falls back to the name when no title is set.
    p->name = name ? name : emptysym();
    jpatcher_tellviews(&p->ob, _sym_title);
}

void msg_settitle(jpatcher_record *p, symbol *title)
{
    p->title = title ? title : emptysym();
    jpatcher_tellviews(&p->ob, _sym_title);
}

void msg_patchername(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    // Goes through the name attribute, not straight to the field as "setname" does, so whatever
    // the attribute does on a change happens here too.
    object_attr_setvalueof(p, _sym_name, argc, argv);
    jpatcher_tellviews(&p->ob, _sym_title);
}

void msg_extension(jpatcher_record *, char *out, long size)
{
    static const char kSuffix[] = ".kivpat";
    if (!out || size <= 0)
        return;
    // The suffix has 7 characters and needs 8 bytes with its terminator. A smaller buffer gets an
    // empty string and never part of a suffix.
    if ((long)strlen(kSuffix) < size)
        strcpy(out, kSuffix);
    else
        out[0] = 0;
}

void msg_frontcoll(jpatcher_record *p, object *coll, long flag)
{
    // The collective is set before the window messages go out, so it is already in place when they
    // are handled.
    jpatcher_setcoll(&p->ob, coll);
    if (flag) {
        object_method_parse(p, _sym_window, "flags noclose", nullptr);
        object_method_parse(p, _sym_window, "exec", nullptr);
    }
    object_method(p, _sym_vis);
    // From here jpatcher_isprotected answers 1 for this patcher.
    jpatcher_extra_get(p)->noedit = 1;
}

// ---- Attributes ----

// Getters answer the empty symbol for names not set.
long answer_sym(symbol *s, long *argc, atom **argv)
{
    return attr_answersym(s ? s : emptysym(), argc, argv);
}

long get_pathname(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return answer_sym(jpatcher_getpathname(&p->ob), argc, argv);
}

long get_filepath(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return answer_sym(jpatcher_getfilepath(&p->ob), argc, argv);
}

// The patcher's own file path if it has one, else that of the nearest patcher around it, found by
// stepping from the holding box to the patcher the box is in. The limit of 4096 steps ends the
// walk even if the links form a circle. The empty symbol means that no patcher on the way has a
// path.
symbol *savefilepath(jpatcher_record *p)
{
    for (int hops = 0; p && hops < 4096; hops++) {
        symbol *path = jpatcher_getfilepath(&p->ob);
        if (has_text(path))
            return path;
        if (!p->vnewobj)
            break;
        p = jpatcher_cast(jbox_get_patcher(p->vnewobj));
    }
    return emptysym();
}

long get_savefilepath(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return answer_sym(savefilepath(p), argc, argv);
}

long get_filename(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return answer_sym(has_text(p->filename) ? p->filename : p->title, argc, argv);
}

long get_collective(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return attr_answerobj(jpatcher_extra_get(p)->coll, argc, argv);
}

long set_collective(jpatcher_record *p, void *, long argc, atom *argv)
{
    // Only an object atom is taken; a number or symbol answers -1 and leaves the present
    // collective in place.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ)
        return -1;
    jpatcher_setcoll(&p->ob, (object *)atom_getobj(argv));
    return 0;
}

long get_noedit(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return attr_answerlong(jpatcher_extra_get(p)->noedit, argc, argv);
}

long set_noedit(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    jpatcher_extra_get(p)->noedit = atom_getlong(argv) ? 1 : 0;
    return 0;
}

void add_attr(kivclass *c, const char *name, const char *type, method get, method set)
{
    if (object *a = (object *)attribute_new(name, gensym(type), 0, get, set))
        class_addattr(c, a);
}

// ---- Error bar ----

// "kiv:" links reach the receiver only for these messages, which show or
// report and take no arguments.
const char *const kLinkMessages[] = {"paths",
                                     "externs",
                                     "formats",
                                     "midilist",
                                     "refresh",
                                     "dumppathcache",
                                     "reportnonfactoryexternals",
                                     "copysupportinfotoclipboard"};

// The whole rest of the link must equal a table entry, case included, so "paths" passes while
// "Paths" and "paths 1" do not.
bool link_message_allowed(const char *name)
{
    for (const char *m : kLinkMessages)
        if (!strcmp(m, name))
            return true;
    return false;
}

// The scheme is matched without regard to case, and 7 and 8 are the lengths of the two prefixes.
// Other schemes are not web links.
bool web_link(const char *link)
{
    return !strncasecmp(link, "http://", 7) || !strncasecmp(link, "https://", 8);
}

// Null for an index out of range. The record still belongs to the error list, and indexes shift
// down when an earlier record goes, so neither should be kept across a clear.
t_dictionary *error_record(jpatcher_record *p, long index)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    return e && index >= 0 && index < (long)e->errors.size() ? e->errors[(size_t)index] : nullptr;
}

object *record_object(t_dictionary *d, const char *key)
{
    atom a;
    if (dictionary_getatom(d, gensym(key), &a) || atom_gettype(&a) != ATOM_OBJ)
        return nullptr;
    object *o = (object *)atom_getobj(&a);
    return is_object(o) ? o : nullptr;
}

// The text may be stored as a string or as a symbol, and the string is tried first. Neither leaves
// an empty text; one that is too long is cut to size - 1 characters.
void copy_text(t_dictionary *d, const char *key, char *out, long size)
{
    if (!out || size <= 0)
        return;
    out[0] = 0;
    symbol *s = nullptr;
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == 0 && text)
        snprintf(out, (size_t)size, "%s", text);
    else if (dictionary_getsym(d, gensym(key), &s) == 0 && s)
        snprintf(out, (size_t)size, "%s", s->name);
}

}  // namespace

// ---- Exported ----

KIV_EXPORT symbol *jpatcher_get_windowtitle(object *patcher, long *fromtitle)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (fromtitle)
        *fromtitle = 0;
    if (!p)
        return emptysym();
    // A title that was set wins over the name, and fromtitle tells the caller which of the two it
    // got.
    if (has_text(p->title)) {
        if (fromtitle)
            *fromtitle = 1;
        return p->title;
    }
    return p->name ? p->name : emptysym();
}

KIV_EXPORT object *jpatcher_windowalreadyopen(const char *, short)
{
    // Windows hold patcher views; a run without a window layer has none.
    return nullptr;
}

// Answers 1 when an object of this patcher is on the message stack, where freeing it would pull it
// from under a call still in progress. The test covers the boxes directly in the patcher, not
// those of nested ones, and reports the first object found.
KIV_EXPORT long jpatcher_forbidclose(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || msg_stack_objectcount() <= 0)
        return 0;
    for (object *box : jpatcher_items(p->boxes)) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        if (o && msg_stack_contains_object(o)) {
            object_error_obtrusive(
                o, "%s", str_tr("patcher cannot be closed because objects are in use by debugger"));
            return 1;
        }
    }
    return 0;
}

KIV_EXPORT symbol *jpatcher_getpathname(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Only a negative path id is turned into a folder. Zero and above give the empty symbol, as
    // does a failed conversion.
    if (!p || p->path >= 0)
        return emptysym();
    char folder[kNameBytes] = "";
    if (path_topathname(p->path, "", folder))
        return emptysym();
    return gensym(folder);
}

KIV_EXPORT symbol *jpatcher_getfilepath(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return emptysym();
    const char *file = p->filename ? p->filename->name : "";
    // Without a negative path id the bare file name is the answer, so the result may be a name
    // with no folder, or empty when there is no file name either.
    if (p->path >= 0)
        return gensym(file);
    char full[kNameBytes] = "";
    if (path_topathname(p->path, file, full))
        return emptysym();
    return gensym(full);
}

KIV_EXPORT long jpatcher_saveas_disabled(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return 0;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // An abstraction is editable only once editedabstraction is set, and noedit overrides both.
    // Saving under a new name is refused when the patcher is not editable and saveaslock is set as
    // well: an unedited abstraction with the lock answers 1, and without it 0.
    bool editable = !e->noedit && !(e->abstraction && !e->editedabstraction);
    return !editable && e->saveaslock ? 1 : 0;
}

KIV_EXPORT long jpatcher_isprotected(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return 0;
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (e->noedit || (e->abstraction && !e->editedabstraction))
        return 1;
    // A nested patcher with path id 0 is also protected when neither it nor any patcher around it
    // has a file path, since there is then no file its changes could be saved to.
    if (p->vnewobj && !p->path && !has_text(savefilepath(p)))
        return 1;
    return 0;
}

// Writes the base name of the help file for this patcher. The name comes first, without its
// document suffix, then the title as it stands, then "patcher". A patcher inside a box keeps that
// name only if a help file for it can be found; a top-level one keeps it unchecked.
KIV_EXPORT void jpatcher_helpname(object *patcher, char *out)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!out)
        return;
    out[0] = 0;
    if (!p)
        return;
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    if (has_text(p->name)) {
        snprintf(out, kNameBytes, "%s", p->name->name);
        fileformat_stripsuffix(out, types, count);
    } else if (has_text(p->title)) {
        snprintf(out, kNameBytes, "%s", p->title->name);
    } else {
        snprintf(out, kNameBytes, "patcher");
    }
    if (!p->vnewobj)
        return;
    // For "foo" this looks for foo.kivhelp and then foo.help. On a hit the output is left as
    // "foo", without the help suffix.
    for (const char *form : {"%s.kivhelp", "%s.help"}) {
        char name[kNameBytes];
        snprintf(name, sizeof name, form, out);
        char base[kNameBytes];
        snprintf(base, sizeof base, "%s", out);
        fileformat_stripsuffix(base, types, count);
        snprintf(name, sizeof name, form, base);
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
            return;
    }
    // With no help file of its own the patcher answers with the class of its box, so the help of
    // that class opens. A plain newobj box, or one without a class, gives "patcher".
    symbol *cls = jbox_boxclass(p->vnewobj);
    snprintf(out, kNameBytes, "%s", !cls || cls == _sym_newobj ? "patcher" : cls->name);
}

KIV_EXPORT void jpatcher_setcoll(object *patcher, object *coll)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    jpatcher_extra *e = jpatcher_extra_get(p);
    // The new object is retained before the old one is released. In the other order, setting the
    // same collective again could free it when this was the last reference.
    if (is_object(coll))
        object_retain(coll);
    if (is_object(e->coll))
        object_release(e->coll);
    e->coll = coll;
}

KIV_EXPORT void jpatcher_freecoll(object *patcher) { jpatcher_setcoll(patcher, nullptr); }

KIV_EXPORT object *jpatcher_getcoll(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? jpatcher_extra_get(p)->coll : nullptr;
}

KIV_EXPORT long jpatcher_obtrusiveerror_count(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Reads the extra record directly, so that asking for the count does not create one for a
    // patcher without errors.
    return p && p->extra ? (long)p->extra->errors.size() : 0;
}

KIV_EXPORT long jpatcher_get_obtrusiveerror(object *patcher, long index, object **obj,
                                            const char **message, object **owner, long *param,
                                            char *linktext, char *hyperlink, symbol **dontshowid,
                                            long textsize)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_dictionary *d = p ? error_record(p, index) : nullptr;
    if (!d)
        return -1;
    // Each output may be null and is then skipped. The two text buffers share one size, so both
    // must have at least textsize bytes.
    if (obj)
        *obj = record_object(d, "object");
    if (owner)
        *owner = record_object(d, "owner");
    if (message) {
        *message = nullptr;
        dictionary_getstring(d, _sym_message, message);
    }
    if (param) {
        int64_t v = 0;
        dictionary_getlong(d, gensym("param"), &v);
        *param = (long)v;
    }
    copy_text(d, "linktext", linktext, textsize);
    copy_text(d, "hyperlink", hyperlink, textsize);
    if (dontshowid) {
        *dontshowid = nullptr;
        dictionary_getsym(d, gensym("dontshowid"), dontshowid);
    }
    // Callers read the outputs; the answer never meant success.
    return -1;
}

KIV_EXPORT long jpatcher_clear_obtrusiveerror(object *patcher, long index)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_dictionary *d = p ? error_record(p, index) : nullptr;
    if (!d)
        return -1;
    // The owner hears of the dismissal while the record is still in the list, with the param
    // stored in it so that it can tell its errors apart.
    if (object *owner = record_object(d, "owner")) {
        int64_t param = 0;
        dictionary_getlong(d, gensym("param"), &param);
        object_method(owner, gensym("errordismissed"), (void *)(intptr_t)param);
    }
    // The owner may have cleared errors of its own meanwhile.
    auto &errors = p->extra->errors;
    // The record is looked for by pointer because its index may have changed: if it was at 2 and
    // the owner cleared the one at 0, it is now at 1. If the owner removed this very record,
    // nothing matches and it is not freed a second time.
    for (auto it = errors.begin(); it != errors.end(); ++it)
        if (*it == d) {
            errors.erase(it);
            object_free(d);
            break;
        }
    jpatcher_tellviews(patcher, _sym_obtrusiveerror);
    return 0;
}

KIV_EXPORT void jpatcher_clearall_obtrusiveerrors(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !p->extra)
        return;
    // Always takes the oldest record, at index 0, as each clear moves the rest down. Going through
    // the single clear lets every owner hear of its dismissal; an answer other than 0 ends the
    // loop, which would otherwise not get shorter.
    while (!p->extra->errors.empty())
        if (jpatcher_clear_obtrusiveerror(patcher, 0))
            break;
    p->extra->errors.clear();
    p->extra->errors.shrink_to_fit();
}

KIV_EXPORT long jpatcher_match_obstrusive_cb(t_dictionary *record, const char *text)
{
    const char *message = nullptr;
    if (!record || !text || dictionary_getstring(record, _sym_message, &message) || !message)
        return 0;
    return strcmp(message, text) == 0 ? 1 : 0;
}

// Answers 1 only for web links, which leaves them to the caller. A "kiv:" link is dealt with here
// and answers 0 whether it was sent, refused or found no receiver.
KIV_EXPORT long jpatcher_obtrusiveerror_linkclicked(object *, long, const char *link)
{
    if (!link)
        return 0;
    if (!strncmp(link, "kiv:", 4)) {
        const char *name = link + 4;
        object *kiv = _sym_kiv->thing;
        if (!link_message_allowed(name)) {
            error("error bar: link \"%s\" refused", link);
            return 0;
        }
        if (kiv)
            object_method_typed(kiv, gensym(name), 0, nullptr, nullptr);
        return 0;
    }
    if (web_link(link))
        return 1;
    error("error bar: link \"%s\" refused", link);
    return 0;
}

KIV_EXPORT void jpatcher_add_obtrusiveerror(object *patcher, t_dictionary *record)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !record)
        return;
    // The list takes over the record, which is freed when its error is cleared or the patcher's
    // extra record goes; the caller must not free it. Adding at the end keeps index 0 the oldest.
    jpatcher_extra_get(p)->errors.push_back(record);
    jpatcher_tellviews(patcher, _sym_obtrusiveerror);
}

// ---- The extra record ----

jpatcher_extra *jpatcher_extra_get(jpatcher_record *p)
{
    if (!p)
        return nullptr;
    // Made on first use, as many patchers never need one. The two scales have to start at 1.0,
    // since the 0 of a fresh record would be no usable factor. The answer is null only for a null
    // patcher.
    if (!p->extra) {
        p->extra = new jpatcher_extra();
        p->extra->scale = 1.0;
        p->extra->fontscale = 1.0;
    }
    return p->extra;
}

// Unlike a clear, this frees the error records without a message to their owners. Calling it twice
// does no harm, but a later jpatcher_extra_get would make a new record, so it belongs at the end
// of the patcher's life.
void jpatcher_freeextra(jpatcher_record *p)
{
    if (!p || !p->extra)
        return;
    jpatcher_extra *e = p->extra;
    for (t_dictionary *d : e->errors)
        object_free(d);
    e->errors.clear();
    // Gives back the reference jpatcher_setcoll took. The project, in contrast, is only detached
    // from and not released.
    if (is_object(e->coll))
        object_release(e->coll);
    if (e->project)
        object_detach_byptr(p, e->project);
    if (e->boxlisteners)
        object_free(e->boxlisteners);
    if (e->redrawqueue)
        qelem_free(e->redrawqueue);
    delete e;
    p->extra = nullptr;
}

void jpatcher_addmessages(kivclass *c)
{
    jpatcher_addfilemethods(c);
    class_addmethod(c, as_method(msg_front), "front", 0);
    class_addmethod(c, as_method(msg_frontnocheck), "frontnocheck", 0);
    class_addmethod(c, as_method(msg_select), "select", 0);
    class_addmethod(c, as_method(msg_dispose), "dispose", 0);
    class_addmethod(c, as_method(msg_savewindow), "savewindow", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_withpatcher), "topmost", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_withpatcher), "fullscreen", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_view), "view", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_setname), "setname", ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_settitle), "settitle", ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_patchername), "patcher", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_patchername), "p", ATOM_GIMME, 0);
    // These two take C pointers and not atoms, so they are declared ATOM_CANT and are called from
    // code, not by a typed message.
    class_addmethod(c, as_method(msg_extension), "extension", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_frontcoll), "frontcoll", ATOM_CANT, 0);
    // The three path attributes have no setter because they are worked out from the path id and
    // file name at each request.
    add_attr(c, "pathname", "symbol", as_method(get_pathname), nullptr);
    add_attr(c, "filepath", "symbol", as_method(get_filepath), nullptr);
    add_attr(c, "savefilepath", "symbol", as_method(get_savefilepath), nullptr);
    add_attr(c, "collective", "object", as_method(get_collective), as_method(set_collective));
    add_attr(c, "noedit", "long", as_method(get_noedit), as_method(set_noedit));
    // "filename" falls back to the title when the patcher has no file.
    add_attr(c, "filename", "symbol", as_method(get_filename), as_method(attr_setreadonly));
}

// The kernel's obtrusive errors reach the error bar of the nearest window
// that shows the object's patcher.
namespace {
// Runs once while static objects are set up, so the hook is in place without any call from
// outside. The constant exists only to make the lambda run.
[[maybe_unused]] const bool g_obtrusive_hook = [] {
    g_layer_hooks.obtrusive_error = jpatcher_kernel_obtrusiveerror;
    return true;
}();
}  // namespace
