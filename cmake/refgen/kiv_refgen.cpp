// kiv-refgen EDITS FOLDER DOCS: writes the reference page of every built-in
// box class (and of "jbox", the attributes every box has, of the patcher and
// of the object bound to "kiv") into FOLDER, each
// generated from the class itself and merged with its hand-written texts
// in EDITS, and the documentation window's pages of them (an index and one
// HTML page each) into DOCS. Run by the build, so the shipped pages always
// match the classes. Runs the kernel headless with a scratch HOME of its own.

#include "kiv/refpage.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: kiv-refgen EDITS FOLDER DOCS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        fprintf(stderr, "kiv-refgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::filesystem::create_directories(out);
    char scratch[] = "/tmp/kiv-refgen-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    setenv("HOME", scratch, 1);
    setenv("XDG_CONFIG_HOME", scratch, 1);
    setenv("XDG_DATA_HOME", scratch, 1);
    setenv("XDG_CACHE_HOME", scratch, 1);
    kiv_startup();
    std::string edits_text = text.str();
    t_xmltree_document *edits = xmltree_document_new();
    int rc = 0;
    if (xmltree_document_read_frombuffer(edits, edits_text.data(), (long)edits_text.size()) != 0) {
        fprintf(stderr, "kiv-refgen: %s does not parse\n", argv[1]);
        rc = 1;
    } else {
        symbol **names = nullptr;
        long count = object_refpage_boxclassnames(&names);
        std::vector<symbol *> all(names, names + count);
        sysmem_freeptr(names);
        for (const char *name : {"jbox", "patcher", "kiv"})
            all.push_back(gensym(name));
        long written =
            object_refpage_fromlist((long)all.size(), all.data(), edits, out.string().c_str());
        printf("kiv-refgen: %ld of %zu pages written\n", written, all.size());
        if (written != (long)all.size())
            rc = 1;
        long html = object_refpage_writehtml(out.string().c_str(), argv[3]);
        printf("kiv-refgen: %ld documentation pages written\n", html);
        if (html != written)
            rc = 1;
    }
    object_free(edits);
    kiv_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return rc;
}
