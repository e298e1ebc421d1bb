// Kernel-internal parts of the "kiv" receiver: its instance record, its
// start-up and the steps and state of start-up that the program's shells
// reach, the reply convention of the "get" messages and the handlers the
// message table (core/startup/kivobj_messages.inc) points at. The handlers live in
// kivobj.cpp (the receiver itself), kivtiming.cpp (scheduler and timing),
// kivoptions.cpp (options and registries), kivdoc.cpp (documents, files,
// windows and application commands), kivquery.cpp (queries, forwarding,
// services) and kivdiag.cpp (reports).
// Everything here runs on the thread that sends the message, without locks.

#pragma once

#include <string>

#include "kiv/kivobj.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <cstdint>

// The receiver's instance record; every field after the header is an
// attribute of the same name stored in place.
struct t_kiv {
    object ob;
    object *activewindow;
    object *activenonfloatingwindow;
    int64_t eventinterval;
    symbol *fontpanelfontname;
    float fontpanelfontsize;
    double mixerlatency;
    double mixerramptime;
    double fontpanelfontcolor[4];
    int64_t locked;
    char fontpanelfontface;
    char mixerparallel;
    char mixerasyncmode;
    char mixergbitmode;
    char openkivzip;
    char scrollbarmode;
    char quitting;
    char isruntime;
};

// Start-up of the receiver: the classes, the instance bound to "kiv", the
// placeholder bound to "ravlen" and "rvl". Called once by kiv_startup.
void m_obj_init(void);

// The receiver bound to "kiv", or null before m_obj_init.
t_kiv *kivobj_get(void);

// Puts a subsystem's handler in place of the entry a message already has, so
// the message keeps its place, its argument types and its marks. Returns
// non-zero when no such message is registered.
long kivobj_sethandler(const char *selector, method handler);
// The same for a message that takes exactly the one argument type `type`;
// non-zero, and nothing changed, when the message takes other types.
long kivobj_sethandler_oftype(const char *selector, method handler, long type);

// The terms "definejargon" stored, with their explanations, or null before
// the first (kivquery.cpp). Main thread.
t_dictionary *kivobj_jargon(void);

// The document "openfilefront" opened under that name while it lives, or
// null (kivfiles.cpp).
object *kivobj_openfrontdocument(symbol *name);

// The reply of the "get" messages: one "int" or "float" atom sent by typed
// dispatch to the thing of `receiver`; nothing at all when it is unbound.
void kivobj_reply_long(symbol *receiver, int64_t value);
void kivobj_reply_float(symbol *receiver, double value);
// The same with a selector and no atoms ("getsystem" answers "linux").
void kivobj_reply_message(symbol *receiver, symbol *selector);

// ---- Start-up's own state and steps, reached by the program's shells (the
// patcher program's and the run-only one's) and by the key objects ----

// The outlets of the first "key" and "keyup" objects (ASCII, key code,
// modifiers, Unicode), set by their classes; all null while none exists.
extern void *g_key_outlets[4];
extern void *g_keyup_outlets[4];

// The run-only program's start-up order, which kiv_startup runs in place of
// its own once the program chose the run-only build; registered when the
// library loads.
void startup_setrunonlyorder(long (*order)(void));

// The program itself binds the externals' stub library with the first
// external's load, so that a run without externals never loads it; every
// other client of kiv_startup (a host, a test) finds it bound once
// kiv_startup returns, as it finds the rest of the kernel. Called before
// kiv_startup.
void startup_bindstubonfirstexternal(void);

// Steps both start-up orders share: the start-up files of the application's
// folder of that name and of the packages' folders; the host's plug-in path
// function ("##setplugpath##") when one is bound; the version line on the
// console; the interface language on the debug output; the audio
// framework's classes handed to the class registry, so that the framework is
// loaded (ad_load) by the first lookup of one of them, or when the box name
// space is listed, rather than at every start.
void startup_load_folders(const char *name);
void startup_setplugpath(void);
void startup_versionline(void);
void startup_languageline(void);
void startup_deferaudio(void);

// The preferences' steps that both start-up orders run (defined in
// core/prefs, which start-up stands on): the handlers of the preference
// messages attached to the receiver; the simple-preferences dictionary read;
// the preferences file read into the receiver, its defaults when the file
// cannot be read (0, or the error of finding the preferences folder).
void preferences_kivhandlers(void);
void simpleprefs_init(void);
long preferences_preload(void);

// Finds the outlet layer's overflow record, so stackouch can name the object
// involved. Once, during start-up, before any patcher runs (alert.cpp).
void alert_init(void);

// The one-shot requests of wind_nocancel and wind_advise_disablesave, read
// and cleared by the window close code (alert.cpp).
bool wind_nocancel_take(void);
bool wind_disablesave_take(void);

// Opens the program's own collective when there is one and queues the
// opening of its patchers at low priority (appcollective.cpp).
void appcollective_open(void);

// Handlers of the message table.
void *kiv_nothing(t_kiv *x);
void *kiv_dbdeprecated(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_dbreset(t_kiv *x);

// kivtiming.cpp
void *kiv_set(t_kiv *x, double ms);
void *kiv_interval(t_kiv *x, double ms);
void *kiv_sendinterval(t_kiv *x, symbol *receiver);
void *kiv_preempt(t_kiv *x, int64_t on);
void *kiv_lockoverdrive(t_kiv *x, long v);
void *kiv_unlockoverdrive(t_kiv *x, long v);
void *kiv_checkpreempt(t_kiv *x, symbol *receiver);
void *kiv_seteventinterval(t_kiv *x, int64_t ms);
void *kiv_geteventinterval(t_kiv *x, symbol *receiver);
void *kiv_setslop(t_kiv *x, double slop);
void *kiv_getslop(t_kiv *x, symbol *receiver);
void *kiv_setpollthrottle(t_kiv *x, int64_t n);
void *kiv_getpollthrottle(t_kiv *x, symbol *receiver);
void *kiv_setqueuethrottle(t_kiv *x, int64_t n);
void *kiv_getqueuethrottle(t_kiv *x, symbol *receiver);
void *kiv_setsysqelemthrottle(t_kiv *x, int64_t n);
void *kiv_getsysqelemthrottle(t_kiv *x, symbol *receiver);
void *kiv_refreshrate(t_kiv *x, double rate);
void *kiv_getrefreshrate(t_kiv *x, symbol *receiver);
void *kiv_enablerefresh(t_kiv *x, int64_t on);
void *kiv_getenablerefresh(t_kiv *x, symbol *receiver);
void *kiv_usecontext(t_kiv *x, int64_t on);
void *kiv_setcontext(t_kiv *x, int64_t n);
void *kiv_takedump(t_kiv *x);
void *kiv_printqueue(t_kiv *x);

// kivquery.cpp
void *kiv_getversion(t_kiv *x, symbol *receiver);
void *kiv_getsystem(t_kiv *x, symbol *receiver);
void *kiv_getarch(t_kiv *x, symbol *receiver);
void *kiv_getruntime(t_kiv *x, symbol *receiver);
void *kiv_system(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_runtime(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_midi(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_midilist(t_kiv *x);
void *kiv_midisetup(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_kivwindow(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_sendattr(t_kiv *x, symbol *attr, symbol *receiver);
void *kiv_sendtonamed(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_dspstatus(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_db_enable(t_kiv *x, int64_t on);
void *kiv_definejargon(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_killjargon(t_kiv *x);
void *kiv_getpattr_separator(t_kiv *x);
void *kiv_copysupportinfotoclipboard(t_kiv *x);
void *kiv_launchbrowser(t_kiv *x, symbol *s, long argc, atom *argv);
// Whether an address may go to the desktop's opener: a web page (http or
// https) or a file inside the documentation folders.
bool kivdoc_isopenableaddress(const std::string &name);
void *kiv_openfile(t_kiv *x, symbol *name, symbol *file, int64_t path);
void *kiv_openfilefront(t_kiv *x, symbol *name, symbol *file, int64_t path);
void *kiv_closefile(t_kiv *x, symbol *name);
void *kiv_open(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_htmlref(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_dictionarytosignedtext(t_kiv *x, const char *key, t_dictionary *d, t_handle out);
void *kiv_signedtexttodictionary(t_kiv *x, const char *key, const char *text, long length,
                                 t_dictionary **out);

// kivoptions.cpp
void *kiv_setoption(t_kiv *x, symbol *, long argc, atom *argv);
void *kiv_kivinwmenu(t_kiv *, int64_t v);
void *kiv_notypeinfo(t_kiv *, int64_t v);
void *kiv_setdefaultpatcherwidth(t_kiv *, int64_t v);
void *kiv_getdefaultpatcherwidth(t_kiv *, symbol *receiver);
void *kiv_setdefaultpatcherheight(t_kiv *, int64_t v);
void *kiv_getdefaultpatcherheight(t_kiv *, symbol *receiver);
void *kiv_setmirrortoconsole(t_kiv *, int64_t v);
void *kiv_getmirrortoconsole(t_kiv *, symbol *receiver);
void *kiv_autoboxedit(t_kiv *x, int64_t v);
void *kiv_getautoboxedit(t_kiv *x, symbol *receiver);
void *kiv_selecttextonclick(t_kiv *x, int64_t v);
void *kiv_getselecttextonclick(t_kiv *x, symbol *receiver);
void *kiv_fixwidthratio(t_kiv *, double v);
void *kiv_getfixwidthratio(t_kiv *, symbol *receiver);
void *kiv_getimportfontscale(t_kiv *, symbol *receiver);
void *kiv_getenablepathcache(t_kiv *, symbol *receiver);
void *kiv_useslowbutcompletesearching(t_kiv *, int64_t v);
void *kiv_sortpatcherdictonsave(t_kiv *, int64_t v);
void *kiv_setdlgtofilepath(t_kiv *, int64_t v);
void *kiv_getsetdlgtofilepath(t_kiv *, symbol *receiver);
void *kiv_userprefcfminstall(t_kiv *, int64_t v);
void *kiv_disablecfmobjects(t_kiv *, int64_t v);
void *kiv_setdefaultscrollbarwidth(t_kiv *, int64_t v);
void *kiv_lowprioritycollectives(t_kiv *, int64_t v);
void *kiv_safemode(t_kiv *, int64_t v);
void *kiv_showstylemap(t_kiv *, int64_t v);
void *kiv_testing_dialogsuppress(t_kiv *, int64_t v);
void *kiv_boxcolor(t_kiv *, int64_t index, int64_t r, int64_t g, int64_t b, int64_t save);
void *kiv_getboxcolor(t_kiv *, int64_t index, symbol *receiver);
void *kiv_setremotelessonurl(t_kiv *, symbol *url);
void *kiv_setdialogpath(t_kiv *, symbol *key, symbol *fullname);
void *kiv_fileformat(t_kiv *, symbol *, long argc, atom *argv);
void *kiv_objectfile(t_kiv *, symbol *class_name, symbol *file_name, symbol *help_name);
void *kiv_oblist(t_kiv *x, symbol *category, symbol *class_name, symbol *extra);
void *kiv_fontinfo(t_kiv *, int64_t number, symbol *name);
void *kiv_definesniffer(t_kiv *, symbol *, long argc, atom *argv);
void *kiv_definekind(t_kiv *, symbol *, long argc, atom *argv);
void *kiv_dumpkinds(t_kiv *);
void *kiv_setsearchpath(t_kiv *, symbol *s, long argc, atom *argv);
void *kiv_setsearchpath_nonrecursive(t_kiv *, symbol *s, long argc, atom *argv);
void *kiv_sethelppath(t_kiv *, symbol *folder);
void *kiv_definecommand(t_kiv *, symbol *, long argc, atom *argv);
long kiv_lookupcommand(t_kiv *, symbol *, long argc, atom *argv, atom *result);
void *kiv_definecommandinstructions(t_kiv *, symbol *, long argc, atom *argv);
long kiv_lookupcommandinstructions(t_kiv *, symbol *, long argc, atom *argv, atom *result);

// kivfiles.cpp (with kiv_openfile, kiv_openfilefront and kiv_closefile above)
void *kiv_notify(t_kiv *x, symbol *s, symbol *msg, void *sender, void *data);

// kivlists.cpp
void *kiv_recentfile(t_kiv *x, symbol *type, symbol *fullpath, int64_t when);
void *kiv_sendrecentlist(t_kiv *x, symbol *receiver);
void *kiv_sendrecentprojectlist(t_kiv *x, symbol *receiver);
long kiv_loadbangsuspend(t_kiv *x, symbol *s, long argc, atom *argv, atom *result);
long kiv_loadbangresume(t_kiv *x, symbol *s, long argc, atom *argv, atom *result);
void *kiv_openakvd(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_reveal_resources(t_kiv *x, symbol *s, long argc, atom *argv);
// Shows the folder (a full name) in the file manager, through the
// "workspace" service when this build has one; 0, or -1.
long kiv_revealfolder(const char *full);

// kivdoc.cpp
void *kiv_quit(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_quitnow(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_clean(t_kiv *x);
void *kiv_movecursor(t_kiv *x, int64_t high, int64_t low);
void *kiv_addfiletosearchpath(t_kiv *x, symbol *name);
void *kiv_removefilefromsearchpath(t_kiv *x, symbol *name);
void *kiv_makeakvd(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_checkpatcherversion(t_kiv *x, long major);
void *kiv_pupdate(t_kiv *x, int64_t x_position, int64_t y_position);
void *kiv_hidecursor(t_kiv *x);
void *kiv_showcursor(t_kiv *x);
void *kiv_removefiles_from_duskfold(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_newtable(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_showdoc(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_editor(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_listeditors(t_kiv *x, void *menu, void *context);
void *kiv_listskinfiles(t_kiv *x, void *menu, void *context);
void *kiv_opendoc(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_supportpage(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_communitypage(t_kiv *x, symbol *s, long argc, atom *argv);
void *kiv_resume(t_kiv *x, symbol *s, long argc, atom *argv);

// kivdiag.cpp
void *kiv_debugon(t_kiv *x, int64_t on);
void *kiv_debugbreak(t_kiv *x);
void *kiv_crash(t_kiv *x);
void *kiv_size(t_kiv *x);
void *kiv_counter(t_kiv *x);
void *kiv_reset(t_kiv *x);
void *kiv_paths(t_kiv *x);
void *kiv_sendapppath(t_kiv *x, symbol *receiver);
void *kiv_dumppathcache(t_kiv *x);
void *kiv_pathtest(t_kiv *x, symbol *name, int64_t ignored);
void *kiv_printsymvalue(t_kiv *x, symbol *s);
void *kiv_formats(t_kiv *x);
void *kiv_test2floats(t_kiv *x, double f1, double f2);
void *kiv_test3floats(t_kiv *x, double f1, double f2, double f3);
void *kiv_test4floats(t_kiv *x, double f1, double f2, double f3, double f4);
void *kiv_test5floats(t_kiv *x, double f1, double f2, double f3, double f4, double f5);
void *kiv_goto(t_kiv *x, int64_t month, int64_t day, int64_t year);
void *kiv_mempagetest(t_kiv *x);
void *kiv_mempagealign(t_kiv *x, int64_t on);
void *kiv_within_freeobject(t_kiv *x);
void *kiv_findertest(t_kiv *x);
void *kiv_externs(t_kiv *x);
void *kiv_printproperty(t_kiv *x, symbol *class_name, symbol *property);
void *kiv_testdialog(t_kiv *x, symbol *prompt, symbol *text);
void *kiv_editmenustatus(t_kiv *x);
void *kiv_collectiontest(t_kiv *x);
void *kiv_membench(t_kiv *x);
void *kiv_reportnonfactoryexternals(t_kiv *x);
void *kiv_dumpxpcolls(t_kiv *x, int64_t on);
