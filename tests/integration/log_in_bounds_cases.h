// How long a log-in may take against a real FTP server that is slow to answer the password,
// shared by the tests of every backend's FTP layer so that they are held to one table: the
// connect time-out ends with the greeting, and each reply of the log-in has the receive
// time-out of its own. Included once, by a test program's own file.
//
// How each platform comes to the same bounds:
// - Linux: the layer watches the greeting against the connect time-out and gives libcurl the
//   receive time-out as its bound on each reply.
// - Windows (Wine): Wine's FTP layer waits for each reply as long as it likes, whatever the
//   session's options say; the bounds come from the replies it reports while it logs in.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "framework/internet.h"
#include "ftp_server.h"
#include "temp_folder.h"

namespace log_in_bounds_cases {

struct Case {
    const char* what;
    const char* passwordAnsweredAfter;  // seconds
    DWORD connectTimeout;
    DWORD receiveTimeout;
    bool connects;
    double atLeast;  // seconds
    double below;
};

// The same on both platforms.
inline const Case kCases[] = {
    {"log-in longer than the connect time-out", "2", 500, 30000, true, 1.9, 4.0},
    {"reply later than the receive time-out", "7", 5000, 2000, false, 1.9, 4.0},
};

TEST(LogInBounds, TheConnectTimeOutEndsWithTheGreetingAndEachLogInReplyHasTheReceiveOne) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        FtpServer server(root.path(), 0, {"--slow-login", c.passwordAnsweredAfter});
        CInternetSession session;
        DWORD connectTimeout = c.connectTimeout;
        DWORD receiveTimeout = c.receiveTimeout;
        ASSERT_TRUE(session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout,
                                      sizeof(connectTimeout), 0));
        ASSERT_TRUE(session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout,
                                      sizeof(receiveTimeout), 0));

        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        std::string message;
        try {
            std::unique_ptr<CFtpConnection> connection(session.GetFtpConnection(
                "127.0.0.1", "tolvemar", "BenKORVA47@2", server.port(), TRUE));
        } catch (CInternetException* exception) {
            char text[1024] = {};
            exception->GetErrorMessage(text, sizeof(text));
            exception->Delete();
            failed = true;
            message = text;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        EXPECT_EQ(!failed, c.connects) << (failed ? message : std::string("no exception"));
        if (failed) {
            EXPECT_THAT(message, ::testing::Not(::testing::IsEmpty()));
        }
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LT(seconds, c.below);
        EXPECT_THAT(server.Commands(), ::testing::Contains("PASS BenKORVA47@2"));
        EXPECT_EQ(server.Connections(), 1);
    }
}

}  // namespace log_in_bounds_cases
