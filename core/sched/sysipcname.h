// Names of POSIX semaphores and shared-memory objects: the form the platform
// wants ("/name", no other '/') and whether an existing object of that name
// is our own to replace. Used by syssem and sysshmem.
#pragma once

#include <string>

// "/name" for "name" or "/name"; empty for an empty name, one with another
// '/', or one too long for the platform.
std::string ipcname_posix(const char *name);

// 1: nothing of that name exists; 0: it exists and belongs to the effective
// user; -1: it belongs to someone else. The prefix is "sem." for semaphores.
int ipcname_owner(const std::string &posix_name, const char *prefix);
