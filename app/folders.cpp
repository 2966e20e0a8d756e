/*
 * Derives folders that end in the path separator, ready for a name to be appended. FolderOfPath
 * keeps a path up to its last separator, and GetModuleFolder applies it to the executable's path.
 */
#include "folders.h"

#include "framework/mbstring.h"
#include "framework/module.h"
#include "framework/shell.h"

CString FolderOfPath(const char* path) {
    const auto* text = reinterpret_cast<const unsigned char*>(path);
    // The search goes by multibyte character, so a trail byte equal to the separator is never
    // taken for one.
    const unsigned char* separator = _mbsrchr(text, static_cast<unsigned char>(PATH_SEPARATOR));
    if (separator == nullptr) return CString();
    return CString(path, static_cast<CString::size_type>(separator - text) + 1);
}

CString GetModuleFolder() { return FolderOfPath(ModuleFilePath().c_str()); }

CString GetAppDataFolder() {
    char folder[MAX_PATH] = {};
    // A lone separator would name the file system's root: without a folder there is none.
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, FALSE) || folder[0] == '\0') {
        return CString();
    }
    return CString(folder) + PATH_SEPARATOR;
}
