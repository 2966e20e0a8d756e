"""What a Windows program reads of its own path under Wine, from a probe (the Linux tests' helper,
cross-built) copied into folders longer than the classic path limit and than the room the
program once read its path into: the whole path and the folder it names, never a cut path that
names an ancestor.

Wine starts such a program only from the Linux side (its own CreateProcess refuses a path over
the classic limit), so the probe is started by tools/wine-run.sh with its Linux path."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINE_RUN = os.path.join(SOURCE_ROOT, "tools", "wine-run.sh")
PROBE = os.environ.get("QUILLBECK_PROGRAM_PATH_PROBE", "")
NAME = "probe.exe"


def dos_path(path):
    """The Windows name of an absolute Linux path (Wine maps / to drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def nested_folder(parent, length):
    """A folder below parent whose DOS path is exactly length bytes, in names of at most 200
    bytes."""
    names = []
    left = length - len(dos_path(parent)) - 1
    while left > 0:
        name = min(200, left) if left != 201 else 199
        names.append(chr(ord("a") + len(names) % 26) * name)
        left -= name + 1
    folder = os.path.join(parent, *names)
    os.makedirs(folder)
    return folder


def run_probe(program):
    """The probe's lines by their first word."""
    done = subprocess.run([WINE_RUN, program], capture_output=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"the probe ended with {done.returncode}: {done.stderr!r}")
    lines = {}
    for line in done.stdout.decode("latin-1").splitlines():
        word, _, rest = line.partition(" ")
        lines[word] = rest
    return lines


class ProgramPathTest(unittest.TestCase):
    def test_the_whole_path_and_its_folder_are_read_beyond_every_room(self):
        # Bytes of the copy's DOS path: within the classic limit, beyond it, beyond the room of
        # 1023 bytes, and the longest Wine starts: it opens Z:\... through the prefix's
        # dosdevices/z: link, a Linux path that must stay within PATH_MAX less its NUL.
        drive = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "z:")
        longest = os.pathconf("/", "PC_PATH_MAX") - 1 - len(drive) + len("Z:")
        for length in (200, 300, 1100, longest):
            with self.subTest(length=length), \
                    tempfile.TemporaryDirectory(prefix="quillbeck-path-") as root:
                folder = nested_folder(root, length - len(NAME) - 1)
                copy = os.path.join(folder, NAME)
                shutil.copy2(PROBE, copy)
                self.assertEqual(len(dos_path(copy)), length)
                read = run_probe(copy)
                self.assertEqual(read.get("path"), dos_path(copy))
                self.assertEqual(read.get("folder"), dos_path(folder) + "\\")
                self.assertEqual(read.get("fits"), f"{length} {dos_path(copy)}")
                # A path that does not fit gives the whole room back (the text is cut; Wine,
                # as Windows XP did, leaves it without its terminator).
                self.assertEqual(read.get("cut", "").split(" ")[0], str(length))


if __name__ == "__main__":
    unittest.main()
