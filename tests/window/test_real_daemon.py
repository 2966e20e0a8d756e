"""Whole starts of the real launcher against Debian's ProFTPD on loopback; the cases and checks
are both platforms' (tests/harness/real_daemon_starts.py)."""
# ctest-resource-lock: update_server

import unittest

from display import module_display
from real_daemon_starts import (ServedByProftpd,
                                check_the_version_decides_between_the_prompt_and_the_main_window)
from whole_start import UPDATE_PORT, WholeStart

display = None


def setUpModule():
    global display
    display = module_display()


class DaemonStart(ServedByProftpd, WholeStart):
    """A whole start whose update server is ProFTPD, not the tests' own server."""

    def __init__(self, test, version_ini):
        super().__init__(test, display, version_ini, serve=False)
        self.serve_by_proftpd(UPDATE_PORT)


class RealDaemonTest(unittest.TestCase):
    def test_the_version_on_the_daemon_decides_between_the_prompt_and_the_main_window(self):
        check_the_version_decides_between_the_prompt_and_the_main_window(self, DaemonStart)


if __name__ == "__main__":
    unittest.main()
