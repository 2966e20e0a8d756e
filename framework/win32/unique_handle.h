// A kernel handle that is closed when its owner goes.
#pragma once

#include <memory>

#include "framework/sdk.h"

namespace framework::backend {

struct KernelHandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueKernelHandle = std::unique_ptr<void, KernelHandleCloser>;

// Opens path itself, not what a link there leads to, where the system can tell them apart;
// a folder too. Empty when it cannot be opened.
inline UniqueKernelHandle OpenWithoutFollowing(const char* path, DWORD access) {
    const HANDLE handle = CreateFileA(
        path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return UniqueKernelHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace framework::backend
