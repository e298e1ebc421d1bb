/* Parameters as other code and externals reach them: whether an object is a
   parameter and how it stands, its value as text and text as a value, one
   piece of its information by code, the host it runs in, and the host's
   user-interface colours by name. The functions take the owner object (the
   object with "parameter_enable" on); a null or non-parameter object gives
   the failure answer each one states. Main thread unless said otherwise. */
#ifndef KIV_PARAMETER_H
#define KIV_PARAMETER_H

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _dictionary t_dictionary;

/* Information codes of object_parameter_getinfo / object_parameter_setinfo. */
enum {
  PARAM_INFO_MVAL = 0,
  PARAM_INFO_LONGNAME = 4,
  PARAM_INFO_NONE = 19,
  PARAM_INFO_DEVICESTATE = 35,
  PARAM_INFO_COUNT = 38
};

/* What object_parameter_notify hands its caller: the information code of
   the changed attribute (-1 for none) and its value as new atoms, which the
   caller frees. */
typedef struct _parameter_notify_data {
  int64_t code;
  int64_t count;
  atom *atoms;
} t_parameter_notify_data;

/* Makes the class parameter-capable: adds "parameter_enable". 0. */
KIV_EXPORT long class_parameter_init(kivclass *c);
/* Adds message name to a parameter-capable class through a wrapper that
   hands the value on to the parameter: the variable part holds a wrapper
   (flags 4), a pre method (flags 1), a post method (flags 2), then up to 7
   argument types ended by 0; flags 0x8000 installs m itself. 0, -2 without
   a class. */
KIV_EXPORT long class_parameter_addmethod(kivclass *c, method m, const char *name, long flags, ...);
/* The wrappers for int, float and any other message: the real method, and
   with parameter mode on the pre and post methods or, without a post method,
   the value set as the object's "valueof". Any thread. */
KIV_EXPORT long parameter_default_int(object *x, int64_t n);
KIV_EXPORT long parameter_default_float(object *x, double f);
KIV_EXPORT long parameter_default_anything(object *x, symbol *s, long argc, atom *argv);
/* For a new object of a parameter-capable class: parks the box's saved
   parameter settings for the parameter object (type: the class's default
   type). 0, -1 when the object has no extension. */
KIV_EXPORT long object_parameter_alloc(object *x);
KIV_EXPORT long object_parameter_init(object *x, long type);
/* Detaches the object from its parameter object and deletes "valueof". 0. */
KIV_EXPORT long object_parameter_free(object *x);
/* For an owner's notify method: 1 and pnd filled when the notification is a
   change of its parameter (attribute or device state), else 0. */
KIV_EXPORT long object_parameter_notify(object *x, symbol *s, symbol *msg, object *sender,
                                        void *data, t_parameter_notify_data *pnd);
/* Asks the hub for the host's focus: 0, -1 without parameter mode or hub. */
KIV_EXPORT long object_parameter_wants_focus(object *x);
/* The host's context menu items for an automated parameter (*items null
   when there are none) and the action of the chosen one. */
KIV_EXPORT void object_parameter_getcontextmenuitems(object *x, void **items, long a, long b,
                                                     long c);
KIV_EXPORT void object_parameter_contextaction(object *x, long item);

/* Sets or gets the value by kind: 0 from a normalised position, 1 from a
   real value, 2 get, 3 and 4 the same as 0 and 1 without telling the owner.
   0, or -1 for a normalised position of a Blob or File parameter and for a
   conversion made while the parameter tells its owner. Any thread. */
KIV_EXPORT long object_parameter_value_set(object *x, long kind, double *normalised, double *real,
                                           char blob_change);
/* The automation value (which 1), nothing (which 2) or the linear value
   (other), as a position (representation 0), real value (2) or as it is. 0. */
KIV_EXPORT long object_parameter_value_get(object *x, long which, long representation, double *out);
/* Sets the value from atoms; the no-notify variant does not tell the owner.
   The result of the set. Any thread. */
KIV_EXPORT long object_parameter_value_setvalueof(object *x, long ac, atom *av, char blob_change);
KIV_EXPORT long object_parameter_value_setvalueof_nonotify(object *x, long ac, atom *av,
                                                           char blob_change);
/* An owner whose value changed by itself hands it to its parameter. 0. */
KIV_EXPORT long object_parameter_value_changed(object *x, char blob_change);
KIV_EXPORT long object_parameter_value_changed_nonotify(object *x, char blob_change);

/* True when "parameter_enable" is on and the object holds a parameter. */
KIV_EXPORT long object_parameter_is_parameter(object *x);
/* True for a Float, Int or Enum parameter with a place in the hub's
   automation table and visibility "Automated and Stored". */
KIV_EXPORT long object_parameter_is_automated(object *x);
/* Its "parameter_order"; 0 for a non-parameter. */
KIV_EXPORT long object_parameter_get_order(object *x);
/* True once it is registered in its hub's name table. */
KIV_EXPORT long object_parameter_is_initialized(object *x);
/* The coded attribute of its parameter as new atoms (*ac, *av: the caller's
   pair, allocated when *av is null); -1 for a code without attribute, a
   non-parameter or, for the device state, no hub. */
KIV_EXPORT long object_parameter_getinfo(object *x, long code, long *ac, atom **av);
/* Sets the coded attribute from the atoms: the setter's answer; 0 without
   change for a read-only attribute; -1 for code 35, no atoms, a
   non-parameter or a code without attribute. */
KIV_EXPORT long object_parameter_setinfo(object *x, long code, long ac, atom *av);
/* Its "valueof" as new atoms the caller frees. */
KIV_EXPORT long object_parameter_value_getvalueof(object *x, long *ac, atom **av);
/* Makes the present value the initial value: 0, -1 when parameter mode is
   off (a null object answers 0). */
KIV_EXPORT long object_parameter_current_to_initial(object *x);
/* Applies the dictionary's attribute values to the object; 0. */
KIV_EXPORT long object_parameter_dictionary_process(object *x, t_dictionary *d);
/* The host the object runs in, told by its plug device's class. */
KIV_EXPORT long object_parameter_is_in_kivtilde(object *x);
KIV_EXPORT long object_parameter_is_in_Tarsk(object *x);

/* The text of a linear value: 0 with the new 256-byte text in *out (the
   caller frees it), -1 when parameter mode is off. Any thread. */
KIV_EXPORT long object_parameter_string_get(object *x, char **out, double linear);
/* The value of a text by the parameter's type and unit style: 0, -1 when
   parameter mode is off. Any thread. */
KIV_EXPORT long object_parameter_stringtovalue(object *x, double *out, const char *text);

/* The host's colour of that name as red, green, blue, alpha: the host's own
   when it sent one, else the built-in one; 0, or -1 for an unknown name. */
KIV_EXPORT long object_parameter_color_get(object *x, symbol *name, double *rgba);
/* Attribute attrname of class c follows the host colour colorname: its
   named default "<class>_<attribute>" takes the host's colour now and at
   every change. 0. */
KIV_EXPORT long class_parameter_register_default_color(kivclass *c, symbol *attrname,
                                                       symbol *colorname);
/* Applies the built-in colours as if the host had sent them. */
KIV_EXPORT void param_global_initializecolors(void);

KIV_END_C

#endif
