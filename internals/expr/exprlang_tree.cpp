// The node tree of a compiled expression: made once from the prefix list
// when the text is compiled, so that evaluating calls each node's own
// function with its operands' kinds fixed ahead (constants and inlet cells
// read in place, operators on constants worked out once) instead of
// deciding on each cell's kind at every evaluation. It computes what the
// walk of the list computes, in the same order, with the same messages.

#include "internals/expr/exprlang_internal.h"

#include <vector>

namespace exlang {

using cnode = ::ex_node;
using node_fn = ex_node_fn;

// Where an operand comes from.
enum operand_mode { M_NODE, M_CONST, M_INT_IN, M_FLOAT_IN };

using operand = ::ex_operand;

}  // namespace exlang

struct ex_code {
    // Reserved for one node per cell of the list, so pointers between nodes
    // stay put while the tree is made.
    std::vector<ex_node> nodes;
    std::vector<const ex_node *> kids;
};

namespace exlang {

namespace {

template <int M>
[[gnu::always_inline]] inline exvalue fetch(const operand &o, ex_program *p, object *owner)
{
    exvalue r{};
    if constexpr (M == M_CONST)
        r = o.k;
    else if constexpr (M == M_INT_IN)
        read_int_inlet(p->inlets[o.k.v.index], &r);
    else if constexpr (M == M_FLOAT_IN)
        read_float_inlet(p->inlets[o.k.v.index], &r);
    else
        r = o.node->fn(*o.node, p, owner);
    return r;
}

template <int M> exvalue run_leaf(const cnode &n, ex_program *p, object *owner)
{
    return fetch<M>(n.a, p, owner);
}

// A node's value as an operand: only one computed below can fail or be of a
// kind no operator takes.
template <int M>
[[gnu::always_inline]] inline exvalue operand_of(const operand &o, ex_program *p, object *owner,
                                                 int side)
{
    exvalue v = fetch<M>(o, p, owner);
    if (M == M_NODE && v.kind != EX_FAILED && !operand_ok(v)) {
        ex_error(owner, "ex_eval(%d): bad %s type %ld", side, side == 1 ? "left" : "right",
                 (long)v.kind);
        return ex_failed();
    }
    return v;
}

template <int64_t OP, int MA> exvalue run_unary(const cnode &n, ex_program *p, object *owner)
{
    exvalue a = operand_of<MA>(n.a, p, owner, 1);
    if (MA == M_NODE && a.kind == EX_FAILED)
        return a;
    exvalue r{};
    unary<OP>(a, &r);
    return r;
}

template <int64_t OP, int MA, int MB>
exvalue run_binary(const cnode &n, ex_program *p, object *owner)
{
    exvalue a = operand_of<MA>(n.a, p, owner, 1);
    if (MA == M_NODE && a.kind == EX_FAILED)
        return a;
    exvalue b = operand_of<MB>(n.b, p, owner, 2);
    if (MB == M_NODE && b.kind == EX_FAILED)
        return b;
    exvalue r{};
    binary<OP>(owner, a, b, &r);
    return r;
}

template <bool FromInlet> exvalue run_table(const cnode &n, ex_program *p, object *owner)
{
    symbol *name = n.a.k.v.s;
    if constexpr (FromInlet) {
        name = inlet_name(p->inlets[n.a.k.v.index]);
        if (!name) {
            ex_error(owner, "no string for inlet %ld", (long)n.a.k.v.index);
            return ex_failed();
        }
    }
    exvalue index = n.b.node->fn(*n.b.node, p, owner);
    if (index.kind == EX_FAILED)
        return index;
    evaluator ev{owner, p};
    exvalue r{};
    return table_read(ev, name, index, &r) ? r : ex_failed();
}

exvalue run_function(const cnode &n, ex_program *p, object *owner)
{
    const fn_row &row = kFunctions[n.a.k.v.index];
    exvalue args[10];
    for (long a = 0; a < row.argc; a++) {
        args[a] = n.kids[a]->fn(*n.kids[a], p, owner);
        if (args[a].kind == EX_FAILED)
            return args[a];
    }
    exvalue r{};
    row.fn(row.argc, args, &r, owner);
    return r;
}

// The cells the tree leaves to the walk of the list: what only posts an
// error, and the symbol inlets quoted as function arguments.
exvalue run_list(const cnode &n, ex_program *p, object *owner)
{
    evaluator ev{owner, p};
    exvalue r{};
    return ex_eval(ev, n.at, &r) >= 0 ? r : ex_failed();
}

using unary_table = node_fn[4];
template <int64_t OP>
constexpr unary_table unary_fns = {run_unary<OP, M_NODE>, run_unary<OP, M_CONST>,
                                   run_unary<OP, M_INT_IN>, run_unary<OP, M_FLOAT_IN>};

template <int64_t OP, int MA>
constexpr node_fn binary_row[4] = {run_binary<OP, MA, M_NODE>, run_binary<OP, MA, M_CONST>,
                                   run_binary<OP, MA, M_INT_IN>, run_binary<OP, MA, M_FLOAT_IN>};

struct binary_entry {
    int64_t code;
    const node_fn *fns[4];  // by the left operand's mode, then the right's
    bool (*posts)(const exvalue &, const exvalue &);
    void (*apply)(object *, const exvalue &, const exvalue &, exvalue *);
};

#define EX_BINARY_ENTRY(OP)                                                                        \
    {OP,                                                                                           \
     {binary_row<OP, M_NODE>, binary_row<OP, M_CONST>, binary_row<OP, M_INT_IN>,                   \
      binary_row<OP, M_FLOAT_IN>},                                                                 \
     binary_posts<OP>,                                                                             \
     binary<OP>},
const binary_entry kBinary[] = {EX_BINARY_OPS(EX_BINARY_ENTRY)};
#undef EX_BINARY_ENTRY

const binary_entry *binary_of(int64_t code)
{
    for (const binary_entry &e : kBinary)
        if (e.code == code)
            return &e;
    return nullptr;
}

struct builder {
    const exvalue *cells;
    ex_code &code;
};

long build_node(builder &b, long k, cnode **out);

// A node that stands for a value worked out ahead.
void make_constant(cnode &n, const exvalue &value)
{
    n.fn = run_leaf<M_CONST>;
    n.a.k = value;
}

// Makes the operand at k: read in place, or a node. The position after it,
// or -1 when the list is not one a tree is made of.
long build_operand(builder &b, long k, operand *o, int *mode)
{
    const exvalue &c = b.cells[k];
    switch (c.kind) {
    case EX_END:
        return -1;
    case EX_INT:
    case EX_FLOAT:
    case EX_SYM:
        o->k = c;
        *mode = M_CONST;
        return k + 1;
    case EX_INLET_INT:
    case EX_INLET_FLOAT:
        o->k = c;
        *mode = c.kind == EX_INLET_INT ? M_INT_IN : M_FLOAT_IN;
        return k + 1;
    default: {
        cnode *n = nullptr;
        long next = build_node(b, k, &n);
        if (next < 0)
            return -1;
        if (n->fn == run_leaf<M_CONST>) {
            o->k = n->a.k;
            *mode = M_CONST;
        } else {
            o->node = n;
            *mode = M_NODE;
        }
        return next;
    }
    }
}

long build_operator(builder &b, long k, cnode &n)
{
    int64_t code = b.cells[k].v.op;
    int ma = M_NODE, mb = M_NODE;
    long next = build_operand(b, k + 1, &n.a, &ma);
    if (next < 0)
        return -1;
    if (is_unary(code)) {
        const unary_table &fns = code == OP_NEG   ? unary_fns<OP_NEG>
                                 : code == OP_NOT ? unary_fns<OP_NOT>
                                                  : unary_fns<OP_LNOT>;
        n.fn = fns[ma];
        if (ma == M_CONST) {
            make_constant(n, n.fn(n, nullptr, nullptr));
        }
        return next;
    }
    next = build_operand(b, next, &n.b, &mb);
    if (next < 0)
        return -1;
    const binary_entry *e = binary_of(code);
    if (!e) {
        n.fn = run_list;
        return next;
    }
    n.fn = e->fns[ma][mb];
    if (ma == M_CONST && mb == M_CONST && !e->posts(n.a.k, n.b.k)) {
        exvalue v{};
        e->apply(nullptr, n.a.k, n.b.k, &v);
        make_constant(n, v);
    }
    return next;
}

// Makes the node of the cell at k into *out; the position after its
// subtree, or -1 when the list is not one a tree is made of.
long build_node(builder &b, long k, cnode **out)
{
    ex_code &code = b.code;
    if (code.nodes.size() == code.nodes.capacity())
        return -1;
    cnode &n = code.nodes.emplace_back();
    n.at = k;
    *out = &n;
    const exvalue &c = b.cells[k];
    switch (c.kind) {
    case EX_END:
        return -1;
    case EX_OP:
        return build_operator(b, k, n);
    case EX_INT:
    case EX_FLOAT:
    case EX_SYM:
    case EX_INLET_INT:
    case EX_INLET_FLOAT: {
        int mode = M_NODE;
        long next = build_operand(b, k, &n.a, &mode);
        n.fn = mode == M_CONST    ? run_leaf<M_CONST>
               : mode == M_INT_IN ? run_leaf<M_INT_IN>
                                  : run_leaf<M_FLOAT_IN>;
        return next;
    }
    case EX_TABLE:
    case EX_INLET_SYM: {
        n.a.k = c;
        n.fn = c.kind == EX_TABLE ? run_table<false> : run_table<true>;
        cnode *index = nullptr;
        long next = build_node(b, k + 1, &index);
        n.b.node = index;
        return next;
    }
    case EX_FUNC: {
        const fn_row &row = kFunctions[c.v.index];
        n.a.k = c;
        n.fn = row.argc > 10 ? run_list : run_function;
        std::vector<const cnode *> args;
        long next = k + 1;
        for (long a = 0; a < row.argc && next >= 0; a++) {
            cnode *arg = nullptr;
            next = build_node(b, next, &arg);
            args.push_back(arg);
        }
        if (next < 0 || code.kids.size() + args.size() > code.kids.capacity())
            return -1;
        n.kids = code.kids.data() + code.kids.size();
        code.kids.insert(code.kids.end(), args.begin(), args.end());
        return next;
    }
    default:
        n.fn = run_list;
        return k + 1;
    }
}

}  // namespace

void ex_build(ex_program *p)
{
    if (!p->nodes || p->nodes[0].kind == EX_END)
        return;
    size_t count = 0;
    while (p->nodes[count].kind != EX_END)
        count++;
    auto *code = new ex_code;
    code->nodes.reserve(count);
    code->kids.reserve(count);
    builder b{p->nodes, *code};
    cnode *root = nullptr;
    if (build_node(b, 0, &root) < 0) {
        delete code;
        return;
    }
    p->code = code;
    p->root = *root;
}

void ex_free_code(ex_code *code) { delete code; }

}  // namespace exlang
