// How long a download may hold its caller. The launcher fetches before any window opens, so
// every bound here is time the user waits at the start; each is stated once, here.
#pragma once

#include <chrono>

namespace framework::fetch_bounds {

// The connect time-out is the caller's (INTERNET_OPTION_CONNECT_TIMEOUT): it bounds one try at
// the server, up to and including its greeting. Each of the server's addresses is tried once
// within it, so a refused connection fails at once and a server that never greets costs one
// time-out. The log-in that follows is not part of it: a server busy checking a password is
// not a dead one, so each reply of the log-in (USER, PASS and whatever else the layer asks
// before the transfer) may take up to the receive limit, as any other reply on the control
// connection.

// A transfer, or a reply on the control connection, that receives nothing for this long has
// stalled. It is the usual receive time-out of the system's FTP layer, and long enough for a
// slow link to deliver its next packet. The session's receive time-out option sets it.
inline constexpr std::chrono::milliseconds kReceiveLimit{30'000};

// The whole download, from its request to its last byte. A version file is a few hundred bytes,
// which any working link delivers in well under a second; a server that keeps the transfer alive
// with a byte now and then must still not hold the start for minutes. Longer than the receive
// limit, so that a stall is reported as a stall.
inline constexpr std::chrono::milliseconds kTransferLimit{40'000};

// The log-out when a connection is closed. The file is whole by then, so nothing the server
// says to QUIT changes the outcome: a server that never answers it, or a connection that has
// gone silent, must not hold the start. Long enough for a working server to answer, so that it
// sees an orderly end.
inline constexpr std::chrono::milliseconds kLogOutLimit{2'000};

}  // namespace framework::fetch_bounds
