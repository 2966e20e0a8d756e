// The settings-file reader. It streams the file through a small buffer and keeps no line,
// so a huge file, a line without end or a huge value costs no more memory than a short one.
// A file that starts with a UTF-16 byte-order mark, in either byte order, is read as UTF-16 as
// the system's reader does (a Windows editor saves "Unicode" text so); its values are given in
// UTF-8.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/profile.h"
#include "regular_file.h"
#include "utf16_decoder.h"

using framework::backend::OpenRegularFile;
using framework::backend::ReadAt;
using framework::backend::ReadSomeAt;
using framework::backend::RegularFile;
using framework::backend::Utf16Decoder;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares a name with the wanted one byte by byte as it arrives. With trimming, blanks are
// only tentatively matched until a later byte shows they were not trailing.
class NameMatcher {
public:
    NameMatcher(std::string_view wanted, bool trimTrailingBlanks)
        : m_wanted(wanted), m_trim(trimTrailingBlanks) {}

    void Reset() {
        m_matched = 0;
        m_committed = 0;
        m_blankMismatch = false;
        m_failed = false;
    }

    void Feed(char c) {
        if (m_failed) return;
        if (m_trim && IsBlank(c)) {
            if (!m_blankMismatch && m_matched < m_wanted.size() && m_wanted[m_matched] == c) {
                ++m_matched;
            } else {
                m_blankMismatch = true;
            }
            return;
        }
        if (m_blankMismatch || m_matched >= m_wanted.size() ||
            FoldAscii(m_wanted[m_matched]) != FoldAscii(c)) {
            m_failed = true;
            return;
        }
        m_committed = ++m_matched;
    }

    bool Matches() const { return !m_failed && m_committed == m_wanted.size(); }

private:
    std::string_view m_wanted;
    bool m_trim;
    std::size_t m_matched = 0;    // wanted bytes matched, blanks included
    std::size_t m_committed = 0;  // of those, up to the last byte that was no blank
    bool m_blankMismatch = false;
    bool m_failed = false;
};

// The length of the first length bytes of UTF-8 text without a last character cut short.
std::size_t WholeCharacters(const char* text, std::size_t length) {
    std::size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return 0;
    --lead;
    const auto first = static_cast<unsigned char>(text[lead]);
    const std::size_t bytes = first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    return lead + bytes <= length ? length : lead;
}

// Gathers a value straight into the caller's buffer. It keeps the first size bytes after the
// leading blanks (room for size - 1 bytes of text plus an opening quote) and remembers where
// the trailing blanks begin, so trimming and unquoting need nothing more. A value that is
// UTF-8 of the reader's own making is cut only between characters.
class ValueCollector {
public:
    ValueCollector(char* out, DWORD size, bool wholeCharacters)
        : m_out(out), m_room(size), m_wholeCharacters(wholeCharacters) {}

    void Feed(char c) {
        if (m_length == 0 && IsBlank(c)) return;
        if (m_length < m_room) m_out[m_length] = c;
        ++m_length;
        if (!IsBlank(c)) {
            m_end = m_length;
            m_last = c;
        }
    }

    DWORD Finish() {
        std::size_t begin = 0;
        std::size_t end = m_end;
        if (end >= 2 && (m_out[0] == '"' || m_out[0] == '\'') && m_last == m_out[0]) {
            begin = 1;
            --end;
        }
        std::size_t kept = std::min<std::size_t>(end - begin, m_room - 1);
        if (m_wholeCharacters && kept < end - begin) kept = WholeCharacters(m_out + begin, kept);
        std::memmove(m_out, m_out + begin, kept);
        m_out[kept] = '\0';
        return static_cast<DWORD>(kept);
    }

private:
    char* m_out;
    std::size_t m_room;
    bool m_wholeCharacters;
    std::size_t m_length = 0;  // bytes after the leading blanks
    std::size_t m_end = 0;     // length up to the last byte that was no blank
    char m_last = '\0';
};

// Walks the file's lines, one byte at a time except where a line is skipped.
class ProfileScanner {
public:
    ProfileScanner(std::string_view section, std::string_view key, char* out, DWORD size,
                   bool wholeCharacters)
        : m_section(section, false), m_key(key, true), m_value(out, size, wholeCharacters) {}

    // Takes the next bytes of the file; true once the value is complete.
    bool Feed(const char* data, std::size_t length) {
        const char* const end = data + length;
        while (data < end) {
            if (m_state == State::kSkipLine) {
                const void* lineEnd = std::memchr(data, '\n', static_cast<std::size_t>(end - data));
                if (lineEnd == nullptr) return false;
                data = static_cast<const char*>(lineEnd) + 1;
                m_state = State::kLineStart;
                continue;
            }
            if (Step(*data++)) return true;
        }
        return false;
    }

    // At the end of the file: the value, when one was found.
    std::optional<DWORD> Finish() {
        // The state stays on the value once its line has ended.
        if (m_state != State::kValue) return std::nullopt;
        return m_value.Finish();
    }

private:
    enum class State { kLineStart, kSectionName, kKey, kValue, kSkipLine };

    bool Step(char c) {
        if (c == '\n') return EndLine();
        if (c == '\0') {
            // The line's text ends here; a value gathered so far is complete.
            if (m_state == State::kValue) return true;
            m_state = State::kSkipLine;
            return false;
        }
        switch (m_state) {
            case State::kLineStart:
                if (IsBlank(c)) break;
                if (c == ';') {
                    m_state = State::kSkipLine;
                } else if (c == '[') {
                    m_section.Reset();
                    m_state = State::kSectionName;
                } else if (m_inSection) {
                    m_key.Reset();
                    m_state = State::kKey;
                    return Step(c);
                } else {
                    m_state = State::kSkipLine;
                }
                break;
            case State::kSectionName:
                if (c == ']') {
                    m_inSection = m_section.Matches();
                    m_state = State::kSkipLine;
                } else {
                    m_section.Feed(c);
                }
                break;
            case State::kKey:
                if (c == '=') {
                    m_state = m_key.Matches() ? State::kValue : State::kSkipLine;
                } else {
                    m_key.Feed(c);
                }
                break;
            case State::kValue:
                m_value.Feed(c);
                break;
            case State::kSkipLine:
                break;
        }
        return false;
    }

    // A section line without "]" and a key line without "=" change nothing.
    bool EndLine() {
        if (m_state == State::kValue) return true;
        m_state = State::kLineStart;
        return false;
    }

    NameMatcher m_section;
    NameMatcher m_key;
    ValueCollector m_value;
    State m_state = State::kLineStart;
    bool m_inSection = false;
};

enum class Encoding { kNarrow, kUtf16LittleEndian, kUtf16BigEndian };

// What the byte-order mark at the file's start says, and how many bytes it takes.
std::pair<Encoding, std::uint64_t> ReadByteOrderMark(const RegularFile& file) {
    unsigned char mark[3];
    if (ReadAt(file, 0, mark, 3) && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) {
        return {Encoding::kNarrow, 3};
    }
    if (ReadAt(file, 0, mark, 2)) {
        if (mark[0] == 0xFF && mark[1] == 0xFE) return {Encoding::kUtf16LittleEndian, 2};
        if (mark[0] == 0xFE && mark[1] == 0xFF) return {Encoding::kUtf16BigEndian, 2};
    }
    return {Encoding::kNarrow, 0};
}

constexpr std::size_t kChunk = 16 * 1024;

std::optional<DWORD> ScanNarrow(const RegularFile& file, std::uint64_t offset,
                                ProfileScanner& scanner) {
    std::array<char, kChunk> chunk;
    for (;;) {
        const long long count = ReadSomeAt(file, offset, chunk.data(), chunk.size());
        if (count < 0) return std::nullopt;
        if (count == 0 || scanner.Feed(chunk.data(), static_cast<std::size_t>(count))) {
            return scanner.Finish();
        }
        offset += static_cast<std::uint64_t>(count);
    }
}

std::optional<DWORD> ScanUtf16(const RegularFile& file, std::uint64_t offset, bool bigEndian,
                               ProfileScanner& scanner) {
    Utf16Decoder decoder(bigEndian);
    std::array<unsigned char, kChunk> chunk;
    std::array<char, Utf16Decoder::MaxOutput(kChunk)> text;
    static_assert(Utf16Decoder::MaxOutput(kChunk) >= Utf16Decoder::kMaxFinish);
    for (;;) {
        const long long count = ReadSomeAt(file, offset, chunk.data(), chunk.size());
        if (count < 0) return std::nullopt;
        if (count == 0) {
            scanner.Feed(text.data(), decoder.Finish(text.data()));
            return scanner.Finish();
        }
        const std::size_t length =
            decoder.Decode(chunk.data(), static_cast<std::size_t>(count), text.data());
        if (scanner.Feed(text.data(), length)) return scanner.Finish();
        offset += static_cast<std::uint64_t>(count);
    }
}

std::optional<DWORD> FindValue(const RegularFile& file, const char* section, const char* key,
                               char* returned, DWORD size) {
    const auto [encoding, offset] = ReadByteOrderMark(file);
    ProfileScanner scanner(section, key, returned, size, encoding != Encoding::kNarrow);
    if (encoding == Encoding::kNarrow) return ScanNarrow(file, offset, scanner);
    return ScanUtf16(file, offset, encoding == Encoding::kUtf16BigEndian, scanner);
}

DWORD CopyCut(const char* text, char* returned, DWORD size) {
    const std::size_t kept = std::min<std::size_t>(std::strlen(text), size - 1);
    std::memcpy(returned, text, kept);
    returned[kept] = '\0';
    return static_cast<DWORD>(kept);
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* returned, DWORD size, const char* fileName) {
    if (returned == nullptr || size == 0) return 0;
    if (section != nullptr && key != nullptr) {
        if (const std::optional<RegularFile> file = OpenRegularFile(fileName)) {
            if (const std::optional<DWORD> copied =
                    FindValue(*file, section, key, returned, size)) {
                return *copied;
            }
        }
    }
    return CopyCut(defaultValue != nullptr ? defaultValue : "", returned, size);
}
