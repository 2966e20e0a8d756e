// The layer's own file routines on the system's handles.
#include "framework/files.h"
#include "unique_handle.h"

BOOL RemoveLink(const char* path) {
    if (path == nullptr) return FALSE;
    const framework::backend::UniqueKernelHandle link =
        framework::backend::OpenWithoutFollowing(path, DELETE);
    if (!link) return FALSE;
    // Only a handle on the link itself may be marked for deletion. Wine opens what a Linux
    // symbolic link leads to even when asked not to: that handle shows no reparse point, and
    // deleting through it would remove the target (a file, or an empty folder).
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!GetFileInformationByHandle(link.get(), &opened) ||
        (opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return FALSE;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition,
                                      sizeof(disposition));
}
