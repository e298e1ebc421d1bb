// The reference page reader on arbitrary bytes: any input either gives a
// page dictionary or none, for an ordinary page and for the page of "jbox";
// a page that was read has a digest and description of real text (never a
// placeholder), and the XML text of its descriptions parses again.

#include "support/kernel.h"

#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static void check_text(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == 0 && text &&
        (!*text || strstr(text, "TEXT_HERE")))
        abort();
}

// The XML text of every description (and of the document's first element,
// which holds them all) is well formed, whatever its values held.
static void check_xml(t_xmltree_node *x, bool top)
{
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) {
        if (strcmp(c->type->name, "element") != 0)
            continue;
        check_xml(c, false);
        if (!top && strcmp(c->name->name, "description") != 0)
            continue;
        long size = 0;
        if (char *t = object_refpage_xmltree_text_fromelement(c, &size, 1)) {
            if (size != (long)strlen(t) + 1)
                abort();
            t_xmltree_document *again = xmltree_document_new();
            if (xmltree_document_read_frombuffer(again, t, size - 1) != 0)
                abort();
            object_free(again);
            sysmem_freeptr(t);
        }
        char *plain = object_refpage_xmltree_text_fromelement(c, nullptr, 0);
        sysmem_freeptr(plain);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    char *copy = (char *)malloc(size ? size : 1);
    memcpy(copy, data, size);
    for (const char *name : {"thing", "jbox"}) {
        t_dictionary *d = object_refpage_dictionary_frombuffer(copy, (long)size, gensym(name));
        if (d) {
            check_text(d, "digest");
            check_text(d, "description");
            object_free(d);
        }
    }
    t_xmltree_document *doc = xmltree_document_new();
    if (xmltree_document_read_frombuffer(doc, copy, (long)size) == 0)
        check_xml(&doc->node, true);
    object_free(doc);
    free(copy);
    return 0;
}
