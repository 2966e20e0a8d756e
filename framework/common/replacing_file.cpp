#include "replacing_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "backend/file_find.h"
#include "framework/types.h"

namespace framework {

namespace {

constexpr std::string::size_type kNameMax = 255;
// "<8 hex digits of the process id>-<16 random hex digits>": the process id keeps the names
// of live writers apart, the random part those of this process and of a reused id.
constexpr std::string::size_type kTokenSize = 8 + 1 + 16;
constexpr char kSuffix[] = ".download";
// Another writer, or a clean-up that took a name in the moment between its creation and its
// hold, is the only reason to try again; a folder that cannot be written fails every try.
constexpr int kAttempts = 8;

// The parts of a target's temporary names: folder + prefix + token + kSuffix. A target whose
// name leaves no room for the additions gives ".<token>.download".
struct TemporaryNames {
    std::string folder;
    std::string prefix;
    std::string earlier;  // the one fixed name that earlier builds used, still cleared away
};

TemporaryNames NamesFor(const std::string& target) {
    const std::string::size_type slash = target.find_last_of(PATH_SEPARATORS);
    TemporaryNames names;
    names.folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const bool roomy = 1 + name.size() + 1 + kTokenSize + sizeof(kSuffix) - 1 <= kNameMax;
    names.prefix = roomy ? "." + name + "." : std::string(".");
    names.earlier = roomy ? "." + name + kSuffix : std::string(kSuffix);
    return names;
}

bool IsHex(const std::string& text, std::string::size_type from, std::string::size_type count) {
    for (std::string::size_type i = from; i < from + count; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool IsTemporaryName(const std::string& entry, const TemporaryNames& names) {
    if (entry == names.earlier) return true;
    const std::string::size_type suffixSize = sizeof(kSuffix) - 1;
    if (entry.size() != names.prefix.size() + kTokenSize + suffixSize) return false;
    if (entry.compare(0, names.prefix.size(), names.prefix) != 0) return false;
    if (entry.compare(entry.size() - suffixSize, suffixSize, kSuffix) != 0) return false;
    const std::string::size_type token = names.prefix.size();
    return IsHex(entry, token, 8) && entry[token + 8] == '-' && IsHex(entry, token + 9, 16);
}

std::uint64_t Seed() {
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No random device: the clock and the counter still keep this process's names apart.
    }
    return seed;
}

// splitmix64: well-spread values from a seed and a counter, without a lock between threads.
std::uint64_t NextRandom() {
    static const std::uint64_t seed = Seed();
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string NewToken() {
    char token[kTokenSize + 1];
    std::snprintf(token, sizeof(token), "%08lx-%016llx",
                  static_cast<unsigned long>(backend::ProcessId()),
                  static_cast<unsigned long long>(NextRandom()));
    return token;
}

// Clears away what writers that were killed left; what a live writer holds stays, and so
// does anything that is not a file or a link.
void RemoveLeftovers(const TemporaryNames& names) {
    std::vector<std::string> leftovers;
    if (auto reader = backend::OpenFolder(names.folder + "*", names.folder)) {
        backend::FolderEntry entry;
        while (reader->Next(entry)) {
            if (IsTemporaryName(entry.name, names)) leftovers.push_back(entry.name);
        }
    }
    for (const std::string& leftover : leftovers) {
        backend::RemoveUnlessHeld(names.folder + leftover);
    }
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : m_target(std::move(target)) {
    const TemporaryNames names = NamesFor(m_target);
    RemoveLeftovers(names);
    for (int attempt = 0; attempt < kAttempts && !m_file; ++attempt) {
        m_file = backend::CreateHeld(names.folder + names.prefix + NewToken() + kSuffix);
    }
}

ReplacingFile::~ReplacingFile() {
    if (m_file) m_file->Remove();
}

bool ReplacingFile::Write(const char* data, std::size_t size) {
    return m_file && m_file->Write(data, size);
}

bool ReplacingFile::Commit(bool replace) {
    // A full disk or a failing write may only show at the flush.
    if (!m_file || !m_file->Flush()) return false;
    // Still held while it moves: a clean-up of another start cannot take the whole file away
    // between its last write and its arrival at the target.
    if (!m_file->MoveTo(m_target, replace)) return false;
    m_file.reset();
    return true;
}

}  // namespace framework
