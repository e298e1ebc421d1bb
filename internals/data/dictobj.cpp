// Named dictionaries: the registry calls in the "dictionary" name space, the
// sending of dictionaries by name, the conversions between dictionaries,
// atoms and text, and key paths. The dict syntax ("key : values ... key :
// { ... }") is turned into JSON text and parsed by the kernel's JSON reader;
// every key and string it writes is escaped, so any text gives valid JSON or
// a parse error, never a different document. Caller's thread; the registry
// is guarded by the object model.

#include "internals/data/dictobj.h"
#include "kiv/commonsyms.h"

#include "jpatcherlib/document/jpatcher_hooks.h"

#include "kiv/atomtext.h"
#include "kiv/compressedtext.h"
#include "kiv/console.h"
#include "kiv/json.h"
#include "kiv/legacy.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Tokens and key paths longer than this are cut.
constexpr size_t kMaxText = 2047;
// Sub-dictionaries nested deeper than this in dict syntax are taken as text.
constexpr int kMaxDepth = 128;

// Nonzero keeps dictobj_key_parse from printing its "no dictionary named" message; the call still
// returns its error code. Set through dictobj_key_quiet.
long g_key_quiet = 0;

// Read on the first call and kept, so the class tests compare symbol pointers. The two functions
// after it work the same way.
symbol *sym_dictionary()
{
    static symbol *s = _sym_dictionary;
    return s;
}
symbol *sym_string()
{
    static symbol *s = _sym_string;
    return s;
}
symbol *sym_atomarray()
{
    static symbol *s = _sym_atomarray;
    return s;
}

// False for null, so callers may cast an unchecked pointer first and test it afterwards.
bool is_dictionary(object *o) { return o && object_classname(o) == sym_dictionary(); }

// ---- Dict syntax to JSON ----

struct Token {
    std::string text;
    bool quoted;  // came between double quotes: never structure
};

// A ":" or brace that stood between quotes fails this test and stays plain text.
bool is_mark(const Token &t, char c) { return !t.quoted && t.text.size() == 1 && t.text[0] == c; }

// Splits in one pass: blanks end a word, while ":" and braces end a word and are tokens
// themselves. For example, a:"b c" gives a, the mark ":", and the quoted token b c. A backslash is
// an ordinary character here.
std::vector<Token> tokenize(const char *text)
{
    std::vector<Token> out;
    std::string cur;
    bool in_quote = false;
    auto add = [&](char c) {
        // The rest of an overlong token is read but dropped. The cut may fall inside a UTF-8
        // sequence; json_string then escapes the bytes left over.
        if (cur.size() < kMaxText)
            cur += c;
    };
    auto flush = [&](bool quoted) {
        // An empty pair of quotes is a real, empty value and is kept, while two blanks in a row
        // must not produce a token.
        if (quoted || !cur.empty())
            out.push_back({cur, quoted});
        cur.clear();
    };
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (in_quote) {
            if (c == '"') {
                flush(true);
                in_quote = false;
            } else {
                add(c);
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            flush(false);
        } else if (c == ':' || c == '{' || c == '}') {
            flush(false);
            out.push_back({std::string(1, c), false});
        } else if (c == '"') {
            flush(false);
            in_quote = true;
        } else {
            add(c);
        }
    }
    // Text that ends inside an open quote is treated as if the quote closed there.
    flush(in_quote);
    return out;
}

// The length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes
// there are not one.
size_t utf8_sequence(const std::string &s, size_t i)
{
    // Past the end this gives 0, which is never a continuation byte, so a sequence cut short fails
    // the range tests without separate length checks.
    auto at = [&](size_t k) { return k < s.size() ? (unsigned char)s[k] : 0u; };
    unsigned c = at(i);
    size_t n = c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (!n)
        return 0;
    // The second byte has a narrower range after some lead bytes: this rules out overlong forms
    // (E0, F0), surrogates (ED) and values above U+10FFFF (F4). E0 80 80 is refused, for instance.
    unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; k++)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return n;
}

// A JSON string of the text. A byte that is not part of well-formed UTF-8
// is written as the character of that number, so the JSON always reads.
void json_string(std::string &out, const std::string &s)
{
    out += '"';
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = (unsigned char)s[i];
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += (char)c;
        } else if (size_t n = utf8_sequence(s, i)) {
            out.append(s, i, n);
            // The loop's own i++ steps over the last byte of the sequence.
            i += n - 1;
        } else {
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    out += '"';
}

// Digits with at most one "." and an optional leading "-", at least one
// digit: written as a number in the form JSON reads (a "." at either end
// gets its zero, leading zeros go).
bool single_number(const std::string &s, std::string *json)
{
    // The "-" counts as a sign only if something follows it. A lone "-" therefore fails in the
    // loop as a non-digit, and n[start] below is always in range.
    size_t start = (s.size() >= 2 && s[0] == '-') ? 1 : 0;
    int dots = 0, digits = 0;
    for (size_t i = start; i < s.size(); i++) {
        if (s[i] == '.')
            dots++;
        else if (s[i] >= '0' && s[i] <= '9')
            digits++;
        else
            return false;
    }
    if (dots > 1 || digits == 0)
        return false;
    // Works on a copy from here on: "-007." loses two zeros to become "-7." and ends as "-7.0";
    // ".5" becomes "0.5". The zero of "0.5" stays, because no digit follows it directly.
    std::string n = s;
    // JSON numbers have no leading zeros: "007" is written 7.
    while (n.size() > start + 1 && n[start] == '0' && n[start + 1] >= '0' && n[start + 1] <= '9')
        n.erase(start, 1);
    if (n[start] == '.')
        n.insert(start, "0");
    if (n.back() == '.')
        n += '0';
    *json = n;
    return true;
}

// A list element with a "." that reads whole as a decimal number.
bool list_float(const std::string &s, std::string *json)
{
    if (s.find('.') == std::string::npos || s.find(' ') != std::string::npos)
        return false;
    char *end = nullptr;
    // strtod has to consume the whole text, but it also takes exponents and hexadecimal.
    // single_number then refuses those, so "1.5e3" in a list stays a string.
    strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size())
        return false;
    return single_number(s, json);
}

// No sign is accepted, so in a list "-5" is written as a string, while "-5" as the only token of a
// value goes through single_number and is a number.
bool all_digits(const std::string &s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Takes the trailing separator off; a text shorter than n becomes empty.
void chop(std::string &s, size_t n) { s.resize(s.size() > n ? s.size() - n : 0); }

void tokens_to_json(const std::vector<Token> &t, size_t begin, size_t end, int depth,
                    std::string &out);

// Writes the value of one key. Each path ends in a two-character separator (",\n" or ", "), which
// tokens_to_json relies on when it chops two characters after the last pair.
void value_to_json(const std::vector<Token> &t, size_t begin, size_t end, int depth,
                   std::string &out)
{
    // end can lie before begin: in "a : : b" the colons are tokens 1 and 2, so the first value
    // runs from 2 to 1. Without the test the unsigned difference would wrap to a huge count.
    size_t n = end > begin ? end - begin : 0;
    std::string number;
    // A key without a value gets the string "*", so the JSON pair is still complete.
    if (n == 0) {
        out += "\"*\",\n";
        return;
    }
    // Quotes decide the type: 12 is written as a number, "12" in quotes as a string.
    if (n == 1) {
        if (!t[begin].quoted && single_number(t[begin].text, &number))
            out += number;
        else
            json_string(out, t[begin].text);
        out += ",\n";
        return;
    }
    if (is_mark(t[begin], '{') && is_mark(t[end - 1], '}') && depth < kMaxDepth) {
        // Braces at both ends do not prove a single group: "{ a : 1 } { b : 2 }" passes the test
        // above too. Counting the groups opened at level 0 gives 2 there, and such a value is
        // written as a list instead.
        int level = 0, opens = 0;
        for (size_t i = begin; i < end; i++) {
            if (is_mark(t[i], '{')) {
                if (level == 0)
                    opens++;
                level++;
            } else if (is_mark(t[i], '}')) {
                level--;
            }
        }
        if (opens == 1) {
            // The braces are passed along: the scan for colons starts one token after begin, and
            // the closing brace ends up in the range of the last value, which strips it below.
            tokens_to_json(t, begin, end, depth + 1, out);
            out += ", ";
            return;
        }
    }
    // The last value of a sub-dictionary reaches to the end of its range, closing braces included.
    // In "{ a : 1 }" the value arrives as "1 }" and must lose the brace before it is counted and
    // written.
    while (end > begin && is_mark(t[end - 1], '}'))
        end--;
    n = end - begin;
    if (n == 0) {
        out += "\"*\",\n";
        return;
    }
    // Only two or more elements make an array. What remains of "1 }" is one element and is written
    // bare.
    if (n >= 2)
        out += "[ ";
    for (size_t i = begin; i < end; i++) {
        out += '\t';
        if (!t[i].quoted && list_float(t[i].text, &number))
            out += number;
        else if (!t[i].quoted && all_digits(t[i].text) && single_number(t[i].text, &number))
            out += number;
        else
            json_string(out, t[i].text);
        out += ", ";
    }
    // Drops the ", " after the last element, since JSON allows no trailing comma.
    chop(out, 2);
    out += n >= 2 ? " ],\n" : " ,\n";
}

// Tokens [begin, end) as one JSON object: every ":" at level 0 after the
// first token marks the token before it as a key.
void tokens_to_json(const std::vector<Token> &t, size_t begin, size_t end, int depth,
                    std::string &out)
{
    std::vector<size_t> colons;
    int level = 0;
    // The first token is skipped because it is either the opening brace or the first key; a ":"
    // there would have no key before it. Colons at deeper levels are left for the sub-dictionary's
    // own call.
    for (size_t i = begin + 1; i < end; i++) {
        if (is_mark(t[i], '{'))
            level++;
        else if (is_mark(t[i], '}'))
            level--;
        else if (is_mark(t[i], ':') && level == 0)
            colons.push_back(i);
    }
    if (colons.empty() && depth > 0) {
        // "{ }" inside a value is an empty sub-dictionary.
        out += "{\n}\n";
        return;
    }
    out += "{\n";
    for (size_t k = 0; k < colons.size(); k++) {
        size_t colon = colons[k];
        // A value stops before the next key, which is the token in front of the next colon. In "a
        // : 1 2 b : 3" the colons are tokens 1 and 5, so the first value is tokens 2 and 3, and
        // the second is token 6.
        size_t stop = k + 1 < colons.size() ? colons[k + 1] - 1 : end;
        out += "\t";
        json_string(out, t[colon - 1].text);
        out += " : ";
        value_to_json(t, colon + 1, stop, depth, out);
    }
    // Removes the last pair's separator. With no pairs at depth 0 it removes the "{\n" itself, and
    // the lone "}" that remains is not valid JSON, so text without any key does not yield a
    // dictionary.
    chop(out, 2);
    out += "\n}\n";
}

// ---- Dictionary to atoms ----

void append_value_atoms(const atom *a, std::vector<atom> &out);

// Writes each entry flat, as key, ":" and values, in the form tokens_to_json reads: a with 1 2 and
// b holding a dictionary with c 3 gives a : 1 2 b : { c : 3 }. If the keys cannot be read, nothing
// is appended.
void append_dictionary_atoms(t_dictionary *d, std::vector<atom> &out)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return;
    atom colon;
    atom_setsym(&colon, gensym(":"));
    for (long i = 0; i < count; i++) {
        long n = 0;
        atom *values = nullptr;
        // Entries without a real value are left out altogether, key and colon included, so no key
        // in the output stands without a value.
        if (dictionary_getatoms_ext(d, keys[i], 0, &n, &values) != 0 || n < 1 || !values ||
            (n == 1 && atom_gettype(values) == ATOM_NONE))
            continue;
        atom key;
        atom_setsym(&key, keys[i]);
        out.push_back(key);
        out.push_back(colon);
        for (long j = 0; j < n; j++)
            append_value_atoms(values + j, out);
    }
    dictionary_freekeys(d, count, keys);
}

// Sub-dictionaries recurse through append_dictionary_atoms between brace symbols, and a string
// object becomes one symbol. Other atoms are copied as they are, so an object of another class
// remains a pointer to the same object.
void append_value_atoms(const atom *a, std::vector<atom> &out)
{
    if (atom_gettype(a) == ATOM_OBJ && is_dictionary((object *)atom_getobj(a))) {
        atom brace;
        atom_setsym(&brace, gensym("{"));
        out.push_back(brace);
        append_dictionary_atoms((t_dictionary *)atom_getobj(a), out);
        atom_setsym(&brace, gensym("}"));
        out.push_back(brace);
    } else if (atom_gettype(a) == ATOM_OBJ && object_classname(atom_getobj(a)) == sym_string()) {
        atom s;
        atom_setsym(&s, gensym(string_getptr((t_string *)atom_getobj(a))));
        out.push_back(s);
    } else {
        out.push_back(*a);
    }
}

// Holds the dictionary of an object atom for a send, naming it first when it
// has none. The dictionary or null.
t_dictionary *hold_for_send(const atom *a)
{
    if (atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    auto *d = (t_dictionary *)atom_getobj(a);
    if (!is_dictionary((object *)d))
        return nullptr;
    symbol *name = dictobj_namefromptr(d);
    if (!name) {
        symbol *fresh = nullptr;
        d = dictobj_register(d, &fresh);
        if (!d)
            return nullptr;
        // The fresh registration stands for the owner's reference until the
        // owner frees it; the send holds one more of its own.
        name = fresh;
    }
    // The reference is taken by name, so callers must use the returned pointer, not the one in the
    // atom, and match each non-null result with one dictobj_release after the send.
    return dictobj_findregistered_retain(name);
}

}  // namespace

// ---- The registry ----

KIV_EXPORT t_dictionary *dictobj_register(t_dictionary *d, symbol **name)
{
    if (!d)
        return nullptr;
    // name is read and written: a null or empty symbol asks for a unique name, and after success
    // it holds the name actually registered. When registration fails it is left unchanged.
    symbol *n = name ? *name : nullptr;
    if (!n || n == _sym_nothing)
        n = symbol_unique();
    // The result need not be the pointer passed in. Callers go on with the returned one, as
    // hold_for_send does.
    auto *held = (t_dictionary *)object_register(sym_dictionary(), n, d);
    if (held && name)
        *name = dictobj_namefromptr(held) ? dictobj_namefromptr(held) : n;
    return held;
}

KIV_EXPORT long dictobj_unregister(t_dictionary *d)
{
    return d ? object_unregister(d) : (long)KIV_ERR_INVALID_PTR;
}

KIV_EXPORT t_dictionary *dictobj_findregistered_retain(symbol *name)
{
    if (!name)
        return nullptr;
    // The lookup and the new reference happen in one region, so the last
    // holder cannot free the dictionary between them.
    critical_enter(0);
    auto *d = (t_dictionary *)object_findregistered(sym_dictionary(), name);
    // An object of another class, or one that has no name in this name space, counts as not found.
    symbol *registered = d && is_dictionary((object *)d) ? dictobj_namefromptr(d) : nullptr;
    // Registering an object again under its own name is how the new reference is taken;
    // dictobj_release gives it back.
    if (registered)
        d = (t_dictionary *)object_register(sym_dictionary(), registered, d);
    else
        d = nullptr;
    critical_exit(0);
    return d;
}

KIV_EXPORT t_dictionary *dictobj_findregistered_clone(symbol *name)
{
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return nullptr;
    // The reference keeps the original alive while it is copied. It is released even when the
    // clone fails and null is returned.
    t_dictionary *copy = dictionary_clone(d);
    dictobj_release(d);
    return copy;
}

KIV_EXPORT long dictobj_release(t_dictionary *d)
{
    return d ? object_release((object *)d) : (long)KIV_ERR_INVALID_PTR;
}

KIV_EXPORT symbol *dictobj_namefromptr(t_dictionary *d)
{
    symbol *ns = nullptr, *name = nullptr;
    // A dictionary registered in another name space has no name as far as this function is
    // concerned.
    if (!d || object_findregisteredbyptr(&ns, &name, d) != 0 || ns != sym_dictionary())
        return nullptr;
    return name;
}

// ---- Sending ----

KIV_EXPORT long dictobj_atom_safety(atom *a)
{
    // Returns 1 when the atom was changed and 0 when it held no object. The atom is overwritten in
    // place, so the outlet code passes copies.
    if (!a || atom_gettype(a) != ATOM_OBJ)
        return 0;
    auto *o = (object *)atom_getobj(a);
    symbol *cls = object_classname(o);
    symbol *marker;
    if (cls == sym_dictionary()) {
        symbol *name = dictobj_namefromptr((t_dictionary *)o);
        marker = name ? object_singlesym_make(sym_dictionary(), name) : nullptr;
        // Reported only when the dictionary has a name but no symbol could be made for it; an
        // unregistered one gets the general marker silently.
        if (name && !marker)
            error("could not create registered object single symbol for %s", name->name);
        if (!marker)
            marker = gensym("<dictionary-object>");
    } else if (cls == sym_atomarray()) {
        marker = gensym("<atomarray-object>");
    } else if (cls == sym_string()) {
        marker = gensym("<string-object>");
    } else {
        marker = gensym("<other-object>");
    }
    atom_setsym(a, marker);
    return 1;
}

void dictobj_outlet_atoms_selector(outlet *out, symbol *selector, long count, atom *atoms)
{
    if (!out || count < 0 || (count > 0 && !atoms))
        return;
    bool has_selector = selector && selector != _sym_nothing;
    auto send = [&](long n, atom *av) {
        // outlet_atoms takes the count as a short, so longer lists are cut at 32767. A plain cast
        // would turn 40000 into -25536.
        if (has_selector)
            outlet_anything(out, selector, n, av);
        else
            outlet_atoms(out, (short)(n > 32767 ? 32767 : n), av);
    };
    if (count == 1 && atom_gettype(atoms) == ATOM_OBJ) {
        // A lone dictionary is sent as the word dictionary and its name, after the selector if
        // there is one. The reference is held across the call, so the name still resolves if a
        // receiver gives up another reference.
        if (t_dictionary *d = hold_for_send(atoms)) {
            atom pair[2];
            atom_setsym(pair, sym_dictionary());
            atom_setsym(pair + 1, dictobj_namefromptr(d));
            if (has_selector)
                outlet_anything(out, selector, 2, pair);
            else
                outlet_anything(out, sym_dictionary(), 1, pair + 1);
            dictobj_release(d);
            return;
        }
        // Changes a copy, so the caller's atom keeps its object.
        atom safe = *atoms;
        dictobj_atom_safety(&safe);
        send(1, &safe);
        return;
    }
    bool any_object = false;
    // Lists without objects are sent directly and need no copy.
    for (long i = 0; i < count; i++)
        any_object = any_object || atom_gettype(atoms + i) == ATOM_OBJ;
    if (!any_object) {
        send(count, atoms);
        return;
    }
    std::vector<atom> copy(atoms, atoms + count);
    std::vector<t_dictionary *> held;
    for (atom &a : copy) {
        // Holding comes before dictobj_atom_safety because it gives an unnamed dictionary a name;
        // otherwise the atom would become the general marker. A dictionary that occurs twice is
        // held twice and released twice.
        if (t_dictionary *d = hold_for_send(&a)) {
            held.push_back(d);
            atom_setobj(&a, d);
        }
        dictobj_atom_safety(&a);
    }
    send(count, copy.data());
    // Released only after the send, since the list carries names that receivers look up during it.
    for (t_dictionary *d : held)
        dictobj_release(d);
}

KIV_EXPORT void dictobj_outlet_atoms(outlet *out, long count, atom *atoms)
{
    dictobj_outlet_atoms_selector(out, nullptr, count, atoms);
}

// Returns the previous setting so that a caller can restore it afterwards.
long dictobj_key_quiet(long quiet)
{
    long old = g_key_quiet;
    g_key_quiet = quiet;
    return old;
}

// ---- Conversions ----

KIV_EXPORT long dictobj_jsonfromstring(long *length, char **json, const char *text)
{
    // Null text is read as empty. The caller frees *json with sysmem_freeptr, and *length leaves
    // out the terminating null. The return value is 0 even when the allocation fails, so test
    // *json.
    std::string out;
    std::vector<Token> tokens = tokenize(text ? text : "");
    tokens_to_json(tokens, 0, tokens.size(), 0, out);
    if (json) {
        *json = (char *)sysmem_newptr((t_ptr_size)out.size() + 1);
        if (*json)
            memcpy(*json, out.c_str(), out.size() + 1);
    }
    if (length)
        *length = (long)out.size();
    return 0;
}

KIV_EXPORT long dictobj_dictionaryfromstring(t_dictionary **d, const char *text, int json,
                                             char *error_text)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    // *d must be null or a dictionary the caller gives up: it is freed before parsing, even if the
    // parse then fails. For the same reason text must not point into it.
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
    char *converted = nullptr;
    if (!json) {
        long length = 0;
        dictobj_jsonfromstring(&length, &converted, text);
        text = converted;
    }
    t_jsonreader *reader = jsonreader_new();
    if (!reader) {
        sysmem_freeptr(converted);
        return KIV_ERR_GENERIC;
    }
    atom result;
    // Starts as a symbol, so a reader that sets no result is not mistaken for one that returned an
    // object.
    atom_setsym(&result, _sym_nothing);
    long err = jsonreader_parse(reader, text ? text : "", &result);
    // JSON whose top level is not a dictionary, such as an array, returns 0 but leaves *d null.
    // Callers have to test *d as well as the return value.
    if (err == 0 && atom_gettype(&result) == ATOM_OBJ) {
        auto *o = (object *)atom_getobj(&result);
        if (is_dictionary(o))
            *d = (t_dictionary *)o;
        else
            object_free(o);
    }
    if (err != 0) {
        if (error_text)
            jsonreader_errorstring(reader, text ? text : "", error_text);
        else
            cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
    }
    jsonreader_free(reader);
    // text may point into this buffer, so it is freed only after the error string has been made.
    sysmem_freeptr(converted);
    return err;
}

KIV_EXPORT long dictobj_dictionaryfromatoms(t_dictionary **d, long count, const atom *atoms)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    long size = 0;
    char *text = nullptr;
    if (count > 0 && atoms)
        atom_gettext(count, atoms, &size, &text, 0);
    // Without atoms the text is empty, which contains no pair and ends in a parse error with *d
    // null. No error buffer is passed, so the failure is reported on the console.
    long err = dictobj_dictionaryfromstring(d, text ? text : "", 0, nullptr);
    sysmem_freeptr(text);
    return err;
}

KIV_EXPORT long dictobj_dictionaryfromatoms_extended(t_dictionary **d, symbol *message, long count,
                                                     const atom *atoms)
{
    (void)message;
    if (!d || count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    std::string text;
    if (atom_gettype(atoms) == ATOM_SYM) {
        text = atom_getsym(atoms)->name;
    } else if (atom_gettype(atoms) == ATOM_OBJ &&
               object_classname(atom_getobj(atoms)) == sym_string()) {
        text = string_getptr((t_string *)atom_getobj(atoms));
        post("dictobj_dictionaryfromatoms_extended: string value:");
        post("%s", text.c_str());
    } else {
        return KIV_ERR_GENERIC;
    }
    // A leading digit may mean compressed JSON, but also a plain key such as "1 : a". If
    // decompression fails, the text stays as it was and is read as dict syntax.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        t_handle h = sysmem_newhandle(0);
        if (h && compression_decompressjson_headless(text.c_str(), (long)text.size(), h) == 0) {
            sysmem_nullterminatehandle(h);
            text = *h;
        }
        if (h)
            sysmem_freehandle(h);
    }
    char error_text[JSONREADER_ERRORSTRING_SIZE];
    // A leading "{" selects the JSON reader directly, and any further atoms are ignored.
    if (!text.empty() && text[0] == '{') {
        dictobj_dictionaryfromstring(d, text.c_str(), 1, error_text);
    } else if (count > 1) {
        // The first atom is replaced in a copy, since its text may come from a string object or
        // from decompression; the rest follow unchanged.
        std::vector<atom> copy(atoms, atoms + count);
        atom_setsym(copy.data(), gensym(text.c_str()));
        dictobj_dictionaryfromatoms(d, count, copy.data());
    } else {
        dictobj_dictionaryfromstring(d, text.c_str(), 0, error_text);
    }
    // Returns 0 whatever the conversion gave, so the caller learns of a failure from *d.
    return 0;
}

KIV_EXPORT long dictobj_dictionarytoatoms(t_dictionary *d, long *count, atom **atoms)
{
    if (!d || !count || !atoms)
        return KIV_ERR_INVALID_PTR;
    std::vector<atom> out;
    append_dictionary_atoms(d, out);
    // A positive *count with a non-null *atoms offers a buffer for reuse. It must come from
    // sysmem, because it is resized to fit.
    bool reuse = *count > 0 && *atoms;
    // No atoms counts as an error. A buffer offered for reuse still belongs to the caller, with
    // *count set to 0.
    if (out.empty()) {
        if (!reuse)
            *atoms = nullptr;
        *count = 0;
        return KIV_ERR_GENERIC;
    }
    size_t bytes = out.size() * sizeof(atom);
    atom *dest = reuse ? (atom *)sysmem_resizeptr(*atoms, (t_ptr_size)bytes)
                       : (atom *)sysmem_newptr((t_ptr_size)bytes);
    if (!dest)
        return KIV_ERR_OUT_OF_MEM;
    memcpy(dest, out.data(), bytes);
    *atoms = dest;
    *count = (long)out.size();
    return 0;
}

// Returns 1 if input has every key of schema with matching values. Keys found only in input are
// ignored.
KIV_EXPORT long dictobj_validate(t_dictionary *schema, t_dictionary *input)
{
    if (!schema || !input)
        return 0;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(schema, &count, &keys) != 0)
        return 0;
    long valid = 1;
    for (long i = 0; i < count && valid; i++) {
        long sn = 0, in = 0;
        atom *sv = nullptr, *iv = nullptr;
        if (dictionary_getatoms(input, keys[i], &in, &iv) != 0 || in < 1 ||
            (in == 1 && atom_gettype(iv) == ATOM_NONE)) {
            valid = 0;
            break;
        }
        if (dictionary_getatoms(schema, keys[i], &sn, &sv) != 0 || sn < 1)
            continue;
        // A schema value of "*" accepts any value, as long as the key has one.
        if (atom_gettype(sv) == ATOM_SYM && atom_getsym(sv) == gensym("*"))
            continue;
        // Input may hold more values than the schema, and the extra ones are not compared: schema
        // 1 2 accepts 1 2 3 but refuses 1.
        if (in < sn) {
            valid = 0;
            break;
        }
        // Types must agree as well, so an integer 1 does not match a float 1.0.
        for (long j = 0; j < sn; j++)
            if (atom_gettype(sv + j) != atom_gettype(iv + j) || !atom_equal(sv + j, iv + j))
                valid = 0;
    }
    dictionary_freekeys(schema, count, keys);
    return valid;
}

// ---- Key paths ----

namespace {

// "name[n]": the name and n; false for any other form.
bool split_index(const std::string &part, std::string *name, long *index)
{
    if (part.size() < 3 || part.back() != ']')
        return false;
    // The last "[" counts, so "a[1][2]" gives the name a[1] and index 2. In "a[]" open is 1 and 3
    // > 2, so empty brackets are refused, as is a missing name.
    size_t open = part.rfind('[');
    if (open == std::string::npos || open == 0 || open + 2 > part.size() - 1)
        return false;
    std::string digits = part.substr(open + 1, part.size() - open - 2);
    // Only digits pass, so the index is never negative, and 18 of them stay below 10^18.
    if (!all_digits(digits) || digits.size() > 18)
        return false;
    *name = part.substr(0, open);
    *index = strtol(digits.c_str(), nullptr, 10);
    return true;
}

t_dictionary *sub_dictionary(t_dictionary *d, const std::string &part)
{
    // A key spelled exactly like the part, brackets included, wins over reading "name[n]" as an
    // index into a list.
    object *found = nullptr;
    if (dictionary_getdictionary(d, gensym(part.c_str()), &found) == 0 && is_dictionary(found))
        return (t_dictionary *)found;
    std::string name;
    long index = 0;
    if (!split_index(part, &name, &index))
        return nullptr;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(name.c_str()), &n, &av) != 0 || !av || index >= n ||
        atom_gettype(av + index) != ATOM_OBJ || !is_dictionary((object *)atom_getobj(av + index)))
        return nullptr;
    return (t_dictionary *)atom_getobj(av + index);
}

}  // namespace

KIV_EXPORT long dictobj_key_parse(object *x, t_dictionary *d, const atom *key, long create,
                                  t_dictionary **out_dict, symbol **out_key, long *index)
{
    // Set before any check, so -1 means "no index" on every failure too.
    if (index)
        *index = -1;
    if (!d || !key || !out_dict || !out_key)
        return KIV_ERR_GENERIC;
    std::string text;
    char buf[32];
    switch (atom_gettype(key)) {
    case ATOM_SYM:
        text = atom_getsym(key)->name;
        break;
    case ATOM_LONG:
        snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(key));
        text = buf;
        break;
    case ATOM_OBJ:
        if (object_classname(atom_getobj(key)) != sym_string())
            return KIV_ERR_GENERIC;
        text = string_getptr((t_string *)atom_getobj(key));
        break;
    default:
        return KIV_ERR_GENERIC;
    }
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    std::vector<std::string> parts;
    // Splits at each "::": "a::b[2]" gives a and b[2]. Text without a separator gives one part, so
    // parts is never empty and parts.back() is valid.
    for (size_t start = 0;;) {
        size_t at = text.find("::", start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 2;
    }
    t_dictionary *current = d;
    // Walks all parts but the last. That one is the key itself and is not looked up, so it need
    // not exist.
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        t_dictionary *next = sub_dictionary(current, parts[i]);
        // A missing level is stored under the part's full text, so "x[3]" creates a key with that
        // spelling, which sub_dictionary finds by its exact-name lookup next time.
        if (!next && create) {
            next = dictionary_new();
            if (!next)
                return KIV_ERR_OUT_OF_MEM;
            dictionary_appenddictionary(current, gensym(parts[i].c_str()), (object *)next);
        }
        if (!next) {
            if (!g_key_quiet) {
                if (x)
                    object_error(x, "no dictionary named %s, cannot access values",
                                 parts[i].c_str());
                else
                    error("no dictionary named %s, cannot access values", parts[i].c_str());
            }
            return KIV_ERR_GENERIC;
        }
        current = next;
    }
    std::string last = parts.back();
    // Only a caller that passes index gets "b[2]" split into the key b and index 2; with a null
    // index the brackets stay part of the key.
    if (index) {
        std::string name;
        long n = 0;
        if (split_index(last, &name, &n)) {
            last = name;
            *index = n;
        }
    }
    *out_dict = current;
    *out_key = gensym(last.c_str());
    return 0;
}

// The document model finds named dictionaries (dropped or pasted by name)
// through its hook record.
namespace {
// The initializer runs once during static initialization and fills the record as a side effect;
// the bool exists only to make that happen.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.dictobj_findregistered_retain = dictobj_findregistered_retain;
    g_jpatcher_hooks.dictobj_findregistered_clone = dictobj_findregistered_clone;
    g_jpatcher_hooks.dictobj_release = dictobj_release;
    return true;
}();
}  // namespace
