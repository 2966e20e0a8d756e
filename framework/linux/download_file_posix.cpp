// The download's file operations on POSIX file descriptors. A writer holds its file by an
// exclusive flock() on it, which the system lets go when the process ends however it ends;
// a clean-up removes only a file whose lock it can take itself.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "backend/download_file.h"
#include "unique_fd.h"

namespace framework::backend {

namespace {

// Whether path still names the open file fd: not removed, not replaced by another.
bool StillNamedBy(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && opened.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

enum class Lock { kTaken, kHeldElsewhere, kUnsupported };

Lock TryLock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::kTaken;
    return errno == EWOULDBLOCK ? Lock::kHeldElsewhere : Lock::kUnsupported;
}

class PosixHeldFile final : public HeldFile {
public:
    PosixHeldFile(UniqueFd fd, std::string path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    bool Write(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t written = write(m_fd.get(), data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    bool Flush() override { return fsync(m_fd.get()) == 0; }

    bool MoveTo(const std::string& to, bool replace) override {
        // rename() replaces a file or a link, but never a folder; link() fails where anything
        // stands, without a window for a race.
        if (replace) {
            if (rename(m_path.c_str(), to.c_str()) != 0) return false;
        } else {
            if (link(m_path.c_str(), to.c_str()) != 0) return false;
            unlink(m_path.c_str());
        }
        m_path = to;
        return true;
    }

    void Remove() override { unlink(m_path.c_str()); }

private:
    UniqueFd m_fd;  // holds the lock until it is closed
    std::string m_path;
};

}  // namespace

std::unique_ptr<HeldFile> CreateHeld(const std::string& path) {
    // An ordinary new file: 0666, narrowed by the umask.
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return nullptr;
    // Between the creation and the lock, a clean-up may lock the file first; it then removes
    // it, so the file is no longer this writer's: it is given up, without removing a name that
    // the clean-up removes itself. Where the file system has no locks, no clean-up can lock
    // the file either, and so none removes it.
    if (TryLock(fd.get()) == Lock::kHeldElsewhere || !StillNamedBy(fd.get(), path)) {
        return nullptr;
    }
    // An ordinary file is never read-only for its owner, whatever the umask took away: it
    // could not be replaced or deleted later, and might not be read back.
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 ||
        fchmod(fd.get(), (info.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) {
        unlink(path.c_str());
        return nullptr;
    }
    return std::make_unique<PosixHeldFile>(std::move(fd), path);
}

bool RemoveUnlessHeld(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    // A writer makes an ordinary file; a link is nobody's download, and is removed as a link.
    if (S_ISLNK(info.st_mode)) return unlink(path.c_str()) == 0;
    // Never through a link, never waiting on a pipe. A file that its writer left write-only
    // (killed before it made the file readable) is opened for writing instead.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(open(path.c_str(), O_RDONLY | kFlags));
    if (!fd && errno == EACCES) fd = UniqueFd(open(path.c_str(), O_WRONLY | kFlags));
    if (!fd || TryLock(fd.get()) != Lock::kTaken) return false;
    // The lock is of the file opened; the name must still be that file's.
    if (!StillNamedBy(fd.get(), path)) return false;
    return unlink(path.c_str()) == 0;
}

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace framework::backend
