"""Whole starts of the real launcher against Debian's ProFTPD on loopback, as a user's update
server runs it: the launcher's account, its home as the served root, the version file in a
folder whose name has a blank. The cases and checks of both platforms' tests
(tests/window/test_real_daemon.py on Linux, tests/win32/window/test_wine_real_daemon.py under
Wine), with what a platform does otherwise written down case by case.

Wine's WinINet may leave without QUIT, so the log-out is checked on neither platform."""

import os

from launcher import TITLE
from proftpd_server import ProftpdServer

OWN_VERSION = "1.1.1173.0"
# Seconds from the start within which the window the version asks for appears.
START_LIMIT = 40

BOTH = ("linux", "wine")

# (name, the server's version, the window it leads to, the platforms it runs on)
CASES = [
    ("a newer version", "1.1.1174.0", "Update", BOTH),
    ("the same version", OWN_VERSION, TITLE, BOTH),
    # Linux only: under Wine the same version stands for the road to the main window.
    ("an older version", "1.1.1172.9", TITLE, ("linux",)),
]


def version_file(version):
    return f"[Version Info]\r\nVersion={version}\r\nFileName=NolvaClient.exe\r\n".encode()


class ServedByProftpd:
    """Mixed in before a start class (WholeStart or WineStart) made with serve=False: the start's
    update server is ProFTPD on port, not the tests' own server."""

    def serve_by_proftpd(self, port):
        self.server = ProftpdServer(self.server_root, port=port).__enter__()
        self.add_cleanup(lambda: self.server.__exit__(None, None, None))

    def describe(self):
        return f"{super().describe()}\ndaemon's log:\n{self.server.daemon_log()}"


def check_the_version_decides_between_the_prompt_and_the_main_window(test, start_class):
    """Runs every case of start_class's platform; start_class(test, version_ini) is a start
    served by ProFTPD (a ServedByProftpd class), not yet started."""
    for name, version, title, platforms in CASES:
        if start_class.PLATFORM not in platforms:
            continue
        with test.subTest(name), start_class(test, version_file(version)) as start:
            start.start()
            with start.x.watch_windows(start.process.pid) as watch:
                start.wait_for(title, START_LIMIT)
            # The one window the version asks for, and not the other.
            test.assertNotIn(TITLE if title == "Update" else "Update", watch.titles)
            # Linux only: without Wine's Gecko engine (no package provides it) the browser
            # control under Wine loads no page.
            if title == TITLE and start.PLATFORM == "linux":
                test.assertIsNotNone(start.reports.wait_for(lambda r: r.get("type") == "load"),
                                     "the login page never loaded")
            replies = start.server.replies()
            # Logged in with the launcher's account, and the file sent whole, in binary.
            test.assertEqual(replies[:2], [("331", "USER tolvemar"), ("230", "PASS (hidden)")],
                             start.describe())
            test.assertIn(("226", "RETR /Nolva Client/Version.ini"), replies)
            commands = start.server.commands()
            test.assertLess(commands.index("TYPE I"),
                            commands.index("RETR /Nolva Client/Version.ini"))
            if title == "Update":
                # Kept for the updater, byte for byte (CR LF and all).
                with open(start.path("Version.ini"), "rb") as fetched:
                    test.assertEqual(fetched.read(), version_file(version))
            else:
                test.assertFalse(os.path.exists(start.path("Version.ini")))
            start.assert_quiet_stdout()
