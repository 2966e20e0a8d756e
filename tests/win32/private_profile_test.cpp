// The system's own settings-file reader held to the table the Linux reader is tested with.
// Where the system reads a case differently, the difference is written down below; every
// other case must read the same.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/profile.h"
#include "private_profile_cases.h"
#include "temp_folder.h"

namespace {

using profile_cases::CutCase;
using profile_cases::CutCases;
using profile_cases::ProfileCase;
using profile_cases::SettingsFileCases;

// Reads with a 260-byte buffer and the default "default", as the update check's buffers.
std::string Read(const std::string& path, const char* section, const char* key,
                 const char* defaultValue = "default", DWORD size = 260) {
    std::vector<char> buffer(size + 16, '\x7f');
    const DWORD copied =
        GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, path.c_str());
    const std::string value(buffer.data());
    EXPECT_EQ(copied, value.size()) << "the count is what was copied";
    EXPECT_LT(value.size(), size) << "the value stays within the room";
    for (std::size_t i = size; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], '\x7f') << "byte " << i << " past the room was written";
    }
    return value;
}

// The cases the system's reader (Wine 8's, which the tests run on) reads otherwise than the
// Linux reader, by the case's description: what it gives instead.
const std::map<std::string, std::string>& SystemDifferences() {
    static const std::map<std::string, std::string> differences = {
        // A CR ends the line wherever it stands.
        {"a lone CR stays in the value", "1"},
        // Blanks inside the brackets are trimmed from the section name.
        {"blanks inside the brackets count", "1"},
        // Only the first section of a name is searched.
        {"a repeated section", "default"},
        // A key line without "=" is the key with no value, and that key is found first.
        {"a key line without =", "default"},
        // An empty section name is never found.
        {"an empty section", "default"},
        // Values are given in the system's narrow code page, 1252 under Wine, where the Linux
        // reader gives UTF-8; what that code page lacks becomes "?", one for each half of a
        // surrogate pair, and a value is cut in UTF-16 code units before it is converted.
        {"UTF-8 byte-order mark, letters beyond ASCII", "\xE9t\xE9"},
        {"UTF-16 letters beyond ASCII",
         "\xE9t\xE9 \x80"
         "5"},
        {"UTF-16 letters beyond the Latin ones", "??"},
        {"UTF-16 surrogate pair", "a??b"},
        {"UTF-16 no-break spaces are no blanks",
         "\xA0"
         "1\xA0"},
        {"UTF-16 a lone high surrogate", "a?b"},
        {"UTF-16 a lone low surrogate", "a?b"},
        {"UTF-16 a high surrogate ends the file", "a?"},
        {"UTF-16 big-endian", "\xE9 1.2"},
        {"UTF-16 cut between two-byte letters", "\xE9\xE9\xE9"},
        {"UTF-16 cut between three-byte letters", "??"},
        {"UTF-16 cut before a surrogate pair", "a??b"},
        {"UTF-16 a surrogate pair just fits", "a??b"},
        {"UTF-16 300 letters cut to the update check's room", std::string(259, '\xE9')},
        // The names asked for are read in that code page too, so UTF-8 names are other names.
        {"UTF-16 names beyond ASCII", "default"},
        // As in narrow files.
        {"UTF-16 a lone CR stays in the value", "1"},
        {"UTF-16 a quoted value cut", "1.2.3."},
    };
    return differences;
}

// Cases the system reads past its own buffer for, by the description: what its answer always
// begins with. Wine reads the half code unit at an odd file's end together with the byte after
// its copy of the file, so one unpredictable character may follow (measured "1.2?" and "1.23").
const std::map<std::string, std::string>& SystemVaries() {
    static const std::map<std::string, std::string> varies = {
        {"UTF-16 an odd byte ends the value", "1.2"},
    };
    return varies;
}

// The same for the cut values, by the value as written and the room.
const std::map<std::pair<std::string, DWORD>, std::string>& SystemCutDifferences() {
    static const std::map<std::pair<std::string, DWORD>, std::string> differences = {
        // A quoted value is cut before its quotes are removed: the closing quote takes the
        // room of the last byte.
        {{"\"1.2.3.4\"", 8}, "1.2.3."},
    };
    return differences;
}

TEST(SystemPrivateProfile, ReadsTheSettingsFileTableAsTheLinuxReaderDoes) {
    TempFolder temp;
    const std::string file = temp.path() + "\\Version.ini";
    for (const ProfileCase& c : SettingsFileCases()) {
        WriteFile(file, c.content);
        const std::string value = Read(file, c.section, c.key, "default", c.size);
        if (const auto varies = SystemVaries().find(c.what); varies != SystemVaries().end()) {
            EXPECT_EQ(value.substr(0, varies->second.size()), varies->second) << c.what;
            EXPECT_LE(value.size(), varies->second.size() + 1) << c.what;
            continue;
        }
        const auto difference = SystemDifferences().find(c.what);
        const std::string expected =
            difference != SystemDifferences().end() ? difference->second : c.expected;
        EXPECT_EQ(value, expected) << c.what;
    }
}

TEST(SystemPrivateProfile, CutsTheValueToTheRoomLessOneAsTheLinuxReaderDoes) {
    TempFolder temp;
    const std::string file = temp.path() + "\\Version.ini";
    for (const CutCase& c : CutCases()) {
        WriteFile(file, std::string("[Version Info]\nVersion=") + c.value + "\n");
        const auto difference = SystemCutDifferences().find({c.value, c.size});
        const std::string expected =
            difference != SystemCutDifferences().end() ? difference->second : c.expected;
        EXPECT_EQ(Read(file, "Version Info", "Version", "default", c.size), expected)
            << c.value << " in " << c.size << " bytes";
    }
}

TEST(SystemPrivateProfile, WhatIsNoReadableFileGivesTheDefault) {
    TempFolder temp;
    MakeFolders(temp.path() + "\\Version.ini");
    for (const std::string& path : {temp.path() + "\\missing.ini", temp.path() + "\\Version.ini"}) {
        EXPECT_EQ(Read(path, "Version Info", "Version"), "default") << path;
    }
}

}  // namespace
