// The string object: one growable, terminated byte string owned by an
// object, for text held where objects are held (dictionary values, the JSON
// reader's strings, binary data as text). Growing keeps the old block when a
// larger one cannot be had, so a refused append leaves the text as it was.
// A string made without text gets a block on the first append. No lock: one
// thread changes a string at a time.

#include "core/values/stringobj.h"
#include "core/base/objecthooks.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/internal/callcast.h"
#include "core/base/sysmem.h"
#include "kiv/atomtext.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <cstring>
#include <string>

namespace {

kivclass *g_string_class = nullptr;

char *text_copy(const char *text, size_t length)
{
    char *block = sysmem_newptr(length + 1);
    if (block) {
        memcpy(block, text, length);
        block[length] = 0;
    }
    return block;
}

void text_release(t_string *x)
{
    if (x->text)
        sysmem_freeptr(x->text);
    x->text = nullptr;
}

// Resizes the block to size bytes keeping the text; false (text untouched)
// when the block cannot be had.
bool block_resize(t_string *x, int64_t size)
{
    char *grown = sysmem_reallocptr(x->text, (t_ptr_size)size);
    if (!grown)
        return false;
    if (!x->text)
        grown[0] = 0;
    x->text = grown;
    x->capacity = size;
    return true;
}

}  // namespace

#define STRING_MESSAGE(name, fn)                                                                   \
    {                                                                                              \
        name, as_method(fn)                                                                        \
    }

KIV_EXPORT void string_initclass(void)
{
    if (g_string_class)
        return;
    static const ContainerMessage messages[] = {
        STRING_MESSAGE("getptr", string_getptr),
        STRING_MESSAGE("reserve", string_reserve),
        STRING_MESSAGE("append", string_append),
        STRING_MESSAGE("clear", string_clear),
        STRING_MESSAGE("replace", string_replace),
        STRING_MESSAGE("chop", string_chop),
        STRING_MESSAGE("getvalueof", string_getvalueof),
        STRING_MESSAGE("setvalueof", string_setvalueof),
        STRING_MESSAGE("getvaluetext", string_getvaluetext),
        STRING_MESSAGE("setvaluetext", string_setvaluetext),
        STRING_MESSAGE("object_clone", string_clone),
        STRING_MESSAGE("setptr", string_setptr),
        STRING_MESSAGE("serializeblob", string_serializeblob),
        STRING_MESSAGE("deserializeblob", string_deserializeblob),
    };
    g_string_class = container_class_make("string", as_method(string_new), as_method(string_free),
                                          sizeof(t_string), messages);
}

#undef STRING_MESSAGE

kivclass *string_class(void)
{
    if (!g_string_class)
        string_initclass();
    return g_string_class;
}

t_string *string_new_len(const char *text, size_t length)
{
    t_string *x = (t_string *)g_object_interface.alloc(string_class());
    if (!x)
        return nullptr;
    x->text = nullptr;
    x->capacity = 0;
    if (text && (x->text = text_copy(text, length)))
        x->capacity = (int64_t)length + 1;
    return x;
}

KIV_EXPORT t_string *string_new(const char *text)
{
    return string_new_len(text, text ? strlen(text) : 0);
}

bool string_atom_tosymbol(atom *a)
{
    if (!atomisstring(a))
        return false;
    t_string *s = (t_string *)a->value.obj;
    atom_setsym(a, gensym(s->text ? s->text : ""));
    g_object_interface.free(s);
    return true;
}

KIV_EXPORT void string_free(t_string *x)
{
    if (x)
        text_release(x);
}

KIV_EXPORT const char *string_getptr(t_string *x) { return x ? x->text : nullptr; }

KIV_EXPORT void string_reserve(t_string *x, long size)
{
    if (x && x->capacity < size)
        block_resize(x, size);
}

KIV_EXPORT void string_append(t_string *x, const char *text)
{
    if (!x || !text)
        return;
    size_t n = strlen(text);
    size_t have = x->text ? strlen(x->text) : 0;
    int64_t total = (int64_t)(have + n);
    // The appended text may be this string's own, which growing moves.
    bool inside = x->text && text >= x->text && text <= x->text + have;
    size_t offset = inside ? (size_t)(text - x->text) : 0;
    if (!x->text || total >= x->capacity) {
        if (!block_resize(x, x->capacity + (int64_t)n + 512))
            return;
        if (inside)
            text = x->text + offset;
    }
    memmove(x->text + have, text, n);
    x->text[have + n] = 0;
}

KIV_EXPORT void string_clear(t_string *x)
{
    if (x && x->text)
        x->text[0] = 0;
}

KIV_EXPORT void string_replace(t_string *x, const char *text)
{
    if (x && x->text && text && text >= x->text && text < x->text + x->capacity) {
        // A piece of its own text: move it to the front.
        memmove(x->text, text, strlen(text) + 1);
        return;
    }
    string_clear(x);
    string_append(x, text);
}

KIV_EXPORT void string_chop(t_string *x, long n)
{
    if (!x || !x->text || n <= 0)
        return;
    size_t length = strlen(x->text);
    x->text[(size_t)n >= length ? 0 : length - (size_t)n] = 0;
}

KIV_EXPORT long string_getvalueof(t_string *x, long *count, atom **atoms)
{
    if (!x)
        return KIV_ERR_GENERIC;
    return atom_setparse(count, atoms, x->text ? x->text : "");
}

KIV_EXPORT long string_setvalueof(t_string *x, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_GENERIC;
    text_release(x);
    x->capacity = 0;
    long size = 0;
    char *text = nullptr;
    long r = atom_gettext(count, atoms, &size, &text, 0);
    if (r == 0 && text) {
        x->text = text;
        x->capacity = size;
    }
    return r;
}

KIV_EXPORT long string_getvaluetext(t_string *x, long *size, char **text)
{
    if (!x || !size || !text)
        return KIV_ERR_GENERIC;
    const char *source = x->text ? x->text : "";
    size_t length = strlen(source);
    if (!(*size && *text)) {
        *text = sysmem_newptr(length + 1);
        if (!*text) {
            *size = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
        *size = (long)length + 1;
    }
    strncpy_zero(*text, source, *size);
    return 0;
}

KIV_EXPORT long string_setvaluetext(t_string *x, const char *text)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // Copied before the old text goes: the new one may be part of it.
    char *fresh = text ? text_copy(text, strlen(text)) : nullptr;
    if (text && !fresh)
        return KIV_ERR_OUT_OF_MEM;
    text_release(x);
    x->text = fresh;
    x->capacity = fresh ? (int64_t)strlen(fresh) + 1 : 0;
    return 0;
}

KIV_EXPORT t_string *string_clone(t_string *x)
{
    if (!x)
        return nullptr;
    t_string *copy = (t_string *)g_object_interface.clone_generic(&x->ob);
    if (!copy)
        return nullptr;
    copy->text = nullptr;
    copy->capacity = 0;
    if (x->text && (copy->text = text_copy(x->text, strlen(x->text))))
        copy->capacity = (int64_t)strlen(x->text) + 1;
    return copy;
}

KIV_EXPORT void string_setptr(t_string *x, char *text)
{
    if (!x)
        return;
    if (x->text != text)
        text_release(x);
    x->text = text;
    // The block's size is unknown: only its text is known to fit, so the
    // next append grows it rather than writing past its end.
    x->capacity = text ? (int64_t)strlen(text) + 1 : 0;
}

KIV_EXPORT long string_serializeblob(t_string *x, t_handle *out)
{
    if (!x || !out)
        return KIV_ERR_GENERIC;
    const char *source = x->text ? x->text : "";
    size_t length = strlen(source);
    t_handle h = sysmem_newhandle(length + 1);
    if (!h)
        return KIV_ERR_GENERIC;
    memcpy(*h, source, length + 1);
    *out = h;
    return 0;
}

KIV_EXPORT long string_deserializeblob(t_string *x, long size, const char *data)
{
    if (!x)
        return KIV_ERR_GENERIC;
    text_release(x);
    x->capacity = 0;
    if (size <= 0)
        return KIV_ERR_GENERIC;
    x->text = sysmem_newptr((t_ptr_size)size);
    if (!x->text)
        return KIV_ERR_GENERIC;
    x->capacity = size;
    strncpy_zero(x->text, data ? data : "", size);
    return 0;
}
