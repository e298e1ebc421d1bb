// The XML reader on arbitrary bytes: every input either parses or fails
// cleanly; a document that parsed is written in both layouts, and each
// written file reads back with the same elements and attributes.

#include "support/prefs_home.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/xmltree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

static void silent(void *, object *, long, const char *, const char *) {}

// Element names with their attribute names, depth first.
static std::string outline(t_xmltree_node *n)
{
    std::string s;
    for (t_xmltree_node *c = n->firstchild; c; c = c->nextsibling) {
        if (strcmp(c->type->name, "element") != 0)
            continue;
        s += "<";
        s += c->name->name;
        long na = c->attributes ? linklist_getsize(c->attributes) : 0;
        for (long i = 0; i < na; ++i)
            s += std::string(" ") +
                 ((t_xmltree_node *)linklist_getindex(c->attributes, i))->name->name;
        s += ">" + outline(c) + "</>";
    }
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string file = [] {
        console_setecho(silent, nullptr);
        kiv_startup();
        return kiv_fuzz::make_temp_folder("xmltree-fuzz") + "/written.xml";
    }();
    // The parser is given exactly the input's bytes, unterminated.
    char *copy = (char *)malloc(size ? size : 1);
    memcpy(copy, data, size);
    t_xmltree_document *doc = xmltree_document_new();
    long rc = xmltree_document_read_frombuffer(doc, copy, (long)size);
    if (rc != 0 && rc != -1)
        abort();
    if (doc->cursor)
        abort();  // the cursor belongs to a running parse only

    t_linklist *texts = xmltree_document_getelementsbytagname(&doc->node, gensym("text"));
    if (texts) {
        char buf[256] = "";
        t_xmltree_textbuffer collected = {buf, sizeof buf, 0};
        for (long i = 0; i < linklist_getsize(texts); ++i)
            xmltree_text_collect((t_xmltree_node *)linklist_getindex(texts, i), &collected);
        if (collected.length >= collected.capacity || buf[collected.length] != 0)
            abort();
        linklist_chuck(texts);
    }

    if (rc == 0) {
        std::string before = outline(&doc->node);
        atom name;
        atom_setsym(&name, gensym(file.c_str()));
        for (int layout = 0; layout < 2; ++layout) {
            long w = layout ? xmltree_document_write_refpage(doc, nullptr, 1, &name)
                            : xmltree_document_write(doc, nullptr, 1, &name);
            if (w != 0)
                abort();
            t_xmltree_document *again = xmltree_document_new();
            if (xmltree_document_read(again, nullptr, 1, &name) != 0)
                abort();  // what was written must parse again
            if (outline(&again->node) != before)
                abort();
            object_free(again);
        }
    }
    object_free(doc);
    free(copy);
    return 0;
}
