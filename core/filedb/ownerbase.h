// What every category owner of the file browser shares: the record of its
// attributes (the first fields of each owner), the making of an owner class
// with those attributes and the protocol's messages, the bounded copy into
// an answer buffer, and the tab dictionaries. Main thread only.

#pragma once

#include "core/internal/filedb.h"

#include "kiv/object.h"
#include "kiv/types.h"

#include <cstddef>
#include <string>
#include <vector>

struct _dictionary;

// The attributes, in the order every owner's record starts with.
struct owner_attrs {
    object ob;
    long rowheight;
    long detailsheight;
    symbol *label;
    symbol *description;
    symbol *omnistring;
    symbol *prefix;
    symbol *kind;
    char multiselect;
    char finalized;
};

// One protocol message of an owner class.
struct owner_message {
    const char *name;
    method fn;
};

// An attribute of one owner class beyond the shared ones.
struct owner_attr {
    const char *name;
    const char *type;
    long offset;
};

// Makes and registers in "nobox" an owner class with the shared attributes,
// its own, "createpreviewcomponent" (no preview) and the messages, and registers its constructor under the key.
kivclass *ownerbase_makeclass(const char *name, long size, method make, method release,
                              const std::vector<owner_message> &messages, const char *key,
                              const std::vector<owner_attr> &attrs = {});
// Fills the shared attributes of a new owner.
void ownerbase_setattrs(owner_attrs *x, long rowheight, long detailsheight, const char *label,
                        const char *description, const char *omnistring, const char *kind,
                        char multiselect);
// The conditions categoryowner_likefilter and categoryowner_pathfilter write,
// for the owners that copy them into buffers of their own.
std::string categoryowner_likecondition(const char *column, symbol *text, long flags);
std::string categoryowner_pathcondition(long showfactory);
// Copies the text into the buffer, cut to fit; the buffer.
char *ownerbase_copy(char *buffer, size_t size, const std::string &text);
// A filter-tab dictionary: "All" first, then one tab a label, each with its
// "subcategories" when given; "defaultvalue" 0.
struct _dictionary *ownerbase_tabs(const std::vector<std::string> &labels,
                                   const std::vector<std::vector<std::string>> *subcategories);
// The "category" (or other) symbol of a selection dictionary, or the fallback.
symbol *ownerbase_selection(struct _dictionary *selection, const char *key, symbol *fallback);
// Text made safe to place into the details pane's markup.
std::string ownerbase_markupescape(const char *text);
// The file name cut at its last dot.
std::string ownerbase_withoutsuffix(const char *name);

// The check box of an owner's option and its comment, made in the patcher at
// the rectangle's corner on first layout and attached to the owner; later
// layouts only set the box to the value.
void ownerbase_optioncontrol(object *patcher, const double *rect, const char *label, long value,
                             object **check, object **comment, object *owner);
// The value a check box holds (0 without one).
long ownerbase_getcheck(object *check);
// The label beside step index of the audio owner's duration slider.
std::string audio_durationlabel(long index);

// The audio owner's hook record and audio_setpreviewhooks are in
// core/internal/filedb.h.
// What audio_setpreviewhooks set.
extern previewcomponent_hooks g_preview_hooks;
// The audio owner's preview patcher, null until its first preview component.
object *audio_previewpatcher(object *owner);

// The video owner's hook record and video_setpreviewhooks are in
// core/internal/filedb.h.
// What video_setpreviewhooks set.
extern moviepreview_hooks g_movie_hooks;

// The owner classes' definitions, each registered under its category key;
// the objects owner also gives the "kiv" object its "exportobjects".
void objects_categoryowner_init(long (*sethandler)(const char *, method));
// The "kiv" receiver's "exportobjects" alone.
void objects_categoryowner_sethandler(long (*sethandler)(const char *, method));
void plenko_categoryowner_init(void);
void plugin_categoryowner_init(void);
void morldsp_categoryowner_init(void);
void tovel_categoryowner_init(void);
void morlrvl_categoryowner_init(void);
void listowners_init(void);
void mediaowners_init(void);
