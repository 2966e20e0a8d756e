// A new file that takes the place of a path only once it is complete, so that a failed
// write never leaves a partial or empty file there, and writers of the same path at the same
// time (two starts sharing one folder) each put a whole file there.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "backend/download_file.h"

namespace framework {

class ReplacingFile {
public:
    // Removes the temporary files of the same target that no live process holds (left by
    // writers that were killed), then creates a temporary file of its own in the target's
    // folder (the same file system, so that the final move is atomic) under a hidden name
    // that no other writer uses, ".<name>.<process id>-<random>.download", and holds it until
    // it is committed or removed. It is readable and writable by its owner whatever the umask.
    explicit ReplacingFile(std::string target);
    // Removes the temporary file unless it has been committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // false when the temporary file could not be created.
    bool ok() const { return static_cast<bool>(m_file); }

    bool Write(const char* data, std::size_t size);

    // Flushes the temporary file and moves it to the target while still holding it: over an
    // existing file when replace is set, else only where nothing stands. false on any
    // failure, with the target left as it was.
    bool Commit(bool replace);

private:
    std::string m_target;
    std::unique_ptr<backend::HeldFile> m_file;  // nullptr once committed
};

}  // namespace framework
