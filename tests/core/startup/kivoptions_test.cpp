// The option messages of the "kiv" receiver: option values, box colours,
// "setoption" names and the key commands.

#include "core/startup/kiv_receiver.h"
#include "kiv/filedialog.h"
#include "kiv/sysalert.h"
#include "probes/probes.h"

using namespace kivtest;

TEST_F(KivReceiver, OptionValuesKeepTheirBoundsAndFixedAnswers)
{
    // The rows run in order and share the receiver's state. A width of 100 reads back as 600 while
    // 101 is taken, so the lower limit itself is refused; a height of 50 likewise reads back as
    // 400. "importfontscale" and "enablepathcache" accept a value but keep their fixed answer. The
    // last two rows set through one name and read through the other, which shows that both names
    // share one value.
    struct Case {
        const char *set;
        atom value;
        const char *get;
        const char *after;
    } cases[] = {
        {"setdefaultpatcherwidth", L(100), "getdefaultpatcherwidth", "int 600"},
        {"setdefaultpatcherwidth", L(101), "getdefaultpatcherwidth", "int 101"},
        {"setdefaultpatcherheight", L(50), "getdefaultpatcherheight", "int 400"},
        {"setdefaultpatcherheight", L(480), "getdefaultpatcherheight", "int 480"},
        {"importfontscale", F(1.5), "getimportfontscale", "float 1"},
        {"enablepathcache", L(0), "getenablepathcache", "int 1"},
        {"fixwidthratio", F(1.25), "getfixwidthratio", "float 1.25"},
        {"setdlgtofilepath", L(0), "getsetdlgtofilepath", "int 0"},
        {"setmirrortoconsole", L(1), "getmirrortoconsole", "int 1"},
        {"setmirrortoconsole", L(0), "getmirrortoconsole", "int 0"},
        {"autoboxedit", L(1), "getautoboxedit_patching", "int 1"},
        {"autoboxedit_patching", L(0), "getautoboxedit", "int 0"},
    };
    for (const Case &c : cases) {
        send(c.set, {c.value});
        SCOPED_TRACE(std::string(c.set) + " then " + c.get);
        EXPECT_EQ(ask(c.get), c.after);
    }
}

TEST_F(KivReceiver, BoxColoursByIndex)
{
    // The changeable colours are 1 to 15; a colour is given and answered as
    // three 8-bit components.
    send("boxcolor", {L(3), L(10), L(20), L(30), L(0)});
    // "getboxcolor" takes the index and then the name to reply to; the reply reaches the recorder
    // bound to that name.
    atom three[] = {L(3), Sy(name->name)};
    // Cleared before the query, because the recorder keeps its last message and an old "list"
    // would pass for a new answer.
    recorder->selector = nullptr;
    typedmess(kiv(), gensym("getboxcolor"), 2, three);
    // ASSERTs, since the lines below read three atoms from argv.
    ASSERT_EQ(recorder->selector, gensym("list"));
    ASSERT_EQ(recorder->argc, 3);
    EXPECT_EQ(recorder->argv[0].value.integer, 10);
    EXPECT_EQ(recorder->argv[1].value.integer, 20);
    EXPECT_EQ(recorder->argv[2].value.integer, 30);

    // The two indexes just outside 1 to 15. They behave differently: 0 can be read but not set, 16
    // gets no answer at all.
    for (int64_t index : {0, 16}) {
        // Despite its name this holds the arguments of the query, used both before and after the
        // attempted change.
        atom before[] = {L(index), Sy(name->name)};
        typedmess(kiv(), gensym("getboxcolor"), 2, before);
        // Copied out because the next reply overwrites the recorder. For index 16 no reply came,
        // so these are older atoms, and the loop moves on before comparing them.
        atom was[3] = {recorder->argv[0], recorder->argv[1], recorder->argv[2]};
        send("boxcolor", {L(index), L(1), L(2), L(3), L(0)});
        recorder->selector = nullptr;
        typedmess(kiv(), gensym("getboxcolor"), 2, before);
        if (index == 16) {
            EXPECT_EQ(recorder->selector, nullptr) << "no colour beyond 15";
            continue;
        }
        ASSERT_EQ(recorder->selector, gensym("list")) << "colour 0 is answered";
        EXPECT_EQ(recorder->argv[0].value.integer, was[0].value.integer) << "but never changed";
    }
    atom negative[] = {L(-1), Sy(name->name)};
    recorder->selector = nullptr;
    typedmess(kiv(), gensym("getboxcolor"), 2, negative);
    EXPECT_EQ(recorder->selector, nullptr);
}

TEST_F(KivReceiver, SetOptionNamesAndDialogSuppression)
{
    ConsoleCapture console;
    // An unknown option name is ignored without a console line.
    send("setoption", {Sy("kivobj.test.nosuchoption"), L(1)});
    EXPECT_TRUE(console.lines().empty());

    send("setoption", {Sy("noloadbangdisable"), L(1)});
    EXPECT_EQ(noloadbangdisable_get(), 1);
    // Each option is switched on, read back and switched off again, so that neither stays on for
    // later tests.
    send("setoption", {Sy("noloadbangdisable"), L(0)});
    EXPECT_EQ(noloadbangdisable_get(), 0);

    send("setoption", {Sy("overdrive"), L(1)});
    // "overdrive" is set as an option but read through "checkpreempt", which shows that both reach
    // the same setting.
    EXPECT_EQ(ask("checkpreempt"), "int 1");
    send("setoption", {Sy("overdrive"), L(0)});
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // While suppressed, a dialog answers "cancelled" at once, writes nothing
    // and leaves the queued answer for later: the platform's dialogs -1 (the
    // text prompt 0), the kernel's file dialogs 1.
    jdialog_answerprobe(0, "chosen.txt", 0, 0);
    send("testing_dialogsuppress", {L(1)});
    // The outputs start with recognisable values ("kept", 7, 9), so that the checks after the
    // calls can show that a suppressed dialog wrote to none of them.
    char file[KIV_PATH_MAX] = "kept";
    short path = 7;
    t_fourcc type = 9;
    const t_fourcc text = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
    EXPECT_EQ(jdialog_getfile(file, &path, &type, nullptr, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(jdialog_savefile(file, &path, &type, &text, 1, 0, file, nullptr, nullptr, 1), -1);
    EXPECT_EQ(jdialog_choosefolder(&path, 0), -1);
    symbol *entered = gensym("kept");
    // The text prompt reports the other way round: 0 is cancelled and 1 confirmed, where the file
    // dialogs use 0 for success.
    EXPECT_EQ(jdialog_showtext("Name?", "untitled", 0, &entered), 0);
    EXPECT_EQ(open_dialog(file, &path, &type, nullptr, 0), 1);
    EXPECT_EQ(saveasdialog_extended(file, &path, &type, &text, 1), 1);
    EXPECT_EQ(getfolder(&path), 1);
    EXPECT_STREQ(file, "kept");
    EXPECT_EQ(path, 7);
    EXPECT_EQ(type, 9u);
    EXPECT_EQ(entered, gensym("kept"));
    // An alert answers its cancel button without a word, even to a queued answer.
    sysalert_answerprobe(1);
    // Cancel is the second button, hence 2. The probe holds 1 at this point, so an answer of 2
    // shows that it was not consulted.
    EXPECT_EQ(sysalert_advise(nullptr, "Save?", "", "Save", "Cancel", nullptr, 1, 1, 0), 2);
    EXPECT_TRUE(console.lines().empty());
    // Resets the alert probe, so that the unused 1 does not answer a later alert.
    sysalert_answerprobe(0);
    // Without an argument the message ends the suppression.
    send("testing_dialogsuppress", {});
    // "chosen.txt" was queued before the suppression began. Getting it now shows that none of the
    // suppressed dialogs used it up.
    EXPECT_EQ(jdialog_getfile(file, &path, &type, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_STREQ(file, "chosen.txt");
    // A confirmed text prompt answers 1 with the text.
    jdialog_answerprobe(0, "typed", 0, 0);
    EXPECT_EQ(jdialog_showtext("Name?", "untitled", 0, &entered), 1);
    EXPECT_EQ(entered, gensym("typed"));
}

namespace {

// What "lookupcommand" and "lookupcommandinstructions" answer, as text.
std::string lookup(const char *selector, std::vector<atom> args)
{
    // The result starts as the long -1, a type neither branch below accepts. A handler that writes
    // nothing therefore gives "(no answer)", while one that answers the empty symbol gives "sym
    // ''".
    atom result;
    atom_setlong(&result, -1);
    object_method_typed(kiv(), gensym(selector), (long)args.size(), args.data(), &result);
    if (result.type == ATOM_SYM)
        return std::string("sym '") + result.value.sym->name + "'";
    if (result.type != ATOM_OBJ)
        return "(no answer)";
    long count = 0;
    atom *atoms = nullptr;
    // A found command comes back as an atomarray; its atoms are joined with single spaces. An atom
    // that is neither a long nor a symbol would leave just its space.
    atomarray_getatoms((t_atomarray *)result.value.obj, &count, &atoms);
    std::ostringstream out;
    for (long i = 0; i < count; i++) {
        out << (i ? " " : "");
        if (atoms[i].type == ATOM_LONG)
            out << atoms[i].value.integer;
        else if (atoms[i].type == ATOM_SYM)
            out << atoms[i].value.sym->name;
    }
    return out.str();
}

}  // namespace

TEST_F(KivReceiver, KeyCommandsAreDefinedPerContextAndKey)
{
    // Definitions take the key first and then the context, while the instructions and both lookups
    // take the context first. Swapping them would file the command under the wrong pair. The
    // "kivobj.ctx" context keeps these entries apart from commands of other contexts.
    send("definecommand", {Sy("a"), Sy("kivobj.ctx"), Sy("insertobj"), Sy("kivobj.first")});
    send("definecommand", {Sy("a"), Sy("kivobj.ctx"), Sy("insertobj"), Sy("kivobj.second"), L(3)});
    send("definecommand", {Sy("b"), Sy("kivobj.ctx"), Sy("nothing")});
    send("definecommand", {Sy("c"), Sy("kivobj.ctx")});  // too short: ignored
    send("definecommandinstructions", {Sy("kivobj.ctx"), Sy("b"), Sy("Does nothing")});
    // No command is defined for "z", so its instructions are dropped and the lookup below answers
    // the empty symbol.
    send("definecommandinstructions", {Sy("kivobj.ctx"), Sy("z"), Sy("Undefined")});

    // For key "a" the record reads 2 because the second definition has two arguments,
    // kivobj.second and 3. Key "b" has a selector alone and so starts with 0. A short call, an
    // unknown context and an undefined key all answer the empty symbol.
    struct Case {
        const char *selector;
        std::vector<atom> args;
        const char *answer;
    } cases[] = {
        // The record: argument count, 0, the selector and its arguments; the
        // second definition of a key replaces the first.
        {"lookupcommand", {Sy("kivobj.ctx"), Sy("a")}, "2 0 insertobj kivobj.second 3"},
        {"lookupcommand", {Sy("kivobj.ctx"), Sy("b")}, "0 0 nothing"},
        {"lookupcommand", {Sy("kivobj.ctx"), Sy("c")}, "sym ''"},
        {"lookupcommand", {Sy("kivobj.other"), Sy("a")}, "sym ''"},
        {"lookupcommand", {Sy("kivobj.ctx")}, "sym ''"},
        {"lookupcommandinstructions", {Sy("kivobj.ctx"), Sy("b")}, "sym 'Does nothing'"},
        {"lookupcommandinstructions", {Sy("kivobj.ctx"), Sy("a")}, "sym ''"},
        {"lookupcommandinstructions", {Sy("kivobj.ctx"), Sy("z")}, "sym ''"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " " + std::to_string(c.args.size()));
        EXPECT_EQ(lookup(c.selector, c.args), c.answer);
    }
}
