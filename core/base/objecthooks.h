// The object interface the value layer (core/values) uses: the symbols,
// atoms and containers there are objects and hold objects, but stand below
// the object layer (core/objects), which fills this record when libkiv.so
// loads, before any other code of the library runs. The containers reach a
// held object only through these entries (to free, clone, name, notify or
// message it) and make their classes through class_make. Entries are written
// once at load and only read afterwards: no lock.

#pragma once

#include "kiv/types.h"

#include <cstddef>

struct atom;

// One message of a value class: every message is a direct call.
struct ContainerMessage {
    const char *name;
    method function;
};

// Options of a value class.
enum : unsigned {
    kContainerRegister = 1,  // register the class in "nobox" at once
    kContainerNoZero = 2,    // instances are not cleared when allocated
    kContainerPooled = 4,    // instances come from the block pool: made by the thousand
};

struct object_interface {
    // ---- Classes ----
    // A class with a "cant" constructor, the free method and the messages,
    // with the options; null when the class cannot be made.
    kivclass *(*class_make)(const char *name, method constructor, method destructor, long size,
                            const ContainerMessage *messages, size_t count, unsigned options);
    // The dictionary's messages that copy an attribute of an object into it
    // and back ("appendattribute", "getattribute"), kept in its message
    // table among its own.
    method dictionary_appendattribute;
    method dictionary_getattribute;
    // A new binary message buffer of the old interface's class (made on
    // first use); null when memory runs out.
    void *(*binbuf_alloc)(void);

    // ---- Instances ----
    // A new instance of c with its header set; null when memory runs out.
    object *(*alloc)(kivclass *c);
    // The release of an object and its class's free method; an error code
    // for what is not an object.
    long (*free)(void *x);
    // An object kept inside its owner's block (the dictionary's hash table),
    // set up and released with the owner.
    void (*embed)(object *x, kivclass *c);
    void (*free_embedded)(object *x);
    // A copy through the class's "object_clone" (null when it has none), and
    // the copy of a string-like object's header and text.
    void *(*clone)(object *x);
    object *(*clone_generic)(object *x);
    // An object's class and its name; null for what is not an object.
    kivclass *(*class_of)(void *x);
    symbol *(*classname)(void *x);

    // ---- Messages ----
    // The clients attached to x hear the message.
    long (*notify)(void *x, symbol *message, void *data);
    // The function of a message of x's class, null when it has none.
    method (*getmethod)(void *x, symbol *selector);
    // Calls a message of x with up to eight words; null when it has none.
    void *(*method_imp)(void *x, symbol *selector, void *a1, void *a2, void *a3, void *a4, void *a5,
                        void *a6, void *a7, void *a8);
    // A message without arguments through the class's entry, the answer
    // as it comes (the string object's "getptr").
    void *(*callmessage)(object *x, symbol *selector);
    // The atoms of an object's value and of one of its attributes, in a
    // block the caller frees.
    long (*getvalueof)(void *x, long *count, atom **atoms);
    long (*attr_getvalueof)(void *x, symbol *name, long *count, atom **atoms);
};

// The record the object layer fills; every entry null until it does.
extern object_interface g_object_interface;
