"""Reads back the Quillbeck.exe that is shipped (tools/build-windows.sh --release): stripped,
small, needing no DLL but the system's, and built for the update server it was asked for, which
a start under Wine logs in to.

Environment: QUILLBECK_EXE (the Release executable); QUILLBECK_EXPECT_SERVER, _PORT, _USER and
_PASSWORD (what it was built for; the server a loopback address other than 127.0.0.1, the
default, so that reaching it proves the value was built in); and the Wine prefix and home of
tools/wine-run.sh --session:

    bash tools/wine-run.sh --session /usr/bin/python3 tests/resources/test_release_exe.py

The server's values are compiled into the code as immediate operands, not as strings that could
be searched for, so the start is what shows them."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE_ROOT, "tests", "harness"))

import pe_resources as pe  # noqa: E402
from ftp_server import FtpServer  # noqa: E402

# Shipped programs are copied alone: everything else they load must come with Windows.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll",
    "wininet.dll", "ws2_32.dll",
}
SIZE_LIMIT = 1_000_000
OWN_VERSION = "1.1.1173.0"


def expected(name):
    value = os.environ.get("QUILLBECK_EXPECT_" + name)
    if not value:
        raise unittest.SkipTest(f"QUILLBECK_EXPECT_{name} is not set")
    return value


class ShippedImageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.path = os.environ["QUILLBECK_EXE"]
        cls.image = pe.PeFile(cls.path)

    def test_under_one_megabyte(self):
        self.assertLess(os.path.getsize(self.path), SIZE_LIMIT)

    def test_stripped_of_debug_information_and_symbols(self):
        debug = [name for name in self.image.section_names()
                 if name.startswith((".debug", ".zdebug", "/"))]
        self.assertEqual(debug, [], "sections of debug information")
        self.assertEqual((self.image.symbol_table, self.image.symbol_count), (0, 0),
                         "a COFF symbol table")
        debug_directory = self.image.directories[6]
        self.assertEqual(debug_directory, (0, 0), "a debug directory (CodeView, PDB path)")

    def test_imports_system_dlls_only(self):
        imported = self.image.imported_dlls()
        self.assertIn("kernel32.dll", imported)
        self.assertEqual(sorted(set(imported) - SYSTEM_DLLS), [])

    def test_a_64_bit_gui_program(self):
        self.assertEqual(self.image.machine, 0x8664)
        self.assertEqual(self.image.subsystem, 2)  # IMAGE_SUBSYSTEM_WINDOWS_GUI


class BuiltForItsServerTest(unittest.TestCase):
    """A start with the version file equal to its own: the launcher logs in to the server it was
    built for, fetches the file and goes on. No display is given: the fetch comes before any
    window, and the program is ended if it waits for one."""

    def setUp(self):
        self.server_address = expected("SERVER")
        self.port = int(expected("PORT"))
        self.user = expected("USER")
        self.password = expected("PASSWORD")
        if not self.server_address.startswith("127.") or self.server_address == "127.0.0.1":
            self.fail("the check needs a loopback address other than the default 127.0.0.1")
        for name in ("WINEPREFIX", "HOME"):
            if not os.environ.get(name):
                self.fail("run under bash tools/wine-run.sh --session")
        root = tempfile.TemporaryDirectory(prefix="quillbeck-release-")
        self.addCleanup(root.cleanup)
        self.root = root.name
        self.program = os.path.join(self.root, "program", "Quillbeck.exe")
        os.makedirs(os.path.dirname(self.program))
        shutil.copy2(os.environ["QUILLBECK_EXE"], self.program)
        served = os.path.join(self.root, "server", "Nolva Client")
        os.makedirs(served)
        with open(os.path.join(served, "Version.ini"), "w", newline="") as ini:
            ini.write(f"[Version Info]\r\nVersion={OWN_VERSION}\r\nFileName=NolvaClient.exe\r\n")

    def start(self):
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        stdout = open(os.path.join(self.root, "stdout.txt"), "w+b")
        self.addCleanup(stdout.close)
        process = subprocess.Popen(
            ["bash", os.path.join(SOURCE_ROOT, "tools", "wine-run.sh"), self.program],
            env=env, stdout=stdout, stderr=subprocess.DEVNULL, start_new_session=True)

        def end():
            if process.poll() is None:
                process.kill()
            process.wait()
        self.addCleanup(end)
        return process, stdout

    def test_logs_in_to_its_server_and_fetches_the_version_file(self):
        with FtpServer(os.path.join(self.root, "server"), host=self.server_address,
                       port=self.port, user=self.user, password=self.password) as server:
            process, stdout = self.start()
            # Until the fetch, or the launcher's end (a failed fetch ends it without a window).
            fetched = server.wait_for(
                lambda s: "RETR /Nolva Client/Version.ini" in s.commands()
                or process.poll() is not None, timeout=60)
            commands = server.commands()
            # Past the fetch: the launcher's verdict on it is printed (or not) by now.
            deadline = time.monotonic() + 10
            while process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
        fetched = fetched and "RETR /Nolva Client/Version.ini" in commands
        self.assertTrue(fetched, f"no fetch reached {self.server_address}:{self.port}; "
                                 f"the server saw {commands}")
        self.assertEqual(commands[:2], [f"USER {self.user}", f"PASS {self.password}"])
        stdout.seek(0)
        self.assertNotIn(b"ERROR!", stdout.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
