// The JSON reader: dictionaries and atom arrays from JSON text. Plain text (no
// escapes, no bytes that need context) is read by descent; anything else, and
// every error, by one pass with one table lookup per byte (byte class and state
// give the next state or an action). Partly built values wait on frames the
// reader keeps between parses; a failure frees what was built and freezes
// state, line and column. Used by the dictionary files and the JSON objects; a
// reader serves one thread at a time.

#include "core/values/json.h"
#include "core/base/objecthooks.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/internal/callcast.h"
#include "core/values/dictionary.h"
#include "core/values/stringobj.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ===================================================================== reader

namespace {

kivclass *g_reader_class = nullptr;
kivclass *g_stack_entry_class = nullptr;

// Byte classes, in the column order of the transition table.
enum : uint8_t {
    C_SPACE,
    C_WHITE,
    C_LBRACE,
    C_RBRACE,
    C_LBRACKET,
    C_RBRACKET,
    C_COLON,
    C_COMMA,
    C_QUOTE,
    C_BACKSLASH,
    C_SLASH,
    C_PLUS,
    C_MINUS,
    C_POINT,
    C_ZERO,
    C_DIGIT,
    C_a,
    C_b,
    C_c,
    C_d,
    C_e,
    C_f,
    C_l,
    C_n,
    C_r,
    C_s,
    C_t,
    C_u,
    C_ABCDF,
    C_E,
    C_OTHER,
    kClassCount,
    C_SKIP = kClassCount,
    C_END,
    C_NBSP
};

// Actions, stored in the state field only after a number.
enum : int16_t {
    A_BEGIN_OBJECT = 100,
    A_END_EMPTY_OBJECT,
    A_END_OBJECT,
    A_BEGIN_ARRAY,
    A_END_ARRAY,
    A_END_STRING,
    A_COMMA,
    A_COLON,
    A_ERROR
};

enum Mode : int32_t {
    M_UNKNOWN = 0,
    M_DONE = 1,
    M_DICTIONARY = 2,
    M_KEY = 3,
    M_DICTVALUE = 5,
    M_ARRAY = 9
};

constexpr int kStateCount = 30;
constexpr int64_t kTokenStart = 8192;
constexpr int64_t kContextBytes = 64;
constexpr size_t kMaxDepth = 1024;

// Runs of bytes that leave the state as it is and need no work of their
// own (plain string text, blanks between tokens, digits) are taken whole.
enum : uint8_t { R_STRING = 1, R_BLANK = 2, R_DIGITS = 4 };

struct Tables {
    uint8_t byte_class[256];
    int16_t next[kStateCount][kClassCount];
    uint8_t run_bytes[256];          // which runs the byte may belong to
    uint8_t run_state[kStateCount];  // which run a state continues
};

const Tables &tables()
{
    static const Tables built = [] {
        Tables t{};
        for (int b = 0; b < 256; b++) {
            uint8_t c = C_OTHER;
            if (b == 0)
                c = C_END;
            else if (b == ' ')
                c = C_SPACE;
            else if (b == '\t' || b == '\n' || b == '\r')
                c = C_WHITE;
            else if (b < 0x20)
                c = C_SKIP;
            else if (b == 0xA0)
                c = C_NBSP;
            else if (b >= '1' && b <= '9')
                c = C_DIGIT;
            else if (b >= 'a' && b <= 'f')
                c = (uint8_t)(C_a + (b - 'a'));
            else if (b == 'A' || b == 'B' || b == 'C' || b == 'D' || b == 'F')
                c = C_ABCDF;
            else {
                static const char marks[] = "{}[]:,\"\\/+-.0lnrstuE";
                static const uint8_t classes[] = {
                    C_LBRACE,    C_RBRACE, C_LBRACKET, C_RBRACKET, C_COLON, C_COMMA, C_QUOTE,
                    C_BACKSLASH, C_SLASH,  C_PLUS,     C_MINUS,    C_POINT, C_ZERO,  C_l,
                    C_n,         C_r,      C_s,        C_t,        C_u,     C_E};
                if (const char *m = b < 0x80 ? strchr(marks, b) : nullptr)
                    c = classes[m - marks];
            }
            t.byte_class[b] = c;
            // 0xA0 depends on the bytes before it, so it never joins a run.
            t.run_bytes[b] =
                (uint8_t)((b >= 0x20 && b != '"' && b != '\\' && b != 0xA0 ? R_STRING : 0) |
                          (b == ' ' || b == '\t' ? R_BLANK : 0) |
                          (b >= '0' && b <= '9' ? R_DIGITS : 0));
        }
        t.run_state[3] = R_STRING;
        for (int state : {0, 1, 2, 9, 27, 28, 29})
            t.run_state[state] = R_BLANK;
        for (int state : {22, 23, 26})
            t.run_state[state] = R_DIGITS;
        for (auto &row : t.next)
            for (auto &cell : row)
                cell = A_ERROR;
        auto set = [&](int state, std::initializer_list<int> classes, int to) {
            for (int c : classes)
                t.next[state][c] = (int16_t)to;
        };
        auto blank = [&](int state, int to) { set(state, {C_SPACE, C_WHITE}, to); };
        auto value_start = [&](int state) {
            set(state, {C_LBRACE}, A_BEGIN_OBJECT);
            set(state, {C_LBRACKET}, A_BEGIN_ARRAY);
            set(state, {C_QUOTE}, 3);
            set(state, {C_MINUS}, 20);
            set(state, {C_ZERO}, 21);
            set(state, {C_DIGIT}, 22);
            set(state, {C_f}, 13);
            set(state, {C_n}, 17);
            set(state, {C_t}, 10);
        };
        auto value_end = [&](int state) {
            blank(state, 9);
            set(state, {C_RBRACE}, A_END_OBJECT);
            set(state, {C_RBRACKET}, A_END_ARRAY);
            set(state, {C_COMMA}, A_COMMA);
        };
        const std::initializer_list<int> hex = {C_ZERO, C_DIGIT, C_a, C_b,     C_c,
                                                C_d,    C_e,     C_f, C_ABCDF, C_E};
        const std::initializer_list<int> digits = {C_ZERO, C_DIGIT};

        blank(0, 0);
        set(0, {C_LBRACE}, A_BEGIN_OBJECT);
        set(0, {C_LBRACKET}, A_BEGIN_ARRAY);
        blank(1, 1);
        set(1, {C_RBRACE}, A_END_EMPTY_OBJECT);
        set(1, {C_QUOTE}, 3);
        blank(2, 2);
        value_start(2);
        set(2, {C_RBRACKET}, A_END_ARRAY);
        set(3, {C_SPACE}, 3);
        for (int c = C_LBRACE; c <= C_COMMA; c++)
            set(3, {c}, 3);
        for (int c = C_SLASH; c <= C_OTHER; c++)
            set(3, {c}, 3);
        set(3, {C_QUOTE}, A_END_STRING);
        set(3, {C_BACKSLASH}, 4);
        set(4, {C_QUOTE, C_BACKSLASH, C_SLASH, C_b, C_f, C_n, C_r, C_t}, 3);
        set(4, {C_u}, 5);
        set(5, hex, 6);
        set(6, hex, 7);
        set(7, hex, 8);
        set(8, hex, 3);
        blank(9, 9);
        set(9, {C_RBRACE}, A_END_OBJECT);
        set(9, {C_RBRACKET}, A_END_ARRAY);
        set(9, {C_COMMA}, A_COMMA);
        set(10, {C_r}, 11);
        set(11, {C_u}, 12);
        set(12, {C_e}, 9);
        set(13, {C_a}, 14);
        set(14, {C_l}, 15);
        set(15, {C_s}, 16);
        set(16, {C_e}, 9);
        set(17, {C_u}, 18);
        set(18, {C_l}, 19);
        set(19, {C_l}, 9);
        set(20, {C_ZERO}, 21);
        set(20, {C_DIGIT}, 22);
        set(21, {C_POINT}, 23);
        value_end(21);
        set(22, digits, 22);
        set(22, {C_POINT}, 23);
        set(22, {C_e, C_E}, 24);
        value_end(22);
        set(23, digits, 23);
        set(23, {C_e, C_E}, 24);
        value_end(23);
        set(24, {C_PLUS, C_MINUS}, 25);
        set(24, digits, 26);
        set(25, digits, 26);
        set(26, digits, 26);
        value_end(26);
        blank(27, 27);
        set(27, {C_COLON}, A_COLON);
        blank(28, 28);
        value_start(28);
        blank(29, 29);
        set(29, {C_QUOTE}, 3);
        return t;
    }();
    return built;
}

bool is_number_state(int s) { return s >= 20 && s <= 26; }

// The byte 0xA0 is a character when it continues a UTF-8 sequence, else
// white space. Bytes before the text count as 0.
uint8_t nbsp_class(const unsigned char *text, int64_t pos)
{
    auto at = [&](int64_t i) -> unsigned { return i >= 0 ? text[i] : 0; };
    unsigned b1 = at(pos - 1), b2 = at(pos - 2), b3 = at(pos - 3);
    auto lead = [](unsigned b) {
        return (b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0;
    };
    auto lead34 = [](unsigned b) { return (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0; };
    auto cont = [](unsigned b) { return (b & 0xC0) == 0x80; };
    if (lead(b1) || (cont(b1) && lead34(b2)) || (cont(b1) && cont(b2) && (b3 & 0xF8) == 0xF0))
        return C_OTHER;
    return C_WHITE;
}

const char *mode_name(int64_t mode)
{
    switch (mode) {
    case 1:
        return "done";
    case 2:
        return "dictionary";
    case 3:
        return "key";
    case 4:
        return "string";
    case 5:
        return "dictvalue";
    case 6:
        return "value";
    case 7:
        return "number";
    case 8:
        return "string";
    case 9:
        return "array";
    default:
        return "unknown";
    }
}

}  // namespace

// The reader's stack: frames reused from parse to parse, so their atom
// storage is allocated once per reader.
struct jsonreader_state {
    struct Frame {
        int32_t mode = M_UNKNOWN;
        std::vector<atom> atoms;
    };
    std::vector<Frame> frames;
    size_t depth = 0;
    uint32_t hex = 0;   // the \u escape being read
    uint32_t high = 0;  // a high surrogate waiting for its low half
    // The symbols of recent keys: a document repeats a few keys many times.
    static constexpr size_t kKeySlots = 256;
    symbol *keys[kKeySlots] = {};
    // The same for the string values made names at once (below): a
    // document names a box's class and a cord's ends over and over, and
    // one cord's end is often the next cord's start.
    symbol *names[kKeySlots] = {};
    // Keys of the dictionary one level in ({"box": {"id": ...}}) whose
    // string values, and the strings of arrays under them, are made names at
    // once: a reader whose caller reads them as names saves making each a
    // string object that its first read turns into a name.
    static constexpr size_t kNameKeys = 4;
    symbol *name_keys[kNameKeys] = {};
    bool naming = false;  // inside the value of one of them
    // A text that is one object of one member under this key, whose value is
    // an object, gives that inner object alone (unwrapped then says so): a
    // caller that would only look inside saves making and freeing the outer.
    symbol *unwrap_key = nullptr;
    bool unwrapped = false;

    // Whether the value of the member just begun is one of them: the frames
    // are the text's, the outer dictionary, its member, this dictionary and
    // this member.
    bool names_value(symbol *key) const
    {
        if (depth != 5)
            return false;
        for (symbol *k : name_keys)
            if (k && k == key)
                return true;
        return false;
    }
    Frame &top() { return frames[depth - 1]; }
    Frame &push(int32_t mode)
    {
        if (depth == frames.size())
            frames.emplace_back();
        Frame &f = frames[depth++];
        f.mode = mode;
        f.atoms.clear();
        return f;
    }
    int32_t top_mode() const { return depth ? frames[depth - 1].mode : -1; }
};

namespace {

void free_atoms(std::vector<atom> &atoms)
{
    for (atom &a : atoms)
        if (a.type == ATOM_OBJ && atom_objectvalid(a.value.obj))
            g_object_interface.free(a.value.obj);
    atoms.clear();
}

struct Parser {
    t_jsonreader *x;
    jsonreader_state &st;

    bool token_room(int64_t n)
    {
        if (x->token_length + n < x->token_capacity - 8)
            return true;
        int64_t capacity = x->token_capacity ? x->token_capacity : kTokenStart;
        while (x->token_length + n >= capacity - 8)
            capacity *= 2;
        char *grown = (char *)realloc(x->token, (size_t)capacity);
        if (!grown)
            return false;
        x->token = grown;
        x->token_capacity = capacity;
        return true;
    }
    void token_byte(char c)
    {
        if (token_room(1))
            x->token[x->token_length++] = c;
    }
    void token_utf8(uint32_t code)
    {
        char out[4];
        int n;
        if (code < 0x80) {
            out[0] = (char)code;
            n = 1;
        } else if (code < 0x800) {
            out[0] = (char)(0xC0 | (code >> 6));
            out[1] = (char)(0x80 | (code & 0x3F));
            n = 2;
        } else if (code < 0x10000) {
            out[0] = (char)(0xE0 | (code >> 12));
            out[1] = (char)(0x80 | ((code >> 6) & 0x3F));
            out[2] = (char)(0x80 | (code & 0x3F));
            n = 3;
        } else {
            out[0] = (char)(0xF0 | (code >> 18));
            out[1] = (char)(0x80 | ((code >> 12) & 0x3F));
            out[2] = (char)(0x80 | ((code >> 6) & 0x3F));
            out[3] = (char)(0x80 | (code & 0x3F));
            n = 4;
        }
        if (token_room(n))
            for (int i = 0; i < n; i++)
                x->token[x->token_length++] = out[i];
    }
    // A high surrogate not followed by its low half stands alone: U+FFFD.
    void flush_high()
    {
        if (st.high) {
            st.high = 0;
            token_utf8(0xFFFD);
        }
    }
    void escape_done(uint32_t code)
    {
        x->escaped = 1;
        if (st.high) {
            uint32_t high = st.high;
            st.high = 0;
            if (code >= 0xDC00 && code <= 0xDFFF) {
                token_utf8(0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
                return;
            }
            token_utf8(0xFFFD);
        }
        if (code >= 0xD800 && code <= 0xDBFF)
            st.high = code;
        else if (code >= 0xDC00 && code <= 0xDFFF)
            token_utf8(0xFFFD);
        else
            token_utf8(code);
    }
    const char *token_text()
    {
        token_room(1);
        x->token[x->token_length] = 0;
        return x->token;
    }

    // The text's length: a \u0000 escape ends it early.
    size_t token_text_length(const char *t)
    {
        return x->escaped ? strlen(t) : (size_t)x->token_length;
    }

    symbol *key_symbol() { return cached_symbol(st.keys); }

    // The symbol of the token's text, through a table of recent ones.
    symbol *cached_symbol(symbol *(&slots)[jsonreader_state::kKeySlots])
    {
        const char *t = token_text();
        size_t n = token_text_length(t);
        // The slot mixes the length with the first and last eight bytes:
        // one multiply however long the key, and keys that differ near
        // either end (parameter_type, parameter_initial) take different slots.
        uint64_t head = 0, tail = 0;
        memcpy(&head, t, n < 8 ? n : 8);
        if (n > 8)
            memcpy(&tail, t + n - 8, 8);
        uint64_t h = (head ^ (tail << 1 | tail >> 63) ^ n) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
        // The cached symbol's own text is compared: a name that gensym
        // changes (a context mark, an overlong name) is simply looked up.
        symbol *&cached = slots[(h ^ (h >> 15)) & (jsonreader_state::kKeySlots - 1)];
        if (cached) {
            const char *c = symbol_text(cached);
            if (strncmp(c, t, n) == 0 && c[n] == 0)
                return cached;
        }
        symbol *s = gensym(t);
        cached = s;
        return s;
    }

    // A number of at most 15 digits with a point and no exponent, the form
    // documents are full of: its digits and the power of ten it is divided
    // by are both exact doubles, so the one division rounds correctly and
    // gives what the general conversion gives.
    static bool plain_decimal(const char *text, int64_t length, atom *a)
    {
        static const double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char *p = text, *end = text + length;
        bool negative = p < end && *p == '-';
        if (negative)
            p++;
        int64_t digits = 0, places = -1;
        int64_t m = 0;
        for (; p < end; p++) {
            if (*p >= '0' && *p <= '9') {
                if (++digits > 15)
                    return false;
                m = m * 10 + (*p - '0');
                if (places >= 0)
                    places++;
            } else if (*p == '.' && places < 0) {
                places = 0;
            } else {
                return false;
            }
        }
        if (places < 0 || digits == 0)
            return false;
        double v = (double)m / tens[places];
        atom_setfloat(a, negative ? -v : v);
        return true;
    }

    atom number_atom(int state)
    {
        const char *text = token_text();
        atom a;
        if (state == 21 || state == 22) {
            int64_t v = 0;
            auto r = std::from_chars(text, text + x->token_length, v);
            if (r.ec != std::errc())
                v = strtoll(text, nullptr, 10);  // saturates out of range
            atom_setlong(&a, v);
        } else if (!plain_decimal(text, x->token_length, &a)) {
            double v = 0;
            auto r = std::from_chars(text, text + x->token_length, v);
            if (r.ec != std::errc())
                v = strtod(text, nullptr);
            atom_setfloat(&a, v);
        }
        return a;
    }

    atom string_atom(bool named = false)
    {
        flush_high();
        const char *t = token_text();
        atom a;
        if (!x->escaped) {
            size_t n = (size_t)x->token_length;
            if (n == 1 && t[0] == ';') {
                a.type = ATOM_SEMI;
                a.value.integer = 0;
                return a;
            }
            if (n == 1 && t[0] == ',') {
                a.type = ATOM_COMMA;
                a.value.integer = 0;
                return a;
            }
            if (n >= 2 && t[0] == '$' && t[1] >= '1' && t[1] <= '9') {
                if (n == 2) {
                    a.type = ATOM_DOLLAR;
                    a.value.integer = t[1] - '0';
                    return a;
                }
                if (!(t[2] >= '1' && t[2] <= '9')) {
                    a.type = ATOM_DOLLSYM;
                    a.value.sym = gensym(t + 1);
                    return a;
                }
            }
        }
        // The name its first read would make of the string; a word the
        // arguments replace ("#" first) stays a string, as they expect.
        if (named && !x->escaped && t[0] != '#') {
            atom_setsym(&a, cached_symbol(st.names));
            return a;
        }
        // A \u0000 escape ends the text there.
        t_string *s = string_new_len(t, token_text_length(t));
        atom_setobj(&a, s);
        return a;
    }

    bool append_value(const atom &a)
    {
        if (!st.depth || st.top().mode == M_KEY || st.top().mode == M_DICTIONARY) {
            if (a.type == ATOM_OBJ && a.value.obj)
                g_object_interface.free(a.value.obj);
            return false;
        }
        st.top().atoms.push_back(a);
        return true;
    }

    // Moves the member of the dictvalue on top, key and value, onto the
    // dictionary's frame below it: the dictionary is made when it closes,
    // with room for exactly its members.
    bool pop_member()
    {
        if (st.top_mode() != M_DICTVALUE || st.depth < 2)
            return false;
        auto &f = st.top();
        auto &below = st.frames[st.depth - 2];
        if (f.atoms.size() != 2 || below.mode != M_DICTIONARY)
            return false;
        below.atoms.push_back(f.atoms[0]);
        below.atoms.push_back(f.atoms[1]);
        f.atoms.clear();
        st.depth--;
        return true;
    }

    bool pop_dictionary()
    {
        if (st.top_mode() != M_DICTIONARY)
            return false;
        std::vector<atom> &members = st.top().atoms;
        t_dictionary *d = dictionary_new_sized_unlocked(members.size() / 2);
        if (!d)
            return false;
        size_t i = 2 * dictionary_fill(d, members.data(), members.size() / 2);
        if (i + 1 < members.size()) {
            // Those not stored are freed with the frame.
            members.erase(members.begin(), members.begin() + (ptrdiff_t)i);
            g_object_interface.free(d);
            return false;
        }
        members.clear();
        st.depth--;
        atom a;
        atom_setobj(&a, d);
        return append_value(a);
    }

    bool pop_array()
    {
        if (st.top_mode() != M_ARRAY)
            return false;
        auto &f = st.top();
        t_atomarray *array = atomarray_new((long)f.atoms.size(), f.atoms.data());
        if (!array)
            return false;
        atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
        f.atoms.clear();
        st.depth--;
        atom a;
        atom_setobj(&a, array);
        return append_value(a);
    }

    // Values nest no deeper than freeing and writing them can recurse.
    int too_deep()
    {
        deep = true;
        return -1;
    }
    bool deep = false;

    // The action's next state, or -1 when it fails.
    int act(int action)
    {
        switch (action) {
        case A_BEGIN_OBJECT: {
            if (st.depth >= kMaxDepth)
                return too_deep();
            st.push(M_DICTIONARY);
            st.push(M_KEY);
            return 1;
        }
        case A_BEGIN_ARRAY:
            if (st.depth >= kMaxDepth)
                return too_deep();
            st.push(M_ARRAY);
            return 2;
        case A_END_STRING: {
            int32_t mode = st.top_mode();
            if (mode == M_KEY) {
                flush_high();
                atom k;
                atom_setsym(&k, key_symbol());
                st.top().atoms.clear();
                st.top().atoms.push_back(k);
                return 27;
            }
            if (mode == M_ARRAY || mode == M_DICTVALUE) {
                st.top().atoms.push_back(string_atom());
                return 9;
            }
            return -1;
        }
        case A_COLON: {
            if (st.top_mode() != M_KEY || st.top().atoms.size() != 1)
                return -1;
            x->key = st.top().atoms[0].value.sym;
            st.depth--;
            atom k;
            atom_setsym(&k, x->key);
            st.push(M_DICTVALUE).atoms.push_back(k);
            return 28;
        }
        case A_COMMA:
            if (st.top_mode() == M_ARRAY)
                return 28;
            if (st.top_mode() == M_DICTVALUE) {
                x->key = st.top().atoms[0].value.sym;
                if (!pop_member())
                    return -1;
                st.push(M_KEY);
                return 29;
            }
            return -1;
        case A_END_OBJECT:
            if (st.top_mode() != M_DICTVALUE)
                return -1;
            x->key = st.top().atoms[0].value.sym;
            if (!pop_member() || !pop_dictionary())
                return -1;
            return 9;
        case A_END_EMPTY_OBJECT:
            if (st.top_mode() != M_KEY)
                return -1;
            st.depth--;
            return pop_dictionary() ? 9 : -1;
        case A_END_ARRAY:
            return pop_array() ? 9 : -1;
        default:
            return -1;
        }
    }

    // ---- Plain text, by descent ----
    // Documents are written as strict JSON without escapes, and most of their
    // bytes are the text of strings and numbers. Such text is read here by
    // descent, several times faster than by the table, through the same frames
    // and the same calls that make values (key_symbol, string_atom,
    // number_atom, pop_member, pop_dictionary, pop_array), so the value made
    // is the one run() makes. Anything else (an escape, a byte the table skips
    // or decides by context, a number form run() refuses, deep nesting, bytes
    // after the value) gives up with nothing left built, and run() reads the
    // text from its start with its errors.
    static constexpr size_t kPlainDepth = 64;

    struct Plain {
        const unsigned char *t;
        int64_t n;
        int64_t pos = 0;

        void blank()
        {
            while (pos < n && (t[pos] == ' ' || t[pos] == '\n' || t[pos] == '\t' || t[pos] == '\r'))
                pos++;
        }
        bool take(char c)
        {
            if (pos < n && t[pos] == c) {
                pos++;
                return true;
            }
            return false;
        }
        bool digit() const { return pos < n && t[pos] >= '0' && t[pos] <= '9'; }
    };

    // A string's text, after its opening quote, into the token.
    bool plain_token(Plain &in)
    {
        const Tables &tb = tables();
        int64_t start = in.pos;
        while (in.pos < in.n && (tb.run_bytes[in.t[in.pos]] & R_STRING))
            in.pos++;
        if (in.pos == in.n || in.t[in.pos] != '"')
            return false;
        x->token_length = 0;
        x->escaped = 0;
        st.high = 0;
        int64_t length = in.pos - start;
        if (!token_room(length))
            return false;
        memcpy(x->token, in.t + start, (size_t)length);
        x->token_length = length;
        in.pos++;
        return true;
    }

    // A number in the forms the table takes; the state passed on says
    // whether run() would have read it as an integer (22) or not (23).
    bool plain_number(Plain &in)
    {
        int64_t start = in.pos;
        const bool negative = in.take('-');
        // The digits as they pass, for the forms taken at once below.
        int64_t m = 0, digits = 0, places = 0;
        // Past 18 digits the count only says there are too many.
        auto digit_run = [&](bool fraction) {
            for (; in.digit(); in.pos++) {
                if (digits >= 18) {
                    digits = 19;
                    break;
                }
                m = m * 10 + (in.t[in.pos] - '0');
                digits++;
                places += fraction;
            }
            while (in.digit())
                in.pos++;
        };
        bool zero = in.pos < in.n && in.t[in.pos] == '0';
        if (zero) {
            in.pos++;
            digits = 1;
            if (in.digit())
                return false;
        } else if (in.digit()) {
            digit_run(false);
        } else {
            return false;
        }
        bool integer = true, exponent = false;
        if (in.take('.')) {
            integer = false;
            digit_run(true);
        }
        if (in.pos < in.n && (in.t[in.pos] == 'e' || in.t[in.pos] == 'E')) {
            if (zero && integer)
                return false;
            integer = false;
            exponent = true;
            in.pos++;
            if (!in.take('+'))
                in.take('-');
            if (!in.digit())
                return false;
            while (in.digit())
                in.pos++;
        }
        int64_t length = in.pos - start;
        x->token_length = 0;
        if (!token_room(length))
            return false;
        memcpy(x->token, in.t + start, (size_t)length);
        x->token_length = length;
        // An integer of at most 18 digits, or a decimal of at most 15 with
        // no exponent, is the value number_atom would make of it: the
        // integer exactly, the decimal by plain_decimal's one division.
        atom a;
        if (integer && digits <= 18) {
            atom_setlong(&a, negative ? -m : m);
            return append_value(a);
        }
        if (!integer && !exponent && digits <= 15) {
            static const double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            double v = (double)m / tens[places];
            atom_setfloat(&a, negative ? -v : v);
            return append_value(a);
        }
        return append_value(number_atom(integer ? 22 : 23));
    }

    bool plain_word(Plain &in, const char *word)
    {
        size_t length = strlen(word);
        if (in.n - in.pos < (int64_t)length || memcmp(in.t + in.pos, word, length) != 0)
            return false;
        in.pos += (int64_t)length;
        return true;
    }

    // One value onto the frame on top.
    bool plain_value(Plain &in)
    {
        if (in.pos == in.n)
            return false;
        atom a;
        switch (in.t[in.pos]) {
        case '{':
            return plain_object(in);
        case '[':
            return plain_array(in);
        case '"':
            in.pos++;
            if (!plain_token(in))
                return false;
            st.top().atoms.push_back(string_atom(st.naming));
            return true;
        case 't':
            if (!plain_word(in, "true"))
                return false;
            atom_setlong(&a, 1);
            return append_value(a);
        case 'f':
            if (!plain_word(in, "false"))
                return false;
            atom_setlong(&a, 0);
            return append_value(a);
        case 'n':
            if (!plain_word(in, "null"))
                return false;
            a.type = ATOM_NONE;
            a.value.integer = 0;
            return append_value(a);
        default:
            return plain_number(in);
        }
    }

    bool plain_object(Plain &in)
    {
        if (st.depth >= kPlainDepth)
            return false;
        in.pos++;
        st.push(M_DICTIONARY);
        in.blank();
        if (in.take('}'))
            return pop_dictionary();
        do {
            in.blank();
            if (!in.take('"') || !plain_token(in))
                return false;
            atom k;
            atom_setsym(&k, key_symbol());
            in.blank();
            if (!in.take(':'))
                return false;
            in.blank();
            st.push(M_DICTVALUE).atoms.push_back(k);
            const bool naming = st.naming;
            st.naming = st.names_value(k.value.sym);
            const bool read = plain_value(in);
            st.naming = naming;
            if (!read)
                return false;
            x->key = k.value.sym;
            if (!pop_member())
                return false;
            in.blank();
        } while (in.take(','));
        if (!in.take('}'))
            return false;
        std::vector<atom> &members = st.top().atoms;
        if (st.unwrap_key && st.depth == 2 && members.size() == 2 &&
            members[0].value.sym == st.unwrap_key && atomisdictionary(&members[1])) {
            atom inner = members[1];
            members.clear();
            st.depth--;
            st.unwrapped = true;
            return append_value(inner);
        }
        return pop_dictionary();
    }

    bool plain_array(Plain &in)
    {
        if (st.depth >= kPlainDepth)
            return false;
        in.pos++;
        st.push(M_ARRAY);
        in.blank();
        if (in.take(']'))
            return pop_array();
        do {
            in.blank();
            if (!plain_value(in))
                return false;
            in.blank();
        } while (in.take(','));
        return in.take(']') && pop_array();
    }

    // The place at the text's end, as run() counts it: a line per CR, LF or
    // CR LF, the column from the last of them.
    void plain_place(const unsigned char *text, int64_t length)
    {
        const char *t = (const char *)text;
        int64_t lines = 0, last = -1;
        for (const char *p = t; (p = (const char *)memchr(p, '\r', (size_t)(t + length - p)));
             p++) {
            lines++;
            last = std::max<int64_t>(last, p - t);
        }
        for (const char *p = t; (p = (const char *)memchr(p, '\n', (size_t)(t + length - p)));
             p++) {
            if (!(p > t && p[-1] == '\r'))
                lines++;
            last = std::max<int64_t>(last, p - t);
        }
        x->line = 1 + lines;
        x->line_start = last < 0 ? 0 : last;
        x->column = last < 0 ? 1 + length : length - last;
    }

    // The whole text as one plain object or array; on false nothing of it
    // is left built and the frames are as they were.
    bool plain(const unsigned char *text, int64_t length, atom *out)
    {
        Plain in{text, length};
        in.blank();
        bool read =
            in.pos < in.n && (in.t[in.pos] == '{' || in.t[in.pos] == '[') && plain_value(in);
        if (read) {
            in.blank();
            read = in.pos == in.n && st.depth == 1 && st.frames[0].atoms.size() == 1;
        }
        if (!read) {
            st.unwrapped = false;
            for (size_t i = 0; i < st.depth; i++)
                free_atoms(st.frames[i].atoms);
            st.depth = 1;
            x->token_length = 0;
            x->escaped = 0;
            st.high = 0;
            x->key = nullptr;
            return false;
        }
        *out = st.frames[0].atoms[0];
        st.frames[0].atoms.clear();
        st.depth = 0;
        plain_place(text, length);
        x->position = length;
        x->state = 9;
        x->final_mode = M_DONE;
        x->error = 0;
        return true;
    }

    long run(const unsigned char *text, int64_t length, atom *out)
    {
        const Tables &t = tables();
        int state = 0;
        bool failed = false;
        int64_t pos = 0;
        // The place is kept in locals while reading, where stores through
        // the token buffer cannot make the compiler reload it per byte.
        int64_t line = x->line, column = x->column, line_start = x->line_start;
        for (; pos < length; pos++) {
            if (uint8_t run = t.run_state[state]) {
                int64_t end = pos;
                while (end < length && (t.run_bytes[text[end]] & run))
                    end++;
                if (end > pos) {
                    if (run != R_BLANK) {
                        flush_high();
                        int64_t n = end - pos;
                        if (token_room(n)) {
                            memcpy(x->token + x->token_length, text + pos, (size_t)n);
                            x->token_length += n;
                        }
                    }
                    column += end - pos;
                    pos = end;
                    if (pos == length)
                        break;
                }
            }
            unsigned char byte = text[pos];
            column++;
            if (byte == '\n') {
                line_start = pos;
                column = 1;
                if (!(pos > 0 && text[pos - 1] == '\r'))
                    line++;
            } else if (byte == '\r') {
                line_start = pos;
                column = 1;
                line++;
            }
            uint8_t cls = t.byte_class[byte];
            if (cls >= kClassCount) {
                if (cls == C_SKIP)
                    continue;
                if (cls == C_END)
                    break;
                cls = nbsp_class(text, pos);
            }
            int next = t.next[state][cls];
            if (next == A_ERROR) {
                failed = true;
                break;
            }
            if (is_number_state(state) && !is_number_state(next)) {
                if (!append_value(number_atom(state))) {
                    failed = true;
                    break;
                }
                state = next;
            } else if (next == 9 && (state == 12 || state == 16 || state == 19)) {
                atom a;
                if (state == 19) {
                    a.type = ATOM_NONE;
                    a.value.integer = 0;
                } else {
                    atom_setlong(&a, state == 12 ? 1 : 0);
                }
                if (!append_value(a)) {
                    failed = true;
                    break;
                }
                state = 9;
                continue;
            }
            if (next < A_BEGIN_OBJECT) {
                if (next == 3 || is_number_state(next)) {
                    bool starts =
                        !(state == 3 || state == 4 || state == 8 || is_number_state(state));
                    if (starts) {
                        x->token_length = 0;
                        x->escaped = 0;
                        st.high = 0;
                    }
                    if (state == 4 && next == 3) {
                        flush_high();
                        static const char from[] = "bfnrt";
                        static const char to[] = "\b\f\n\r\t";
                        const char *m = strchr(from, byte);
                        token_byte(m ? to[m - from] : (char)byte);
                    } else if (state == 8) {
                        st.hex = st.hex * 16 +
                                 (uint32_t)(byte <= '9' ? byte - '0' : (byte | 0x20) - 'a' + 10);
                        escape_done(st.hex);
                    } else if (!(starts && byte == '"')) {
                        flush_high();
                        token_byte((char)byte);
                    }
                } else if (next == 5) {
                    st.hex = 0;
                } else if (next >= 6 && next <= 8) {
                    st.hex = st.hex * 16 +
                             (uint32_t)(byte <= '9' ? byte - '0' : (byte | 0x20) - 'a' + 10);
                }
                state = next;
                continue;
            }
            int after = act(next);
            if (after < 0) {
                // Only a number leaves the action code as the state (it ends
                // on the byte after it); after a string, a literal or a
                // nested value the state stays 9, whose text names the key
                // whose value was not closed.
                failed = true;
                break;
            }
            state = after;
        }
        x->line = line;
        x->column = column;
        x->line_start = line_start;
        x->position = pos;
        x->state = deep ? kJsonStateTooDeep : state;
        bool complete = !failed && state == 9 && st.depth == 1 && st.frames[0].atoms.size() == 1;
        if (!failed && !complete && !(state == 0 && st.depth == 1)) {
            // The text ended inside a value: a cut file must not read as empty.
            failed = true;
            x->state = kJsonStateEndOfText;
        }
        x->final_mode = st.top_mode();
        if (complete) {
            *out = st.frames[0].atoms[0];
            st.frames[0].atoms.clear();
            st.depth = 0;
        }
        if (failed) {
            for (size_t i = 0; i < st.depth; i++)
                free_atoms(st.frames[i].atoms);
        }
        st.depth = 0;
        x->error = failed ? -1 : 0;
        return x->error;
    }
};

}  // namespace

KIV_EXPORT void jsonreader_initclass(void)
{
    if (g_reader_class)
        return;
    static const ContainerMessage messages[] = {
        {"parse", as_method(jsonreader_parse)},
        {"parse_len", as_method(jsonreader_parse_len)},
        {"errorstring", as_method(jsonreader_errorstring)},
    };
    g_reader_class =
        container_class_make("jsonreader", as_method(jsonreader_new), as_method(jsonreader_free),
                             sizeof(t_jsonreader), messages);
    // Stack entries are the reader's own frames; the class keeps its name
    // registered for code that asks for it.
    g_stack_entry_class = container_class_make("jsonreader_stack_entry", nullptr, nullptr,
                                               sizeof(object), messages, 0);
}

KIV_EXPORT t_jsonreader *jsonreader_new(void)
{
    if (!g_reader_class)
        jsonreader_initclass();
    t_jsonreader *x = (t_jsonreader *)g_object_interface.alloc(g_reader_class);
    if (!x)
        return nullptr;
    memset((char *)x + sizeof(object), 0, sizeof(t_jsonreader) - sizeof(object));
    x->line = 1;
    x->final_mode = -1;
    x->stack = new (std::nothrow) jsonreader_state;
    return x;
}

void jsonreader_setnamekeys(t_jsonreader *x, symbol *const *keys, long count)
{
    if (!x || !x->stack)
        return;
    symbol **slots = x->stack->name_keys;
    for (size_t i = 0; i < jsonreader_state::kNameKeys; i++)
        slots[i] = keys && i < (size_t)std::max(count, 0L) ? keys[i] : nullptr;
}

void jsonreader_setunwrap(t_jsonreader *x, symbol *key)
{
    if (x && x->stack)
        x->stack->unwrap_key = key;
}

bool jsonreader_unwrapped(const t_jsonreader *x) { return x && x->stack && x->stack->unwrapped; }

KIV_EXPORT void jsonreader_free(t_jsonreader *x)
{
    if (!x)
        return;
    delete x->stack;
    x->stack = nullptr;
    free(x->token);
    x->token = nullptr;
}

KIV_EXPORT long jsonreader_parse(t_jsonreader *x, const char *text, atom *out)
{
    if (!x || !text || !out)
        return KIV_ERR_GENERIC;
    return jsonreader_parse_len(x, text, (long)strlen(text), out);
}

KIV_EXPORT long jsonreader_parse_len(t_jsonreader *x, const char *text, long length, atom *out)
{
    if (!x || !out || !x->stack || (!text && length > 0))
        return KIV_ERR_GENERIC;
    if (length < 0)
        length = 0;
    if (length > 0 && text[length - 1] == 0)
        length--;
    x->text = text;
    x->length = length;
    x->position = 0;
    x->error = 0;
    x->line = 1;
    x->line_start = 0;
    x->column = 1;
    x->final_mode = 0;
    x->state = 0;
    x->key = nullptr;
    x->token_length = 0;
    x->escaped = 0;
    out->type = ATOM_NONE;
    out->value.integer = 0;
    jsonreader_state &st = *x->stack;
    st.depth = 0;
    st.high = 0;
    st.unwrapped = false;
    st.push(M_DONE);
    Parser p{x, st};
    if (!x->token && !p.token_room(0))
        return KIV_ERR_GENERIC;
    if (p.plain((const unsigned char *)text, length, out))
        return 0;
    return p.run((const unsigned char *)text, length, out);
}

namespace {

std::string state_text(const t_jsonreader *x)
{
    const char *key = x->key ? symbol_text(x->key) : "<unknown>";
    int64_t fm = x->final_mode;
    int s = x->state;
    switch (s) {
    case A_END_EMPTY_OBJECT:
        return "'}' character unexpected (empty)";
    case A_BEGIN_OBJECT:
        return "'{' character unexpected";
    case A_END_OBJECT:
        return "'}' character unexpected";
    case A_BEGIN_ARRAY:
        return "'[' character unexpected";
    case A_END_ARRAY:
        return "']' character unexpected";
    case A_END_STRING:
        return "'\"' character unexpected";
    case A_COMMA:
        return "',' character unexpected";
    case A_COLON:
        return "':' character unexpected";
    case A_ERROR:
        if (fm == M_DICTVALUE)
            return std::string("syntax error in value for key '") + key + "'";
        return std::string("syntax error in ") + mode_name(fm);
    case kJsonStateEndOfText:
        return "unexpected end of text";
    case kJsonStateTooDeep:
        return "values nested too deeply";
    case 0:
        return "parsing object, possible missing initial '{' character";
    case 1:
        return "parsing object";
    case 2:
        return "parsing array";
    case 3:
    case 4:
        return fm == M_KEY ? "parsing key, possible missing quote"
                           : "parsing string, possible missing quote";
    case 5:
    case 6:
    case 7:
    case 8:
        return "parsing unicode escape";
    case 9:
        if (fm == M_DICTVALUE)
            return std::string("',' or '}' character expected after value for key '") + key + "'";
        if (fm == M_ARRAY)
            return "',' or ']' character expected in array";
        return "',' or ']' or '}' character expected";
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return "parsing boolean";
    case 17:
    case 18:
    case 19:
        return "parsing null";
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return "parsing number";
    case 27:
        return fm == M_KEY || fm == M_DICTVALUE ? "':' character expected after key"
                                                : "':' character expected";
    case 28:
        if (fm == M_DICTVALUE)
            return std::string("value expected for key '") + key + "'";
        if (fm == M_ARRAY)
            return "value expected in array, possible extra comma or missing ']'";
        return "value expected, possible extra comma";
    case 29:
        return "key expected, possible extra comma or missing '}'";
    default:
        return "state=" + std::to_string(s);
    }
}

}  // namespace

KIV_EXPORT long jsonreader_errorstring(t_jsonreader *x, const char *text, char *out)
{
    if (!x || !out)
        return KIV_ERR_GENERIC;
    if (x->error == 0) {
        strncpy_zero(out, "error: none", JSONREADER_ERRORSTRING_SIZE);
        return 0;
    }
    std::string context;
    if (text) {
        int64_t end = x->position < x->length ? x->position : x->length - 1;
        int64_t start = end - kContextBytes > 0 ? end - kContextBytes : 0;
        bool blank = false;
        for (int64_t i = start; i <= end && text[i]; i++) {
            char c = text[i];
            bool is_blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (!(is_blank && blank))
                context += is_blank ? ' ' : c;
            blank = is_blank;
        }
    }
    std::string head = state_text(x);
    if (head.size() > JSONREADER_ERRORSTRING_SIZE / 2)
        head.resize(JSONREADER_ERRORSTRING_SIZE / 2);
    snprintf_zero(out, JSONREADER_ERRORSTRING_SIZE, "%s: line=%ld, char=%ld, text='...%s'",
                  head.c_str(), (long)x->line, (long)x->column, context.c_str());
    return 0;
}

KIV_EXPORT const char *json_skipsection(const char *text, char open, char close)
{
    if (!text || !*text || *text != open)
        return nullptr;
    long depth = 1;
    bool quoted = false;
    for (const char *p = text + 1; *p; p++) {
        char c = *p;
        if (quoted) {
            // An escaped character, a quote among them, never ends the string.
            if (c == '\\') {
                if (!*++p)
                    return nullptr;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == open)
            depth++;
        else if (c == close && --depth == 0)
            return p + 1;
    }
    return nullptr;
}

KIV_EXPORT const char *json_skipobject(const char *text)
{
    return json_skipsection(text, '{', '}');
}

KIV_EXPORT const char *json_skiparray(const char *text) { return json_skipsection(text, '[', ']'); }
