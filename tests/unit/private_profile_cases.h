// The settings-file cases the profile reader is tested with, shared by the tests of every
// backend's reader so that they are held to one table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/profile.h"

namespace profile_cases {

// The whole literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the literal's own terminating NUL, so N - 1 keeps every byte written, embedded NULs
    // included, where the const char* constructor would stop at the first one; Bytes("a\0b") has N
    // = 4 and gives three bytes.
    return std::string(text, N - 1);
}

// text in UTF-16 after its byte-order mark, little-endian unless told otherwise.
inline std::string Utf16(std::u16string_view text, bool bigEndian = false) {
    // The mark is U+FEFF written in the chosen byte order: FE FF for big-endian, FF FE for
    // little-endian, so a reader can tell the order from the first two bytes.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    // The result is always 2 + 2 × units bytes; an empty text gives the mark alone, which the
    // "only a byte-order mark" case relies on.
    return bytes;
}

// The same for the whole literal, NUL code units included.
template <std::size_t N>
std::string Utf16(const char16_t (&text)[N], bool bigEndian = false) {
    // As in Bytes, N - 1 drops only the literal's own terminating u'\0', so an embedded NUL unit
    // such as the one in u"1.2\0.3" reaches the file; N counts code units, so a surrogate pair
    // counts as two.
    return Utf16(std::u16string_view(text, N - 1), bigEndian);
}

// One row of the table: what labels the case in failure messages, content is the file's raw bytes,
// section and key go to the reader unchanged, and expected is exactly the text the buffer must
// hold afterwards.
struct ProfileCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;
    DWORD size = 260;  // the room it is read into, the terminating NUL included
};

// What reading key from section of a file holding content gives, with the default "default".
inline const std::vector<ProfileCase>& SettingsFileCases() {
    // S and K point to string literals, so they stay valid for the life of the program and the
    // static table may keep them.
    const char* S = "Version Info";
    const char* K = "Version";
    // U+00E9 is two bytes in UTF-8, so these 300 letters come to 600 narrow bytes, far beyond the
    // default 260-byte room.
    const std::u16string letters300(300, u'\u00e9');
    // What the 260-byte room keeps of them: 259 bytes are free before the NUL, and since a letter
    // is never cut in half, 129 letters (258 bytes) fit and the 130th would need 260.
    std::string letters129;
    for (int i = 0; i < 129; ++i) letters129 += "\xC3\xA9";
    // The table is a function-local static, built on the first call only and handed out by
    // reference ever after; the locals above are computed on every call but read only while it is
    // built, and the rows hold their own copies of them.
    static const std::vector<ProfileCase> cases = {
        {"plain", "[Version Info]\nVersion=1.2.3.4\n", S, K, "1.2.3.4"},
        {"no line end at the end", "[Version Info]\nVersion=1.2.3.4", S, K, "1.2.3.4"},
        {"CR LF", "[Version Info]\r\nFileName=a.exe\r\nVersion=1.2.3.4\r\n", S, K, "1.2.3.4"},
        {"a lone CR stays in the value", "[Version Info]\nVersion=1\r2\n", S, K, "1\r2"},
        {"section names ignore ASCII case", "[vERSION iNFO]\nVersion=1\n", S, K, "1"},
        {"key names ignore ASCII case", "[Version Info]\nVERSION=1\n", S, K, "1"},
        {"non-ASCII letters do not fold", "[Version Info]\nVérsion=1\n", S, "VÉrsion", "default"},
        {"blanks around key and value", "[Version Info]\n \t Version \t= \t 1.2 \t\n", S, K, "1.2"},
        {"blanks inside the value stay", "[Version Info]\nVersion=1 .2\t3\n", S, K, "1 .2\t3"},
        {"blanks inside a key must match", "[Version Info]\nFile Name=a\nFile  Name=b\n", S,
         "File Name", "a"},
        {"a key differing only in inner blanks", "[Version Info]\nFile\tName=a\n", S, "File Name",
         "default"},
        {"blanks before the section", "  [Version Info]\nVersion=1\n", S, K, "1"},
        {"text after the section's ]", "[Version Info] ; the versions\nVersion=1\n", S, K, "1"},
        {"blanks inside the brackets count", "[ Version Info ]\nVersion=1\n", S, K, "default"},
        {"a section line without ] opens nothing", "[Other]\nVersion=0\n[Version Info\nVersion=1\n",
         S, K, "default"},
        {"an empty value is a value", "[Version Info]\nVersion=\n", S, K, ""},
        {"a value holding =", "[Version Info]\nVersion=a=b\n", S, K, "a=b"},
        {"double quotes removed", "[Version Info]\nVersion=\"1.2\"\n", S, K, "1.2"},
        {"single quotes removed", "[Version Info]\nVersion='1.2'\n", S, K, "1.2"},
        {"blanks inside quotes stay", "[Version Info]\nVersion= \" 1.2 \" \n", S, K, " 1.2 "},
        {"only one pair of quotes", "[Version Info]\nVersion=\"\"1.2\"\"\n", S, K, "\"1.2\""},
        {"unmatched quotes stay", "[Version Info]\nVersion=\"1.2'\n", S, K, "\"1.2'"},
        {"an opening quote alone stays", "[Version Info]\nVersion=\"1.2\n", S, K, "\"1.2"},
        {"a closing quote alone stays", "[Version Info]\nVersion=1.2\"\n", S, K, "1.2\""},
        {"one quote is no pair", "[Version Info]\nVersion=\"\n", S, K, "\""},
        {"two quotes are an empty value", "[Version Info]\nVersion=\"\"\n", S, K, ""},
        {"quotes inside stay", "[Version Info]\nVersion=a\"b\"c\n", S, K, "a\"b\"c"},
        {"comment lines", "[Version Info]\n;Version=9\n  ; Version=8\nVersion=1\n", S, K, "1"},
        {"a commented-out section", ";[Version Info]\nVersion=9\n", S, K, "default"},
        {"the first match wins", "[Version Info]\nVersion=1\nversion=2\n", S, K, "1"},
        {"a repeated section",
         "[Version Info]\nA=1\n[Other]\nVersion=9\n[version info]\nVersion=2\n", S, K, "2"},
        {"an earlier section repeated later",
         "[Version Info]\nVersion=1\n[Version Info]\nVersion=2\n", S, K, "1"},
        {"keys of other sections", "[Other]\nVersion=9\n[Version Info]\nFileName=a\n", S, K,
         "default"},
        {"keys before any section", "Version=9\n[Version Info]\n", S, K, "default"},
        {"a section name's prefix", "[Version Info 2]\nVersion=9\n[Version]\nVersion=8\n", S, K,
         "default"},
        {"a key name's prefix", "[Version Info]\nVersions=9\nVer=8\nVersion 2=7\n", S, K,
         "default"},
        {"a key line without =", "[Version Info]\nVersion\nVersion=1\n", S, K, "1"},
        {"an empty key", "[Version Info]\n=1\n", S, "", "1"},
        {"the key ends at the first =", "[Version Info]\nVersion = x=1\n", S, "Version = x",
         "default"},
        {"an empty section", "[]\nVersion=1\n", "", K, "1"},
        {"missing section", "[Other]\nVersion=1\n", S, K, "default"},
        {"missing key", "[Version Info]\nFileName=a.exe\n", S, K, "default"},
        {"an empty file", "", S, K, "default"},
        // A byte-order mark is skipped only at the start of the file.
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Version Info]\nVersion=1\n", S, K, "1"},
        {"byte-order mark before a key", "[Version Info]\n\xEF\xBB\xBFVersion=1\n", S, K,
         "default"},
        {"a part of a byte-order mark", "\xEF\xBB[Version Info]\nVersion=1\n", S, K, "default"},
        // A NUL byte ends the text of its line.
        {"NUL inside a value", Bytes("[Version Info]\nVersion=1.2\0.3\"\n"), S, K, "1.2"},
        {"NUL inside a key", Bytes("[Version Info]\nVer\0sion=9\nVersion=1\n"), S, K, "1"},
        {"NUL inside a section line",
         Bytes("[Version\0 Info]\nVersion=9\n[Version Info]\nVersion=1\n"), S, K, "1"},
        {"NUL before a quoted value's end", Bytes("[Version Info]\nVersion=\"1.2\0\"\n"), S, K,
         "\"1.2"},
        {"a line of NULs", Bytes("[Version Info]\n\0\0\nVersion=1\n"), S, K, "1"},
        {"NUL before a section", Bytes("\0[Version Info]\nVersion=1\n"), S, K, "default"},
        {"UTF-8 byte-order mark, letters beyond ASCII",
         "\xEF\xBB\xBF[Version Info]\r\nVersion=\xC3\xA9t\xC3\xA9\r\n", S, K, "\xC3\xA9t\xC3\xA9"},
        // A UTF-16 byte-order mark makes the file UTF-16 ("Unicode" to a Windows editor); its
        // values are given in the narrow code page, UTF-8 on Linux. The rules stay the same.
        {"UTF-16 with CR LF", Utf16(u"[Version Info]\r\nFileName=a.exe\r\nVersion=1.2.3.4\r\n"), S,
         K, "1.2.3.4"},
        {"UTF-16, another key", Utf16(u"[Version Info]\r\nFileName=a.exe\r\nVersion=1.2.3.4\r\n"),
         S, "FileName", "a.exe"},
        {"UTF-16 sections", Utf16(u"[Other]\r\nVersion=9\r\n[Version Info]\r\nVersion=2\r\n"), S, K,
         "2"},
        {"UTF-16 letters beyond ASCII",
         Utf16(u"[Version Info]\r\nVersion=\u00e9t\u00e9 \u20ac5\r\n"), S, K,
         "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"
         "5"},
        {"UTF-16 letters beyond the Latin ones",
         Utf16(u"[Version Info]\r\nVersion=\u4e2d\u6587\r\n"), S, K, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"UTF-16 surrogate pair", Utf16(u"[Version Info]\r\nVersion=a\U0001F600b\r\n"), S, K,
         "a\xF0\x9F\x98\x80"
         "b"},
        {"UTF-16 names beyond ASCII", Utf16(u"[Versi\u00f3n]\r\nCl\u00e9=1\r\n"), "Versi\xC3\xB3n",
         "Cl\xC3\xA9", "1"},
        {"UTF-16 non-ASCII letters do not fold", Utf16(u"[Version Info]\r\nV\u00e9rsion=1\r\n"), S,
         "V\xC3\x89rsion", "default"},
        {"UTF-16 no-break spaces are no blanks",
         Utf16(u"[Version Info]\r\nVersion=\u00a01\u00a0\r\n"), S, K,
         "\xC2\xA0"
         "1\xC2\xA0"},
        {"UTF-16 blanks and quotes", Utf16(u"[Version Info]\r\n \tVersion \t= \" 1.2 \" \r\n"), S,
         K, " 1.2 "},
        {"UTF-16 a lone CR stays in the value", Utf16(u"[Version Info]\r\nVersion=1\r2\r\n"), S, K,
         "1\r2"},
        {"UTF-16 NUL inside a value", Utf16(u"[Version Info]\r\nVersion=1.2\0.3\r\n"), S, K, "1.2"},
        // What is no character is read as U+FFFD, as the system's conversion to UTF-8 gives it.
        {"UTF-16 a lone high surrogate",
         Utf16(u"[Version Info]\r\nVersion=a\xD800"
               u"b\r\n"),
         S, K,
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-16 a lone low surrogate",
         Utf16(u"[Version Info]\r\nVersion=a\xDC00"
               u"b\r\n"),
         S, K,
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-16 a high surrogate ends the file", Utf16(u"[Version Info]\r\nVersion=a\xD83D"), S, K,
         "a\xEF\xBF\xBD"},
        {"UTF-16 an odd byte ends the value", Utf16(u"[Version Info]\r\nVersion=1.2") + "3", S, K,
         "1.2\xEF\xBF\xBD"},
        {"UTF-16 an odd byte after the last line",
         Utf16(u"[Version Info]\r\nVersion=1.2\r\n") + "3", S, K, "1.2"},
        {"UTF-16 only a byte-order mark", Utf16(u""), S, K, "default"},
        {"UTF-16 a byte-order mark and one byte", Utf16(u"") + "[", S, K, "default"},
        {"UTF-16 a second byte-order mark", Utf16(u"\xFEFF[Version Info]\r\nVersion=1\r\n"), S, K,
         "default"},
        {"UTF-16 without a byte-order mark", Utf16(u"[Version Info]\r\nVersion=1\r\n").substr(2), S,
         K, "default"},
        {"a UTF-16 byte-order mark before narrow text", "\xFF\xFE[Version Info]\r\nVersion=1\r\n",
         S, K, "default"},
        {"UTF-16 big-endian", Utf16(u"[Version Info]\r\nVersion=\u00e9 1.2\r\n", true), S, K,
         "\xC3\xA9 1.2"},
        // Cut to the room in bytes, never inside a character.
        {"UTF-16 cut to the room", Utf16(u"[Version Info]\r\nVersion=1.2.3.4\r\n"), S, K, "1.2", 4},
        {"UTF-16 cut between two-byte letters",
         Utf16(u"[Version Info]\r\nVersion=\u00e9\u00e9\u00e9\u00e9\r\n"), S, K, "\xC3\xA9", 4},
        {"UTF-16 cut between three-byte letters",
         Utf16(u"[Version Info]\r\nVersion=\u4e2d\u6587\r\n"), S, K, "\xE4\xB8\xAD", 6},
        {"UTF-16 cut before a surrogate pair", Utf16(u"[Version Info]\r\nVersion=a\U0001F600b\r\n"),
         S, K, "a", 5},
        {"UTF-16 a surrogate pair just fits", Utf16(u"[Version Info]\r\nVersion=a\U0001F600b\r\n"),
         S, K, "a\xF0\x9F\x98\x80", 6},
        {"UTF-16 a quoted value cut", Utf16(u"[Version Info]\r\nVersion=\"1.2.3.4\"\r\n"), S, K,
         "1.2.3.4", 8},
        {"UTF-16 300 letters cut to the update check's room",
         Utf16(u"[Version Info]\r\nVersion=" + letters300 + u"\r\n"), S, K, letters129},
    };
    // Every caller gets the same const vector, so tests may loop over it but never change a row.
    return cases;
}

// A case for cutting alone: value is written after "Version=" in a [Version Info] section and read
// back with size bytes of room.
struct CutCase {
    const char* value;  // as written after "Version="
    // size counts the terminating NUL, so at most size - 1 characters come back; a size of 1
    // leaves room for the NUL only and gives "".
    DWORD size;
    const char* expected;
};

// A value cut to the room it is read into (the room counts the terminating NUL).
inline const std::vector<CutCase>& CutCases() {
    static const std::vector<CutCase> cases = {
        {"1.2.3.4", 8, "1.2.3.4"}, {"1.2.3.4", 7, "1.2.3."},      {"1.2.3.4", 4, "1.2"},
        {"1.2.3.4", 1, ""},        {"\"1.2.3.4\"", 8, "1.2.3.4"}, {"\"1.2.3.4\"", 7, "1.2.3."},
        {"\"1.2.3.4\"", 2, "1"},   {"  1.2  ", 3, "1."},          {"1.2   ", 4, "1.2"},
    };
    // Built once like the settings-file table; the same const vector comes back on each call.
    return cases;
}

}  // namespace profile_cases
