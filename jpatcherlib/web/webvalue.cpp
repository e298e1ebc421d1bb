// Conversions between the bridge's typed values, the system's atoms and
// dictionaries, and the JSON text a page reads and writes. Conversions
// recurse through nested lists and dictionaries; JSON read from a page is
// bounded in depth so a hostile page cannot exhaust the stack.

#include "jpatcherlib/web/webvalue.h"

#include "kiv/jweb.h"

#include "core/internal/callcast.h"

#include "kiv/atomarray.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/commonsyms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Moves values between atoms or dictionaries and JSON text, with WebValue as the form in the
// middle. from_atom and to_atom call the list and dictionary functions, which call them back for
// the elements, so nesting is followed by mutual recursion. Reader parses text by recursive
// descent and write produces it. The exported functions near the end wrap a WebValue in a heap
// handle, read a null handle as a shared null value, and pass script values through from_script or
// to_script, which treat null differently. Lookup by key is a linear scan in insertion order.
const WebValue *WebValue::find(const std::string &key) const
{
    for (const auto &entry : keys)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// Replacing keeps the entry's old place: setting a, b and then a again leaves the order a, b.
// Adding through here keeps keys unique, so find can stop at the first match.
void WebValue::set(const std::string &key, WebValue value)
{
    for (auto &entry : keys)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    keys.emplace_back(key, std::move(value));
}

namespace {

// The value form of one atom; false when it has none.
bool from_atom(const atom *a, WebValue &v)
{
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        v = WebValue();
        v.type = WebValue::integer;
        // Keeps the low 32 bits, so a larger integer wraps: 4294967297 becomes 1.
        v.i = (int32_t)(uint32_t)(uint64_t)atom_getlong(a);
        return true;
    case ATOM_FLOAT:
        v = WebValue();
        v.type = WebValue::real;
        v.d = atom_getfloat(a);
        return true;
    case ATOM_SYM:
        v = WebValue();
        v.type = WebValue::string;
        v.s = atom_getsym(a)->name;
        return true;
    // Objects are converted by copying their content; they stay with their owner and nothing here
    // frees them.
    case ATOM_OBJ: {
        object *o = (object *)atom_getobj(a);
        if (!o)
            return false;
        if (object_classname_compare(o, _sym_string)) {
            const char *text = string_getptr((t_string *)o);
            if (!text)
                return false;
            v = WebValue();
            v.type = WebValue::string;
            v.s = text;
            return true;
        }
        if (object_classname_compare(o, _sym_atomarray)) {
            long count = 0;
            atom *atoms = nullptr;
            atomarray_getatoms((t_atomarray *)o, &count, &atoms);
            // Starting from a fresh list means that an element with no value form ends up null
            // instead of keeping an older value.
            v = WebValue::make_list();
            cefvalue_fromatoms(count, atoms, v, 0);
            return true;
        }
        if (object_classname_compare(o, _sym_dictionary)) {
            v = WebValue::make_dictionary();
            cefvalue_dictionary_todict((t_dictionary *)o, v);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Writes the atom for every type, so it may be uninitialised on entry. Null and byte blocks give
// ATOM_NONE.
void to_atom(const WebValue &v, atom *a)
{
    switch (v.type) {
    case WebValue::boolean:
        atom_setlong(a, v.b ? 1 : 0);
        break;
    case WebValue::integer:
        atom_setlong(a, v.i);
        break;
    case WebValue::real:
        atom_setfloat(a, v.d);
        break;
    case WebValue::string:
        // The symbol is made from a C string, so text after an embedded zero byte is dropped.
        atom_setsym(a, gensym(v.s.c_str()));
        break;
    case WebValue::dictionary: {
        t_dictionary *d = dictionary_new();
        cefvalue_dict_todictionary(v, d);
        atom_setobj(a, d);
        break;
    }
    case WebValue::list: {
        long count = 0;
        atom *atoms = nullptr;
        cefvalue_list_toatoms(v, &count, &atoms);
        // The array takes the elements' objects over; only the block is ours.
        t_atomarray *array = atomarray_new(count, atoms);
        // The flag makes freeing the array free the nested objects too. Without an array nobody
        // would own those objects, so they are freed at once.
        if (array)
            atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
        else
            cefvalue_freeatoms(count, atoms);
        // If no array was made, the atom holds a null object, which cefvalue_freeatoms skips.
        atom_setobj(a, array);
        sysmem_freeptr(atoms);
        break;
    }
    default:
        a->type = ATOM_NONE;
        a->value.integer = 0;
        break;
    }
}

}  // namespace

void cefvalue_fromatoms(long count, const atom *atoms, WebValue &list, long start)
{
    // A zero count returns before the type is set, so an empty source does not turn another kind
    // of value into a list; from_atom makes its list beforehand for that reason.
    if (count <= 0 || start < 0)
        return;
    list.type = WebValue::list;
    // The list grows but is never cut: two atoms at start 3 in a list of one give five elements,
    // with elements 1 and 2 null, and atoms written at the front leave a longer tail in place.
    if ((long)list.items.size() < start + count)
        list.items.resize((size_t)(start + count));
    for (long i = 0; i < count; ++i) {
        WebValue v;
        if (from_atom(atoms + i, v))
            list.items[(size_t)(start + i)] = std::move(v);
    }
}

void cefvalue_dictionary_todict(t_dictionary *d, WebValue &dict)
{
    // The type is set before the check, so a null source still leaves a dictionary. Entries
    // already in dict are kept unless the source has the same key.
    dict.type = WebValue::dictionary;
    long count = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys(d, &count, &keys) != 0)
        return;
    for (long i = 0; i < count; ++i) {
        atom a;
        WebValue v;
        // A key whose value cannot be read or has no value form is skipped, not stored as null, so
        // an entry dict already had under it stays.
        if (dictionary_getatom(d, keys[i], &a) == 0 && from_atom(&a, v))
            dict.set(keys[i]->name, std::move(v));
    }
    // Released only after the loop, which reads the key names from this array.
    dictionary_freekeys(d, count, keys);
}

void cefvalue_dict_todictionary(const WebValue &dict, t_dictionary *d)
{
    if (!d)
        return;
    dictionary_clear(d);
    for (const auto &entry : dict.keys) {
        atom a;
        to_atom(entry.second, &a);
        dictionary_appendatom(d, gensym(entry.first.c_str()), &a);
    }
}

void cefvalue_listentry_toatom(const WebValue &list, long index, atom *a)
{
    // One shared null value stands in for an index out of range, so the atom is set to ATOM_NONE
    // instead of being left unwritten.
    static const WebValue none;
    to_atom(index >= 0 && index < (long)list.items.size() ? list.items[(size_t)index] : none, a);
}

void cefvalue_dictentry_toatom(const WebValue &dict, const std::string &key, atom *a)
{
    static const WebValue none;
    // A missing key and a stored null look the same to the caller: both give ATOM_NONE.
    const WebValue *v = dict.find(key);
    to_atom(v ? *v : none, a);
}

void cefvalue_list_toatoms_from(const WebValue &list, long start, long *count, atom **atoms)
{
    // A negative start counts as 0, and a start at or past the end gives count 0. Room for one
    // atom is requested even then, so an empty list also comes with a block to free.
    const long size = (long)list.items.size();
    *count = start < size ? size - (start < 0 ? 0 : start) : 0;
    *atoms = (atom *)sysmem_newptrclear((t_ptr_size)((*count > 0 ? *count : 1) * sizeof(atom)));
    // size minus count is the effective start: five elements from start 2 give count 3 and read
    // indexes 2, 3 and 4.
    for (long i = 0; i < *count && *atoms; ++i)
        cefvalue_listentry_toatom(list, size - *count + i, *atoms + i);
}

void cefvalue_list_toatoms(const WebValue &list, long *count, atom **atoms)
{
    cefvalue_list_toatoms_from(list, 0, count, atoms);
}

// Frees the objects but not the block, which the caller releases separately. The atoms are not
// reset, so calling this twice on the same block would free the objects twice.
void cefvalue_freeatoms(long count, atom *atoms)
{
    for (long i = 0; i < count; ++i)
        if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i))
            object_free(atom_getobj(atoms + i));
}

// ---- JSON ----

namespace {

// A cursor over the text from p up to end. Methods move p past what they accept; after a failed
// string, number or value the whole parse is given up, so p need not be put back.
struct Reader {
    const char *p;
    const char *end;

    void space()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool literal(const char *word)
    {
        // A mismatch leaves p in place, which lets value try one word after another and then fall
        // through to number.
        const size_t n = std::strlen(word);
        if ((size_t)(end - p) < n || std::memcmp(p, word, n) != 0)
            return false;
        p += n;
        return true;
    }
    // A page's message with a lone surrogate escape is not one the page
    // script's own JSON writer makes: the message is refused.
    bool string(std::string &out)
    {
        // The offset is relative to p, so it starts at 0 and is added to p only on success.
        size_t at = 0;
        if (!json_read_string(p, (size_t)(end - p), at, out, JsonLoneSurrogate::reject))
            return false;
        p += at;
        return true;
    }
    bool number(WebValue &v)
    {
        // The shape is checked by hand because strtod alone would also take "inf" or hexadecimal.
        // Digits are required before the point, after it and in the exponent, so ".5", "1." and
        // "1e" are refused.
        const char *start = p;
        if (p < end && *p == '-')
            ++p;
        const char *digits = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == digits)
            return false;
        if (p < end && *p == '.') {
            const char *frac = ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p == frac)
                return false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            const char *exp = p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p == exp)
                return false;
        }
        // strtod reads up to a terminator or a foreign character, not up to end, so the checked
        // token is copied into a string of its own.
        const std::string text(start, p);
        const double d = std::strtod(text.c_str(), nullptr);
        // A page's numbers are all doubles; the whole ones in 32 bits are
        // integers there as well.
        if (std::isfinite(d) && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0 &&
            !(d == 0 && std::signbit(d))) {
            // The value decides, not the spelling: 1e3 and 5.0 become the integers 1000 and 5,
            // while 2147483648 stays a double. So does -0, whose sign an integer would lose.
            v.type = WebValue::integer;
            v.i = (int32_t)d;
        } else {
            v.type = WebValue::real;
            v.d = d;
        }
        return true;
    }
    bool value(WebValue &v, int depth)
    {
        space();
        // The outermost value has depth 0 and each container adds one, so a value at depth 256 is
        // read and one at depth 257 fails the whole text.
        if (p >= end || depth > cefvalue_max_depth)
            return false;
        // The null branch below relies on this reset, since it returns without setting anything.
        v = WebValue();
        if (*p == '{') {
            ++p;
            v.type = WebValue::dictionary;
            space();
            if (p < end && *p == '}') {
                ++p;
                return true;
            }
            for (;;) {
                space();
                std::string key;
                if (!string(key))
                    return false;
                space();
                // The bounds test must come first, as the comparison after it both reads and steps
                // over the character.
                if (p >= end || *p++ != ':')
                    return false;
                WebValue item;
                if (!value(item, depth + 1))
                    return false;
                // A repeated key keeps its first place and takes its last value:
                // {"a":1,"b":2,"a":3} gives a 3, then b 2.
                v.set(key, std::move(item));
                space();
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == '}') {
                    ++p;
                    return true;
                }
                return false;
            }
        }
        if (*p == '[') {
            ++p;
            v.type = WebValue::list;
            space();
            if (p < end && *p == ']') {
                ++p;
                return true;
            }
            for (;;) {
                WebValue item;
                if (!value(item, depth + 1))
                    return false;
                v.items.push_back(std::move(item));
                space();
                if (p < end && *p == ',') {
                    // Another element must follow a comma: in "[1,]" the next call to value meets
                    // ']' and number refuses it for want of a digit.
                    ++p;
                    continue;
                }
                if (p < end && *p == ']') {
                    ++p;
                    return true;
                }
                return false;
            }
        }
        if (*p == '"') {
            v.type = WebValue::string;
            return string(v.s);
        }
        if (literal("true") || literal("false")) {
            v.type = WebValue::boolean;
            // literal has already moved p past the word, so the two letters behind it tell which
            // one matched: "ue" for true, "se" for false.
            v.b = p[-1] == 'e' && p[-2] == 'u';
            return true;
        }
        if (literal("null"))
            return true;
        // Whatever is left must be a number; an unknown word fails there because it has no digits.
        return number(v);
    }
};

void write_string(std::string &out, const std::string &s)
{
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else
            out += (char)c;
    }
    out += '"';
}

void write(std::string &out, const WebValue &v)
{
    switch (v.type) {
    case WebValue::boolean:
        out += v.b ? "true" : "false";
        break;
    case WebValue::integer:
        out += std::to_string(v.i);
        break;
    case WebValue::real: {
        // JSON has no spelling for infinity or NaN.
        if (!std::isfinite(v.d)) {
            out += "null";
            break;
        }
        char text[32];
        // Seventeen significant digits are enough to read the same double back, and the longest
        // result, 24 characters, fits the buffer. The type may change on the way: the double 3.0
        // is written as 3 and read back as an integer.
        std::snprintf(text, sizeof text, "%.17g", v.d);
        out += text;
        break;
    }
    case WebValue::string:
        write_string(out, v.s);
        break;
    case WebValue::dictionary: {
        out += '{';
        bool first = true;
        for (const auto &entry : v.keys) {
            if (!first)
                out += ',';
            first = false;
            write_string(out, entry.first);
            out += ':';
            write(out, entry.second);
        }
        out += '}';
        break;
    }
    case WebValue::list: {
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i)
                out += ',';
            write(out, v.items[i]);
        }
        out += ']';
        break;
    }
    default:
        out += "null";
        break;
    }
}

}  // namespace

bool cefvalue_fromjson(const std::string &text, WebValue &out)
{
    Reader r{text.data(), text.data() + text.size()};
    WebValue v;
    if (!r.value(v, 0))
        return false;
    // Only white space may follow the value: "1 2" yields a value but is refused because p has not
    // reached end.
    r.space();
    if (r.p != r.end)
        return false;
    out = std::move(v);
    return true;
}

std::string cefvalue_tojson(const WebValue &value)
{
    std::string out;
    write(out, value);
    return out;
}

// ---- The handle form for C callers ----

struct _cefvalue {
    WebValue v;
};

// A type of its own, though it holds the same thing as _cefvalue, so that the compiler rejects a
// script value where a stored one is expected.
struct _cefv8value {
    WebValue v;  // null stands for undefined and null alike
};

namespace {

// value_of hands this out by reference for a null handle, so functions that only read need no null
// check of their own.
const WebValue no_value;

const WebValue &value_of(const t_cefvalue *h) { return h ? h->v : no_value; }
const WebValue &value_of(const t_cefv8value *h) { return h ? h->v : no_value; }

// A page's value in the framework's form; false when it stores nothing
// (undefined, null). Array elements that store nothing stay null.
bool from_script(const WebValue &s, WebValue &out)
{
    switch (s.type) {
    case WebValue::list:
        out = WebValue::make_list();
        out.items.resize(s.items.size());
        // The result is ignored on purpose: a null element stays as resize made it, which keeps
        // later elements at their indexes.
        for (size_t i = 0; i < s.items.size(); ++i)
            from_script(s.items[i], out.items[i]);
        return true;
    case WebValue::dictionary:
        out = WebValue::make_dictionary();
        // Null entries are dropped here but kept in lists: {"a":null,"b":[null]} becomes
        // {"b":[null]}. Keys are already unique in the source, so they are appended without a
        // search.
        for (const auto &entry : s.keys) {
            WebValue e;
            if (from_script(entry.second, e))
                out.keys.emplace_back(entry.first, std::move(e));
        }
        return true;
    case WebValue::string:
    case WebValue::boolean:
    case WebValue::integer:
    case WebValue::real:
        out = s;
        return true;
    default:
        return false;
    }
}

// The framework's value as a page sees it: null and byte blocks are null.
WebValue to_script(const WebValue &v)
{
    WebValue out;
    switch (v.type) {
    case WebValue::list:
        out = WebValue::make_list();
        for (const WebValue &item : v.items)
            out.items.push_back(to_script(item));
        return out;
    case WebValue::dictionary:
        out = WebValue::make_dictionary();
        // Null entries are kept in this direction, unlike in from_script, so the page sees the key
        // with a null value.
        for (const auto &entry : v.keys)
            out.keys.emplace_back(entry.first, to_script(entry.second));
        return out;
    case WebValue::binary:
        return out;
    default:
        return v;
    }
}

// Copies the text with its terminator into a sysmem block for the C caller, or returns null when
// there is no memory. write_string escapes zero bytes, so the text cannot end early.
char *json_block(const WebValue &v)
{
    const std::string text = cefvalue_tojson(v);
    char *block = (char *)sysmem_newptr((t_ptr_size)text.size() + 1);
    if (block)
        std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

}  // namespace

// The caller owns the new handle and releases it with cefvalue_free.
KIV_EXPORT t_cefvalue *cefvalue_newlist(void) { return new t_cefvalue{WebValue::make_list()}; }

KIV_EXPORT t_cefvalue *cefvalue_newdictionary(void)
{
    return new t_cefvalue{WebValue::make_dictionary()};
}

// Any JSON value is accepted, not just a container: "5" gives a handle holding an integer. Null or
// unreadable text gives a null handle.
KIV_EXPORT t_cefvalue *cefvalue_newfromjson(const char *text)
{
    WebValue v;
    return text && cefvalue_fromjson(text, v) ? new t_cefvalue{std::move(v)} : nullptr;
}

// A null handle gives the text "null", so a null result means that the block could not be
// allocated.
KIV_EXPORT char *cefvalue_tojsontext(const t_cefvalue *value)
{
    return json_block(value_of(value));
}

// Scalars, null values and a null handle have size 0, the same as an empty container.
KIV_EXPORT long cefvalue_getsize(const t_cefvalue *value)
{
    const WebValue &v = value_of(value);
    return v.type == WebValue::list         ? (long)v.items.size()
           : v.type == WebValue::dictionary ? (long)v.keys.size()
                                            : 0;
}

KIV_EXPORT void cefvalue_free(t_cefvalue *value) { delete value; }

KIV_EXPORT t_cefv8value *cefv8value_newfromjson(const char *text)
{
    WebValue v;
    return text && cefvalue_fromjson(text, v) ? new t_cefv8value{std::move(v)} : nullptr;
}

KIV_EXPORT char *cefv8value_tojsontext(const t_cefv8value *value)
{
    return json_block(value_of(value));
}

KIV_EXPORT void cefv8value_free(t_cefv8value *value) { delete value; }

// start is a position in the list, not in the atoms, which are read from their first one.
KIV_EXPORT void cefvalue_fromatoms(long count, const atom *atoms, t_cefvalue *list, long start)
{
    if (list && atoms)
        cefvalue_fromatoms(count, atoms, list->v, start);
}

KIV_EXPORT void cefvalue_dictionary_todict(t_dictionary *d, t_cefvalue *dict)
{
    if (dict)
        cefvalue_dictionary_todict(d, dict->v);
}

// A null handle has no entries, so d is still cleared and ends up empty.
KIV_EXPORT void cefvalue_dict_todictionary(const t_cefvalue *dict, t_dictionary *d)
{
    cefvalue_dict_todictionary(value_of(dict), d);
}

KIV_EXPORT void cefvalue_listentry_toatom(const t_cefvalue *list, long index, atom *a)
{
    if (a)
        cefvalue_listentry_toatom(value_of(list), index, a);
}

// A null key is looked up as the empty key, because a std::string cannot be built from a null
// pointer.
KIV_EXPORT void cefvalue_dictentry_toatom(const t_cefvalue *dict, const char *key, atom *a)
{
    if (a)
        cefvalue_dictentry_toatom(value_of(dict), std::string(key ? key : ""), a);
}

// When count or atoms is null nothing is allocated and the other is left unset. A null list gives
// count 0, and the block that comes with it still has to be freed.
KIV_EXPORT void cefvalue_list_toatoms(const t_cefvalue *list, long *count, atom **atoms)
{
    if (count && atoms)
        cefvalue_list_toatoms(value_of(list), count, atoms);
}

KIV_EXPORT void cefvalue_list_toatoms_from(const t_cefvalue *list, long start, long *count,
                                           atom **atoms)
{
    if (count && atoms)
        cefvalue_list_toatoms_from(value_of(list), start, count, atoms);
}

// Storing undefined or null changes nothing: the list does not grow and an element already at the
// index keeps its value.
KIV_EXPORT void cefvalue_listentry_fromv8(t_cefvalue *list, long index, const t_cefv8value *v)
{
    WebValue stored;
    if (!list || index < 0 || !from_script(value_of(v), stored))
        return;
    list->v.type = WebValue::list;
    // Growing fills the gap with nulls: index 3 in a list of one makes four elements, with 1 and 2
    // null.
    if ((long)list->v.items.size() <= index)
        list->v.items.resize((size_t)index + 1);
    list->v.items[(size_t)index] = std::move(stored);
}

// A null or undefined value does not remove the key; an entry already there stays as it was.
KIV_EXPORT void cefvalue_dictentry_fromv8(t_cefvalue *dict, const char *key, const t_cefv8value *v)
{
    WebValue stored;
    if (!dict || !key || !from_script(value_of(v), stored))
        return;
    dict->v.type = WebValue::dictionary;
    dict->v.set(key, std::move(stored));
}

KIV_EXPORT void cefvalue_v8array_tolist(const t_cefv8value *array, t_cefvalue *list)
{
    if (!list)
        return;
    const WebValue &a = value_of(array);
    // The old content goes first, so a source that is not an array leaves an empty list.
    list->v = WebValue::make_list();
    if (a.type == WebValue::list)
        from_script(a, list->v);
}

KIV_EXPORT void cefvalue_v8object_todict(const t_cefv8value *from, t_cefvalue *dict)
{
    if (!dict)
        return;
    // Entries are merged into what dict holds. A null entry in the source neither erases nor
    // replaces one under the same key.
    dict->v.type = WebValue::dictionary;
    for (const auto &entry : value_of(from).keys) {
        WebValue e;
        if (from_script(entry.second, e))
            dict->v.set(entry.first, std::move(e));
    }
}

// Returns a new handle even for an index out of range, then holding null; the caller frees it with
// cefv8value_free.
KIV_EXPORT t_cefv8value *cefvalue_listentry_tov8(const t_cefvalue *list, long index)
{
    const WebValue &l = value_of(list);
    if (index < 0 || index >= (long)l.items.size())
        return new t_cefv8value{};
    return new t_cefv8value{to_script(l.items[(size_t)index])};
}

KIV_EXPORT void cefvalue_dictentry_tov8(const t_cefvalue *dict, const char *key,
                                        t_cefv8value *target)
{
    if (!target || !key)
        return;
    const WebValue *v = value_of(dict).find(key);
    target->v.type = WebValue::dictionary;
    // A key that is absent from dict is set to null in target, overwriting any value target had
    // there.
    target->v.set(key, v ? to_script(*v) : WebValue());
}

KIV_EXPORT void cefvalue_list_tov8array(t_cefv8value *array, const t_cefvalue *list)
{
    if (!array)
        return;
    const WebValue &l = value_of(list);
    array->v.type = WebValue::list;
    // The array is never shortened: copying three elements into an array of five replaces the
    // first three and leaves the last two.
    if (array->v.items.size() < l.items.size())
        array->v.items.resize(l.items.size());
    for (size_t i = 0; i < l.items.size(); ++i)
        array->v.items[i] = to_script(l.items[i]);
}

// Merges into target: keys that only target has are kept, and shared keys take the value from
// dict, null included.
KIV_EXPORT void cefvalue_dict_tov8object(t_cefv8value *target, const t_cefvalue *dict)
{
    if (!target)
        return;
    target->v.type = WebValue::dictionary;
    for (const auto &entry : value_of(dict).keys)
        target->v.set(entry.first, to_script(entry.second));
}
