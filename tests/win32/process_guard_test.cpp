// The running-program check on the system's process snapshot: the shared cases, with a
// cross-built stand-in copied under the names a test needs and started in the same Wine prefix.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "process_guard_cases.h"
#include "wine_paths.h"

namespace guard_cases {

// Holds the Windows process record behind RunningProgram's pointer. A zeroed record, with a null
// hProcess and an id of 0, means that no process is running, and every method checks for that.
struct RunningProgram::Platform {
    PROCESS_INFORMATION process{};
};

RunningProgram::RunningProgram(const std::string& folder, const std::string& fileName)
    : m_platform(std::make_unique<Platform>()) {
    const std::string path = folder + "\\" + fileName;
    const std::string original = WindowsPath(QUILLBECK_STAND_IN_UNIX_PATH);
    // Passing TRUE makes the copy fail when the name already exists in the folder, so a clash
    // fails the test rather than overwriting. On failure the record stays zeroed.
    if (!CopyFileA(original.c_str(), path.c_str(), TRUE)) {
        ADD_FAILURE() << "cannot copy the stand-in to " << path;
        return;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // The path is quoted because folders may hold spaces. The string is mutable because
    // CreateProcessA may write into its command line.
    std::string commandLine = "\"" + path + "\"";
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &m_platform->process)) {
        ADD_FAILURE() << "cannot start " << path << ": " << GetLastError();
        // Clears whatever CreateProcessA left, so that id() gives 0 and End returns early.
        m_platform->process = {};
    }
}

RunningProgram::~RunningProgram() { End(); }

DWORD RunningProgram::id() const { return m_platform->process.dwProcessId; }

// A started process may not be listed at once.
bool RunningProgram::WaitUntilRunning() const {
    // Polls every 20 ms for up to 10 s, about 500 checks, until FirstListed gives back this id.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The id() != 0 check keeps a failed start from ever counting as running.
        if (id() != 0 && FirstListed(id(), id()) == id()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Ends the process but leaves its handles open. It is true only when the end is seen within 10 s;
// End, called from the destructor, closes the handles later.
bool RunningProgram::EndButKeepItsRecord() {
    PROCESS_INFORMATION& process = m_platform->process;
    if (process.hProcess == nullptr) return false;
    TerminateProcess(process.hProcess, 1);
    return WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
}

void RunningProgram::End() {
    PROCESS_INFORMATION& process = m_platform->process;
    if (process.hProcess == nullptr) return;
    TerminateProcess(process.hProcess, 1);
    // The handles are closed and the record zeroed even if the wait times out, so a second End
    // does nothing.
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    process = {};
}

std::string OwnFileName() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    EXPECT_GT(length, 0u);
    // GetModuleFileNameA returns MAX_PATH when it truncates, so a length below MAX_PATH means the
    // name is whole.
    EXPECT_LT(length, DWORD{MAX_PATH});
    const std::string whole(path, length);
    // With no separator, npos + 1 wraps to 0 and the whole name is kept; "C:\t\a.exe" gives
    // "a.exe".
    return whole.substr(whole.find_last_of("\\/") + 1);
}

std::optional<std::string> NarrowLetter(wchar_t letter) {
    char narrow[8] = {};
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS together with the lossy flag rejects a letter that has no exact form in
    // the ANSI code page, where a look-alike would otherwise be substituted. The length is a byte
    // count, for example 2 for a double-byte letter.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &letter, 1, narrow,
                                           sizeof(narrow), nullptr, &lossy);
    if (length <= 0 || lossy) return std::nullopt;
    return std::string(narrow, static_cast<std::size_t>(length));
}

}  // namespace guard_cases
