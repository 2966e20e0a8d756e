/*
 * Converts paths between the Windows and Linux views of a Wine run through kernel32 exports looked
 * up at run time, and makes or removes Linux symbolic links by starting /bin's ln or rm from the
 * Z: drive. The link functions first turn the link's path into a Linux one with UnixPath, then
 * poll the Windows view of that same path until the link appears or is gone. Each failure adds a
 * test failure and gives an empty string or returns without effect.
 */
#include "wine_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <vector>

std::string UnixPath(const std::string& windowsPath) {
    // Wine's own export; Windows has none, and the tests need Wine anyway.
    using Convert = char* (*)(const wchar_t*);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    if (convert == nullptr) {
        ADD_FAILURE() << "not running under Wine";
        return {};
    }
    // The first call counts the terminating NUL. The wide string keeps that NUL inside its size,
    // which is harmless for c_str.
    const int length = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), length);
    char* unix = convert(wide.c_str());
    if (unix == nullptr) {
        ADD_FAILURE() << "no Linux path for " << windowsPath;
        return {};
    }
    // Copied before the buffer is freed, since the result must outlive it.
    std::string result(unix);
    // Allocated on the process heap by Wine.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

std::string WindowsPath(const std::string& unixPath) {
    using Convert = wchar_t* (*)(const char*);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (convert == nullptr) {
        ADD_FAILURE() << "not running under Wine";
        return {};
    }
    wchar_t* dos = convert(unixPath.c_str());
    if (dos == nullptr) {
        ADD_FAILURE() << "no Windows path for " << unixPath;
        return {};
    }
    const int length = WideCharToMultiByte(CP_ACP, 0, dos, -1, nullptr, 0, nullptr, nullptr);
    // The length includes the NUL, so the string is sized one less, and the second call's final
    // NUL lands on the string's own terminator. A failed count gives an empty string.
    std::string result(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, dos, -1, result.data(), length, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

namespace {

// Starts one of the system's Linux programs in /bin with the given arguments, each quoted,
// and waits up to 10 s for done() to hold: Wine gives no handle a Linux program's end can be
// waited on with.
template <typename Done>
bool RunLinuxProgram(const std::string& program, const std::vector<std::string>& arguments,
                     Done done) {
    // The Z: drive is where Wine shows the Linux root, so this is /bin/program.
    const std::string path = "Z:\\bin\\" + program;
    std::string command = "\"" + path + "\"";
    for (const std::string& argument : arguments) command += " \"" + argument + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
        return false;
    }
    // The handles are closed at once because they cannot report a Linux program's end; done() is
    // polled instead, 200 times at 50 ms each, for 10 s.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    for (int waited = 0; waited < 200; ++waited) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

bool Shown(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void MakeUnixLink(const std::string& target, const std::string& linkPath) {
    const std::string link = UnixPath(linkPath);
    if (link.empty()) return;
    // Wine shows the link only once it exists and its target exists too.
    if (!RunLinuxProgram("ln", {"-s", target, link}, [&] { return Shown(linkPath); })) {
        ADD_FAILURE() << "no link appeared at " << linkPath;
    }
}

void RemoveUnixLink(const std::string& linkPath) {
    const std::string link = UnixPath(linkPath);
    if (link.empty()) return;
    // rm -f succeeds even on an absent link, so only the polled disappearance decides the result.
    if (!RunLinuxProgram("rm", {"-f", link}, [&] { return !Shown(linkPath); })) {
        ADD_FAILURE() << "the link at " << linkPath << " stayed";
    }
}
