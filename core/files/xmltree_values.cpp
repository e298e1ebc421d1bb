// The values of XML tree nodes and the attributes of elements: each held as
// text or as atoms, read and set as atoms, as text or as long, float and
// symbol values and arrays. Main thread only.

#include "core/files/xmltree_parts.h"

#include "core/base/threadbuffer.h"
#include "core/internal/callcast.h"
#include "core/values/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace xmltree_parts;

namespace {

// Stores the value of a node either as the text it was given or as an atom array, and converts
// when the other form is asked for. Attributes wrap a node, so the attribute functions find or
// create one by name and pass on to the node value functions. Typed setters build atoms and end in
// xmltree_node_nodevalue; typed getters fetch a temporary atom copy and convert from it. Setting a
// value clears the former one first, and getters hand out copies, so a result stays valid after
// the node changes.
bool getter_output(long n, const atom *src, long *count, atom **atoms)
{
    // A positive count together with an array means the caller's own storage, count being its
    // room. A value of 6 atoms read into room for 4 copies 4, sets count to 4 and still succeeds.
    if (*count > 0 && *atoms) {
        long k = std::min(*count, n);
        if (k > 0)
            memcpy(*atoms, src, (size_t)k * sizeof(atom));
        *count = k;
        return true;
    }
    *count = n;
    *atoms = nullptr;
    // An empty value is a success with a null array, so false is left to mean that memory ran out.
    if (n == 0)
        return true;
    *atoms = (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom));
    if (!*atoms) {
        *count = 0;
        return false;
    }
    memcpy(*atoms, src, (size_t)n * sizeof(atom));
    return true;
}

// Splits text into atoms by calling readatom until it finds no more. The position and cursor carry
// over from one call to the next.
std::vector<atom> text_atoms(const char *text)
{
    std::vector<atom> out;
    // Declared only as a type tag for thread_buffer.
    struct XmlTextAtomsToken;
    char *token = thread_buffer<XmlTextAtomsToken, char, TOKENIZER_BUFSIZE>();
    char *cursor = const_cast<char *>(text);
    long pos = 0, length = (long)strlen(text);
    atom a;
    while (readatom(token, &cursor, &pos, length, &a))
        out.push_back(a);
    return out;
}

// Writes each atom followed by a space, which a comma or the end of the text takes away again. The
// long 1, a comma and the symbol foo grow as "1 ", "1, " and "1, foo ", and come out as "1, foo".
std::string atoms_text(long count, const atom *atoms)
{
    std::string s;
    char buf[64];
    for (long i = 0; i < count; ++i) {
        const atom &a = atoms[i];
        switch (a.type) {
        case ATOM_LONG:
            snprintf(buf, sizeof buf, "%" PRId64 " ", a.value.integer);
            s += buf;
            break;
        case ATOM_FLOAT: {
            // Six decimals are written and trailing zeros dropped, but the point stays: 0.5
            // becomes "0.5" and 2 becomes "2.", which keeps it distinct from the long "2".
            snprintf(buf, sizeof buf, "%f", a.value.real);
            std::string f = buf;
            while (!f.empty() && f.back() == '0')
                f.pop_back();
            s += f + " ";
            break;
        }
        case ATOM_SYM:
            if (a.value.sym)
                s += std::string(a.value.sym->name) + " ";
            break;
        case ATOM_OBJ:
            // The class name is read only once the object is known to be valid; otherwise a fixed
            // word takes its place.
            if (atom_objectvalid(a.value.obj))
                s += std::string(object_classname(a.value.obj)->name) + " ";
            else
                s += "pointer ";
            break;
        case ATOM_COMMA:
            // Removes the space of the atom before, so that the comma sits directly behind it.
            if (!s.empty() && s.back() == ' ')
                s.pop_back();
            s += ", ";
            break;
        case ATOM_DOLLAR:
            snprintf(buf, sizeof buf, "$%" PRId64 " ", a.value.integer);
            s += buf;
            break;
        case ATOM_DOLLSYM:
            if (a.value.sym)
                s += "$" + std::string(a.value.sym->name) + " ";
            break;
        // Atoms of other types add nothing to the text.
        default:
            break;
        }
    }
    if (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

namespace xmltree_parts {

std::string value_string(t_xmltree_node *x)
{
    // Text comes back exactly as it was set, without a detour through atoms, so its spacing and
    // number format survive.
    if (x->value_kind == XMLTREE_VALUE_TEXT && x->value_text)
        return x->value_text;
    if (x->value_kind == XMLTREE_VALUE_ATOMS)
        return atoms_text((long)x->value_count, x->value);
    return std::string();
}

}  // namespace xmltree_parts

namespace {

// The node's value as a new array (caller frees), and its count.
std::vector<atom> value_atoms(t_xmltree_node *x)
{
    // Both start empty for two reasons: they ask the getter for a new array, and they stay as they
    // are when the node has no value, which then yields an empty vector.
    long n = 0;
    atom *a = nullptr;
    xmltree_node_getnodevalue(x, nullptr, &n, &a);
    std::vector<atom> out(a, a + (a ? n : 0));
    sysmem_freeptr(a);
    return out;
}

// A missing attribute and one without a value both give an empty vector, so the typed getters fall
// back to the same default for either.
std::vector<atom> attribute_atoms(t_xmltree_node *x, symbol *name)
{
    long n = 0;
    atom *a = nullptr;
    if (xmltree_element_getattribute(x, name, &n, &a) != 0)
        return {};
    std::vector<atom> out(a, a + (a ? n : 0));
    sysmem_freeptr(a);
    return out;
}

// Builds one atom per value with set. A negative count is taken as 0 and gives an empty vector,
// which the setters pass on as an empty value.
template <typename T, typename F> std::vector<atom> to_atoms(long count, const T *values, F set)
{
    std::vector<atom> out((size_t)std::max(count, 0L));
    for (long i = 0; i < count; ++i)
        set(&out[(size_t)i], values[i]);
    return out;
}

// Writes at most room values but returns the full number of atoms. With 5 atoms and room for 2,
// two are written and 5 is returned, so a caller can see that more are there. With null values it
// only counts.
template <typename T, typename F>
long from_atoms(const std::vector<atom> &atoms, long room, T *values, F get)
{
    for (long i = 0; values && i < room && i < (long)atoms.size(); ++i)
        values[i] = get(&atoms[(size_t)i]);
    return (long)atoms.size();
}

// Plain functions for each type, passed to to_atoms and from_atoms as their conversion step.
void set_long(atom *a, int64_t v) { atom_setlong(a, v); }
void set_float(atom *a, float v) { atom_setfloat(a, v); }
void set_sym(atom *a, symbol *v) { atom_setsym(a, v); }
int64_t get_long(const atom *a) { return atom_getlong(a); }
// Narrows to float, so digits beyond float precision are lost.
float get_float(const atom *a) { return (float)atom_getfloat(a); }
symbol *get_sym(const atom *a) { return atom_getsym(a); }

}  // namespace

// Searches in list order and returns the first attribute whose name is the same symbol. A null x
// counts as having no attributes, which xmltree_element_removeattribute and
// xmltree_element_getattribute rely on instead of checking x themselves.
KIV_EXPORT t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_node *x, symbol *name)
{
    long n = x && x->attributes ? linklist_getsize(x->attributes) : 0;
    for (long i = 0; i < n; ++i) {
        auto *a = (t_xmltree_attribute *)linklist_getindex(x->attributes, i);
        if (a && a->node.name == name)
            return a;
    }
    return nullptr;
}

KIV_EXPORT long xmltree_element_setattributenode(t_xmltree_node *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    // The list is made when the first attribute arrives.
    if (!x->attributes && !(x->attributes = linklist_new()))
        return -1;
    // Setting a node that is already listed changes nothing. Without this test the search by name
    // below could find attr itself and delete the node being set.
    if (linklist_objptr2index(x->attributes, attr) >= 0)
        return 0;
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, attr->node.name);
    // Names stay unique within the element: the former holder of the name goes, and the new node
    // is added at the end rather than in its place.
    if (same)
        linklist_deleteobject(x->attributes, same);
    linklist_append(x->attributes, attr);
    return 0;
}

// Finds the attribute through the name of attr. Returns 0 even when the element has none of that
// name, where removal by name returns -1.
KIV_EXPORT long xmltree_element_removeattributenode(t_xmltree_node *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, attr->node.name);
    if (same)
        linklist_deleteobject(x->attributes, same);
    return 0;
}

KIV_EXPORT long xmltree_element_removeattribute(t_xmltree_node *x, symbol *name)
{
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, name);
    if (!same)
        return -1;
    linklist_deleteobject(x->attributes, same);
    return 0;
}

KIV_EXPORT long xmltree_element_getattribute(t_xmltree_node *x, symbol *name, long *count,
                                             atom **atoms)
{
    // When the attribute is missing, the call returns -1 before count and atoms are touched.
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a || !count || !atoms)
        return -1;
    *count = 0;
    *atoms = nullptr;
    // Both outputs were reset above, so the value arrives in a newly allocated array, whatever the
    // caller had in them, and the caller frees it. An attribute without a value leaves 0 and null.
    return xmltree_node_getnodevalue(&a->node, nullptr, count, atoms);
}

KIV_EXPORT long xmltree_element_setattribute(t_xmltree_node *x, symbol *name, long count,
                                             atom *atoms)
{
    if (!x || !name)
        return -1;
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    // An existing attribute keeps its node and its place in the list; only its value changes.
    if (a)
        return xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    // The new attribute needs a document: the owner of x, or x itself when x is the document, or
    // else null.
    auto *doc = (t_xmltree_document *)(x->ownerdocument             ? x->ownerdocument
                                       : x->type == syms().document ? x
                                                                    : nullptr);
    a = xmltree_document_createattribute(doc, name);
    if (!a)
        return -1;
    xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    xmltree_element_setattributenode(x, a);
    return 0;
}

// Converts the first atom of the value and ignores the rest. A missing or empty attribute gives 0,
// so 0 alone does not show that the attribute exists.
KIV_EXPORT int64_t xmltree_element_getattribute_long(t_xmltree_node *x, symbol *name)
{
    std::vector<atom> v = attribute_atoms(x, name);
    return v.empty() ? 0 : atom_getlong(&v[0]);
}

KIV_EXPORT float xmltree_element_getattribute_float(t_xmltree_node *x, symbol *name)
{
    std::vector<atom> v = attribute_atoms(x, name);
    return v.empty() ? 0.f : (float)atom_getfloat(&v[0]);
}

// Returns the first atom as a symbol, or _sym_nothing rather than null when there is no atom.
KIV_EXPORT symbol *xmltree_element_getattribute_sym(t_xmltree_node *x, symbol *name)
{
    std::vector<atom> v = attribute_atoms(x, name);
    return v.empty() ? _sym_nothing : atom_getsym(&v[0]);
}

// Returns how many atoms the attribute has, which can exceed room. Null values are allowed here
// and turn the call into a count.
KIV_EXPORT long xmltree_element_getattribute_long_array(t_xmltree_node *x, symbol *name, long room,
                                                        int64_t *values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_long);
}

KIV_EXPORT long xmltree_element_getattribute_float_array(t_xmltree_node *x, symbol *name, long room,
                                                         float *values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_float);
}

KIV_EXPORT long xmltree_element_getattribute_sym_array(t_xmltree_node *x, symbol *name, long room,
                                                       symbol **values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_sym);
}

// Stores the number as a single atom, replacing a longer value as a whole.
KIV_EXPORT long xmltree_element_setattribute_long(t_xmltree_node *x, symbol *name, int64_t value)
{
    if (!x || !name)
        return -1;
    atom a;
    atom_setlong(&a, value);
    return xmltree_element_setattribute(x, name, 1, &a);
}

KIV_EXPORT long xmltree_element_setattribute_float(t_xmltree_node *x, symbol *name, float value)
{
    if (!x || !name)
        return -1;
    atom a;
    atom_setfloat(&a, value);
    return xmltree_element_setattribute(x, name, 1, &a);
}

KIV_EXPORT long xmltree_element_setattribute_sym(t_xmltree_node *x, symbol *name, symbol *value)
{
    if (!x || !name)
        return -1;
    atom a;
    atom_setsym(&a, value);
    return xmltree_element_setattribute(x, name, 1, &a);
}

// A count of 0 or less still creates the attribute, or empties an existing one, since it reaches
// xmltree_element_setattribute as no atoms.
KIV_EXPORT long xmltree_element_setattribute_long_array(t_xmltree_node *x, symbol *name, long count,
                                                        const int64_t *values)
{
    if (!x || !name || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_long);
    return xmltree_element_setattribute(x, name, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_element_setattribute_float_array(t_xmltree_node *x, symbol *name,
                                                         long count, const float *values)
{
    if (!x || !name || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_float);
    return xmltree_element_setattribute(x, name, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_element_setattribute_sym_array(t_xmltree_node *x, symbol *name, long count,
                                                       symbol **values)
{
    if (!x || !name || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_sym);
    return xmltree_element_setattribute(x, name, (long)a.size(), a.data());
}

// ---- Node values ----

KIV_EXPORT long xmltree_node_nodevalue(t_xmltree_node *x, void *, long count, atom *atoms)
{
    if (!x)
        return -1;
    // Clearing first means that a count of 0 or null atoms erases the value, and that a failed
    // allocation below leaves the node with none. The atoms passed in must not be the node's own
    // array, which is freed here.
    value_clear(x);
    if (count <= 0 || !atoms)
        return 0;
    x->value = (atom *)sysmem_newptr((t_ptr_size)count * sizeof(atom));
    if (!x->value)
        return KIV_ERR_OUT_OF_MEM;
    memcpy(x->value, atoms, (size_t)count * sizeof(atom));
    x->value_count = count;
    // The kind is set last, once the array and its count are in place, because readers go by the
    // kind.
    x->value_kind = XMLTREE_VALUE_ATOMS;
    return 0;
}

// On entry count and atoms tell whether the caller supplies storage, so both must be initialised.
// A node without a value returns 0 and leaves them as they were.
KIV_EXPORT long xmltree_node_getnodevalue(t_xmltree_node *x, void *, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return -1;
    if (x->value_kind == XMLTREE_VALUE_ATOMS)
        return getter_output((long)x->value_count, x->value, count, atoms) ? 0 : KIV_ERR_OUT_OF_MEM;
    if (x->value_kind == XMLTREE_VALUE_TEXT && x->value_text) {
        // The text is split anew on each call and the node keeps its text form. The vector is
        // temporary, so getter_output has to copy from it.
        std::vector<atom> v = text_atoms(x->value_text);
        return getter_output((long)v.size(), v.data(), count, atoms) ? 0 : KIV_ERR_OUT_OF_MEM;
    }
    return 0;
}

KIV_EXPORT long xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text)
{
    if (!x)
        return -1;
    // Frees the former text before the new one is copied, so text must not point to the node's own
    // value.
    value_clear(x);
    // Null leaves the node without a value, while an empty string is stored as a text value of
    // length 0.
    if (!text)
        return 0;
    x->value_text = copy_bytes(text, strlen(text));
    if (!x->value_text)
        return KIV_ERR_OUT_OF_MEM;
    x->value_kind = XMLTREE_VALUE_TEXT;
    return 0;
}

KIV_EXPORT long xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text)
{
    if (!x || !size || !text)
        return -1;
    std::string s = value_string(x);
    // A buffer with a positive size is filled in place, otherwise a new one is allocated for the
    // caller to free. To get a new one, pass a null text or a size of 0.
    if (*text && *size > 0) {
        // One byte is kept for the terminator. With "hello" and a size of 4, three bytes are
        // copied, the buffer reads "hel" and size is set to 4, terminator included.
        size_t k = std::min(s.size(), (size_t)*size - 1);
        memcpy(*text, s.data(), k);
        (*text)[k] = 0;
        *size = (long)std::min(s.size() + 1, (size_t)*size);
        return 0;
    }
    *text = copy_bytes(s.data(), s.size());
    if (!*text)
        return KIV_ERR_OUT_OF_MEM;
    *size = (long)s.size() + 1;
    return 0;
}

// A null x needs no check here, as xmltree_node_nodevalue returns -1 for it.
KIV_EXPORT long xmltree_node_nodevalue_long(t_xmltree_node *x, int64_t value)
{
    atom a;
    atom_setlong(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

KIV_EXPORT long xmltree_node_nodevalue_float(t_xmltree_node *x, float value)
{
    atom a;
    atom_setfloat(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

KIV_EXPORT long xmltree_node_nodevalue_sym(t_xmltree_node *x, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

// Replaces the whole value. A count of 0 or less clears it, while null values are refused and
// leave it as it was.
KIV_EXPORT long xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count,
                                                  const int64_t *values)
{
    if (!x || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_long);
    return xmltree_node_nodevalue(x, nullptr, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count,
                                                   const float *values)
{
    if (!x || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_float);
    return xmltree_node_nodevalue(x, nullptr, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, symbol **values)
{
    if (!x || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_sym);
    return xmltree_node_nodevalue(x, nullptr, (long)a.size(), a.data());
}

// Converts the first atom only. A null node and a node without a value both give 0.
KIV_EXPORT int64_t xmltree_node_getnodevalue_long(t_xmltree_node *x)
{
    std::vector<atom> v = x ? value_atoms(x) : std::vector<atom>();
    return v.empty() ? 0 : atom_getlong(&v[0]);
}

KIV_EXPORT float xmltree_node_getnodevalue_float(t_xmltree_node *x)
{
    std::vector<atom> v = x ? value_atoms(x) : std::vector<atom>();
    return v.empty() ? 0.f : (float)atom_getfloat(&v[0]);
}

// Gives _sym_nothing for a null node or an empty value.
KIV_EXPORT symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x)
{
    std::vector<atom> v = x ? value_atoms(x) : std::vector<atom>();
    return v.empty() ? _sym_nothing : atom_getsym(&v[0]);
}

// Returns the full number of atoms, even beyond room. Null values give -1 here, unlike the
// attribute array getters, so counting needs an array and a room of 0.
KIV_EXPORT long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long room, int64_t *values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_long);
}

KIV_EXPORT long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long room, float *values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_float);
}

KIV_EXPORT long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long room, symbol **values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_sym);
}

// Null atoms or a count of 0 or less give an empty string, not null, so null means that memory ran
// out. The caller frees the result.
KIV_EXPORT char *xmltree_atoms_totext(long count, const atom *atoms)
{
    std::string s = atoms && count > 0 ? atoms_text(count, atoms) : std::string();
    return copy_bytes(s.data(), s.size());
}
