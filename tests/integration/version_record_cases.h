// The version record's cases, read back from the built launcher and from spoiled copies of it,
// shared by the tests of every backend's version routines so that they are held to one table.
// Included once, by a test program's own file, which also defines the functions below for its
// platform. Where a platform answers a case otherwise, the table says so, with the reason.
//
// The Linux reader's own roads through hand-built ELF files are tested in version_info_test.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "case_platforms.h"
#include "temp_folder.h"
#include "version_numbers.h"

namespace record_cases {

// The built launcher.
std::string LauncherPath();

// Programs of the system's own format that carry no version record.
std::vector<std::string> ProgramsWithoutARecord();

// The bytes an executable of the system's format starts with.
std::string ExecutableMagic();

// Things in temp, and of the system, that are no regular files and are never read as one.
std::vector<std::string> SpecialFiles(const TempFolder& temp);

// How much of a cut copy of program the system still reads the record from: the shortest
// such copy's length, npos when no cut copy is read.
std::size_t ShortestCutCopyThatReads(const std::string& program);

// Where the file's one fixed version record for 1.1.1173.0 starts; npos when there is not
// exactly one.
inline std::string::size_type RecordOffset(const std::string& bytes) {
    constexpr DWORD kVersionMS = (1u << 16) | 1u;
    constexpr DWORD kVersionLS = 1173u << 16;
    const DWORD signature = VS_FFI_SIGNATURE;
    const std::string pattern(reinterpret_cast<const char*>(&signature), sizeof(signature));
    std::string::size_type at = std::string::npos;
    for (auto found = bytes.find(pattern);
         found != std::string::npos && found + sizeof(VS_FIXEDFILEINFO) <= bytes.size();
         found = bytes.find(pattern, found + 1)) {
        DWORD ms = 0;
        DWORD ls = 0;
        std::memcpy(&ms, &bytes[found + offsetof(VS_FIXEDFILEINFO, dwFileVersionMS)], 4);
        std::memcpy(&ls, &bytes[found + offsetof(VS_FIXEDFILEINFO, dwFileVersionLS)], 4);
        if (ms != kVersionMS || ls != kVersionLS) continue;
        if (at != std::string::npos) return std::string::npos;
        at = found;
    }
    return at;
}

TEST(VersionRecord, TheBuiltLauncherCarriesItsFileVersion) {
    CString text = "untouched";
    ASSERT_EQ(GetFileVersionString(LauncherPath().c_str(), text), 1);
    EXPECT_EQ(text, "1.1.1173.0");
}

struct ChangedRecordCase {
    const char* what;
    WORD fields[4];
    const char* text;
};

// The record is read from the file, not from the reading program, and each 16-bit field
// prints without a sign up to 65535 and splits back unchanged.
TEST(VersionRecord, ACopyOfTheLauncherWithItsRecordChangedReadsAsChanged) {
    const ChangedRecordCase cases[] = {
        {"the build and the private part", {1, 1, 1174, 7}, "1.1.1174.7"},
        {"fields at the top of their range", {65535, 2, 32768, 65534}, "65535.2.32768.65534"},
    };
    const std::string launcher = ReadFile(LauncherPath());
    const std::string::size_type at = RecordOffset(launcher);
    ASSERT_NE(at, std::string::npos);
    TempFolder temp;
    for (const ChangedRecordCase& c : cases) {
        std::string bytes = launcher;
        const DWORD ms = (DWORD{c.fields[0]} << 16) | c.fields[1];
        const DWORD ls = (DWORD{c.fields[2]} << 16) | c.fields[3];
        std::memcpy(&bytes[at + offsetof(VS_FIXEDFILEINFO, dwFileVersionMS)], &ms, sizeof(ms));
        std::memcpy(&bytes[at + offsetof(VS_FIXEDFILEINFO, dwFileVersionLS)], &ls, sizeof(ls));
        WriteFile(temp / "launcher.exe", bytes);
        CString text;
        ASSERT_EQ(GetFileVersionString((temp / "launcher.exe").c_str(), text), 1) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        VersionNumber version;
        SplitVersion(text, version);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(version.part[i], c.fields[i]) << c.what << " " << i;
    }
}

TEST(VersionRecord, AProgramWithoutARecordGivesNothing) {
    for (const std::string& program : ProgramsWithoutARecord()) {
        CString text = "untouched";
        EXPECT_EQ(GetFileVersionInfoSizeA(program.c_str(), nullptr), 0u) << program;
        EXPECT_EQ(GetFileVersionString(program.c_str(), text), 0) << program;
        EXPECT_EQ(text, "untouched") << program;
    }
}

struct CutCase {
    const char* what;
    std::size_t length;
};

// Linux reads nothing of a cut copy: the section table it starts from is at the file's end.
// Wine reads the record of a copy that still holds the whole resource section, whatever is
// cut after it (relocations, debug information): ShortestCutCopyThatReads says where that is,
// and the cases at that edge are asked there only.
TEST(VersionRecord, ACutCopyOfTheLauncherGivesNothingUnlessTheSystemReadsWhatIsLeft) {
    const std::string launcher = ReadFile(LauncherPath());
    ASSERT_GT(launcher.size(), 4096u);
    const std::string::size_type record = RecordOffset(launcher);
    ASSERT_NE(record, std::string::npos);
    const std::size_t size = launcher.size();
    const std::size_t shortestRead = ShortestCutCopyThatReads(launcher);
    std::vector<CutCase> cases = {
        {"nothing left", 0},
        {"1 byte", 1},
        {"4 bytes", 4},
        {"16 bytes", 16},
        {"63 bytes", 63},
        {"64 bytes", 64},
        {"65 bytes", 65},
        {"the headers only", 1024},
        {"cut before the record", record},
        {"cut inside the record", record + 20},
        {"half", size / 2},
        {"all but 4096 bytes", size - 4096},
        {"all but 64 bytes", size - 64},
        {"all but 1 byte", size - 1},
    };
    if (shortestRead != std::string::npos) {
        ASSERT_GT(shortestRead, record + 20);
        ASSERT_LT(shortestRead, size);
        cases.push_back({"one byte short of what the system reads", shortestRead - 1});
        cases.push_back({"the shortest copy the system reads", shortestRead});
    }
    TempFolder temp;
    for (const CutCase& c : cases) {
        WriteFile(temp / "launcher.exe", launcher.substr(0, c.length));
        CString text = "untouched";
        const int result = GetFileVersionString((temp / "launcher.exe").c_str(), text);
        const bool reads = shortestRead != std::string::npos && c.length >= shortestRead;
        EXPECT_EQ(result, reads ? 1 : 0) << c.what << " (" << c.length << " bytes)";
        EXPECT_EQ(text, reads ? "1.1.1173.0" : "untouched")
            << c.what << " (" << c.length << " bytes)";
    }
    WriteFile(temp / "launcher.exe", launcher);
    CString text;
    EXPECT_EQ(GetFileVersionString((temp / "launcher.exe").c_str(), text), 1) << "the whole copy";
}

TEST(VersionRecord, GarbageAndWhatIsNoFileGiveNothing) {
    TempFolder temp;
    std::mt19937 random(1173);
    std::string noise(256 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::string launcher = ReadFile(LauncherPath());
    struct Case {
        const char* name;
        std::string content;
    };
    const Case files[] = {
        {"noise.exe", noise},
        {"magic-then-noise.exe", ExecutableMagic() + noise},
        {"launcher-without-its-magic.exe", "XX" + launcher.substr(2)},
        {"text.ini", "[Version Info]\r\nVersion=9.9.9.9\r\n"},
        {"empty.exe", ""},
    };
    std::vector<std::string> paths;
    for (const Case& c : files) {
        WriteFile(temp / c.name, c.content);
        paths.push_back(temp / c.name);
    }
    MakeFolders(temp / "folder.exe");
    paths.push_back(temp / "folder.exe");
    paths.push_back(temp / "missing.exe");
    paths.push_back("");
    for (const std::string& special : SpecialFiles(temp)) paths.push_back(special);

    for (const std::string& path : paths) {
        CString text = "untouched";
        EXPECT_EQ(GetFileVersionString(path.c_str(), text), 0) << "'" << path << "'";
        EXPECT_EQ(text, "untouched") << "'" << path << "'";
    }
}

struct SubBlockCase {
    const char* subBlock;
    On found;
};

// What GetFileVersionString relies on: the block is read into the room given and no further,
// and the fixed record lies inside it.
TEST(VersionRecord, TheBlockStaysInItsRoomAndHoldsTheRecord) {
    const std::string launcher = LauncherPath();
    const DWORD size = GetFileVersionInfoSizeA(launcher.c_str(), nullptr);
    ASSERT_GT(size, 0u);

    // Too little room: the system cuts the block to the room and answers yes; the Linux
    // layer refuses and writes nothing (a cut block would hold no whole record to query).
    std::vector<unsigned char> buffer(size + 64, 0xAA);
    const BOOL cut = GetFileVersionInfoA(launcher.c_str(), 0, size - 1, buffer.data());
    EXPECT_EQ(cut != FALSE, Here(On::kWindowsOnly));
    const std::size_t written = cut ? size - 1 : 0;
    for (std::size_t i = written; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " past what a cut block may fill";
    }

    ASSERT_TRUE(GetFileVersionInfoA(launcher.c_str(), 0, size + 64, buffer.data()));
    for (std::size_t i = size; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " past the block";
    }
    void* found = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\", &found, &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO record;
    std::memcpy(&record, found, sizeof(record));
    EXPECT_EQ(record.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(record.dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(record.dwFileVersionLS, 0x04950000u);
    const auto* begin = static_cast<const unsigned char*>(found);
    EXPECT_GE(begin, buffer.data());
    EXPECT_LE(begin + sizeof(record), buffer.data() + size);

    // The Linux record is the fixed record alone, and its layer answers only for the root.
    // The Windows resource also holds the string and translation tables, and the system takes
    // an empty path and a doubled separator for the root.
    const SubBlockCase cases[] = {
        {"", On::kWindowsOnly},
        {"\\\\", On::kWindowsOnly},
        {"\\StringFileInfo\\040904b0\\FileVersion", On::kWindowsOnly},
        {"\\VarFileInfo\\Translation", On::kWindowsOnly},
        {"\\NoSuchBlock", On::kNeither},
    };
    for (const SubBlockCase& c : cases) {
        found = nullptr;
        EXPECT_EQ(VerQueryValueA(buffer.data(), c.subBlock, &found, &length) != FALSE,
                  Here(c.found))
            << "'" << c.subBlock << "'";
        if (Here(c.found)) {
            const auto* at = static_cast<const unsigned char*>(found);
            EXPECT_TRUE(at >= buffer.data() && at < buffer.data() + size)
                << "'" << c.subBlock << "'";
        }
    }
}

}  // namespace record_cases
