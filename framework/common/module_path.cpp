#include <algorithm>

#include "framework/module.h"

CString ModuleFilePath() {
    // Most paths fit the classic limit at the first read.
    constexpr DWORD kFirstRoom = MAX_PATH;
    // The system's longest path is 32767 UTF-16 units, and one unit takes at most three bytes
    // in a narrow code page.
    constexpr DWORD kMostRoom = 3 * 32768;
    for (DWORD room = kFirstRoom;; room = std::min(room * 2, kMostRoom)) {
        CString path(room, '\0');
        // A path that does not fit comes back as the whole room; 0 when it cannot be read.
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), room);
        if (length < room) {
            path.resize(length);
            return path;
        }
        if (room == kMostRoom) return CString();
    }
}
