// The text formatting object ("sprintf"): its arguments, joined by spaces,
// are a format whose % conversions are slots: d i o u x X c take an integer,
// e E f F g G a A a float, s a text; %% is a percent sign; anything else is
// copied. Atoms at its inlet fill the slots from the first and send the
// text out as a symbol; "bang" sends it again.
//
// Code that only wants a text asks "getargs" (ATOM_CANT: long *count,
// atom **atoms; one new atom per slot whose type names the slot, freed by
// the caller) and "eval" (ATOM_CANT: char *text, long count, atom *atoms;
// writes at most SPRINTF_TEXT_MAX bytes with the zero). Both answer 0, or
// -1 for bad arguments.
//
// The format comes from patchers, so it never reaches the C library as it
// stands: each conversion is rebuilt from its flags, a width and precision
// capped at three digits, and the conversion letter, and every text is
// bounded by the buffer it is written into. Main thread.

#include "internals/control/sprintf.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class slot_kind { integer, real, text };

// One conversion: the literal text before it, then its rebuilt spec.
struct format_piece {
    std::string before;
    std::string spec;  // such as "%-08.3f"; empty for the trailing literal
    slot_kind kind = slot_kind::text;
};

struct format_state {
    std::vector<format_piece> pieces;
    std::vector<atom> values;  // one per slot, typed as the slot
};

struct t_sprintf {
    object ob;
    outlet *out;
    format_state *state;
};

kivclass *g_sprintf_class;

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes at most three digits into spec and skips any more.
void take_number(const char *&p, std::string &spec)
{
    int kept = 0;
    for (; is_digit(*p); p++)
        if (kept++ < 3)
            spec += *p;
}

void format_parse(format_state &s, const std::string &format)
{
    format_piece current;
    const char *p = format.c_str();
    while (*p) {
        if (*p != '%') {
            current.before += *p++;
            continue;
        }
        const char *start = p++;
        if (*p == '%') {
            current.before += '%';
            p++;
            continue;
        }
        std::string spec = "%";
        while (is_flag(*p))
            spec += *p++;
        take_number(p, spec);
        if (*p == '.') {
            spec += *p++;
            take_number(p, spec);
        }
        while (*p && strchr("hlLqjzt", *p))
            p++;
        const char conversion = *p;
        if (conversion && strchr("diouxXc", conversion)) {
            current.kind = slot_kind::integer;
            spec += conversion == 'i'
                        ? std::string("lld")
                        : (conversion == 'c' ? std::string("c") : std::string("ll") + conversion);
        } else if (conversion && strchr("eEfFgGaA", conversion)) {
            current.kind = slot_kind::real;
            spec += conversion;
        } else if (conversion == 's') {
            current.kind = slot_kind::text;
            spec += 's';
        } else {
            // Not a conversion: the characters stand as they are.
            current.before.append(start, (size_t)(p - start));
            continue;
        }
        p++;
        current.spec = spec;
        s.pieces.push_back(current);
        current = format_piece{};
    }
    s.pieces.push_back(current);
    for (const format_piece &piece : s.pieces) {
        if (piece.spec.empty())
            continue;
        atom a;
        if (piece.kind == slot_kind::integer)
            atom_setlong(&a, 0);
        else if (piece.kind == slot_kind::real)
            atom_setfloat(&a, 0.);
        else
            atom_setsym(&a, _sym_nothing);
        s.values.push_back(a);
    }
}

// The text of an atom for a text slot: a symbol's name, a number's digits.
std::string atom_text(const atom *a)
{
    if (atom_gettype(a) == ATOM_SYM) {
        symbol *s = atom_getsym(a);
        return s && s->name ? s->name : "";
    }
    char digits[64];
    if (atom_gettype(a) == ATOM_FLOAT)
        snprintf(digits, sizeof digits, "%g", atom_getfloat(a));
    else
        snprintf(digits, sizeof digits, "%lld", (long long)atom_getlong(a));
    return digits;
}

// Writes the format with the atoms into text (size bytes with the zero);
// slots past the atoms take nothing (0 or an empty text).
void format_eval(const format_state &s, char *text, size_t size, long count, const atom *atoms)
{
    std::string result;
    std::vector<char> piece(SPRINTF_TEXT_MAX);
    long slot = 0;
    for (const format_piece &p : s.pieces) {
        result += p.before;
        if (p.spec.empty())
            continue;
        const atom *a = slot < count ? atoms + slot : nullptr;
        slot++;
        if (p.kind == slot_kind::integer) {
            long long n = a ? (long long)atom_getlong(a) : 0;
            if (a && atom_gettype(a) == ATOM_FLOAT) {
                double f = atom_getfloat(a);
                n = std::isfinite(f) && std::fabs(f) < 9.2e18 ? (long long)f : 0;
            }
            if (p.spec.back() == 'c')
                snprintf(piece.data(), piece.size(), p.spec.c_str(), (int)(unsigned char)n);
            else
                snprintf(piece.data(), piece.size(), p.spec.c_str(), n);
        } else if (p.kind == slot_kind::real) {
            snprintf(piece.data(), piece.size(), p.spec.c_str(), a ? atom_getfloat(a) : 0.);
        } else {
            snprintf(piece.data(), piece.size(), p.spec.c_str(), a ? atom_text(a).c_str() : "");
        }
        result += piece.data();
        if (result.size() >= size)
            break;
    }
    if (size == 0)
        return;
    size_t n = result.size() < size ? result.size() : size - 1;
    memcpy(text, result.data(), n);
    text[n] = 0;
}

void sprintf_output(t_sprintf *x)
{
    const format_state &s = *x->state;
    std::vector<char> text(SPRINTF_TEXT_MAX);
    format_eval(s, text.data(), text.size(), (long)s.values.size(), s.values.data());
    atom a;
    atom_setsym(&a, gensym(text.data()));
    outlet_anything(x->out, _sym_symbol, 1, &a);
}

// Atoms fill the slots from the first, each taking its slot's type.
void sprintf_fill(t_sprintf *x, long count, atom *atoms)
{
    std::vector<atom> &values = x->state->values;
    for (long i = 0; i < count && i < (long)values.size(); i++) {
        if (atom_gettype(values.data() + i) == ATOM_LONG)
            atom_setlong(&values[(size_t)i], atom_gettype(atoms + i) == ATOM_FLOAT
                                                 ? (int64_t)std::trunc(atom_getfloat(atoms + i))
                                                 : atom_getlong(atoms + i));
        else if (atom_gettype(values.data() + i) == ATOM_FLOAT)
            atom_setfloat(&values[(size_t)i], atom_getfloat(atoms + i));
        else
            atom_setsym(&values[(size_t)i], gensym(atom_text(atoms + i).c_str()));
    }
}

void sprintf_bang(t_sprintf *x) { sprintf_output(x); }
void sprintf_int(t_sprintf *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    sprintf_fill(x, 1, &a);
    sprintf_output(x);
}
void sprintf_float(t_sprintf *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    sprintf_fill(x, 1, &a);
    sprintf_output(x);
}
void sprintf_list(t_sprintf *x, symbol *, long argc, atom *argv)
{
    sprintf_fill(x, argc, argv);
    sprintf_output(x);
}
// A message of another selector: the selector fills the first slot.
void sprintf_anything(t_sprintf *x, symbol *s, long argc, atom *argv)
{
    std::vector<atom> all((size_t)argc + 1);
    atom_setsym(all.data(), s);
    for (long i = 0; i < argc; i++)
        all[(size_t)i + 1] = argv[i];
    sprintf_fill(x, argc + 1, all.data());
    sprintf_output(x);
}

long sprintf_getargs(t_sprintf *x, long *count, atom **atoms)
{
    if (!count || !atoms)
        return -1;
    const std::vector<atom> &values = x->state->values;
    *count = (long)values.size();
    *atoms = nullptr;
    if (values.empty())
        return 0;
    *atoms = (atom *)sysmem_newptr((long)(values.size() * sizeof(atom)));
    if (!*atoms) {
        *count = 0;
        return -1;
    }
    memcpy(*atoms, values.data(), values.size() * sizeof(atom));
    return 0;
}

long sprintf_eval(t_sprintf *x, char *text, long count, atom *atoms)
{
    if (!text || count < 0 || (count > 0 && !atoms))
        return -1;
    format_eval(*x->state, text, (size_t)SPRINTF_TEXT_MAX, count, atoms);
    return 0;
}

void sprintf_assist(t_sprintf *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Values to Format" : "Formatted Text");
}

void *sprintf_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_sprintf *)object_alloc(g_sprintf_class);
    if (!x)
        return nullptr;
    x->state = new format_state;
    std::string format;
    for (long i = 0; i < argc; i++) {
        if (i)
            format += ' ';
        format += atom_text(argv + i);
    }
    format_parse(*x->state, format);
    x->out = (outlet *)outlet_new(x, nullptr);
    return x;
}

void sprintf_free(t_sprintf *x) { delete x->state; }

}  // namespace

void sprintf_initclass(void)
{
    if (g_sprintf_class)
        return;
    kivclass *c = class_new("sprintf", as_method(sprintf_new), as_method(sprintf_free),
                            sizeof(t_sprintf), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"bang", as_method(sprintf_bang), ATOM_NONE},
        {"int", as_method(sprintf_int), ATOM_LONG},
        {"float", as_method(sprintf_float), ATOM_FLOAT},
        {"list", as_method(sprintf_list), ATOM_GIMME},
        {"anything", as_method(sprintf_anything), ATOM_GIMME},
        {"getargs", as_method(sprintf_getargs), ATOM_CANT},
        {"eval", as_method(sprintf_eval), ATOM_CANT},
        {"assist", as_method(sprintf_assist), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_box, c);
    g_sprintf_class = c;
}
