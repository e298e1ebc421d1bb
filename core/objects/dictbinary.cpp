// Binary data in dictionaries, the YAML entry points, printing dictionaries,
// and small atom helpers. A binary value is an atom array of three atoms:
// the byte count, a type tag and a string of the bytes in 6-bit groups
// (least significant bits first) over the alphabet ".A-Za-z0-9+". The YAML
// service is an outside object of class "yaml", made on first use and kept;
// while none can be made the entry points refuse with an error line.

#include "kiv/commonsyms.h"
#include "kiv/dictbinary.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/values/stringobj.h"
#include "kiv/console.h"
#include "kiv/json.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <array>
#include <cstring>
#include <mutex>

namespace {

constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// The reverse of kAlphabet, built once on first use. Real values run from 0 for '.' and 1 for 'A'
// to 63 for '+', so 255 can mark a byte outside the alphabet.
const std::array<uint8_t, 256> &decoding()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t;
        t.fill(255);
        // Stops at 64 so that the string's terminator stays marked as invalid.
        for (int i = 0; i < 64; i++)
            t[(unsigned char)kAlphabet[i]] = (uint8_t)i;
        return t;
    }();
    return table;
}

// These must match the service's methods exactly, since the pointers are cast to them without a
// check; the path travels as 64 bits although the entry points take a short.
typedef long (*yaml_write_fn)(object *, t_dictionary *, const char *, int64_t);
typedef long (*yaml_read_fn)(object *, const char *, int64_t, t_dictionary **);

struct YamlService {
    object *service = nullptr;
    method write = nullptr;
    method read = nullptr;
};

// The service, made on the first call that finds the class; null while the
// class is missing.
YamlService *yaml_service()
{
    static YamlService s;
    static std::mutex mutex;
    // Keeps two threads from making two services. Callers read the struct after the lock is gone,
    // which works because its fields are filled before the pointer is first returned and not
    // changed later.
    std::lock_guard<std::mutex> lock(mutex);
    if (!s.service) {
        symbol *nobox = _sym_nobox;
        symbol *yaml = gensym("yaml");
        // A failure leaves `service` null, so the next call tries again and a class that is
        // registered later is still found.
        if (!class_findbyname(nobox, yaml))
            return nullptr;
        s.service = (object *)object_new_typed(nobox, yaml, 0, nullptr);
        if (!s.service)
            return nullptr;
        // Either method may be missing from the service, so the entry points test the one they
        // need before calling it.
        s.read = zgetfn(s.service, gensym("dictionary_yamlread"));
        s.write = zgetfn(s.service, gensym("dictionary_yamlwrite"));
    }
    return &s;
}

}  // namespace

KIV_EXPORT long binarydata_appendtodictionary(const void *bytes, long count, symbol *key,
                                              symbol *type, t_dictionary *d)
{
    if (count < 0 || (count > 0 && !bytes))
        return KIV_ERR_GENERIC;
    // Rounds the bits up to whole groups of 6: 1 byte gives 13 / 6 = 2 characters, 3 bytes give 29
    // / 6 = 4, and 0 bytes give an empty text.
    size_t n = ((size_t)count * 8 + 5) / 6;
    char *text = sysmem_newptr(n + 1);
    if (!text)
        return KIV_ERR_GENERIC;
    const unsigned char *b = (const unsigned char *)bytes;
    // Bit i of the data is bit i % 8 of byte i / 8, and bits past the end count as 0. The byte 65
    // has bits 0 and 6 set: the first group is 1 and so is the second, so the text is "AA".
    for (size_t k = 0; k < n; k++) {
        unsigned v = 0;
        for (unsigned bit = 0; bit < 6; bit++) {
            size_t i = 6 * k + bit;
            if (i / 8 < (size_t)count && (b[i / 8] >> (i % 8) & 1))
                v |= 1u << bit;
        }
        text[k] = kAlphabet[v];
    }
    text[n] = 0;
    t_string *s = string_new(nullptr);
    if (!s) {
        sysmem_freeptr(text);
        return KIV_ERR_GENERIC;
    }
    s->capacity = (int64_t)n + 1;
    // From here the string owns the text block, so the failure path below frees the string and not
    // the block.
    string_setptr(s, text);
    atom atoms[3];
    atom_setlong(&atoms[0], count);
    atom_setsym(&atoms[1], type ? type : _sym_nothing);
    atom_setobj(&atoms[2], s);
    t_atomarray *array = atomarray_new(3, atoms);
    // The array does not free its children yet, so here both parts are freed separately. Setting
    // the flag before this point would free the string twice on failure.
    if (!array || dictionary_appendatomarray(d, key, &array->ob) != 0) {
        // Nothing was stored: the parts are this call's to free.
        object_free(s);
        if (array)
            object_free(array);
        return KIV_ERR_GENERIC;
    }
    // The array owns the string, so the dictionary's free reaches it.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    return 0;
}

// The reverse of binarydata_appendtodictionary. The outputs are cleared first and filled only on
// full success, when the caller takes over the block. A stored count below 1 is refused.
KIV_EXPORT long atomarray_decodebinarydata(t_atomarray *x, char **bytes, long *count, symbol **type)
{
    if (!x || !bytes || !count || !type)
        return KIV_ERR_GENERIC;
    *bytes = nullptr;
    *count = 0;
    *type = nullptr;
    const auto &table = decoding();
    long n = 0;
    atom *atoms = nullptr;
    if (atomarray_getatoms(x, &n, &atoms) != 0 || n < 3 || atom_getlong(&atoms[0]) < 1 ||
        atoms[2].type != ATOM_OBJ || !atom_objectvalid(atoms[2].value.obj))
        return KIV_ERR_GENERIC;
    int64_t size = atom_getlong(&atoms[0]);
    const char *text = atom_stringtext(atoms[2].value.obj);
    if (!text)
        return KIV_ERR_GENERIC;
    // The count comes from the document: no block larger than the text can fill.
    size_t length = strlen(text);
    // Two characters carry 12 bits, and (12 + 7) / 8 allows a count of at most 2.
    if ((uint64_t)size > (length * 6 + 7) / 8)
        return KIV_ERR_GENERIC;
    // Must start as zeros, because the loop below only ever sets bits.
    char *block = sysmem_newptrclear((t_ptr_size)size);
    if (!block)
        return KIV_ERR_GENERIC;
    unsigned char *out = (unsigned char *)block;
    for (size_t k = 0; k < length; k++) {
        uint8_t v = table[(unsigned char)text[k]];
        // One character outside the alphabet refuses the whole value, even one that lies past the
        // bytes the count asks for.
        if (v == 255) {
            sysmem_freeptr(block);
            return KIV_ERR_GENERIC;
        }
        for (unsigned bit = 0; bit < 6; bit++) {
            size_t i = 6 * k + bit;
            // Padding bits of the last group fall past `size` and are dropped. For "AA" and size
            // 1, bits 0 and 6 are set, which gives 65 again.
            if ((v >> bit & 1) && i / 8 < (size_t)size)
                out[i / 8] |= (unsigned char)(1u << (i % 8));
        }
    }
    *bytes = block;
    *count = (long)size;
    *type = atom_getsym(&atoms[1]);
    return 0;
}

KIV_EXPORT long dictionary_write_yaml(t_dictionary *d, const char *filename, short path)
{
    YamlService *s = yaml_service();
    if (!s || !s->write) {
        error("dictionary_write_yaml: no yaml service is installed");
        return KIV_ERR_GENERIC;
    }
    return ((yaml_write_fn)(void (*)(void))s->write)(s->service, d, filename, (int64_t)path);
}

KIV_EXPORT long dictionary_read_yaml(const char *filename, short path, t_dictionary **d)
{
    YamlService *s = yaml_service();
    if (!s || !s->read) {
        error("dictionary_read_yaml: no yaml service is installed");
        return KIV_ERR_GENERIC;
    }
    return ((yaml_read_fn)(void (*)(void))s->read)(s->service, filename, (int64_t)path, d);
}

KIV_EXPORT void postdictionary(t_dictionary *d)
{
    if (!d)
        return;
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return;
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // Passed as an argument and not as the format, so a percent sign inside the dictionary's text
    // prints as it is.
    if (h && *h)
        post("%s", *h);
    object_free(w);
}

KIV_EXPORT void postargs(long count, const atom *atoms)
{
    poststring(" ");
    // Null atoms print nothing even when the count is positive; the two blank posts around the
    // loop still happen.
    for (long i = 0; i < count && atoms; i++)
        postatom(&atoms[i]);
    post(" ");
}

KIV_EXPORT void atom_copy(long count, const atom *src, atom *dst)
{
    // memmove, so the two ranges may overlap, as when atoms are shifted within one array.
    if (count > 0 && src && dst)
        memmove(dst, src, (size_t)count * sizeof(atom));
}

KIV_EXPORT void *atom_getobjclass(const atom *a, symbol *class_name)
{
    if (!a || a->type != ATOM_OBJ || !atom_objectvalid(a->value.obj))
        return nullptr;
    // Compares symbols by pointer, so only an object whose class has exactly this name matches.
    return object_classname(a->value.obj) == class_name ? a->value.obj : nullptr;
}

KIV_EXPORT long atom_arg_getobjclass(void **out, long index, long count, const atom *atoms,
                                     symbol *class_name)
{
    // A bad index or missing atoms leave `*out` untouched, while an atom of another type or class
    // sets it to null; both return an error.
    if (!out || count == 0 || !atoms || index < 0 || index >= count)
        return KIV_ERR_GENERIC;
    *out = atom_getobjclass(&atoms[index], class_name);
    return *out ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT method my_object_getmethod(void *x, symbol *selector)
{
    // Asking with no object and no selector yields the value object_getmethod uses for "no such
    // method". Comparing against it lets this call answer a plain null, which callers can test.
    method none = object_getmethod(nullptr, nullptr);
    method m = object_getmethod(x, selector);
    return m == none ? nullptr : m;
}
