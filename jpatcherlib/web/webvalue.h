// The typed values the script bridge carries between a page and its box:
// null, boolean, 32-bit integer, double, string, byte block, dictionary
// (keys in the order they were set) and list. The browser side turns them
// into atoms and dictionaries; the page side sends and reads them as JSON
// text. Plain values with no sharing: any thread, one owner.
#pragma once

#include "kiv/atom.h"
#include "kiv/dictionary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct WebValue {
    enum Type { null_value, boolean, integer, real, string, binary, dictionary, list };
    Type type = null_value;
    bool b = false;
    int32_t i = 0;
    double d = 0;
    std::string s;                                       // string text, or a byte block's bytes
    std::vector<WebValue> items;                         // list
    std::vector<std::pair<std::string, WebValue>> keys;  // dictionary

    // Defined below, once the type is complete: a pair holding the type
    // cannot be made or destroyed before (some compilers check this early).
    WebValue();
    WebValue(const WebValue &);
    WebValue(WebValue &&) noexcept;
    WebValue &operator=(const WebValue &);
    WebValue &operator=(WebValue &&) noexcept;
    ~WebValue();

    static WebValue make_list()
    {
        WebValue v;
        v.type = list;
        return v;
    }
    static WebValue make_dictionary()
    {
        WebValue v;
        v.type = dictionary;
        return v;
    }
    // The entry under a key, or null when there is none.
    const WebValue *find(const std::string &key) const;
    // Sets the entry under a key, replacing one that is there.
    void set(const std::string &key, WebValue value);
};

inline WebValue::WebValue() = default;
inline WebValue::WebValue(const WebValue &) = default;
inline WebValue::WebValue(WebValue &&) noexcept = default;
inline WebValue &WebValue::operator=(const WebValue &) = default;
inline WebValue &WebValue::operator=(WebValue &&) noexcept = default;
inline WebValue::~WebValue() = default;

// ---- Atoms and dictionaries (browser side) ----

// Atom i into list element start + i; the list grows (null elements) to fit.
// An atom that has no value form (an object of another class) leaves its
// element as it was.
void cefvalue_fromatoms(long count, const atom *atoms, WebValue &list, long start);
// Every key of the dictionary, in its order, under the same key.
void cefvalue_dictionary_todict(t_dictionary *d, WebValue &dict);
// Clears the dictionary and appends each entry as an atom, in order.
void cefvalue_dict_todictionary(const WebValue &dict, t_dictionary *d);
// One element as an atom: dictionaries and lists become new dictionary and
// atom array objects that whoever takes the atoms frees.
void cefvalue_listentry_toatom(const WebValue &list, long index, atom *a);
void cefvalue_dictentry_toatom(const WebValue &dict, const std::string &key, atom *a);
// The list's elements (from start) as a new block of atoms (sysmem_freeptr).
void cefvalue_list_toatoms(const WebValue &list, long *count, atom **atoms);
void cefvalue_list_toatoms_from(const WebValue &list, long start, long *count, atom **atoms);
// Frees what the atoms own (the objects a conversion made).
void cefvalue_freeatoms(long count, atom *atoms);

// ---- JSON text (page side) ----

// Reads what a page sent: arrays as lists, objects as dictionaries, strings,
// booleans, numbers that are whole and fit 32 bits as integers, other numbers
// as doubles, null as null. False (out untouched) for text that is not JSON
// or nests deeper than cefvalue_max_depth.
constexpr int cefvalue_max_depth = 256;
bool cefvalue_fromjson(const std::string &text, WebValue &out);
// The value as JSON for a page: null and byte blocks as null.
std::string cefvalue_tojson(const WebValue &value);
