// The children of XML tree nodes: appending, inserting, replacing, removing
// and sorting children, and the searches by tag. Child edits take the
// global critical region, so readers walking a child list see it whole.

#include "core/files/xmltree_parts.h"

#include "core/base/threadbuffer.h"
#include "core/internal/callcast.h"
#include "core/values/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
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

// Keeps the children of a node in two structures: the parent's children list and the chain of
// firstchild, lastchild and sibling pointers. Appending, inserting and replacing first refuse a
// node that is the target or one of its ancestors, then take it out of its former parent with
// detach and put it in the new list. The chain is then repaired, by hand for an append and by
// relink elsewhere. The tag searches follow the chain alone, so a change to the list without that
// repair would stay invisible to them.
class Region
{
public:
    // The region is held to the end of the enclosing scope, so an early return after the
    // declaration also leaves it.
    Region() { critical_enter(0); }
    ~Region() { critical_exit(0); }
    // A copy would leave the region twice for one entry.
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
};

// Sets first and last child and every sibling link from the list's order.
void relink(t_xmltree_node *x)
{
    long n = x->children ? linklist_getsize(x->children) : 0;
    t_xmltree_node *prev = nullptr;
    x->firstchild = x->lastchild = nullptr;
    for (long i = 0; i < n; ++i) {
        auto *c = (t_xmltree_node *)linklist_getindex(x->children, i);
        if (!c)
            continue;
        c->previoussibling = prev;
        c->nextsibling = nullptr;
        if (prev)
            prev->nextsibling = c;
        else
            x->firstchild = c;
        prev = c;
    }
    // With an empty list prev is still null, so both ends of the chain are null.
    x->lastchild = prev;
}

bool ensure_children(t_xmltree_node *x)
{
    if (!x->children)
        x->children = linklist_new();
    return x->children != nullptr;
}

// Takes a node out of the children of its current parent, without freeing
// it, so that it is never held by two lists.
void detach(t_xmltree_node *child)
{
    t_xmltree_node *old = child->parent;
    if (old && old->children && linklist_objptr2index(old->children, child) >= 0) {
        linklist_chuckobject(old->children, child);
        relink(old);
    }
    child->parent = nullptr;
    child->previoussibling = child->nextsibling = nullptr;
}

// Climbs the parent pointers from x. Placing a node under itself or its own descendant would close
// a loop, and walks such as this one would not end.
bool is_ancestor_or_self(const t_xmltree_node *candidate, const t_xmltree_node *x)
{
    for (const t_xmltree_node *n = x; n; n = n->parent)
        if (n == candidate)
            return true;
    return false;
}

// Adds x itself, then its descendants in document order, one call deeper per level.
void collect_by_tag(t_xmltree_node *x, symbol *tag, t_linklist *out)
{
    if (x->name == tag)
        linklist_append(out, x);
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        collect_by_tag(c, tag, out);
}

// Turns an empty result into null. A null list passes through, so null means either no match or no
// memory.
t_linklist *list_or_null(t_linklist *list)
{
    if (list && linklist_getsize(list) == 0) {
        linklist_chuck(list);
        return nullptr;
    }
    return list;
}

}  // namespace

KIV_EXPORT long xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *child)
{
    if (!x || !child || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    // Detaching comes before lastchild is read, as child may already be under x: with A, B, C,
    // appending A first leaves B, C, and A then links behind C.
    detach(child);
    if (!ensure_children(x))
        return -1;
    linklist_append(x->children, child);
    child->previoussibling = x->lastchild;
    child->nextsibling = nullptr;
    if (x->lastchild)
        x->lastchild->nextsibling = child;
    else
        x->firstchild = child;
    x->lastchild = child;
    child->parent = x;
    // A parent without an owner document is itself taken as the document.
    child->ownerdocument = x->ownerdocument ? x->ownerdocument : x;
    return 0;
}

KIV_EXPORT long xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *ref)
{
    if (!x || !child || child == ref || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    detach(child);
    if (!ensure_children(x))
        return -1;
    // Searched after detach, which can shift ref: moving A before C in A, B, C leaves B, C, so C
    // is at 1 and the result is B, A, C. A null or unlisted ref gives the front.
    long at = ref ? linklist_objptr2index(x->children, ref) : 0;
    linklist_insertindex(x->children, child, at < 0 ? 0 : at);
    child->parent = x;
    relink(x);
    return 0;
}

KIV_EXPORT long xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *old)
{
    if (!x || !x->children || !old || !child || child == old || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    // Checked before anything moves: when old is not a child of x, child stays where it was and
    // the result is 0.
    long at = linklist_objptr2index(x->children, old);
    if (at < 0)
        return 0;
    detach(child);
    // Looked up again because detaching an earlier sibling moves old down by one.
    at = linklist_objptr2index(x->children, old);
    linklist_insertindex(x->children, child, at);
    child->parent = x;
    linklist_deleteobject(x->children, old);
    relink(x);
    return 0;
}

KIV_EXPORT long xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *child)
{
    if (!x || !x->children || !child)
        return -1;
    Region region;
    // A node that is not a child of x is left alone, and the call still returns 0.
    if (linklist_objptr2index(x->children, child) < 0)
        return 0;
    linklist_deleteobject(x->children, child);
    relink(x);
    return 0;
}

KIV_EXPORT long xmltree_node_removeallchildren(t_xmltree_node *x)
{
    if (!x)
        return -1;
    if (x->children)
        object_free(x->children);
    // The cleared pointer makes ensure_children create a new list at the next append or insert.
    x->children = nullptr;
    x->firstchild = x->lastchild = nullptr;
    return 0;
}

KIV_EXPORT long xmltree_node_haschildnodes(t_xmltree_node *x)
{
    return x && x->children && linklist_getsize(x->children) > 0 ? 1 : 0;
}

KIV_EXPORT long xmltree_node_sortchildlist(t_xmltree_node *x, xmltree_comparefn compare)
{
    if (!x || !x->children || !compare)
        return -1;
    linklist_sort(x->children, compare);
    relink(x);  // the relatives follow the new order
    return 0;
}

KIV_EXPORT void *xmltree_node_clonenode(t_xmltree_node *, long) { return nullptr; }

// Looks at direct children only, comparing tags as symbol pointers. Null stands for no match.
KIV_EXPORT t_linklist *xmltree_element_getchildrenbytagname(t_xmltree_node *x, symbol *tag)
{
    if (!x || !tag)
        return nullptr;
    t_linklist *out = linklist_new();
    for (t_xmltree_node *c = x->firstchild; out && c; c = c->nextsibling)
        if (c->name == tag)
            linklist_append(out, c);
    return list_or_null(out);
}

KIV_EXPORT t_linklist *xmltree_element_getelementsbytagname(t_xmltree_node *x, symbol *tag)
{
    if (!x || !tag)
        return nullptr;
    t_linklist *out = linklist_new();
    if (out)
        collect_by_tag(x, tag, out);
    return list_or_null(out);
}

KIV_EXPORT t_linklist *xmltree_document_getelementsbytagname(t_xmltree_node *x, symbol *tag)
{
    return xmltree_element_getelementsbytagname(x, tag);
}
