// The memory a patcher holds per box and per cord: a document of n "+ 1"
// object boxes joined in a chain (n - 1 cords) is loaded and the heap's
// growth is split into what the bare objects hold (the object with its
// inlets and outlets, made without a box), what their cords hold, and what
// the box adds (box record, its dictionaries, attributes); beside them, what
// a text field holding the box's text holds, and what the fields add once
// every box is asked for its own (as showing the patcher does). The
// baseline is the same document parsed into plain dictionaries and held: the
// box's own data as read from the file. Figures are bytes per box.

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jbox.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <benchmark/benchmark.h>

#include "support/json_text.h"

#include <malloc.h>

#include <string>
#include <vector>

namespace {

// Heap bytes in use, mapped blocks included.
double heap_bytes()
{
    struct mallinfo2 m = mallinfo2();
    return (double)(m.uordblks + m.hblkhd);
}

std::string document(long n)
{
    std::string text = "{\"patcher\": {\"boxes\": [";
    for (long k = 0; k < n; ++k)
        text += std::string(k ? ", " : "") + "{\"box\": {\"kivclass\": \"newobj\", \"id\": \"b" +
                std::to_string(k) +
                "\", \"text\": \"+ 1\", \"patching_rect\": [0.0, 0.0, 50.0, 22.0]}}";
    text += "], \"lines\": [";
    for (long k = 1; k < n; ++k)
        text += std::string(k > 1 ? ", " : "") + "{\"patchline\": {\"source\": [\"b" +
                std::to_string(k - 1) + "\", 0], \"destination\": [\"b" + std::to_string(k) +
                "\", 0]}}";
    return text + "]}}";
}

void kivBoxMemory(benchmark::State &state)
{
    long n = state.range(0);
    std::string text = document(n);
    double objects = 0, cords = 0, fields_each = 0, whole = 0, shown = 0;
    for (auto _ : state) {
        // Bare objects, then their cords.
        double start = heap_bytes();
        std::vector<object *> made;
        atom one;
        atom_setlong(&one, 1);
        for (long k = 0; k < n; ++k)
            made.push_back((object *)object_new_typed(gensym("box"), gensym("+"), 1, &one));
        double after_objects = heap_bytes();
        for (long k = 1; k < n; ++k)
            outlet_add(outlet_nth(made[k - 1], 0), made[k]);
        double after_cords = heap_bytes();
        std::vector<object *> fields;
        for (long k = 0; k < n; ++k) {
            atom owner;
            atom_setobj(&owner, made[k]);
            object *field =
                (object *)object_new_typed(gensym("nobox"), gensym("textfield"), 1, &owner);
            textfield_settext((t_textfield *)field, "+ 1");
            fields.push_back(field);
        }
        double after_fields = heap_bytes();
        for (object *x : fields)
            object_free(x);
        for (object *x : made)
            object_free(x);
        objects = (after_objects - start) / n;
        cords = (after_cords - after_objects) / (n > 1 ? n - 1 : 1);
        fields_each = (after_fields - after_cords) / n;

        // The whole patcher, its parsed document freed as loading does.
        start = heap_bytes();
        t_dictionary *doc = bench_parse_json(text);
        object *P = nullptr;
        dictionary_getdictionary(doc, gensym("patcher"), &P);
        object *p = jpatcher_new_fromdictionary((t_dictionary *)P);
        object_free(doc);
        loadbang_clearqueue();
        whole = (heap_bytes() - start) / n;
        // What the text fields add once every box has been asked for its
        // field, as showing the patcher does.
        double before_shown = heap_bytes();
        for (object *box = jpatcher_get_firstobject(p); box; box = jbox_get_nextobject(box))
            jbox_get_textfield(box);
        shown = (heap_bytes() - before_shown) / n;
        object_free(p);
    }
    state.counters["per_box_B"] = whole;
    state.counters["object_B"] = objects;
    state.counters["cord_B"] = cords;
    state.counters["textfield_B"] = fields_each;
    // A loaded box makes its text field when it is first shown or asked for:
    // what the box adds is the rest of the patcher's growth.
    state.counters["box_B"] = whole - objects - cords;
    state.counters["shown_fields_B"] = shown;
}

void baseBoxMemory(benchmark::State &state)
{
    long n = state.range(0);
    std::string text = document(n);
    double whole = 0;
    for (auto _ : state) {
        double start = heap_bytes();
        t_dictionary *doc = bench_parse_json(text);
        whole = (heap_bytes() - start) / n;
        object_free(doc);
    }
    state.counters["per_box_B"] = whole;
}

}  // namespace

BENCHMARK(kivBoxMemory)->Name("kiv:box_memory")->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1);
BENCHMARK(baseBoxMemory)
    ->Name("base:box_memory")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1);
