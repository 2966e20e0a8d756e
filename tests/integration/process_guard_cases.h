// The running-program check's cases, with real processes, shared by the tests of every
// backend's process snapshot so that they are held to one table. Included once, by a test
// program's own file, which also defines RunningProgram and the two functions below for its
// platform. Both platforms answer every case alike; a case one answered otherwise would say so
// in its row, with the reason.
//
// Only the Linux test has these, the snapshot's roads that Windows has no counterpart of: a
// kernel thread whose short name holds a '/', and a process list that cannot be read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/toolhelp.h"
#include "process_guard.h"
#include "temp_folder.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace guard_cases {

// A copy of the test's stand-in program started as folder + separator + fileName, running
// until it is ended; ended at the end of the scope at the latest.
class RunningProgram {
public:
    RunningProgram(const std::string& folder, const std::string& fileName);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // 0 when it could not be started (the test has failed then).
    DWORD id() const;
    // Until it runs the copy and a snapshot would list it.
    bool WaitUntilRunning() const;
    // Ends it and lets go of all the system keeps of it.
    void End();
    // Ends it, and is back once it has ended, while what the system keeps of an ended process
    // for whoever may still ask about it stays (Linux: a zombie not collected yet; Windows: an
    // open handle to the process). False when that was not reached.
    bool EndButKeepItsRecord();

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
};

// The bare file name of this test program's own executable.
std::string OwnFileName();

// The letter in the narrow code page the system gives process names in (UTF-8 on Linux, the
// ANSI code page on Windows); nullopt when that code page has no such letter.
std::optional<std::string> NarrowLetter(wchar_t letter);

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr DWORD kUntouched = 4242;

struct Answer {
    int result;
    DWORD processId;
};

inline Answer Find(const std::string& name) {
    DWORD processId = kUntouched;
    const int result = FindRunningProcess(name, processId);
    return {result, processId};
}

// A number no other test's process carries in its name, even when tests run side by side.
inline std::string UniqueNumber() {
#ifdef _WIN32
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(getpid());
#endif
}

// The snapshot's names of the given process, in the order it lists them: empty when it is
// not listed, more than one when its id is listed twice.
inline std::vector<std::string> ListedNames(DWORD processId) {
    std::vector<std::string> names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == processId) names.emplace_back(entry.szExeFile);
    }
    CloseHandle(snapshot);
    return names;
}

// Of two processes, the one the snapshot lists first; 0 when it lists neither.
inline DWORD FirstListed(DWORD a, DWORD b) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    DWORD first = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && first == 0;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == a || entry.th32ProcessID == b) first = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return first;
}

struct NameCase {
    const char* what;
    std::string asked;
    bool found;
};

// The names asked for while "Nolva Client <number>.exe" runs in folder, and whether each
// finds it: the whole bare name, whatever the letter case of its ASCII letters, and nothing
// else. Both separators are asked on both platforms: on Linux a '\' is a letter of the name.
inline std::vector<NameCase> NameCases(const std::string& folder, const std::string& number) {
    const std::string stem = "Nolva Client " + number;
    const std::string name = stem + ".exe";
    return {
        {"the name", name, true},
        {"in small letters", "nolva client " + number + ".exe", true},
        {"in capitals", "NOLVA CLIENT " + number + ".EXE", true},
        {"in mixed case", "nOLVA cLIENT " + number + ".eXe", true},
        {"a cut extension", stem + ".ex", false},
        {"without the extension", stem, false},
        {"the first words only", "Nolva Client", false},
        {"the extension twice", name + ".exe", false},
        {"a blank after", name + " ", false},
        {"a blank before", " " + name, false},
        {"a letter before", "x" + name, false},
        {"the whole path", folder + kSeparator + name, false},
        {"in the current folder, with '/'", "./" + name, false},
        {"in the current folder, with '\\'", ".\\" + name, false},
        {"at the root, with '/'", "/" + name, false},
        {"at the root, with '\\'", "\\" + name, false},
        {"an empty name", "", false},
        {"a '/' alone", "/", false},
        {"a '\\' alone", "\\", false},
    };
}

TEST(FindRunningProcess, FindsTheWholeBareNameInAnyAsciiLetterCaseAndNothingElse) {
    TempFolder temp;
    const std::string folder = temp / "Program Files";
    MakeFolders(folder);
    const std::string number = UniqueNumber();
    RunningProgram program(folder, "Nolva Client " + number + ".exe");
    ASSERT_TRUE(program.WaitUntilRunning());
    for (const NameCase& c : NameCases(folder, number)) {
        const Answer answer = Find(c.asked);
        EXPECT_EQ(answer.result, c.found ? 1 : 0) << c.what << ": '" << c.asked << "'";
        EXPECT_EQ(answer.processId, c.found ? program.id() : kUntouched)
            << c.what << ": '" << c.asked << "'";
    }
}

TEST(FindRunningProcess, FoldsTheCaseOfAsciiLettersOnly) {
    const std::optional<std::string> capital = NarrowLetter(L'\u00C4');
    const std::optional<std::string> small = NarrowLetter(L'\u00E4');
    if (!capital || !small) GTEST_SKIP() << "the system's code page has no A with diaeresis";
    TempFolder temp;
    const std::string number = UniqueNumber();
    const std::string name = *capital + "rger " + number + ".exe";
    RunningProgram program(temp.path(), name);
    ASSERT_TRUE(program.WaitUntilRunning());
    const NameCase cases[] = {
        {"the name", name, true},
        {"its ASCII letters in capitals", *capital + "RGER " + number + ".EXE", true},
        {"its other letter in small", *small + "rger " + number + ".exe", false},
        {"its other letter in small, the rest in capitals", *small + "RGER " + number + ".EXE",
         false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(Find(c.asked).result, c.found ? 1 : 0) << c.what;
    }
}

TEST(FindRunningProcess, FindsTheCallingProgramItself) {
    const std::string own = OwnFileName();
    const Answer answer = Find(own);
    ASSERT_EQ(answer.result, 1);
    ASSERT_NE(answer.processId, kUntouched);
    // Copies of this test program may run beside it; whichever is given must carry the name
    // (unless it has ended since).
    for (const std::string& name : ListedNames(answer.processId)) EXPECT_EQ(name, own);
}

TEST(FindRunningProcess, DoesNotFindAProgramThatHasEnded) {
    TempFolder temp;
    const std::string name = "Ended " + UniqueNumber() + ".exe";
    RunningProgram program(temp.path(), name);
    ASSERT_TRUE(program.WaitUntilRunning());
    ASSERT_EQ(Find(name).result, 1);
    program.End();
    const Answer answer = Find(name);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.processId, kUntouched);
}

TEST(FindRunningProcess, DoesNotFindAProgramThatHasEndedWhileItsRecordIsKept) {
    TempFolder temp;
    const std::string name = "Update " + UniqueNumber() + ".exe";
    RunningProgram program(temp.path(), name);
    ASSERT_TRUE(program.WaitUntilRunning());
    ASSERT_EQ(Find(name).result, 1);
    ASSERT_TRUE(program.EndButKeepItsRecord());
    const Answer answer = Find(name);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.processId, kUntouched);
}

TEST(FindRunningProcess, OfTwoWithTheSameNameGivesTheFirstInTheSnapshot) {
    TempFolder temp;
    MakeFolders(temp / "one");
    MakeFolders(temp / "two");
    const std::string name = "Twin " + UniqueNumber() + ".exe";
    RunningProgram one(temp / "one", name);
    RunningProgram two(temp / "two", name);
    ASSERT_TRUE(one.WaitUntilRunning());
    ASSERT_TRUE(two.WaitUntilRunning());
    const DWORD first = FirstListed(one.id(), two.id());
    ASSERT_NE(first, 0u);
    const Answer answer = Find(name);
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.processId, first);
}

}  // namespace guard_cases
