// The folder tree removal on the system's own search, attribute and delete routines: the
// shared cases, with Linux links made by the system's ln.
#include "folder_tree_cases.h"
#include "wine_paths.h"

namespace tree_cases {

void MakeReadOnly(const std::string& path) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

void MarkHidden(const std::string& path) {
    ASSERT_TRUE(
        SetFileAttributesA(path.c_str(), GetFileAttributesA(path.c_str()) | FILE_ATTRIBUTE_HIDDEN))
        << path;
}

void MarkSystem(const std::string& path) {
    ASSERT_TRUE(
        SetFileAttributesA(path.c_str(), GetFileAttributesA(path.c_str()) | FILE_ATTRIBUTE_SYSTEM))
        << path;
}

// Wine makes no link itself, and its own removal of the temporary folder would reach through
// one into its target: the system's ln and rm make and take them.
void MakeLink(const std::string& target, const std::string& linkPath) {
    MakeUnixLink(target, linkPath);
}

void RemoveMadeLink(const std::string& linkPath) { RemoveUnixLink(linkPath); }

bool ShownAsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Chinese letters and a Greek one, which the ANSI code page has none of.
std::string MakeFileNamedOutsideTheCodePage(const std::string& folder) {
    const std::wstring name = L"\u4e2d\u6587 \u03b1";
    const int length = MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, path.data(), length);
    path.resize(path.size() - 1);
    path += L"\\" + name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot make the file: " << GetLastError();
        return {};
    }
    CloseHandle(file);
    return std::filesystem::path(name).filename().string();
}

// The narrow routines take paths shorter than MAX_PATH, the terminating NUL included.
std::size_t LongestPathToMake() { return MAX_PATH - 1; }

}  // namespace tree_cases
