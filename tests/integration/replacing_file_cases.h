// The download's temporary files against real files and real writer processes, shared by the
// tests of every backend. Several writers of one target at once (two starts sharing one
// application-data folder) each put a whole file in place; a later writer clears away what a
// killed one left, never what a live one is still writing. Included once, by a test program's
// own file, which defines StartWriter, the platform's way of starting a writer process.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "replacing_file.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// A download_writer process; killed at the end of the scope at the latest.
class WriterProcess {
public:
    virtual ~WriterProcess() = default;
    // Ends it at once, as a start killed in the middle of its download, and collects it.
    virtual void Kill() = 0;
    // Waits for it to end by itself; its exit code, -1 when it did not end in time.
    virtual int Wait() = 0;
};

// Starts tests/helpers/download_writer.cpp on target, with its control folder and content;
// nullptr (the test has failed) when it cannot.
std::unique_ptr<WriterProcess> StartWriter(const std::string& target, const std::string& control,
                                           const std::string& content);

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsDownloadOf(const std::string& name, const std::string& target) {
    static const std::regex pattern(R"(\.(.*)\.[0-9a-f]{8}-[0-9a-f]{16}\.download)");
    std::smatch match;
    return std::regex_match(name, match, pattern) && match[1] == target;
}

MATCHER_P(IsADownloadOf, target, "") { return IsDownloadOf(arg, target); }

std::string VersionFile(const std::string& version) {
    return "[Version Info]\r\nVersion=" + version + "\r\nFileName=NolvaClient.exe\r\n";
}

// What the writer process writes: one command-line argument on every system.
const std::string kWritersContent = "[Version Info] Version=9.0.0.0, written by another process";

class ReplacingFileTest : public ::testing::Test {
protected:
    // Starts a writer of the target in another process and waits until it has written half
    // of content; nullptr (the test has failed) when it does not get there.
    std::unique_ptr<WriterProcess> WriterHalfWay(const std::string& content) {
        auto writer = StartWriter(m_target, m_control.path(), content);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (writer && !Exists(m_control / "ready")) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the writer did not start its download";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return writer;
    }

    void LetTheWriterGoOn() { WriteFile(m_control / "go", ""); }

    // A whole download by this process, as the next start's fetch makes it.
    void WriteWhole(const std::string& content) {
        framework::ReplacingFile file(m_target);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file.Write(content.data(), content.size()));
        ASSERT_TRUE(file.Commit(true));
    }

    TempFolder m_folder;   // the application-data folder
    TempFolder m_control;  // the writer process's signals
    const std::string m_target = m_folder / "Version.ini";
};

TEST_F(ReplacingFileTest, TwoWritersAtOnceInOneFolderEachPutAWholeFile) {
    const std::string first = VersionFile("1.1.1174.0");
    const std::string second = VersionFile("2.2.2222.2");
    framework::ReplacingFile a(m_target);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(a.Write(first.data(), first.size() / 2));
    framework::ReplacingFile b(m_target);
    ASSERT_TRUE(b.ok());
    ASSERT_TRUE(b.Write(second.data(), second.size() / 2));

    // Each writes a hidden name of its own beside the target; the target is not there yet.
    const std::vector<std::string> meanwhile = EntriesOf(m_folder.path());
    ASSERT_EQ(meanwhile.size(), 2u);
    EXPECT_THAT(meanwhile, ElementsAre(IsADownloadOf("Version.ini"), IsADownloadOf("Version.ini")));
    EXPECT_NE(meanwhile[0], meanwhile[1]);

    ASSERT_TRUE(a.Write(first.data() + first.size() / 2, first.size() - first.size() / 2));
    ASSERT_TRUE(a.Commit(true));
    EXPECT_EQ(ReadFile(m_target), first);
    ASSERT_TRUE(b.Write(second.data() + second.size() / 2, second.size() - second.size() / 2));
    ASSERT_TRUE(b.Commit(true));
    EXPECT_EQ(ReadFile(m_target), second);
    EXPECT_THAT(EntriesOf(m_folder.path()), ElementsAre("Version.ini"));
}

TEST_F(ReplacingFileTest, AStartReadingTheTargetDelaysTheCommitButDoesNotFailIt) {
    WriteFile(m_target, VersionFile("1.1.1174.0"));
    framework::ReplacingFile file(m_target);
    ASSERT_TRUE(file.ok());
    const std::string content = VersionFile("2.2.2222.2");
    ASSERT_TRUE(file.Write(content.data(), content.size()));

    // Another start reads its whole file meanwhile, as the settings-file reader does: open for
    // reading, sharing reading and writing but not deletion (on Windows a file open so cannot
    // be replaced until it is closed).
    std::thread reader([&] {
        std::ifstream in(m_target, std::ios::binary);
        ASSERT_TRUE(in);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool committed = file.Commit(true);
    reader.join();

    EXPECT_TRUE(committed);
    EXPECT_EQ(ReadFile(m_target), content);
    EXPECT_THAT(EntriesOf(m_folder.path()), ElementsAre("Version.ini"));
}

TEST_F(ReplacingFileTest, TheDownloadOfAKilledWriterIsRemovedByTheNextOne) {
    auto writer = WriterHalfWay(kWritersContent);
    ASSERT_TRUE(writer);
    const std::vector<std::string> left = EntriesOf(m_folder.path());
    ASSERT_THAT(left, ElementsAre(IsADownloadOf("Version.ini")));
    writer->Kill();
    ASSERT_THAT(EntriesOf(m_folder.path()), ElementsAre(left[0]));

    WriteWhole(VersionFile("1.1.1174.0"));

    EXPECT_THAT(EntriesOf(m_folder.path()), ElementsAre("Version.ini"));
    EXPECT_EQ(ReadFile(m_target), VersionFile("1.1.1174.0"));
}

TEST_F(ReplacingFileTest, TheDownloadOfAWriterStillAtWorkIsLeftToIt) {
    auto writer = WriterHalfWay(kWritersContent);
    ASSERT_TRUE(writer);
    const std::vector<std::string> writing = EntriesOf(m_folder.path());
    ASSERT_THAT(writing, ElementsAre(IsADownloadOf("Version.ini")));

    // Another start's whole fetch meanwhile, in the same folder.
    WriteWhole(VersionFile("1.1.1174.0"));
    EXPECT_EQ(ReadFile(m_target), VersionFile("1.1.1174.0"));
    EXPECT_THAT(EntriesOf(m_folder.path()), ElementsAre(writing[0], "Version.ini"));

    LetTheWriterGoOn();
    EXPECT_EQ(writer->Wait(), 0);
    EXPECT_EQ(ReadFile(m_target), kWritersContent);
    EXPECT_THAT(EntriesOf(m_folder.path()), ElementsAre("Version.ini"));
}

TEST_F(ReplacingFileTest, OnlyDownloadsOfTheSameTargetAreClearedAway) {
    struct Case {
        const char* name;
        bool cleared;
    };
    const Case cases[] = {
        {".Version.ini.0000abcd-0123456789abcdef.download", true},
        // The one fixed name of earlier builds.
        {".Version.ini.download", true},
        {".Version.ini.0000abcd-0123456789abcdef.download.keep", false},
        {".Version.ini.0000abcd-0123456789abcdef.downloa", false},
        {"Version.ini.0000abcd-0123456789abcdef.download", false},
        {".Other.ini.0000abcd-0123456789abcdef.download", false},
        {".Version.ini.0000abcd-0123456789abcdeg.download", false},
        {".Version.ini.0000abcd0123456789abcdef0.download", false},
        {".Version.ini.chosen-by-someone-else.download", false},
        {".Version.ini.0000abcd-0123456789abcdef.0000abcd-0123456789abcdef.download", false},
        {".download", false},
    };
    for (const Case& c : cases) WriteFile(m_folder / c.name, "someone's file");
    // A folder under a download's name is nobody's download.
    const std::string folder = ".Version.ini.00001234-0123456789abcdef.download";
    MakeFolders(m_folder / folder);
    const std::string inside = m_folder / (folder + kSeparator + "inside");
    WriteFile(inside, "kept");

    WriteWhole(VersionFile("1.1.1174.0"));

    std::vector<std::string> expected = {"Version.ini", folder};
    for (const Case& c : cases) {
        if (!c.cleared) expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntriesOf(m_folder.path()), expected);
    EXPECT_EQ(ReadFile(inside), "kept");
}

}  // namespace
