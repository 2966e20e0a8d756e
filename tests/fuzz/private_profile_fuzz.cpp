// Fuzzes the settings-file reader. Each input becomes a real file, read for a few keys with
// buffers of several sizes; every answer must stay inside its buffer and match a plain,
// line-by-line model of the documented file rules. The same input is read a second time
// behind a long comment line, so that its lines also cross the reader's chunk boundaries.
// Every input is also read as UTF-16: its bytes widened to code units behind the byte-order
// mark, and as they are behind it; an input that is UTF-16 itself gets its comment line in
// UTF-16, so that its code units and surrogate pairs cross the chunk boundaries too.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/profile.h"

namespace {

// The reader takes the file in chunks of this size.
constexpr std::size_t kChunk = 16 * 1024;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// One file for the whole run, rewritten for each input.
class InputFile {
public:
    InputFile() {
        const char* folder = std::getenv("TMPDIR");
        m_path = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                 "/private-profile-fuzz-XXXXXX";
        m_fd = mkstemp(m_path.data());
        if (m_fd < 0) Fail("mkstemp", m_path);
    }
    ~InputFile() {
        close(m_fd);
        unlink(m_path.c_str());
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    void Write(const std::string& content) {
        if (ftruncate(m_fd, 0) != 0) Fail("ftruncate", m_path);
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t written = pwrite(m_fd, content.data() + done, content.size() - done,
                                           static_cast<off_t>(done));
            if (written <= 0) Fail("pwrite", m_path);
            done += static_cast<std::size_t>(written);
        }
    }

    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
    int m_fd = -1;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    const int bytes = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    out += static_cast<char>((bytes == 2   ? 0xC0
                              : bytes == 3 ? 0xE0
                                           : 0xF0) |
                             (c >> (6 * (bytes - 1))));
    for (int shift = 6 * (bytes - 2); shift >= 0; shift -= 6) {
        out += static_cast<char>(0x80 | ((c >> shift) & 0x3F));
    }
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool StartsUtf16(std::string_view file) {
    return file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF";
}

// The file's text as the rules see it: bytes after a UTF-8 byte-order mark, or the UTF-16
// after its byte-order mark in UTF-8, with U+FFFD for what is no character.
std::string FileText(std::string_view file) {
    if (file.substr(0, 3) == "\xEF\xBB\xBF") return std::string(file.substr(3));
    if (!StartsUtf16(file)) return std::string(file);
    const bool bigEndian = file[0] == '\xFE';
    std::u16string units;
    for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
        const auto first = static_cast<unsigned char>(file[i]);
        const auto second = static_cast<unsigned char>(file[i + 1]);
        units += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
            AppendUtf8(0x10000 + ((units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00), text);
            ++i;
        } else {
            AppendUtf8(IsSurrogate(units[i]) ? 0xFFFD : units[i], text);
        }
    }
    if (file.size() % 2 != 0) AppendUtf8(0xFFFD, text);
    return text;
}

// The most whole UTF-8 characters from the front of text that fit in room bytes.
std::string WholeCharactersWithin(const std::string& text, std::size_t room) {
    std::size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (end + bytes > room) break;
        end += bytes;
    }
    return text.substr(0, end);
}

// The rules of framework/profile.h, one whole line at a time.
std::optional<std::string> ModelValue(std::string_view file, std::string_view section,
                                      std::string_view key) {
    bool inSection = false;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
        line = line.substr(0, line.find('\0'));
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                inSection = SameName(line.substr(1, close - 1), section);
            }
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !SameName(Trim(line.substr(0, equals)), key)) {
            continue;
        }
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

void CheckRead(const InputFile& file, const std::string& content, const char* section,
               const char* key, const char* defaultValue) {
    const std::optional<std::string> found = ModelValue(FileText(content), section, key);
    // UTF-16 is given in UTF-8 of the reader's own making, cut only between characters.
    const bool wholeCharacters = found && StartsUtf16(content);
    const std::string whole = found ? *found : (defaultValue != nullptr ? defaultValue : "");
    const DWORD sizes[] = {1, 2, 3, 8, 260, static_cast<DWORD>(content.size() + 2)};
    for (const DWORD size : sizes) {
        // Exactly the room given, on the heap, so that a write past it is caught; filled, so
        // that a missing terminator shows.
        auto buffer = std::make_unique<char[]>(size);
        std::memset(buffer.get(), 'X', size);
        const DWORD copied =
            GetPrivateProfileStringA(section, key, defaultValue, buffer.get(), size, file.path());
        const std::size_t length = strnlen(buffer.get(), size);
        if (length == size) Fail("no terminator within the room", std::to_string(size));
        if (copied != length) Fail("count and text differ", std::to_string(size));
        const std::string expected =
            wholeCharacters ? WholeCharactersWithin(whole, size - 1) : whole.substr(0, size - 1);
        if (std::string(buffer.get(), length) != expected) {
            Fail("value differs from the rules",
                 std::string(section) + "/" + key + " room " + std::to_string(size) + " got \"" +
                     std::string(buffer.get(), length) + "\" expected \"" + expected + "\"");
        }
    }
}

void CheckFile(InputFile& file, const std::string& content) {
    file.Write(content);
    CheckRead(file, content, "Version Info", "Version", nullptr);
    CheckRead(file, content, "Version Info", "FileName", nullptr);
    CheckRead(file, content, "s", "k", "default");
    CheckRead(file, content, "s", "k k", nullptr);
}

// text's bytes as UTF-16 code units of that byte's value, in the order that mark says.
std::string Widened(std::string_view mark, std::string_view text) {
    std::string wide(mark);
    for (const char c : text) {
        wide += mark == "\xFF\xFE" ? c : '\0';
        wide += mark == "\xFF\xFE" ? '\0' : c;
    }
    return wide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::string content(reinterpret_cast<const char*>(data), size);
    CheckFile(file, content);
    // A comment line that ends a little before the first chunk's end.
    const std::size_t offset = 1 + size % 64;
    CheckFile(file, ";" + std::string(kChunk - offset - 2, 'p') + "\n" + content);
    if (StartsUtf16(content)) {
        // The same in UTF-16: the mark, the comment line, then the input's own code units,
        // which begin a little before the first chunk's end (the reader's chunks begin after
        // the mark), so that its first high surrogate is the chunk's last unit when it has one.
        std::size_t unitsBefore = 1 + size % 32;
        for (std::size_t i = 2; i + 1 < size && i < kChunk / 2; i += 2) {
            const auto highByte =
                static_cast<unsigned char>(content[0] == '\xFF' ? content[i + 1] : content[i]);
            if (highByte >= 0xD8 && highByte <= 0xDB) {
                unitsBefore = (i - 2) / 2 + 1;
                break;
            }
        }
        const std::string mark = content.substr(0, 2);
        const std::string comment =
            Widened(mark, ";" + std::string(kChunk / 2 - 2 - unitsBefore, 'p') + "\n");
        CheckFile(file, comment + content.substr(2));
    } else {
        CheckFile(file, "\xFF\xFE" + content);
        CheckFile(file, Widened(size % 2 == 0 ? "\xFF\xFE" : "\xFE\xFF", content));
    }
    return 0;
}
