"""Two starts at once by one user against a slow server, on either platform: each reads a
whole version file of its own and shows the prompt. The check of both platforms' tests
(tests/window/test_update_check.py on Linux, tests/win32/window/test_wine_whole_start.py under
Wine), with what a platform does otherwise written down where it differs."""

import os
import time

from launcher import TITLE

NEWER_VERSION_FILE = "[Version Info]\r\nVersion=1.1.1174.0\r\nFileName=NolvaClient.exe\r\n"

# Seconds from the start within which each start shows its first window, and its main window
# after the prompt is closed. Wine's starts take longer.
WINDOW_LIMITS = {"linux": (40, 60), "wine": (60, 90)}


def download_leftovers(start):
    """What stays of the downloads in the application-data folder that the starts share."""
    folder = start.path("")
    if start.PLATFORM == "wine":
        # The prefix's folder, which holds the prefix's own things too: the download's names.
        return [name for name in os.listdir(folder)
                if name.startswith(".Version.ini") or name == "Version.ini"]
    # The start's own folder: nothing at all.
    return os.listdir(folder)


def check_two_starts_at_once_against_a_slow_server_each_show_the_prompt(test, start_class):
    """start_class(test, version_ini, faults=...) is a start of the platform with a stand-in
    updater; its start_another() starts a second launcher with the same application-data
    folder and returns it with its standard output's path."""
    first_limit, main_limit = WINDOW_LIMITS[start_class.PLATFORM]
    ini = NEWER_VERSION_FILE
    # The newer file arrives a byte at a time over 1.5 s; the second start, 0.4 s after the
    # first, shares its application-data folder and fetches while the first still receives.
    with start_class(test, ini, faults=["--trickle", f"{1.5 / len(ini):.4f}"]) as start:
        start.start()
        time.sleep(0.4)
        second, second_stdout = start.start_another()
        for process in (start.process, second):
            title, _ = start.first_window_of(process, ("Update", TITLE), first_limit)
            test.assertEqual(title, "Update", f"start {process.pid} skipped the prompt; "
                             f"{start.describe()}")
        test.assertTrue(start.server.overlapping_transfers(),
                        f"the second start fetched only after the first; {start.describe()}")
        # Both closed (by the close box, which needs no focus): each goes on to its main
        # window, and nothing of either download stays behind.
        for process in (start.process, second):
            start.x.close(start.x.find_window("Update", pid=process.pid, timeout=5))
            start.first_window_of(process, (TITLE,), main_limit)
        test.assertEqual(download_leftovers(start), [])
        test.assertEqual(start.server.commands().count("RETR /Nolva Client/Version.ini"), 2)
        start.assert_quiet_stdout()
        with open(second_stdout, "rb") as out:
            test.assertEqual(out.read(), b"")
