"""Whole starts of the real Quillbeck.exe under Wine against Debian's ProFTPD on loopback; the
cases and checks are both platforms' (tests/harness/real_daemon_starts.py), with what Wine does
otherwise written down there."""
# ctest-resource-lock: update_server

import unittest

from display import module_display
from real_daemon_starts import (ServedByProftpd,
                                check_the_version_decides_between_the_prompt_and_the_main_window)
from wine_start import UPDATE_PORT, WineStart, module_prefix

display = None
prefix = None


def setUpModule():
    global display, prefix
    display = module_display()
    prefix = module_prefix()


class DaemonStart(ServedByProftpd, WineStart):
    """A start under Wine whose update server is ProFTPD, not the tests' own server."""

    def __init__(self, test, version_ini):
        super().__init__(test, display, prefix, version_ini, serve=False)
        self.serve_by_proftpd(UPDATE_PORT)


class RealDaemonTest(unittest.TestCase):
    def test_the_version_on_the_daemon_decides_between_the_prompt_and_the_main_window(self):
        check_the_version_decides_between_the_prompt_and_the_main_window(self, DaemonStart)


if __name__ == "__main__":
    unittest.main()
