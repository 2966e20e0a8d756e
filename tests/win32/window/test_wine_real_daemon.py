"""Whole starts of the real Quillbeck.exe under Wine against Debian's ProFTPD on loopback, as a
user's update server runs it: the launcher's account, its home as the served root, the version
file in a folder whose name has a blank. Wine's WinINet may leave without QUIT, so the log-out
is not checked."""
# ctest-resource-lock: update_server

import os
import unittest

from display import module_display
from launcher import TITLE
from proftpd_server import ProftpdServer
from wine_start import UPDATE_PORT, WineStart, module_prefix

OWN_VERSION = "1.1.1173.0"
display = None
prefix = None


def setUpModule():
    global display, prefix
    display = module_display()
    prefix = module_prefix()


def version_file(version):
    return f"[Version Info]\r\nVersion={version}\r\nFileName=NolvaClient.exe\r\n".encode()


class DaemonStart(WineStart):
    """A start under Wine whose update server is ProFTPD, not the tests' own server."""

    def __init__(self, test, version_ini):
        super().__init__(test, display, prefix, version_ini, serve=False)
        self.server = ProftpdServer(self.server_root, port=UPDATE_PORT).__enter__()
        self.add_cleanup(lambda: self.server.__exit__(None, None, None))

    def describe(self):
        return f"{super().describe()}\ndaemon's log:\n{self.server.daemon_log()}"


class RealDaemonTest(unittest.TestCase):
    def test_the_version_on_the_daemon_decides_between_the_prompt_and_the_main_window(self):
        cases = [
            ("a newer version", "1.1.1174.0", "Update"),
            ("the same version", OWN_VERSION, TITLE),
        ]
        for name, version, title in cases:
            with self.subTest(name), DaemonStart(self, version_file(version)) as start:
                start.start()
                with start.x.watch_windows(start.process.pid) as watch:
                    start.wait_for(title)
                # The one window the version asks for, and not the other.
                self.assertNotIn(TITLE if title == "Update" else "Update", watch.titles)
                replies = start.server.replies()
                # Logged in with the launcher's account, and the file sent whole, in binary.
                self.assertEqual(replies[:2], [("331", "USER tolvemar"), ("230", "PASS (hidden)")],
                                 start.describe())
                self.assertIn(("226", "RETR /Nolva Client/Version.ini"), replies)
                commands = start.server.commands()
                self.assertLess(commands.index("TYPE I"),
                                commands.index("RETR /Nolva Client/Version.ini"))
                if title == "Update":
                    # Kept for the updater, byte for byte (CR LF and all).
                    with open(start.path("Version.ini"), "rb") as fetched:
                        self.assertEqual(fetched.read(), version_file(version))
                else:
                    self.assertFalse(os.path.exists(start.path("Version.ini")))
                start.assert_quiet_stdout()


if __name__ == "__main__":
    unittest.main()
