// The records behind kiv/jundo.h, shared by the undo manager and its editor
// log (jundo.cpp, jundo_log.cpp). Main thread only.

#pragma once

#include "kiv/defer.h"
#include "kiv/jundo.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct _invocation {
    object *target = nullptr;  // the edit controller that recorded it
    symbol *message = nullptr;
    std::vector<atom> args;  // object atoms are owned
};

struct _undoable_command {
    std::string name;
    int64_t serial = 0;                // 0 until pushed or read from a log
    std::deque<t_invocation *> dos;    // sent first to last to redo
    std::deque<t_invocation *> undos;  // sent first to last to undo
};

struct _undomanager {
    object *owner = nullptr;                     // the edit controller
    std::deque<t_undoable_command *> undostack;  // top first
    std::deque<t_undoable_command *> redostack;  // top first
    int64_t lastserial = 0;
    int64_t baseserial = 0;  // the state below the whole undo stack
    t_undoable_command *context = nullptr;
    t_qelem *logtask = nullptr;
    unsigned char insideundo = 0;
    unsigned char insideredo = 0;
    char restoring = 0;
};
