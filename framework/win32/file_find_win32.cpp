// The folder reading of the file finder on FindFirstFileA/FindNextFileA. The system hands over
// the first entry when the search starts; it is kept until the first read takes it.
#include <string>
#include <utility>

#include "backend/file_find.h"
#include "framework/files.h"
#include "unique_handle.h"

namespace framework::backend {

namespace {

// The path the system resolves an open handle to, every link on the way followed; empty when
// it cannot tell.
std::string FinalPath(HANDLE handle) {
    std::string path(MAX_PATH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleA(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(length, '\0');  // too small: length is the room needed
    }
    return {};
}

class FindReader final : public FolderReader {
public:
    FindReader(HANDLE opened, const WIN32_FIND_DATAA& firstEntry, std::string prefix)
        : m_find(opened), m_first(firstEntry), m_prefix(std::move(prefix)) {
        if (const UniqueKernelHandle folder = OpenWithoutFollowing((m_prefix + ".").c_str(), 0)) {
            m_folderResolved = FinalPath(folder.get());
            if (!m_folderResolved.empty() && m_folderResolved.back() != '\\') {
                m_folderResolved += '\\';
            }
        }
    }
    ~FindReader() override { FindClose(m_find); }
    FindReader(const FindReader&) = delete;
    FindReader& operator=(const FindReader&) = delete;

    bool Next(FolderEntry& entry) override {
        WIN32_FIND_DATAA read{};
        if (!m_firstTaken) {
            read = m_first;
            m_firstTaken = true;
        } else if (!::FindNextFileA(m_find, &read)) {
            return false;
        }
        entry.name = read.cFileName;
        entry.attributes = AttributesOf(read);
        return true;
    }

private:
    // A link or junction to a folder is not a folder of this tree: whoever walks the tree must
    // not go through it into the folder it points at.
    DWORD AttributesOf(const WIN32_FIND_DATAA& entry) const {
        DWORD attributes = entry.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && LeadsElsewhere(entry.cFileName)) {
            attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
        }
        return attributes;
    }

    // Whether the entry resolves to something other than itself: a link that the system shows
    // as a plain file, as Wine shows a Linux symbolic link to a file. Deleting it as a file
    // would delete its target.
    bool LeadsElsewhere(const std::string& name) const {
        if (m_folderResolved.empty() || name == "." || name == "..") return false;
        const UniqueKernelHandle opened = OpenWithoutFollowing((m_prefix + name).c_str(), 0);
        if (!opened) return false;
        const std::string resolved = FinalPath(opened.get());
        return !resolved.empty() && resolved != m_folderResolved + name;
    }

    HANDLE m_find;
    WIN32_FIND_DATAA m_first;
    bool m_firstTaken = false;
    std::string m_prefix;          // the folder part of the pattern
    std::string m_folderResolved;  // the folder's final path with a separator; empty if unknown
};

}  // namespace

std::unique_ptr<FolderReader> OpenFolder(const std::string& pattern, const std::string& prefix) {
    WIN32_FIND_DATAA first{};
    const HANDLE find = FindFirstFileA(pattern.c_str(), &first);
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<FindReader>(find, first, prefix);
}

}  // namespace framework::backend
