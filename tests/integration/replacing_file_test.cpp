// The download's temporary files on Linux: the shared cases with writer processes started
// here, and what only this system has (links).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "replacing_file_cases.h"
#include "test_paths.h"

extern char** environ;

namespace {

// Owns the spawned pid; the destructor kills and collects, so no writer outlives its test.
class PosixWriter final : public WriterProcess {
public:
    explicit PosixWriter(pid_t pid) : m_pid(pid) {}
    ~PosixWriter() override { Kill(); }

    void Kill() override {
        // m_pid is -1 once collected, so a second Kill, or a Kill after Wait, does nothing.
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        Collect(true);
    }

    int Wait() override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls without blocking every 10 ms for up to 60 s. If the writer has not ended by then,
        // the result stays -1 and the destructor kills it.
        while (m_pid > 0 && !Collect(false) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_exitCode;
    }

private:
    // Collects it once it has ended, waiting for that when block is set; true when there is
    // nothing more to wait for.
    bool Collect(bool block) {
        int status = 0;
        pid_t ended;
        // Retries when a signal interrupts waitpid.
        while ((ended = waitpid(m_pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        // With WNOHANG a 0 means still running, giving false. A negative result means there is
        // nothing to wait for, giving true.
        if (ended != m_pid) return ended < 0;
        // An exit by signal gives -1.
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return true;
    }

    pid_t m_pid;
    int m_exitCode = -1;
};

std::unique_ptr<WriterProcess> StartWriter(const std::string& target, const std::string& control,
                                           const std::string& content) {
    std::string program = std::string(kHelpersDir) + "/download_writer";
    // Copies, because posix_spawn takes non-const char* arguments, which data() of a non-const
    // string gives.
    std::string targetArgument = target;
    std::string controlArgument = control;
    std::string contentArgument = content;
    char* const argv[] = {program.data(), targetArgument.data(), controlArgument.data(),
                          contentArgument.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
        return nullptr;
    }
    return std::make_unique<PosixWriter>(pid);
}

// A link under a download's name, pointing into another folder, is removed by the next whole write
// while the file it points to keeps its content.
TEST_F(ReplacingFileTest, ALinkUnderADownloadsNameIsRemovedAsALinkNeverFollowed) {
    TempFolder elsewhere;
    WriteFile(elsewhere / "precious.txt", "keep me");
    fs::create_symlink(elsewhere / "precious.txt",
                       m_folder / ".Version.ini.0000abcd-0123456789abcdef.download");

    WriteWhole(VersionFile("1.1.1174.0"));

    EXPECT_THAT(EntriesOf(m_folder.path()), ElementsAre("Version.ini"));
    EXPECT_EQ(ReadFile(elsewhere / "precious.txt"), "keep me");
}

}  // namespace
