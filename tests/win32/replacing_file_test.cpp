// The download's temporary files on Windows: the shared cases, with writer processes started
// in the same Wine prefix. A writer holds its file by not sharing it; a killed one's handle is
// closed by the system.
#include <windows.h>

#include "replacing_file_cases.h"
#include "wine_paths.h"

namespace {

class Win32Writer final : public WriterProcess {
public:
    explicit Win32Writer(const PROCESS_INFORMATION& process) : m_process(process) {}
    ~Win32Writer() override {
        Kill();
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }

    void Kill() override {
        if (m_ended) return;
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, 10000);
        m_ended = true;
    }

    int Wait() override {
        if (WaitForSingleObject(m_process.hProcess, 60000) != WAIT_OBJECT_0) return -1;
        m_ended = true;
        DWORD code = 0;
        if (!GetExitCodeProcess(m_process.hProcess, &code)) return -1;
        return static_cast<int>(code);
    }

private:
    PROCESS_INFORMATION m_process;
    bool m_ended = false;
};

std::unique_ptr<WriterProcess> StartWriter(const std::string& target, const std::string& control,
                                           const std::string& content) {
    const std::string program = WindowsPath(QUILLBECK_DOWNLOAD_WRITER_UNIX_PATH);
    if (program.empty()) return nullptr;
    std::string commandLine =
        "\"" + program + "\" \"" + target + "\" \"" + control + "\" \"" + content + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
        return nullptr;
    }
    return std::make_unique<Win32Writer>(process);
}

}  // namespace
