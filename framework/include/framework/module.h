// The running program's module: its file path and its resources.
#pragma once

// GetModuleFileNameA, LoadIconA and MAKEINTRESOURCEA come from the backend's system interface.
#include "framework/sdk.h"
#include "framework/types.h"

// The module that holds the program's resources.
HINSTANCE AfxGetResourceHandle();

// The running executable's whole path as GetModuleFileNameA gives it, read again with more room
// while it does not fit, never cut; empty when it cannot be read at all.
CString ModuleFilePath();
