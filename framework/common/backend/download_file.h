// The file operations the common download code asks of a backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace framework::backend {

// A new file that this process holds for as long as it is open: while it is held, no other
// process's clean-up (RemoveUnlessHeld) removes it. The destructor closes it, and the file
// stays where it is.
class HeldFile {
public:
    virtual ~HeldFile() = default;
    // Writes all of data; false on any failure.
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Makes what was written durable; a full disk may show only here.
    virtual bool Flush() = 0;
    // Moves the file to `to` in one step while it is still held: over a file or link there
    // when replace is set, else only where nothing stands, never over a folder. false with
    // the file where it was.
    virtual bool MoveTo(const std::string& to, bool replace) = 0;
    // Removes the file while it is still held.
    virtual void Remove() = 0;
};

// Creates and holds a new ordinary file at path where nothing stands, never through a link,
// readable and writable by its owner whatever the umask; nullptr on failure, with nothing of
// this call's left there.
std::unique_ptr<HeldFile> CreateHeld(const std::string& path);

// Removes the file or link at path unless a live process holds it; never a folder. false
// when nothing was removed.
bool RemoveUnlessHeld(const std::string& path);

// This process's id, to tell its files' names from other processes'.
std::uint32_t ProcessId();

}  // namespace framework::backend
