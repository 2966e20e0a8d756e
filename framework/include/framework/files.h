// File attributes and file system changes.
#pragma once

// The system routines and names of this subject come from the backend's system interface.
#include "framework/sdk.h"

// Removes the link (a symbolic link or a junction) at path itself, never what it leads to.
// FALSE when nothing was removed: no link stands there, or the system cannot remove it without
// reaching through it (Wine, for a Linux symbolic link).
BOOL RemoveLink(const char* path);
