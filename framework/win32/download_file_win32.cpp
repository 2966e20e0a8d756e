// The download's file operations on Win32 file handles. A writer holds its file by opening
// it without sharing it, not even for deletion: no one can delete it until the handle is
// closed, which the system does when the process ends however it ends.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "backend/download_file.h"
#include "framework/files.h"

namespace framework::backend {

namespace {

constexpr std::chrono::milliseconds kTargetInUseWait{2000};

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The full path in UTF-16, as the handle's rename takes it; empty on failure.
std::wstring FullWidePath(const std::string& path) {
    const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), size) != size) return {};
    const DWORD fullSize = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (fullSize == 0) return {};
    std::wstring full(fullSize, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), fullSize, full.data(), nullptr);
    if (written == 0 || written >= fullSize) return {};
    full.resize(written);
    return full;
}

class Win32HeldFile final : public HeldFile {
public:
    explicit Win32HeldFile(UniqueHandle handle) : m_handle(std::move(handle)) {}

    bool Write(const char* data, std::size_t size) override {
        while (size > 0) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
            DWORD written = 0;
            if (!WriteFile(m_handle.get(), data, chunk, &written, nullptr) || written == 0) {
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    bool Flush() override { return FlushFileBuffers(m_handle.get()) != FALSE; }

    // Renamed through its own handle: a move by name would have to open it again, which its
    // own sharing forbids. The system never replaces a folder this way.
    bool MoveTo(const std::string& to, bool replace) override {
        const std::wstring target = FullWidePath(to);
        if (target.empty()) return false;
        const std::size_t nameBytes = target.size() * sizeof(wchar_t);
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = replace ? TRUE : FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(info->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
        // Another start reading the target (the settings-file reader shares it for reading
        // and writing, not for deletion) keeps it from being replaced for as long as it reads:
        // a moment, which the move waits out, within a bound.
        const auto deadline = std::chrono::steady_clock::now() + kTargetInUseWait;
        while (!SetFileInformationByHandle(m_handle.get(), FileRenameInfo, info,
                                           static_cast<DWORD>(buffer.size()))) {
            const DWORD error = GetLastError();
            if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
                IsFolder(to) || std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            Sleep(10);
        }
        return true;
    }

    // Marked for deletion through its own handle, and gone when the handle closes.
    void Remove() override {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(m_handle.get(), FileDispositionInfo, &disposition,
                                   sizeof(disposition));
        m_handle.reset();
    }

private:
    UniqueHandle m_handle;
};

}  // namespace

// CREATE_NEW fails where anything stands, a link included, so nothing is followed. A new file
// with normal attributes is never read-only. No sharing at all: this handle is the only one.
std::unique_ptr<HeldFile> CreateHeld(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32HeldFile>(UniqueHandle(handle));
}

// DeleteFileA never removes a folder, nor a file that a writer holds (a sharing violation).
// A read-only file is removed as well, as an unlink would: a leftover that cannot be removed
// would stay for ever.
bool RemoveUnlessHeld(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return false;
    }
    if (!SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    if (DeleteFileA(path.c_str())) return true;
    SetFileAttributesA(path.c_str(), attributes);
    return false;
}

std::uint32_t ProcessId() { return GetCurrentProcessId(); }

}  // namespace framework::backend
