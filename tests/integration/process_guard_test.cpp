// The running-program check on Linux: the shared cases, with the stand-in started as a child
// process, and the snapshot's roads that only Linux has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "in_child.h"
#include "process_guard_cases.h"

namespace guard_cases {

namespace fs = std::filesystem;

// Holds the child started with "--stay" and the id read from it at construction; the id is 0 when
// the child's pid is not positive.
struct RunningProgram::Platform {
    Platform(const std::string& folder, const std::string& fileName)
        : child(folder, fileName, {.arguments = {"--stay"}}),
          id(child.pid() > 0 ? static_cast<DWORD>(child.pid()) : 0) {}

    ChildProcess child;
    const DWORD id;  // kept: the child forgets its id once collected
};

RunningProgram::RunningProgram(const std::string& folder, const std::string& fileName)
    : m_platform(std::make_unique<Platform>(folder, fileName)) {}

RunningProgram::~RunningProgram() = default;

DWORD RunningProgram::id() const { return m_platform->id; }

bool RunningProgram::WaitUntilRunning() const { return m_platform->child.WaitUntilRunning(); }

void RunningProgram::End() { m_platform->child.KillAndReap(); }

namespace {

// Reads /proc/<pid>/stat and takes the state letter after the last ')', because the name in
// parentheses may itself hold ')' or spaces. For "42 (a) b) Z 1", rfind finds the final ')' and "
// Z" follows. An unreadable file gives an empty text and false.
bool IsZombie(DWORD pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string::size_type close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close + 1, 2, " Z") == 0;
}

}  // namespace

// Kills without collecting, so the process stays a zombie and keeps its /proc entry. Polls every 5
// ms for up to 10 s and reports whether that state was reached.
bool RunningProgram::EndButKeepItsRecord() {
    m_platform->child.Kill();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsZombie(id()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return IsZombie(id());
}

// The file name of the running test program, taken from the /proc/self/exe link.
std::string OwnFileName() { return fs::read_symlink("/proc/self/exe").filename().string(); }

std::optional<std::string> NarrowLetter(wchar_t letter) {
    // UTF-8; the letters asked for are below U+0800.
    if (letter < 0x80 || letter >= 0x800) return std::nullopt;
    // Two-byte UTF-8: U+00E9 gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
    return std::string{static_cast<char>(0xC0 | (letter >> 6)),
                       static_cast<char>(0x80 | (letter & 0x3F))};
}

namespace {

// The short name of a running kernel thread that holds a folder separator, or empty.
std::string KernelThreadNameWithASeparator() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Skips entries such as "self" whose names are not all digits.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // The error_code overload, so a missing exe link sets error instead of throwing.
        std::error_code error;
        (void)fs::read_symlink(entry.path() / "exe", error);
        if (!error) continue;  // a program, not a kernel thread
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.find('/') != std::string::npos) return name;
    }
    return {};
}

// A kernel thread's name must not be matched: Find answers 0 and leaves the id at kUntouched.
TEST(FindRunningProcess, NeverFindsAKernelThreadWhoseNameHasAFolderPart) {
    const std::string kernelThread = KernelThreadNameWithASeparator();
    if (kernelThread.empty()) GTEST_SKIP() << "no kernel thread with a '/' in its name is visible";
    const Answer answer = Find(kernelThread);
    EXPECT_EQ(answer.result, 0) << "'" << kernelThread << "'";
    EXPECT_EQ(answer.processId, kUntouched) << "'" << kernelThread << "'";
}

// First checks that this program is found. Then, in a child that hides the process list and
// becomes an unprivileged user, the same lookup must answer 0 with the id untouched.
TEST(FindRunningProcess, AnswersNoWhenTheSnapshotIsRefused) {
    if (!MayChangeUsersAndMounts()) GTEST_SKIP() << "needs the right to mount and change users";
    const std::string own = OwnFileName();
    ASSERT_EQ(Find(own).result, 1);
    const ChildOutcome outcome = RunInChild([&](std::string& output) {
        // Exit code 2 marks a failed setup, kept apart from the 0 the assertion expects.
        if (!HideProcessList() || !BecomeNobody()) return 2;
        const Answer answer = Find(own);
        output = std::to_string(answer.result) + " " + std::to_string(answer.processId);
        return 0;
    });
    ASSERT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "0 " + std::to_string(kUntouched));
}

}  // namespace
}  // namespace guard_cases
