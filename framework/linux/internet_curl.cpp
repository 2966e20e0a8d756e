// The internet layer on libcurl. A connection is one easy handle: OpenFtpConnection logs in
// on it, and each transfer reuses the connection libcurl keeps.
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "backend/internet.h"
#include "curl_easy.h"
#include "fetch_bounds.h"
#include "framework/internet.h"
#include "ftp_url.h"
#include "internet_errors.h"

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
using framework::ThrowInternetException;

namespace framework::backend {

bool CurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

}  // namespace framework::backend

using framework::backend::CurlEasyPtr;

namespace {

// The control connection's socket while libcurl keeps it open, so that a greeting or a log-out
// that outlasts its bound can be cut short without ever touching a descriptor libcurl has closed.
struct ControlSocket {
    std::mutex mutex;
    curl_socket_t fd = CURL_SOCKET_BAD;
};

int CloseSocket(void* user, curl_socket_t fd) {
    auto* control = static_cast<ControlSocket*>(user);
    std::lock_guard lock(control->mutex);
    if (fd == control->fd) control->fd = CURL_SOCKET_BAD;
    return close(fd);
}

// libcurl opens the control connection first; a socket it opens while that one is open is
// another (a data connection).
int NoteControlSocket(void* user, curl_socket_t fd, curlsocktype purpose) {
    auto* control = static_cast<ControlSocket*>(user);
    std::lock_guard lock(control->mutex);
    if (purpose == CURLSOCKTYPE_IPCXN && control->fd == CURL_SOCKET_BAD) control->fd = fd;
    return CURL_SOCKOPT_OK;
}

// Shuts the control connection down once the bound has passed, unless it is dismissed first or
// cut then says no; libcurl, waiting on that connection, then sees it end.
class ConnectionWatch {
public:
    ConnectionWatch(ControlSocket& control, Milliseconds limit, std::function<bool()> cut)
        : m_control(control), m_cut(std::move(cut)) {
        try {
            m_thread = std::thread([this, limit] { Watch(limit); });
        } catch (const std::system_error&) {
            // No watch: libcurl's own time-outs still end the wait.
        }
    }
    ~ConnectionWatch() {
        {
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

private:
    void Watch(Milliseconds limit) {
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_for(lock, limit, [this] { return m_dismissed; })) return;
        if (!m_cut()) return;
        std::lock_guard socketLock(m_control.mutex);
        if (m_control.fd != CURL_SOCKET_BAD) shutdown(m_control.fd, SHUT_RDWR);
    }

    ControlSocket& m_control;
    std::function<bool()> m_cut;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dismissed = false;
    std::thread m_thread;
};

}  // namespace

struct CFtpConnection::Impl {
    Impl() = default;
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Both before curl: libcurl uses them until its cleanup.
    ControlSocket control;
    char errorText[CURL_ERROR_SIZE] = {};
    CurlEasyPtr curl;
    std::string serverUrl;
};

// The cleanup logs out: libcurl sends QUIT and waits for the reply, which kLogOutLimit bounds.
CFtpConnection::Impl::~Impl() {
    if (!curl) return;
    curl_socket_t fd = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl.get(), CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK) return;
    if (fd == CURL_SOCKET_BAD) return;  // no connection left to log out of
    {
        std::lock_guard lock(control.mutex);
        control.fd = fd;
    }
    ConnectionWatch watch(control, framework::fetch_bounds::kLogOutLimit, [] { return true; });
    curl.reset();
}

CFtpConnection::CFtpConnection(std::unique_ptr<Impl> impl, DWORD receiveTimeout, DWORD maxFileSize)
    : m_impl(std::move(impl)), m_receiveTimeout(receiveTimeout), m_maxFileSize(maxFileSize) {}

// Destroying the handle logs out and closes, as Close does.
CFtpConnection::~CFtpConnection() = default;

void CFtpConnection::Close() { m_impl.reset(); }

namespace {

CString ErrorText(const CFtpConnection::Impl& impl, CURLcode code) {
    return impl.errorText[0] != '\0' ? CString(impl.errorText) : curl_easy_strerror(code);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

long WholeSecondsAtLeastOne(Milliseconds duration) {
    const auto seconds = (duration.count() + 999) / 1000;
    return seconds > 0 ? static_cast<long>(seconds) : 1L;
}

// The replies libcurl waits for after the greeting before it counts as connected: USER, PASS
// and PWD.
constexpr int kLogInReplies = 3;

// Whether the server has greeted within the connect time-out. libcurl's own connect time-out
// cannot be it: for FTP it also covers the log-in.
struct Greeting {
    Clock::time_point start = Clock::now();
    Milliseconds limit;
    std::atomic<bool> received = false;
    std::atomic<bool> late = false;
};

// libcurl hands over each line the server sends on the control connection; the first is the
// greeting.
size_t NoteGreeting(char*, size_t size, size_t count, void* user) {
    static_cast<Greeting*>(user)->received = true;
    return size * count;
}

// Called about once a second from the start, also while the connection is being made.
int GiveUpWithoutGreeting(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* greeting = static_cast<Greeting*>(user);
    greeting->late = !greeting->received && Clock::now() - greeting->start >= greeting->limit;
    return greeting->late ? 1 : 0;
}

// Connects and logs in without transferring anything. The connection and the greeting are
// bounded by the connect time-out, each reply after it by the server-response time-out (the
// receive limit); libcurl's connect time-out, which spans them all, only backs them up. libcurl
// tries each of the server's addresses in turn within the connect time-out.
CURLcode LogIn(CFtpConnection::Impl& impl, Milliseconds connectTimeout,
               Milliseconds receiveTimeout) {
    CURL* curl = impl.curl.get();
    const std::string url = impl.serverUrl + "/";
    const Milliseconds whole = connectTimeout + kLogInReplies * receiveTimeout;
    Greeting greeting{Clock::now(), connectTimeout};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(whole.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(whole.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, NoteGreeting);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &greeting);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, GiveUpWithoutGreeting);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &greeting);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    impl.errorText[0] = '\0';
    CURLcode code = CURLE_OK;
    {
        // The progress callback comes only about once a second; the watch keeps the greeting's
        // bound to the millisecond. Once greeted, the connection is never cut.
        ConnectionWatch watch(impl.control, connectTimeout, [&greeting] {
            if (greeting.received) return false;
            greeting.late = true;
            return true;
        });
        code = curl_easy_perform(curl);
    }

    // Nothing may point at this frame once it is gone.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);

    // However libcurl saw the connection end, a missing greeting is what ended it.
    if (code != CURLE_OK && greeting.late) {
        code = CURLE_OPERATION_TIMEDOUT;
        const std::string text = "Operation timed out after " +
                                 std::to_string(connectTimeout.count()) +
                                 " milliseconds without the server's greeting";
        text.copy(impl.errorText, sizeof(impl.errorText) - 1);
        impl.errorText[std::min(text.size(), sizeof(impl.errorText) - 1)] = '\0';
    }
    return code;
}

struct Transfer {
    framework::backend::TransferSink* sink;
    bool gaveUp = false;
};

// A short count makes libcurl end the transfer with a write error.
size_t WriteToSink(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    return transfer->sink->Receive(data, length) ? length : 0;
}

// libcurl calls this about once a second even while nothing arrives, so the sink's limits
// hold for the replies on the control connection and for the data alike.
int AskToGiveUp(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->gaveUp = transfer->sink->GiveUp();
    return transfer->gaveUp ? 1 : 0;
}

}  // namespace

namespace framework::backend {

bool InternetReady(CString& error) {
    if (CurlReady()) return true;
    error = "libcurl cannot be initialised";
    return false;
}

std::unique_ptr<CFtpConnection> OpenFtpConnection(const FtpLogin& login) {
    auto impl = std::make_unique<CFtpConnection::Impl>();
    impl->curl.reset(curl_easy_init());
    if (!impl->curl) ThrowInternetException(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    impl->serverUrl = FtpServerUrl(login.server, login.port);

    CURL* curl = impl->curl.get();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, impl->errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Discard);
    if (!login.agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, login.agent.c_str());
    if (login.userName != nullptr) curl_easy_setopt(curl, CURLOPT_USERNAME, login.userName);
    if (login.password != nullptr) curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password);
    // Passive mode the classic way: PASV, never EPSV. Active mode lets the system choose
    // the address.
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
    if (!login.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    // The path goes to the server in one command exactly as given: no CWD per folder, no
    // removal of "." and ".." segments.
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     WholeSecondsAtLeastOne(login.receiveTimeout));
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, NoteControlSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &impl->control);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &impl->control);

    if (const CURLcode code = LogIn(*impl, login.connectTimeout, login.receiveTimeout);
        code != CURLE_OK) {
        ThrowInternetException(ErrorText(*impl, code));
    }
    return std::make_unique<CFtpConnection>(std::move(impl),
                                            static_cast<DWORD>(login.receiveTimeout.count()),
                                            static_cast<DWORD>(login.maxFileSize));
}

TransferResult RunTransfer(CFtpConnection::Impl& connection, const std::string& remote,
                           std::uint64_t maxFileSize, Milliseconds limit, TransferSink& sink) {
    Transfer transfer{&sink};
    CURL* curl = connection.curl.get();
    const std::string url = FtpFileUrl(connection.serverUrl, remote);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxFileSize));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToSink);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AskToGiveUp);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    connection.errorText[0] = '\0';
    const CURLcode code = curl_easy_perform(curl);

    // Nothing may point at this frame once it is gone (closing still talks to the server).
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);

    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.gaveUp) return {TransferEnd::kGivenUp, {}};
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return {TransferEnd::kTimedOut, ErrorText(connection, code)};
    }
    return {code == CURLE_OK ? TransferEnd::kComplete : TransferEnd::kFailed, {}};
}

}  // namespace framework::backend
