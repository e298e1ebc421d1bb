// A host restores a device's state in one bracket: "beginrestore" opens a
// table of long name -> atoms, automation values, a blob and file references
// are parked in it, and "endrestore" applies it to the parameter objects in
// list order, each by the path its kind needs. The same state is written and
// read as a dictionary or JSON text, the device blob is that state's blob
// dictionary serialised, and the remotes keep their indices by box path.
// The bracket runs on the hub's scheduler thread; blobs and texts from the
// host are outside bytes and are read only within the size they state.

#include "parameter/paramhub.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool valid(const void *x) { return x && ((const object *)x)->magic == OBJECT_MAGIC; }

bool is_hidden(const t_param_object *p) { return p->invisible == PARAM_VISIBLE_HIDDEN; }

// Leans on the order of the type constants: the kinds up to PARAM_TYPE_ENUM are the ones whose
// value apply_number can carry as one number.
bool is_automated_kind(const t_param_object *p)
{
    return p->type <= PARAM_TYPE_ENUM && p->invisible == PARAM_VISIBLE_AUTOMATED;
}

// A parameter without owner gives false, so for a placeholder host_file depends on the hidden
// setting alone.
bool in_tarsk(const t_param_object *p)
{
    return p->owner && object_parameter_is_in_Tarsk(p->owner);
}

// A File whose path the host keeps (hidden, or the host is Tarsk) rather
// than the saved blob.
bool host_file(const t_param_object *p)
{
    return p->type == PARAM_TYPE_FILE && (is_hidden(p) || in_tarsk(p));
}

// The size is read once before the loop, so f must not add or remove members. Members without an
// owner are passed as well, and f has to test for that where it matters.
template <typename F> void for_each_member(t_param_hub *x, F f)
{
    t_linklist *list = x->current ? x->current->list : nullptr;
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++)
        if (auto *p = (t_param_object *)linklist_getindex(list, i))
            f(p);
}

// Goes by entry index where for_each_member goes by the list. A negative count, which
// gather_if_needed takes as not gathered, gives no calls at all.
template <typename F> void for_each_table_entry(t_param_hub *x, F f)
{
    for (long i = 0, n = x->current ? x->current->count : 0; i < n; i++)
        if (t_param_object *p = param_hub_entry(x, i))
            f(p);
}

// Takes the pointer by reference so that the hub's own field becomes null; a null restore_table is
// what tells the other methods that no bracket is open.
void free_table(t_hashtab *&t)
{
    if (t)
        object_free(t);
    t = nullptr;
}

void free_block(void *&block, long &size)
{
    if (block)
        sysmem_freeptr(block);
    block = nullptr;
    size = 0;
}

// The old block is freed before the copy, so data must not point into it. On empty input or a
// failed allocation the block ends up null with size 0.
bool copy_block(const void *data, long size, void *&block, long &block_size)
{
    free_block(block, block_size);
    if (!data || size <= 0)
        return false;
    block = sysmem_newptr((t_ptr_size)size);
    if (!block)
        return false;
    std::memcpy(block, data, (size_t)size);
    block_size = size;
    return true;
}

void store_atoms(t_hashtab *t, symbol *name, long argc, atom *argv)
{
    // Nothing is stored for an empty list, and a value parked earlier under the name then stays. A
    // null table is accepted too, which makes this do nothing outside a bracket.
    if (!t || !name || argc <= 0)
        return;
    t_atomarray *a = atomarray_new(argc, argv);
    if (!a)
        return;
    // The earlier array goes first, so the value parked last for a name is the one endrestore
    // applies.
    hashtab_delete(t, name);
    hashtab_store(t, name, (object *)a);
}

void set_valueof(object *owner, long argc, atom *argv)
{
    if (owner && argc > 0)
        object_attr_setvalueof(owner, S("valueof"), argc, argv);
}

// The hub sets a file path: the parameter sees the code and does not take
// it for a change of its own.
void set_valueof_filepath(t_param_object *p, symbol *path)
{
    atom a;
    atom_setsym(&a, path);
    t_eventcontext *c =
        eventcontext_begin(PARAM_EVENTCONTEXT_KIND, PARAM_SETTING_FILEPATH, 0, &p->ob);
    set_valueof(p->owner, 1, &a);
    // The context is ended only if one was begun, which keeps begin and end in pairs when begin
    // gives null.
    if (c)
        eventcontext_end();
}

// The apply step of a number: the owner hears it as output of the hub's own,
// so no automation event goes back to the host.
void apply_number(t_param_object *p, double v)
{
    p->automation_value = v;
    p->auto_ramp_rate = 0;
    // This is a counter and not a flag: if another output is under way, the count stays above zero
    // after this one is done.
    p->output_busy.fetch_add(1);
    param_object_parameter_setlval(p, v);
    p->output_busy.fetch_sub(1);
}

// A clone of the atoms with objects replaced as the blob value keeps them;
// Int and Enum values rounded half away from zero.
std::vector<atom> blob_atoms(const t_param_object *p, long argc, const atom *argv)
{
    // The atoms are copied first, so the caller's array is left as it was. For an Int parameter
    // 2.5 becomes 3 and -2.5 becomes -3, while integers and symbols pass unchanged.
    std::vector<atom> v(argv, argv + argc);
    bool integral = p->type == PARAM_TYPE_INT || p->type == PARAM_TYPE_ENUM;
    for (atom &a : v)
        if (integral && atom_gettype(&a) == ATOM_FLOAT)
            atom_setlong(&a, param_round_int(atom_getfloat(&a)));
    // Dictionaries are cloned here, so the result stays usable after the blob dictionary it was
    // read from has been freed.
    parameter_atom_fix_objects((long)v.size(), v.data());
    return v;
}

// ---- the bracket ----

long beginrestore(t_param_hub *x, symbol *)
{
    // A table left from a bracket that was never closed is dropped together with what was parked
    // in it, and the new bracket starts empty.
    if (x->restore_table) {
        cpost("param hub restore -- recursive restore: THIS IS BAD\n");
        free_table(x->restore_table);
    }
    if (x->inrestore_table) {
        cpost("param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        free_table(x->inrestore_table);
    }
    x->restore_table = hashtab_new(0);
    // The state is 1 while values are being parked, 2 while endrestore applies them and 0 when no
    // bracket is open.
    x->restore_state = 1;
    // The table is filled beforehand with the present value of the stored kinds. A parameter that
    // the host then leaves out gets its own value back at the end; one that it does name has the
    // entry replaced.
    for_each_member(x, [&](t_param_object *p) {
        if (!p->owner)
            return;
        p->restored = 0;
        // A hidden parameter has its restored mark reset like the others, but nothing is parked
        // for it beforehand.
        if (is_hidden(p))
            return;
        if (!param_object_is_stored_kind(p) && !object_parameter_is_in_kivtilde(p->owner))
            return;
        long n = 0;
        atom *av = nullptr;
        // The initial value is used once: initial_taken is set here, and the next bracket parks
        // the owner's current value instead.
        if (p->initial_enable && !p->initial_taken && p->initial_value) {
            p->initial_taken = 1;
            atomarray_copyatoms(p->initial_value, &n, &av);
        } else {
            object_attr_getvalueof(p->owner, S("valueof"), &n, &av);
        }
        store_atoms(x->restore_table, p->longname, n, av);
        // Both ways above hand out a block of atoms that belongs to this function, and store_atoms
        // has made its own array from it.
        if (av)
            sysmem_freeptr(av);
    });
    return 0;
}

void apply_one(t_param_hub *x, t_param_object *p, bool &changed)
{
    // Marked before the lookup, so a parameter counts as restored even if nothing was parked for
    // it.
    p->restored = 1;
    t_atomarray *found = nullptr;
    hashtab_lookup(x->inrestore_table, p->longname, (object **)&found);
    long n = 0;
    atom *av = nullptr;
    if (found)
        atomarray_getatoms(found, &n, &av);
    if (found && n > 0) {
        // An automated kind with an index takes the first atom as its number. With a negative
        // index it falls through to the last branch instead, where the owner gets the whole list
        // and the change counts for the device.
        if (is_automated_kind(p) && p->index >= 0) {
            apply_number(p, atom_getfloat(av));
        } else if (host_file(p)) {
            set_valueof_filepath(p, atom_getsym(av));
        } else {
            set_valueof(p->owner, n, av);
            changed = true;
        }
    } else if (p->type <= PARAM_TYPE_ENUM && !is_hidden(p)) {
        // Nothing was parked for this number, so its present value is applied again, which also
        // sets automation_value back to lval and stops a ramp.
        apply_number(p, p->lval);
    } else if (p->type == PARAM_TYPE_FILE) {
        // A File without a parked value is given the path it already has.
        atom a;
        atom_setsym(&a, p->fileref_path);
        set_valueof(p->owner, 1, &a);
    }
}

long endrestore(t_param_hub *x)
{
    // Without an open bracket nothing is applied, and the state and any kept blob stay as they
    // are.
    if (!x->restore_table) {
        cpost("param hub restore -- end restore called without begin: THIS IS BAD\n");
        return 0;
    }
    // The table moves to the second field before anything is applied. With restore_table null, a
    // file path set by an owner during the apply step goes straight out instead of being parked in
    // a table that is being read.
    x->inrestore_table = x->restore_table;
    x->restore_table = nullptr;
    x->restore_state = 2;
    bool changed = false;
    // An empty table skips the whole step: numbers are not applied again, and the restored marks
    // stay at 0.
    if (hashtab_getsize(x->inrestore_table) > 0)
        for_each_member(x, [&](t_param_object *p) {
            if (p->owner)
                apply_one(x, p, changed);
        });
    free_table(x->inrestore_table);
    x->restore_state = 0;
    // The device hears of a changed blob at most once per bracket, however many owners took a new
    // value. Numbers and host-kept file paths do not count, and nothing is said while the device
    // is restoring a preset.
    if (changed && x->plug_device && !object_parameter_is_in_endrestorepreset(x->plug_device)) {
        atom result{};
        object_method_typed(x->plug_device, S("blob_changed"), 0, nullptr, &result);
    }
    free_block(x->restore_blob, x->restore_blob_size);
    return 0;
}

long endrestorepreset(t_param_hub *x)
{
    // The same apply step as a plain endrestore, run inside a preset context for the device. The
    // flag on the hub and the context last just as long as that call, so values applied in it can
    // be told from other changes.
    t_eventcontext *c =
        eventcontext_begin(PARAM_EVENTCONTEXT_KIND, PARAM_SETTING_PRESET, 0, x->plug_device);
    x->in_endrestorepreset = 1;
    endrestore(x);
    x->in_endrestorepreset = 0;
    if (c)
        eventcontext_end();
    return 0;
}

long is_in_endrestorepreset(t_param_hub *x)
{
    return x->plug_device && object_parameter_is_in_endrestorepreset(x->plug_device);
}

long endrestorepreset_invalid(t_param_hub *x)
{
    // Gives an open bracket up: parked values and the kept blob are dropped, and no parameter is
    // touched. Without an open bracket it changes nothing.
    if (!x->restore_table)
        return 0;
    free_table(x->restore_table);
    x->inrestore_table = nullptr;
    x->restore_state = 0;
    free_block(x->restore_blob, x->restore_blob_size);
    return 0;
}

// ---- blobs ----

long getblob(t_param_hub *x, void **data, long *size)
{
    // The block handed out belongs to the hub and lasts until the next call, which frees it here
    // before anything else. The caller copies what it wants to keep and does not free the block.
    free_block(x->last_blob, x->last_blob_size);
    if (!data || !size)
        return -1;
    *data = nullptr;
    *size = 0;
    // Inside a bracket that has received a blob, that same blob is given back. The parameters
    // still hold their old values then, so a dictionary built from them would show the state
    // before the restore.
    if (x->restore_table && x->restore_blob) {
        if (!copy_block(x->restore_blob, x->restore_blob_size, x->last_blob, x->last_blob_size))
            return -1;
    } else {
        t_dictionary *d = param_hub_getblob_dictionary(x);
        if (!d)
            return -1;
        t_handle h = nullptr;
        object_method(d, S("serializeblob"), &h);
        // The copy is made while the handle still exists, and its outcome is kept in ok, so that
        // handle and dictionary are freed on success and on failure alike.
        bool ok =
            h && *h && copy_block(*h, (long)sysmem_handlesize(h), x->last_blob, x->last_blob_size);
        if (h)
            sysmem_freehandle(h);
        object_free(d);
        if (!ok)
            return -1;
    }
    *data = x->last_blob;
    *size = x->last_blob_size;
    return 0;
}

// The host's blob is outside bytes: only the stated size is read, and the
// text ends at its first NUL within it, so a size larger than the text (or
// a text without terminator) never makes the reader run past the block.
long setblob(t_param_hub *x, const char *data, long size)
{
    if (!data || size <= 0)
        return 0;
    // For a stated size of 10 and the text "{}" followed by a NUL, length is 2 and the copy has 3
    // bytes. A size of 2 without any terminator gives the same copy.
    long length = (long)strnlen(data, (size_t)size);
    std::vector<char> text(data, data + length);
    text.push_back('\0');
    // The kept block includes the terminator, so its size is the text's length plus one.
    if (x->restore_table)
        copy_block(text.data(), (long)text.size(), x->restore_blob, x->restore_blob_size);
    t_dictionary *d = dictionary_new();
    if (!d)
        return 0;
    x->blob_setting = 1;
    // Zero means that the text was read. The values are then parked if a bracket is open and set
    // at once if not; that choice is made in param_hub_setblob_dictionary.
    if (!object_method(d, S("deserializeblob"), (void *)(intptr_t)length, text.data()))
        param_hub_setblob_dictionary(x, d);
    object_free(d);
    x->blob_setting = 0;
    return 0;
}

long blobtest(t_param_hub *x)
{
    // Sends the blob once around through its own text: the bracket makes setblob park the values,
    // and endrestore applies them. The block from getblob stays valid meanwhile, since setblob
    // writes to a different one.
    beginrestore(x, S("blobtest"));
    void *data = nullptr;
    long size = 0;
    if (getblob(x, &data, &size) == 0)
        setblob(x, (const char *)data, size);
    endrestore(x);
    return 0;
}

// ---- parameter values ----

t_dictionary *fileref_dictionary(t_param_hub *x)
{
    t_dictionary *d = nullptr;
    for_each_member(x, [&](t_param_object *p) {
        if (!host_file(p))
            return;
        // Made only for the first file found, so a device without such files gives null and its
        // saved state has no "fileref" entry.
        if (!d)
            d = dictionary_new();
        if (d)
            dictionary_appendsym(d, p->longname, p->fileref_path);
    });
    return d;
}

long saveparamstodictionary(t_param_hub *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    // Numbers are saved from automation_value and not from lval. Placeholders and parameters
    // without a long name are left out.
    for_each_table_entry(x, [&](t_param_object *p) {
        if (p->owner && p->longname != _sym_nothing)
            dictionary_appendfloat(d, p->longname, p->automation_value);
    });
    param_hub_saveblobtodictionary(x, d);
    // The file dictionary becomes part of d when it is appended, which is why it is not freed
    // here.
    if (t_dictionary *f = fileref_dictionary(x))
        dictionary_appenddictionary(d, S("fileref"), (object *)f);
    return 0;
}

// The dictionary's JSON text as a new block the caller frees: 0, or -1 when
// no writer or block could be had.
long json_text(t_dictionary *d, char **text)
{
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return -1;
    long result = -1;
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    if (h && *h) {
        // One byte is added for the terminator: the text "{}" gives a block of 3 bytes.
        size_t n = std::strlen(*h) + 1;
        if ((*text = (char *)sysmem_newptr((t_ptr_size)n))) {
            std::memcpy(*text, *h, n);
            result = 0;
        }
    }
    object_free(w);
    return result;
}

// Saves through save into a new dictionary and hands out its JSON text; the
// target must be empty so that nothing the caller holds is overwritten.
long save_json(t_param_hub *x, char **text, long (*save)(t_param_hub *, t_dictionary *))
{
    if (!text || *text)
        return -1;
    // The dictionary is only a step on the way and is freed here whether or not the save or the
    // text succeeded; the text is written only after a save that returned 0.
    t_dictionary *d = dictionary_new();
    if (!d)
        return -1;
    long result = save(x, d);
    if (result == 0)
        result = json_text(d, text);
    object_free(d);
    return result;
}

long saveparamstojson(t_param_hub *x, char **text)
{
    return save_json(x, text, saveparamstodictionary);
}

long restoreparamsfromdictionary(t_param_hub *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    // Everything below runs inside one bracket, so the values are gathered first and reach the
    // parameters together at endrestore.
    beginrestore(x, S("restoreparamsfromdictionary"));
    for (long i = 0, n = x->current ? x->current->count : 0; i < n; i++) {
        t_param_object *p = param_hub_entry(x, i);
        double v = 0;
        // A parameter that d does not name is passed over here, and endrestore treats it like one
        // the host left out.
        if (p && dictionary_hasentry(d, p->longname) &&
            dictionary_getfloat(d, p->longname, &v) == 0)
            param_hub_set_automation_value(x, i, v, 0, 0);
    }
    param_hub_restoreblobfromdictionary(x, d);
    object *f = nullptr;
    // File paths are parked after the blob. If both name the same parameter, store_atoms replaces
    // the blob's value and the path is what gets applied.
    if (dictionary_getdictionary(d, S("fileref"), &f) == 0 && f)
        for_each_member(x, [&](t_param_object *p) {
            symbol *path = nullptr;
            if (p->type == PARAM_TYPE_FILE &&
                dictionary_getsym((t_dictionary *)f, p->longname, &path) == 0 && path) {
                atom a;
                atom_setsym(&a, path);
                store_atoms(x->restore_table, p->longname, 1, &a);
            }
        });
    endrestore(x);
    return 0;
}

// A dictionary read from JSON text, or null.
t_dictionary *dictionary_of_json(const char *text)
{
    t_jsonreader *r = jsonreader_new();
    if (!r)
        return nullptr;
    // The atom starts out zeroed, so the tests below also hold if the reader stores nothing in it.
    atom parsed{};
    long err = jsonreader_parse(r, text, &parsed);
    object_free(r);
    if (parsed.type != ATOM_OBJ || !parsed.value.obj)
        return nullptr;
    // The reader's result belongs to this function: an object that came with an error or is not a
    // dictionary is freed here, and a good one passes to the caller, who frees it.
    if (err != 0 || !atomisdictionary(&parsed)) {
        object_free(parsed.value.obj);
        return nullptr;
    }
    return (t_dictionary *)parsed.value.obj;
}

long restoreparamsfromjson(t_param_hub *x, const char *text)
{
    if (!x || !text)
        return -1;
    t_dictionary *d = dictionary_of_json(text);
    if (!d)
        return -1;
    long result = restoreparamsfromdictionary(x, d);
    object_free(d);
    return result;
}

void gather_if_needed(t_param_hub *x)
{
    // A count of 0 is a gathered tree without parameters and is not gathered again; only missing
    // data or a negative count starts the work.
    if (!x->current || x->current->count < 0) {
        param_hub_gather(x, 0);
        param_hub_swap_data(x);
    }
}

long getvaluedictionary(t_param_hub *x, t_dictionary *d)
{
    if (!d)
        return -1;
    // Saving runs over the hub's current data, so that has to exist first or the dictionary would
    // come out without values.
    gather_if_needed(x);
    t_dictionary *values = dictionary_new();
    // On success the new dictionary becomes part of d; otherwise it is still ours and is freed. If
    // it could not be made, the save returns -1 on the null pointer.
    long result = saveparamstodictionary(x, values);
    if (result == 0)
        dictionary_appenddictionary(d, S("parameter_values"), (object *)values);
    else if (values)
        object_free(values);
    return result;
}

long setvaluedictionary(t_param_hub *x, t_dictionary *d)
{
    // The restore reads the same current data, hence the gathering first. The values dictionary
    // stays part of d and is not freed here.
    gather_if_needed(x);
    object *values = nullptr;
    if (!d || dictionary_getdictionary(d, S("parameter_values"), &values) != 0 || !values)
        return -1;
    return restoreparamsfromdictionary(x, (t_dictionary *)values);
}

long backtodefault(t_param_hub *x)
{
    for_each_member(x, [&](t_param_object *p) {
        // Whether the initial value was already used does not matter here, as initial_taken is
        // neither read nor set. The value goes through the parameter's own attribute and not
        // straight to the owner.
        if (!p->owner || !p->initial_enable || !p->initial_value)
            return;
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms(p->initial_value, &n, &av);
        if (n > 0)
            object_attr_setvalueof(p, S("parameter_mval"), n, av);
    });
    return 0;
}

// ---- file references ----

t_param_object *file_parameter(t_param_hub *x, const char *name)
{
    if (!name || !x->current || !x->current->file_hash)
        return nullptr;
    symbol *key = gensym(name);
    object *o = nullptr;
    if (hashtab_lookup(x->current->file_hash, key, &o) != 0 || !valid(o))
        return nullptr;
    auto *p = (t_param_object *)o;
    // The table may hold an object that was renamed or lost its owner after being entered. It
    // counts only if it still carries the name asked for, so callers can use its owner without a
    // test.
    return p->longname == key && p->owner ? p : nullptr;
}

void set_fileref(t_param_hub *x, t_param_object *p, symbol *path, symbol *displaypath,
                 symbol *displayname)
{
    // The three symbols change at once in both cases; only the path's delivery waits for
    // endrestore. Clearing a file parks one empty symbol, which is still one atom, so the clearing
    // is applied and not taken for a missing value.
    p->fileref_path = path;
    p->fileref_displaypath = displaypath;
    p->fileref_displayname = displayname;
    if (x->restore_table) {
        atom a;
        atom_setsym(&a, path);
        store_atoms(x->restore_table, p->longname, 1, &a);
    } else {
        set_valueof_filepath(p, path);
    }
}

long openfileref(t_param_hub *x, const char *name, const char *displayname, const char *displaypath,
                 const char *path)
{
    // A name without a matching file parameter is passed over, and the answer is 0 either way.
    if (t_param_object *p = file_parameter(x, name))
        set_fileref(x, p, gensym(path ? path : ""), gensym(displaypath ? displaypath : ""),
                    gensym(displayname ? displayname : ""));
    return 0;
}

long clearfileref(t_param_hub *x, const char *name)
{
    if (t_param_object *p = file_parameter(x, name))
        set_fileref(x, p, _sym_nothing, _sym_nothing, _sym_nothing);
    return 0;
}

long filerefprogress(t_param_hub *x, const char *name, long progress)
{
    if (t_param_object *p = file_parameter(x, name))
        object_attr_setlong(p->owner, S("filerefprogress"), progress);
    return 0;
}

long filerefdecodemode(t_param_hub *x, const char *name, long *mode)
{
    if (!mode)
        return 0;
    // For an unknown name *mode is left as it was, so the caller sets a default before the call.
    if (t_param_object *p = file_parameter(x, name))
        *mode = (long)object_attr_getlong(p->owner, S("decodemode"));
    return 0;
}

// ---- remotes ----

// The box of a remote: its "#B", or the remote itself when it is a box.
object *remote_box(object *remote)
{
    object *box = nullptr;
    object_obex_lookup(remote, _sym_pound_B, &box);
    if (!box && class_is_ui(object_class(remote)))
        box = remote;
    return box;
}

void remote_index(object *remote, long index)
{
    object_method(remote, _sym_index, (void *)(intptr_t)index);
}

long saveremotestodictionary(t_param_hub *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    for (long i = 0, n = x->current ? x->current->remote_count : 0; i < n; i++) {
        object *r = x->current->remotes ? x->current->remotes[i] : nullptr;
        object *box = valid(r) ? remote_box(r) : nullptr;
        // The box path is the key, so a remote without a box cannot be saved and is left out.
        if (symbol *path = box ? jbox_get_boxpath(box) : nullptr)
            dictionary_appendlong(d, path, object_attr_getlong(r, S("lastindex")));
    }
    return 0;
}

long restoreremotesfromdictionary(t_param_hub *x, t_dictionary *d)
{
    if (!x || !d)
        return -1;
    object *hash = nullptr;
    if (x->owner)
        object_obex_lookup(x->owner, S("_remote_hash"), &hash);
    // All remotes known to the holder first get index -1, so that those which d does not name keep
    // no index from before.
    if (hash) {
        t_linklist *all = hashtab_tolinklist((t_hashtab *)hash, nullptr);
        for (long i = 0, n = all ? linklist_getsize(all) : 0; i < n; i++)
            remote_index((object *)linklist_getindex(all, i), -1);
        if (all) {
            // Frees the list alone; the remotes in it belong to the patcher.
            linklist_chuck(all);
        }
    }
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; i++) {
        int64_t index = 0;
        // A path that no longer leads to an object, as after a box was removed, is skipped, and
        // the other entries are still applied.
        object *o = x->owner ? jpatcher_resolveobj_boxpath(x->owner, keys[i]) : nullptr;
        if (o && dictionary_getlong(d, keys[i], &index) == 0)
            remote_index(o, (long)index);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    t_param_hub_data *c = x->current;
    if (c && c->remotes && c->remote_count > 0) {
        // The sort is stable, so remotes with equal indices keep the order they had.
        std::stable_sort(c->remotes, c->remotes + c->remote_count, [](object *a, object *b) {
            return object_attr_getlong(a, S("lastindex")) < object_attr_getlong(b, S("lastindex"));
        });
        // The indices are closed up after sorting: remotes with 4, 2 and 7 end with 1, 0 and 2,
        // matching their places in the array.
        for (long i = 0; i < c->remote_count; i++)
            remote_index(c->remotes[i], i);
    }
    return 0;
}

long saveremotestojson(t_param_hub *x, char **text)
{
    return save_json(x, text, saveremotestodictionary);
}

long restoreremotesfromjson(t_param_hub *x, const char *text)
{
    if (!x || !text)
        return -1;
    t_dictionary *d = dictionary_of_json(text);
    if (!d)
        return -1;
    long result = restoreremotesfromdictionary(x, d);
    object_free(d);
    return result;
}

long resendremotes(t_param_hub *x)
{
    for (long i = 0, n = x->current ? x->current->remote_count : 0; i < n; i++)
        if (object *r = x->current->remotes ? x->current->remotes[i] : nullptr; valid(r))
            object_method(r, S("relink"));
    return 0;
}

// ATOM_CANT methods get their arguments as they are passed, without a check of type or number. A
// changed signature therefore means changing each place that sends the message as well.
const class_methodentry kMethods[] = {
    {"beginrestore", as_method(beginrestore), ATOM_CANT},
    {"endrestore", as_method(endrestore), ATOM_CANT},
    {"endrestorepreset", as_method(endrestorepreset), ATOM_CANT},
    {"endrestorepreset_invalid", as_method(endrestorepreset_invalid), ATOM_CANT},
    {"is_in_endrestorepreset", as_method(is_in_endrestorepreset), ATOM_CANT},
    {"getblob", as_method(getblob), ATOM_CANT},
    {"setblob", as_method(setblob), ATOM_CANT},
    {"blobtest", as_method(blobtest), ATOM_CANT},
    {"saveparamstodictionary", as_method(saveparamstodictionary), ATOM_CANT},
    {"saveparamstojson", as_method(saveparamstojson), ATOM_CANT},
    {"restoreparamsfromdictionary", as_method(restoreparamsfromdictionary), ATOM_CANT},
    {"restoreparamsfromjson", as_method(restoreparamsfromjson), ATOM_CANT},
    {"saveremotestodictionary", as_method(saveremotestodictionary), ATOM_CANT},
    {"saveremotestojson", as_method(saveremotestojson), ATOM_CANT},
    {"restoreremotesfromdictionary", as_method(restoreremotesfromdictionary), ATOM_CANT},
    {"restoreremotesfromjson", as_method(restoreremotesfromjson), ATOM_CANT},
    {"getvaluedictionary", as_method(getvaluedictionary), ATOM_CANT},
    {"setvaluedictionary", as_method(setvaluedictionary), ATOM_CANT},
    {"backtodefault", as_method(backtodefault), ATOM_CANT},
    {"openfileref", as_method(openfileref), ATOM_CANT},
    {"clearfileref", as_method(clearfileref), ATOM_CANT},
    {"filerefprogress", as_method(filerefprogress), ATOM_CANT},
    {"filerefdecodemode", as_method(filerefdecodemode), ATOM_CANT},
    {"resendremotes", as_method(resendremotes), ATOM_CANT},
};

}  // namespace

// Gives 0 again as soon as endrestore starts to apply, because the table has then moved to
// inrestore_table.
long param_hub_restore_open(const t_param_hub *x) { return x && x->restore_table; }

void param_hub_restore_store(t_param_hub *x, symbol *longname, long argc, atom *argv)
{
    // Outside a bracket the table is null and store_atoms drops the value, so callers ask
    // param_hub_restore_open first if it must not be lost.
    if (x)
        store_atoms(x->restore_table, longname, argc, argv);
}

// The caller owns the result and frees it or appends it to another dictionary. It is null, and not
// empty, when no stored parameter has a value.
t_dictionary *param_hub_getblob_dictionary(t_param_hub *x)
{
    t_dictionary *d = nullptr;
    if (!x)
        return nullptr;
    for_each_member(x, [&](t_param_object *p) {
        if (!p->owner || p->bogus != 0 || !param_object_is_stored_kind(p))
            return;
        // A value not yet kept is fetched from the owner once and stays in blob_value. Later calls
        // read the kept one, which param_object_notify renews when the owner reports a change.
        if (!p->blob_value) {
            long n = 0;
            atom *av = nullptr;
            object_getvalueof_ext(p->owner, &n, &av, p);
            param_object_parameter_setblobval(p, n, av);
            if (av)
                sysmem_freeptr(av);
        }
        long n = 0;
        atom *av = nullptr;
        if (p->blob_value)
            atomarray_getatoms(p->blob_value, &n, &av);
        if (n <= 0)
            return;
        if (!d)
            d = dictionary_new();
        if (!d)
            return;
        // parameter_atom_fix_objects works in place, so it gets a copy and the atoms in blob_value
        // stay as they are.
        std::vector<atom> copy(av, av + n);
        parameter_atom_fix_objects(n, copy.data());
        dictionary_appendatoms(d, p->longname, n, copy.data());
    });
    return d;
}

long param_hub_saveblobtodictionary(t_param_hub *x, t_dictionary *d)
{
    // A null d is caught before the blob is built, as there would be nothing to append it to and
    // no one to free it.
    if (t_dictionary *b = d ? param_hub_getblob_dictionary(x) : nullptr)
        dictionary_appenddictionary(d, S("blob"), (object *)b);
    return 0;
}

// A blob's values are numbers, names, texts and dictionaries, as the hub
// writes them. A nested array belongs to the blob dictionary, which is freed
// before a restore's end applies what was parked: such a value is left out.
bool blob_value_readable(long n, const atom *av)
{
    for (long i = 0; i < n; i++) {
        if (atom_gettype(av + i) != ATOM_OBJ)
            continue;
        symbol *cls = object_classname(atom_getobj(av + i));
        if (cls != _sym_dictionary && cls != _sym_string)
            return false;
    }
    return true;
}

long param_hub_setblob_dictionary(t_param_hub *x, t_dictionary *b)
{
    if (!x || !b)
        return 0;
    bool parked = x->restore_table != nullptr;
    // With a bracket open the values go into its table and wait for endrestore. Otherwise a table
    // made for this call holds them until the loop further down has set them.
    t_hashtab *table = parked ? x->restore_table : hashtab_new(0);
    std::vector<t_param_object *> set;
    for_each_member(x, [&](t_param_object *p) {
        if (!param_object_is_stored_kind(p))
            return;
        long n = 0;
        atom *av = nullptr;
        // A missing, empty or unreadable value skips this parameter alone; the others in the blob
        // are still taken.
        if (dictionary_getatoms(b, p->longname, &n, &av) != 0 || n <= 0 || !av ||
            !blob_value_readable(n, av))
            return;
        std::vector<atom> v = blob_atoms(p, n, av);
        store_atoms(table, p->longname, (long)v.size(), v.data());
        set.push_back(p);
    });
    if (parked)
        return 0;
    // Setting starts only after all values have been read out of b, so what an owner does with its
    // new value cannot disturb the reading.
    for (t_param_object *p : set) {
        t_atomarray *a = nullptr;
        if (p->owner && hashtab_lookup(table, p->longname, (object **)&a) == 0 && a) {
            long n = 0;
            atom *av = nullptr;
            atomarray_getatoms(a, &n, &av);
            set_valueof(p->owner, n, av);
        }
    }
    // Only the table made for this call gets here; the bracket's own table left the function with
    // the early return above and is freed by endrestore.
    object_free(table);
    return 0;
}

long param_hub_restoreblobfromdictionary(t_param_hub *x, t_dictionary *d)
{
    object *b = nullptr;
    // The blob dictionary stays part of d, so it is not freed here, and a state without one leaves
    // the stored parameters alone.
    if (d && dictionary_getdictionary(d, S("blob"), &b) == 0 && b)
        param_hub_setblob_dictionary(x, (t_dictionary *)b);
    return 0;
}

long param_hub_fileref_changed(t_param_hub *x, symbol *name, symbol *path)
{
    if (!x || !name || !x->plug_device || !x->current || !x->current->file_hash)
        return 0;
    object *o = nullptr;
    // Only names in the current file table are reported to the device; for others the call ends
    // quietly with 0. A null path is sent as the empty symbol, so the device gets two symbols each
    // time.
    if (hashtab_lookup(x->current->file_hash, name, &o) != 0 || !o)
        return 0;
    atom args[2];
    atom_setsym(args, name);
    atom_setsym(args + 1, path ? path : _sym_nothing);
    atom result{};
    object_method_typed(x->plug_device, S("fileref_changed"), 2, args, &result);
    return 0;
}

void param_restore_addmethods(kivclass *c) { class_addmethods(c, kMethods); }
