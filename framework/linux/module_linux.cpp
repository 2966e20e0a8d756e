#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "framework/module.h"
#include "framework/resources.h"
#include "icon_store.h"

namespace {

// The target of /proc/self/exe, read again with more room while it fills the buffer; the
// kernel gives at most PATH_MAX - 1 bytes, so the first read holds any path it can report.
// Empty when it cannot be read.
std::string ExecutableLink() {
    for (std::size_t room = PATH_MAX; room <= 16 * PATH_MAX; room *= 2) {
        std::string path(room, '\0');
        const ssize_t length = readlink("/proc/self/exe", path.data(), room);
        if (length <= 0) return {};
        if (static_cast<std::size_t>(length) < room) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
    }
    return {};
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return 0;
    const std::string path = ExecutableLink();
    const size_t kept = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, path.data(), kept);
    buffer[kept] = '\0';
    // As the system does, a cut path gives the whole size, so the caller can tell.
    return kept < path.size() ? size : static_cast<DWORD>(kept);
}

HICON LoadIconA(HINSTANCE module, const char* name) {
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    const IconResource* resource = FindIconResource(module, id);
    return resource != nullptr ? framework::backend::SharedIcon(*resource) : nullptr;
}
