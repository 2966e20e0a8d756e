// What the program reads of its own path, in a real copy of a probe program started from
// folders of every length: the whole path however long, up to the longest the system reports,
// and nothing at all beyond it, never a cut path that names an ancestor folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "test_paths.h"

extern char** environ;

namespace {

constexpr char kProbeName[] = "probe";

// A chain of folders below a temporary folder, made and removed through folder handles, so
// that its paths may be longer than the system lets any one path be.
class FolderChain {
public:
    FolderChain(const std::string& base, std::size_t pathLength) : m_path(base) {
        m_folders.push_back(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_GE(m_folders.back(), 0) << base;
        while (m_path.size() < pathLength && m_folders.back() >= 0) {
            // Names of at most 200 bytes that end the path at the length asked for; a
            // remainder of one byte (no room for a name beside its separator) goes one over.
            const std::size_t left = pathLength - m_path.size();
            std::size_t length = left <= 201 ? std::max<std::size_t>(1, left - 1) : 200;
            if (left - (length + 1) == 1) length -= 1;
            const std::string name(length, static_cast<char>('a' + m_names.size() % 26));
            if (mkdirat(m_folders.back(), name.c_str(), 0700) != 0) {
                ADD_FAILURE() << "mkdirat failed at " << m_path.size() << " bytes";
                break;
            }
            m_names.push_back(name);
            m_folders.push_back(openat(m_folders[m_folders.size() - 1], name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            m_path += "/" + name;
        }
    }

    ~FolderChain() {
        unlinkat(m_folders.back(), kProbeName, 0);
        for (std::size_t i = m_names.size(); i > 0; --i) {
            unlinkat(m_folders[i - 1], m_names[i - 1].c_str(), AT_REMOVEDIR);
        }
        for (const int folder : m_folders) {
            if (folder >= 0) close(folder);
        }
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    const std::string& path() const { return m_path; }
    int innermost() const { return m_folders.back(); }

private:
    std::string m_path;
    std::vector<std::string> m_names;
    std::vector<int> m_folders;
};

void CopyProbeInto(int folder) {
    const std::string probe = std::string(kHelpersDir) + "/program_path_probe";
    const std::string content = ReadFile(probe);
    const int copy = openat(folder, kProbeName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    ASSERT_GE(copy, 0);
    ASSERT_EQ(write(copy, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(copy);
}

// Runs the copy as "./probe" from its own folder (no path to it need fit the system's limit)
// and gives its lines by their first word.
std::map<std::string, std::string> RunProbeIn(int folder) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addfchdir_np(&actions, folder);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char name[] = "./probe";
    char* arguments[] = {name, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, name, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string text;
    char block[4096];
    for (ssize_t got; (got = read(output[0], block, sizeof(block))) > 0;) text.append(block, got);
    close(output[0]);
    if (spawned != 0) {
        ADD_FAILURE() << "the probe could not be started";
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::map<std::string, std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t blank = line.find(' ');
        lines[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return lines;
}

struct LengthCase {
    const char* what;
    std::size_t executableLength;  // bytes of the copy's whole path
    bool readable;                 // whether the system reports that path at all
};

TEST(ProgramPath, IsReadWholeAtEveryLengthTheSystemReportsAndNotAtAllBeyond) {
    // The system reports an executable's path of at most PATH_MAX - 1 bytes.
    const LengthCase cases[] = {
        {"a short path", 0, true},
        {"longer than the first room", 400, true},
        {"longer than 1023 bytes", 1100, true},
        {"at the system's limit", PATH_MAX - 1, true},
        {"one byte beyond it", PATH_MAX, false},
        {"far beyond it", 2 * PATH_MAX + 100, false},
    };
    const std::string probeTail = std::string("/") + kProbeName;
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::size_t folderLength =
            c.executableLength > probeTail.size() ? c.executableLength - probeTail.size() : 0;
        const FolderChain chain(temp.path(), folderLength);
        const std::string executable = chain.path() + probeTail;
        if (c.executableLength != 0) {
            ASSERT_EQ(executable.size(), c.executableLength);
        }
        CopyProbeInto(chain.innermost());

        std::map<std::string, std::string> read = RunProbeIn(chain.innermost());
        if (c.readable) {
            EXPECT_EQ(read["path"], executable);
            EXPECT_EQ(read["folder"], chain.path() + "/");
            EXPECT_EQ(read["fits"], std::to_string(executable.size()) + " " + executable);
            // As the system does: the whole room comes back, with the text cut and terminated.
            EXPECT_EQ(read["cut"], std::to_string(executable.size()) + " " +
                                       executable.substr(0, executable.size() - 1));
        } else {
            EXPECT_EQ(read["path"], "");
            EXPECT_EQ(read["folder"], "");
            EXPECT_EQ(read["fits"], "0 ");
            EXPECT_EQ(read.count("cut"), 0u);
        }
    }
}

}  // namespace
