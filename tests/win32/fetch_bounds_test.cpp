// ctest-resource-lock: update_server
// The fetch's own bounds against servers that keep a transfer alive or are slow to log in: the
// system's FTP layer honours none of its time-outs here, so only the launcher's bounds end
// these fetches.
#include "fetch_bounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error_line.h"
#include "framework/internet.h"
#include "ftp_server.h"
#include "temp_folder.h"
#include "version_file_fetch.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPort = QUILLBECK_UPDATE_PORT_FOR_TESTS;

double Seconds(std::chrono::milliseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(FetchBounds, ATransferKeptAliveEndsAtItsBoundAndLeavesNoFile) {
    const double receive = Seconds(framework::fetch_bounds::kReceiveLimit);
    const double whole = Seconds(framework::fetch_bounds::kTransferLimit);
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        double atLeast;
        double below;
    };
    const Case cases[] = {
        // A byte a second of a 60-byte file: alive all along, so only the whole bound ends it.
        {"trickling", {"--trickle", "1"}, whole - 0.5, whole + 5.0},
        // Some bytes, then silence: the receive limit, counted from the last byte.
        {"stalling after a few bytes", {"--stall-after", "20"}, receive - 0.5, receive + 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        TempFolder appData;
        MakeFolders(root / "Nolva Client");
        WriteFile(root / "Nolva Client\\Version.ini", std::string(60, 'v'));
        FtpServer server(root.path(), kPort, c.faults);

        const auto start = Clock::now();
        ::testing::internal::CaptureStdout();
        const int result =
            DownloadVersionFile("/Nolva Client/Version.ini", appData / "Version.ini");
        const std::string out = ::testing::internal::GetCapturedStdout();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        EXPECT_EQ(result, 0);
        EXPECT_THAT(out, IsOneErrorLine());
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LT(seconds, c.below);
        EXPECT_THAT(server.Commands(), Contains("RETR /Nolva Client/Version.ini"));
        // Neither the target nor the temporary file stays, although the worker that reads
        // may still be blocked in the system's FTP layer.
        EXPECT_THAT(EntriesOf(appData.path()), IsEmpty());
    }
}

// Wine's FTP layer waits for each reply as long as it likes, whatever the session's options
// say; the bounds come from the replies it reports while it logs in.
TEST(FetchBounds, TheConnectTimeOutEndsWithTheGreetingAndEachLogInReplyHasTheReceiveOne) {
    struct Case {
        const char* what;
        const char* passwordAnsweredAfter;  // seconds
        DWORD connectTimeout;
        DWORD receiveTimeout;
        bool connects;
        double atLeast;  // seconds
        double below;
    };
    const Case cases[] = {
        {"log-in longer than the connect time-out", "2", 500, 30000, true, 1.9, 4.0},
        {"reply later than the receive time-out", "7", 5000, 2000, false, 1.9, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        FtpServer server(root.path(), kPort, {"--slow-login", c.passwordAnsweredAfter});
        CInternetSession session;
        DWORD connectTimeout = c.connectTimeout;
        DWORD receiveTimeout = c.receiveTimeout;
        ASSERT_TRUE(session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout,
                                      sizeof(connectTimeout), 0));
        ASSERT_TRUE(session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout,
                                      sizeof(receiveTimeout), 0));

        const auto start = Clock::now();
        std::string failure;
        try {
            std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
                "127.0.0.1", "tolvemar", "BenKORVA47@2", server.port(), TRUE));
        } catch (CInternetException* exception) {
            char message[1024] = {};
            exception->GetErrorMessage(message, sizeof(message));
            exception->Delete();
            failure = message[0] != '\0' ? message : "(no text)";
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        EXPECT_EQ(failure.empty(), c.connects) << failure;
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LT(seconds, c.below);
        EXPECT_THAT(server.Commands(), Contains("PASS BenKORVA47@2"));
    }
}

}  // namespace
