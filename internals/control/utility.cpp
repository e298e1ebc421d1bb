// Small utility boxes: print (messages to the console under the box's
// name, and with "popup" on in a bubble beside its box), random (the shuffled minimal-standard generator on the box's own
// state) and float ("f", a stored floating-point number). Main thread or
// the box's scheduler; each keeps only its own state.

#include "internals/control/utility.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "jpatcherlib/widgets/popup.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/atombuf.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/inlet.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/random.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>

namespace {

// ======================= print =======================

// The bubble beside the box that shows the last message ("popup" on). The
// text may come from the scheduler; the bubble is shown on the main thread.
struct PrintPopup {
    Popper *popper = nullptr;
    t_qelem *qelem = nullptr;
    // Guards text alone; popper and qelem are set up before use and are read without it.
    std::mutex lock;
    std::string text;
};

struct t_print {
    object ob;
    atom name;
    char popup;
    // Owned by the box; null while "popup" is off, created and deleted by print_setpopup.
    PrintPopup *bubble;
};
kivclass *g_print_class;

void print_showpopup(t_print *x)
{
    PrintPopup *b = x->bubble;
    object *patcher = nullptr, *box = nullptr;
    object_obex_lookup(x, _sym_pound_P, &patcher);
    object_obex_lookup(x, _sym_pound_B, &box);
    object *view = patcher && box ? jpatcher_get_firstview(patcher) : nullptr;
    // With "popup" off, or with no patcher, box or view to draw in, nothing is shown.
    if (!b || !view)
        return;
    std::string text;
    {
        // Copies the text and lets go of the lock before drawing, so print_line on another thread
        // waits only for a string copy.
        std::lock_guard<std::mutex> hold(b->lock);
        text = b->text;
    }
    popup_show(b->popper, box, view, text.c_str());
}

void print_freepopup(t_print *x)
{
    if (PrintPopup *b = x->bubble) {
        x->bubble = nullptr;
        // The qelem goes first because its callback, print_showpopup, uses the popper and the text
        // released after it.
        qelem_free(b->qelem);
        popup_free(b->popper);
        delete b;
    }
}

long print_setpopup(t_print *x, void *, long argc, atom *argv)
{
    // No arguments count as off, and any nonzero number as 1.
    const char on = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    // Setting the same value again changes nothing, so a live bubble is neither rebuilt nor freed.
    if (on == x->popup)
        return 0;
    x->popup = on;
    if (!on) {
        print_freepopup(x);
    } else if (!x->bubble) {
        x->bubble = new PrintPopup;
        x->bubble->popper = popup_new();
        x->bubble->qelem = qelem_new(x, as_method(print_showpopup));
    }
    return 0;
}

void print_free(t_print *x) { print_freepopup(x); }

void print_line(t_print *x, const std::string &text)
{
    // The text is passed as an argument to "%s", so a percent sign in a message is printed and not
    // read as a conversion.
    object_post((object *)x, "%s", text.c_str());
    if (PrintPopup *b = x->popup ? x->bubble : nullptr) {
        {
            std::lock_guard<std::mutex> hold(b->lock);
            b->text = text;
        }
        // Drawing is left to the qelem. Each line overwrites the text, so if three arrive before
        // it runs, the bubble shows the third.
        qelem_set(b->qelem);
    }
}
void print_bang(t_print *x) { print_line(x, "bang"); }
void print_int(t_print *x, int64_t n) { print_line(x, std::to_string(n)); }
void print_float(t_print *x, double f)
{
    char buf[64];
    // "%f" gives six decimals: 0.5 prints as "0.500000".
    snprintf(buf, sizeof buf, "%f", f);
    print_line(x, buf);
}
void print_list(t_print *x, symbol *, long argc, atom *argv)
{
    print_line(x, ctl::atoms_text(argc, argv));
}
void print_anything(t_print *x, symbol *s, long argc, atom *argv)
{
    std::string line = std::string(s->name) + " ";
    std::string rest = ctl::atoms_text(argc, argv);
    // The arguments are added only if the whole line stays under 2048 bytes; otherwise the
    // selector and its space are printed alone.
    if (line.size() + rest.size() < 2048)
        line += rest;
    print_line(x, line);
}
void print_dblclick(t_print *) { post_show(); }
// The console's name for the box; the default name leaves the class name.
void print_postname(t_print *x, symbol **out)
{
    if (!out)
        return;
    if (atom_gettype(&x->name) == ATOM_SYM) {
        symbol *s = atom_getsym(&x->name);
        // For the default name *out is left untouched, so the caller's own value stands.
        if (strcmp(s->name, "print") != 0)
            *out = s;
    } else {
        // A number used as a name becomes a symbol of its digits: 3 gives "3", and 2.5 gives
        // "2.5".
        char buf[64];
        if (atom_gettype(&x->name) == ATOM_FLOAT)
            snprintf(buf, sizeof buf, "%g", atom_getfloat(&x->name));
        else
            snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(&x->name));
        *out = gensym(buf);
    }
}
void print_assist(t_print *, void *, long, long, char *out)
{
    if (out)
        snprintf(out, 512, " Anything to be Printed in Kiv Window");
}
void *print_new(symbol *, long argc, atom *argv)
{
    t_print *x = (t_print *)object_alloc(g_print_class);
    if (!x)
        return nullptr;
    // Counts the arguments before the first attribute; only the first of these is used, as the
    // name, if it is a number or a symbol.
    const long plain = attr_args_offset((int32_t)argc, argv);
    if (plain > 0 && atom_gettype(argv) <= ATOM_SYM && atom_gettype(argv) != ATOM_NONE)
        x->name = argv[0];
    else
        atom_setsym(&x->name, _sym_print);
    x->popup = 0;
    x->bubble = nullptr;
    // Must follow the clearing of popup and bubble, since "@popup 1" runs print_setpopup, which
    // compares against both.
    attr_args_process(x, (short)(argc - plain), argv + plain);
    return x;
}

// ======================= random =======================

struct t_random {
    object ob;
    outlet *out;
    // Kept between 1 and INT32_MAX by random_in1, so the remainder in random_bang never divides by
    // zero.
    int32_t range;
    int32_t seed;
    int32_t table[RANDOM_TABLE_SIZE];
    int32_t output;
};
kivclass *g_random_class;

// The last clock seed given out, shared by every random box and atomic because seeding may happen
// on different threads.
std::atomic<int32_t> g_last_tick{0};

// Zero asks for a clock seed; any other number is stored negated, so 5 becomes -5 and repeats the
// same sequence each time.
void random_seed(t_random *x, int64_t n)
{
    if (n == 0) {
        // A seed from the clock, unique per call, run once through the generator.
        int32_t tick = (int32_t)(systime_ticks() & 0x7fffffff);
        int32_t last = g_last_tick.load();
        while (true) {
            // Two boxes seeded at tick 1000 get 1000 and 1001. If another thread gets in first,
            // the exchange fails, reloads last, and the choice is made again.
            int32_t next = tick > last ? tick : last + 1;
            if (g_last_tick.compare_exchange_weak(last, next)) {
                tick = next;
                break;
            }
        }
        // Works on a local state and table, leaving the box's table alone; only the resulting
        // output is kept, negated like a given seed.
        int32_t s = -(tick ? tick : 1), t[RANDOM_TABLE_SIZE], out = 0;
        ran1s(&s, t, &out);
        x->seed = -out;
    } else {
        x->seed = (int32_t)-n;
    }
    // ran1s is also handed the previous output, so reseeding clears it along with the seed.
    x->output = 0;
}
void random_bang(t_random *x)
{
    ran1s(&x->seed, x->table, &x->output);
    int64_t v = x->output;
    // Small ranges scale a value of 0 to 32766: with range 10, 16384 gives 163840 >> 15 = 5, and
    // the top value 32766 gives 9, so the range itself is never reached. That value has only 32767
    // steps, too few for wider ranges, which take the remainder of the full output.
    int64_t r = x->range <= 32766 ? ((int64_t)x->range * (v % 32767)) >> 15 : v % x->range;
    outlet_int(x->out, r);
}
void random_in1(t_random *x, int64_t n)
{
    // Zero and negative ranges become 1, with which each bang outputs 0.
    x->range = n < 1 ? 1 : n > INT32_MAX ? INT32_MAX : (int32_t)n;
}
void random_assist(t_random *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    snprintf(out, 512, "%s",
             kind == 2    ? " Random Number Output"
             : index == 0 ? " Causes Random Number Output"
                          : " Set the Random Number Range");
}
void *random_new(symbol *, long argc, atom *argv)
{
    t_random *x = (t_random *)object_alloc(g_random_class);
    if (!x)
        return nullptr;
    random_in1(x, argc > 0 ? ctl::atom_int(argv) : 1);
    // A missing second argument acts like 0, so the box seeds itself from the clock.
    random_seed(x, argc > 1 ? ctl::atom_int(argv + 1) : 0);
    // Integers at this right inlet arrive as "in1" and so reach random_in1.
    intin(x, 1);
    x->out = (outlet *)outlet_new(x, "int");
    return x;
}

// ======================= float =======================

struct t_float {
    object ob;
    outlet *out;
    double value;
};
kivclass *g_float_class;

void float_bang(t_float *x) { outlet_float(x->out, x->value); }
void float_float(t_float *x, double f)
{
    // Stored before the output, because float_bang sends whatever the field holds.
    x->value = f;
    float_bang(x);
}
// The conversion to double is exact up to 2^53; larger integers may be rounded.
void float_int(t_float *x, int64_t n) { float_float(x, (double)n); }
// Serves "in1", "ft1" and "set" alike: the value changes and nothing is sent until the next bang.
void float_in1(t_float *x, double f) { x->value = f; }
void float_send(t_float *x, symbol *, long argc, atom *argv)
{
    // Without a target the stored value stays as it was, even if a new one was given.
    object *to = ctl::send_target((object *)x, argc, argv);
    if (!to)
        return;
    // An optional second argument replaces the stored value first. An integer passes through
    // single precision, so 16777217 is stored as 16777216; a symbol is ignored and the old value
    // is sent.
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_FLOAT)
        x->value = atom_getfloat(argv + 1);
    else if (argc > 1 && atom_gettype(argv + 1) == ATOM_LONG)
        x->value = (double)(float)atom_getlong(argv + 1);
    atom a;
    atom_setfloat(&a, x->value);
    // Goes straight to the target as a "float" message; the box's own outlet stays silent.
    typedmess(to, _sym_float, 1, &a);
}
void float_assist(t_float *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    snprintf(out, 512, "%s",
             kind == 2    ? " Value"
             : index == 0 ? " bang Outputs Value, int Sets and Outputs Value"
                          : " Set Value Without Output");
}
void *float_new(symbol *, long argc, atom *argv)
{
    t_float *x = (t_float *)object_alloc(g_float_class);
    if (!x)
        return nullptr;
    x->value = argc > 0 ? atom_tofloat(argv) : 0.0;
    floatin(x, 1);
    x->out = (outlet *)outlet_new(x, "float");
    return x;
}

}  // namespace

void utility_initclass(void)
{
    // The print class stands for all three: once it is set, random and float are not registered
    // again either.
    if (g_print_class)
        return;
    kivclass *c = class_new("print", as_method(print_new), as_method(print_free), sizeof(t_print),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(print_bang), "bang", 0);
    class_addmethod(c, as_method(print_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(print_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(print_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(print_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(print_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(print_postname), "postname", ATOM_CANT, 0);
    class_addmethod(c, as_method(print_assist), "assist", ATOM_CANT, 0);
    // With a setter given, print_setpopup has to write the field itself, and it creates or frees
    // the bubble at the same time.
    class_addattr(c, (object *)attr_offset_new("popup", _sym_char, 0, nullptr,
                                               as_method(print_setpopup),
                                               (long)offsetof(t_print, popup)));
    // The values are text to be parsed, hence the inner quotes that keep the label with its spaces
    // as one symbol.
    for (const auto &[key, type, value] :
         {std::tuple{"default", _sym_char, "0"},
          {"style", _sym_symbol, "onoff"},
          {"label", _sym_symbol, "\"Popup When Message Received\""},
          {"basic", _sym_long, "1"},
          {"category", _sym_symbol, "Behavior"}})
        class_attr_addattr_parse(c, gensym("popup"), key, type, 0, value);
    class_register(_sym_box, c);
    g_print_class = c;

    c = class_new("random", as_method(random_new), nullptr, sizeof(t_random), nullptr, ATOM_GIMME,
                  0);
    class_addmethod(c, as_method(random_bang), "bang", 0);
    class_addmethod(c, as_method(random_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, as_method(random_seed), "seed", ATOM_LONG, 0);
    class_addmethod(c, as_method(random_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_random_class = c;

    c = class_new("float", as_method(float_new), nullptr, sizeof(t_float), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(float_bang), "bang", 0);
    class_addmethod(c, as_method(float_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(float_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(float_in1), "in1", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(float_in1), "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(float_in1), "set", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(float_send), "send", ATOM_GIMME, 0);
    class_addmethod(c, as_method(float_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(_sym_box, c);
    // Lets a box typed as "f" create the same class.
    class_alias(c, gensym("f"));
    g_float_class = c;
}
