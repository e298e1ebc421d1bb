// Patcher snapshots: the state of every object of a top-level patcher that
// can describe itself ("getsnapshot"), kept as one dictionary, written to a
// snapshot file or embedded in the patcher document, and given back to the
// objects by box path ("applysnapshot"). Only top-level patchers have a
// snapshot info. Main thread only: the messages defer their work there.

#include "jpatcherlib/document/jpatcher_services.h"
#include "kiv/commonsyms.h"

#include "core/internal/files.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/document/docfolder.h"
#include "jpatcherlib/document/jpatcher.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/registry.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/json.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/snapshot.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// ob must stay the first member, since the struct is passed around as an object pointer and cast
// back. The patcher is not owned: it outlives its info.
struct snapshotinfo {
    object ob;
    char embed;
    object *patcher;
    t_dictionary *embedded;  // owned, or null
};

// Null until jpatcher_snapshot_initclass has run; info_of makes no info before then.
kivclass *g_info_class = nullptr;

// Runs as the class's free method, so object_free on an info also releases the embedded
// dictionary.
void info_free(snapshotinfo *x)
{
    if (x->embedded)
        object_free(x->embedded);
}

// Finds the patcher's info or makes it on first need, so even a plain query can create one. Null
// means not a patcher, a subpatcher, or an info that could not be made; callers treat that as "no
// snapshots here".
snapshotinfo *info_of(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return nullptr;
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    if (e && e->snapshotinfo)
        return (snapshotinfo *)e->snapshotinfo;
    // A patcher with a parent or a holding box is not top-level. The check comes after the lookup,
    // so an info that already exists is still returned.
    if (p->parent || p->vnewobj || !g_info_class)
        return nullptr;
    snapshotinfo *x = (snapshotinfo *)object_alloc(g_info_class);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    // The earlier lookup may have found no services entry, so this one creates it.
    e = jpatcher_services_get(patcher, true);
    e->snapshotinfo = &x->ob;
    // Stored as a reference: the obex does not own the info, and jpatcher_snapshot_free does the
    // freeing.
    object_obex_storeflags(patcher, gensym("jpatcher_snaphotinfo"), &x->ob,
                           CONTAINER_FLAG_REFERENCE);
    return x;
}

// Lets a missing dictionary and an empty one be treated alike.
long entry_count(t_dictionary *d) { return d ? dictionary_getentrycount(d) : 0; }

// The file name comes first, then the title, then the empty symbol, so the result is not null.
symbol *snapshot_name(jpatcher_record *p)
{
    if (p->filename && *p->filename->name)
        return p->filename;
    return p->title ? p->title : _sym_nothing;
}

// Every box of the patcher and its subpatchers, in box-list order, each box
// before the patchers it holds.
void each_box_deep(object *patcher, const std::function<void(object *)> &fn)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !p->boxes)
        return;
    for (object *box : jpatcher_items(p->boxes)) {
        fn(box);
        object *o = jbox_get_object(box);
        long index = 0;
        // object_subpatcher moves index along until it runs out of patchers. An object that
        // answers with the very patcher holding it is skipped, as following it would recurse
        // without end.
        while (object *sub = object_subpatcher(o ? o : box, &index, nullptr))
            if (sub != patcher)
                each_box_deep(sub, fn);
    }
}

// Gathers the state of each object that answers "getsnapshot" into a new dictionary, which the
// caller must free. The children sit under "childsnapshots", the same key that jpatcher_dorestore
// reads.
t_dictionary *build_payload(jpatcher_record *p)
{
    t_dictionary *payload = dictionary_new();
    dictionary_appendsym(payload, _sym_name, snapshot_name(p));
    t_dictionary *children = dictionary_new();
    each_box_deep(&p->ob, [&](object *box) {
        object *o = jbox_get_object(box);
        object *target = o ? o : box;
        if (!zgetfn(target, gensym("getsnapshot")))
            return;
        t_dictionary *child = nullptr;
        object_method(target, gensym("getsnapshot"), &child);
        if (!child)
            return;
        symbol *boxpath = jbox_get_boxpath(box);
        // Without a box path the state could not be matched to an object on restore, so it is
        // released here instead of being stored.
        if (!boxpath || !*boxpath->name) {
            object_free(child);
            return;
        }
        dictionary_appendsym(child, gensym("boxpath"), boxpath);
        char key[64];
        // Numbered from the entries already stored, so skipped boxes leave no gap: the first state
        // kept is childsnapshot_1, the next childsnapshot_2.
        snprintf(key, sizeof key, "childsnapshot_%ld", dictionary_getentrycount(children) + 1);
        // From here the child belongs to children, which is why only the path above frees it.
        dictionary_appenddictionary(children, gensym(key), &child->ob);
    });
    // With nothing gathered the key is left out altogether, and the unused dictionary is freed
    // because no parent took it over.
    if (dictionary_getentrycount(children) > 0)
        dictionary_appenddictionary(payload, gensym("childsnapshots"), &children->ob);
    else
        object_free(children);
    return payload;
}

void snapshot_deferred(object *patcher, symbol *, short argc, atom *argv)
{
    // A first argument that is not a symbol counts as no name at all.
    jpatcher_dosnapshot(patcher,
                        argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr);
}

void restore_deferred(object *patcher, symbol *, short argc, atom *argv)
{
    // No atoms are passed on, so jpatcher_dorestore takes its default and announces the restore.
    jpatcher_dorestore(patcher,
                       argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr, 0,
                       nullptr);
}

void snapshot_msg(object *patcher, symbol *s, long argc, atom *argv)
{
    // The work goes to the main thread, since it walks boxes and calls into their objects. Only
    // the first argument is forwarded; the rest are ignored.
    defer(patcher, as_method(snapshot_deferred), s, (short)(argc > 0 ? 1 : 0), argv);
}

void restore_msg(object *patcher, symbol *s, long argc, atom *argv)
{
    defer(patcher, as_method(restore_deferred), s, (short)(argc > 0 ? 1 : 0), argv);
}

long restoreenabled_msg(object *patcher) { return jpatcher_restoreenabled(patcher); }

long embed_get(object *patcher, void *, long *argc, atom **argv)
{
    // A subpatcher has no info and so answers 0.
    return attr_answerlong(jpatcher_getembedsnapshot(patcher), argc, argv);
}

long embed_set(object *patcher, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // Any nonzero number turns it on. On a subpatcher the -1 from the setter is passed back.
    return jpatcher_setembedsnapshot(patcher, atom_getlong(argv) != 0);
}

}  // namespace

void jpatcher_snapshot_initclass(kivclass *c)
{
    // The info class is made once, however often this is called, and is registered outside the box
    // name space because it is not a box.
    if (!g_info_class) {
        g_info_class = class_new("jpatcher_snaphotinfo", nullptr, as_method(info_free),
                                 sizeof(snapshotinfo), nullptr, 0);
        class_register(_sym_nobox, g_info_class);
    }
    class_addmethod(c, as_method(snapshot_msg), "snapshot", ATOM_GIMME, 0);
    class_addmethod(c, as_method(restore_msg), "restore", ATOM_GIMME, 0);
    class_addmethod(c, as_method(restoreenabled_msg), "restoreenabled", ATOM_CANT, 0);
    // Uses accessor methods instead of a field offset because the flag lives in the separate info,
    // not in the patcher record.
    class_addattr(c, (object *)attribute_new("embedsnapshot", _sym_long, 0, as_method(embed_get),
                                             as_method(embed_set)));
    class_attr_addattr_parse(c, gensym("embedsnapshot"), "style", _sym_symbol, 0, "onoff");
    class_attr_addattr_parse(c, gensym("embedsnapshot"), "label", _sym_symbol, 0,
                             "\"Embed Snapshot\"");
    class_attr_addattr_parse(c, gensym("embedsnapshot"), "category", _sym_symbol, 0, "Snapshot");
    class_attr_addattr_parse(c, gensym("embedsnapshot"), "default", _sym_long, 0, "0");
}

void jpatcher_snapshot_free(object *patcher, jpatcher_services *e)
{
    if (!e->snapshotinfo)
        return;
    // The reference must leave the obex before the info is freed, or the patcher would keep a
    // dangling entry. The pointer is then cleared so that a second call does nothing.
    object_obex_chuck(patcher, gensym("jpatcher_snaphotinfo"));
    object_free(e->snapshotinfo);
    e->snapshotinfo = nullptr;
}

void jpatcher_snapshot_loadrestore(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // The parent is checked first so that loading a subpatcher never gets as far as info_of.
    snapshotinfo *x = p && !p->parent ? info_of(patcher) : nullptr;
    if (!x || !x->embed || entry_count(x->embedded) == 0)
        return;
    atom quiet;
    // A zero as first atom is how jpatcher_dorestore is told to send no notifications.
    atom_setlong(&quiet, 0);
    jpatcher_dorestore(patcher, nullptr, 1, &quiet);
}

KIV_EXPORT object *jpatcher_getsnapshotinfo(object *patcher)
{
    snapshotinfo *x = info_of(patcher);
    return x ? &x->ob : nullptr;
}

KIV_EXPORT long jpatcher_hasembeddedsnapshot(object *patcher)
{
    snapshotinfo *x = info_of(patcher);
    return x && entry_count(x->embedded) > 0;
}

KIV_EXPORT long jpatcher_getembedsnapshot(object *patcher)
{
    snapshotinfo *x = info_of(patcher);
    return x ? x->embed : 0;
}

KIV_EXPORT long jpatcher_setembedsnapshot(object *patcher, long on)
{
    snapshotinfo *x = info_of(patcher);
    if (!x)
        return -1;
    // Turning it off keeps the embedded dictionary, so turning it on again finds the earlier
    // snapshot still there.
    x->embed = on ? 1 : 0;
    return 0;
}

KIV_EXPORT long jpatcher_restoreenabled(object *patcher)
{
    snapshotinfo *x = info_of(patcher);
    // With embedding off a restore may read from a file, so it is allowed; with embedding on there
    // must already be something embedded.
    return x && (!x->embed || entry_count(x->embedded) > 0);
}

namespace {

// A snapshot file: JSON naming its file type.
bool is_snapshot_file(const std::string &, const std::string &content)
{
    // The text is searched, not parsed; the quotes are part of the match, so the word inside a
    // longer string does not count.
    return content.find("\"OQZSnapshot\"") != std::string::npos;
}

// Writes the snapshot at a name a message gave: inside the document's folder,
// through no link, over no file but a snapshot.
void write_named_snapshot(object *patcher, t_snapshotwriter *w, const char *name)
{
    static const char *const kSuffixes[] = {".kivsnap", nullptr};
    static const ownfile_kind kind{"snapshot", kSuffixes, is_snapshot_file};
    ownfile_write(patcher, name, docfolder_get(patcher), kind,
                  [w](const std::string &, std::string *bytes) {
                      t_dictionary *d = nullptr;
                      t_jsonwriter *writer = jsonwriter_new();
                      t_handle h = nullptr;
                      // Each step runs only if the one before it succeeded, so h is looked at only
                      // once the writer has produced output.
                      bool ok = writer && snapshotwriter_buildtodictionary(w, &d) == 0 && d &&
                                jsonwriter_writedictionary(writer, d) == 0 &&
                                jsonwriter_getoutput(writer, &h) == 0 && h && *h;
                      if (ok)
                          bytes->assign(*h);  // the writer's own, freed with it
                      // Both are released on success and failure alike, and only after the bytes
                      // have been copied out.
                      if (writer)
                          object_free(writer);
                      if (d)
                          object_free(d);
                      return ok;
                  });
}

}  // namespace

// Takes a snapshot and sends it to one of three places: the patcher's embedded dictionary, a file
// named by a message, or a location worked out from the patcher's name.
KIV_EXPORT void jpatcher_dosnapshot(object *patcher, symbol *name)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    snapshotinfo *x = info_of(patcher);
    if (!x) {
        object_error(patcher, "Snapshot can only be done in the top-level patcher.");
        return;
    }
    char filename[2048] = "";
    short path = 0;
    // A name from a message is a document's: written under the writers' rule.
    const bool named = name && *name->name;
    // A file location is needed only when the snapshot is neither embedded nor named. It is
    // settled before any object is asked for its state, so a bad path stops early.
    if (!x->embed && !named &&
        snapshotwriter_userpathtofilename(name, p->name, filename, &path) != 0) {
        object_warn(patcher, "Invalid path for snapshot.");
        return;
    }
    symbol *title = snapshot_name(p);
    t_snapshotwriter *w = snapshotwriter_new(title, title, "patcher", "Undefined");
    if (!w)
        return;
    t_dictionary *payload = build_payload(p);
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    // Embedding wins over a name: with it on, "snapshot foo" replaces the embedded dictionary and
    // writes no file.
    if (x->embed) {
        if (x->embedded)
            object_free(x->embedded);
        // Cleared before the build, so a build that fails leaves null and not a pointer to the
        // freed dictionary.
        x->embedded = nullptr;
        snapshotwriter_buildtodictionary(w, &x->embedded);
        // The embedded snapshot is part of the document, so the patcher now has unsaved changes.
        // Saving also comes through here, by way of jpatcher_appendsnapshottodictionary;
        // jpatcher_saveto calls its markclean hook only after the text is built.
        p->dirty = 1;
        object_notify(patcher, _sym_modified, nullptr);
    } else if (named) {
        write_named_snapshot(patcher, w, name->name);
    } else {
        snapshotwriter_saveto(w, filename, path);
    }
    object_free(w);
}

KIV_EXPORT void jpatcher_dorestore(object *patcher, symbol *name, long argc, atom *argv)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Announcing is the default; only a first atom of 0 turns it off.
    bool notify = argc > 0 && argv ? atom_getlong(argv) != 0 : true;
    snapshotinfo *x = info_of(patcher);
    if (!x) {
        object_error(patcher, "Restore can only be done in the top-level patcher.");
        return;
    }
    // A non-empty embedded snapshot is used even when a name is given. The name matters only when
    // embedding is off or nothing is embedded yet.
    t_snapshotreader *r = x->embed && entry_count(x->embedded) > 0
                              ? snapshotreader_new_fromdict(x->embedded)
                              : snapshotreader_newfrompath(name);
    if (!r) {
        object_warn(patcher, "Can't find snapshot %s", name ? name->name : "");
    } else {
        t_dictionary *payload = nullptr;
        snapshotreader_getsnapshot(r, &payload);
        object *children = nullptr;
        // children and the dictionaries inside it belong to payload, so only payload is freed, and
        // not before the loop has finished with them.
        if (payload &&
            dictionary_getdictionary(payload, gensym("childsnapshots"), &children) == 0) {
            long n = 0;
            symbol **keys = nullptr;
            dictionary_getkeys_ordered((t_dictionary *)children, &n, &keys);
            for (long i = 0; i < n; i++) {
                object *child = nullptr;
                symbol *boxpath = nullptr;
                // An entry that is not a dictionary or has no box path is passed over, and the
                // others are still restored.
                if (dictionary_getdictionary((t_dictionary *)children, keys[i], &child) != 0 ||
                    !child ||
                    dictionary_getsym((t_dictionary *)child, gensym("boxpath"), &boxpath) != 0)
                    continue;
                // A path that no longer leads to an object, for instance after its box was
                // deleted, is skipped without a message.
                if (object *target = jpatcher_resolveobj_boxpath(patcher, boxpath))
                    object_method(target, gensym("applysnapshot"), child);
            }
            if (keys)
                dictionary_freekeys((t_dictionary *)children, n, keys);
        }
        if (payload)
            object_free(payload);
        object_free(r);
    }
    // This point is also reached when no snapshot was found, so the notifications below do not
    // prove that anything was restored.
    if (!notify)
        return;
    object_notify(patcher, gensym("aftersnapshotrestore"), nullptr);
    // Only the patcher's own boxes are told here; unlike build_payload, this does not go down into
    // subpatchers.
    if (p->boxes)
        for (object *box : jpatcher_items(p->boxes))
            jpatcher_aftersnapshotrestore_fun(box);
}

KIV_EXPORT void jpatcher_aftersnapshotrestore_fun(object *box)
{
    symbol *s = gensym("aftersnapshotrestore");
    // At most one of the two is called: the box if it has the method, otherwise its object. The o
    // != box test avoids asking the same object twice.
    if (zgetfn(box, s)) {
        object_method(box, s);
    } else if (object *o = jbox_get_object(box)) {
        if (o != box && zgetfn(o, s))
            object_method(o, s);
    }
}

KIV_EXPORT void jpatcher_appendsnapshottodictionary(object *patcher, t_dictionary *d)
{
    snapshotinfo *x = info_of(patcher);
    if (!x || !d)
        return;
    // Written only when on: documents without snapshots read back the same.
    if (!x->embed)
        return;
    dictionary_appendlong(d, gensym("embedsnapshot"), 1);
    // Takes a fresh snapshot on each save, so the document holds the objects' present state and
    // not that of the last "snapshot" message. Embedding is known to be on here, so no file is
    // written.
    jpatcher_dosnapshot(patcher, nullptr);
    // d takes over what is appended, so it gets a clone while the info keeps its own dictionary.
    if (x->embedded)
        dictionary_appenddictionary(d, gensym("snapshot"), &dictionary_clone(x->embedded)->ob);
}

KIV_EXPORT void jpatcher_getsnapshotfromdictionary(object *patcher, t_dictionary *d)
{
    snapshotinfo *x = info_of(patcher);
    if (!x || !d)
        return;
    // Stays 0 when the key is absent, which is how a document saved with embedding off reads back
    // as off.
    int64_t on = 0;
    dictionary_getlong(d, gensym("embedsnapshot"), &on);
    x->embed = on ? 1 : 0;
    object *embedded = nullptr;
    if (dictionary_getdictionary(d, gensym("snapshot"), &embedded) == 0 && embedded) {
        if (x->embedded)
            object_free(x->embedded);
        // Cloned because the original still belongs to d. A document without a snapshot leaves the
        // present embedded dictionary in place.
        x->embedded = dictionary_clone((t_dictionary *)embedded);
    }
}
