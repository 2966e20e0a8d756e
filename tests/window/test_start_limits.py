"""Whole starts of the real launcher at the limits of its update check: one connection try, the
download's temporary name, a restrictive umask, kernel threads in the process list, and folders
and an executable whose paths are longer than the application-data and module name buffers, up
to and beyond the longest executable path the system reports."""
# ctest-resource-lock: update_server

import json
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

from display import module_display
from launcher import TITLE
from whole_start import WholeStart

OWN_VERSION = "1.1.1173.0"
# A download left by a killed start: of this build, and of earlier builds (one fixed name).
LEFTOVER_NAMES = (".Version.ini.00001234-0123456789abcdef.download", ".Version.ini.download")
# Seconds: start-up to the main window, the toolkit's and the web view's set-up included, under
# the sanitizers too.
START_SLACK = 20
# More than the toolkit's start varies from one start to the next, less than the second
# connection try (1 s back-off, then the try) that the launcher no longer makes.
RETRY_MARGIN = 1.0
# Seconds a server may take to answer the password and still be waited for: longer than the
# connect time-out (5 s), within the receive limit of each reply (30 s).
SLOW_LOG_IN = 7
# Seconds the log-out may hold the start once the file is whole.
LOG_OUT_LIMIT = 2
# The longest path the application-data and module-name buffers hold, without their NUL.
PATH_LIMIT = 259
# The most that the module's path was ever read into, without the NUL.
MODULE_ROOM = 1023
# The longest executable path the system reports: PATH_MAX less its NUL.
SYSTEM_PATH_LIMIT = os.pathconf("/", "PC_PATH_MAX") - 1
HELPERS = os.environ.get("QUILLBECK_HELPERS", "")

display = None


def setUpModule():
    global display
    display = module_display()


def version_file(version=OWN_VERSION, file_name="NolvaClient.exe"):
    return f"[Version Info]\r\nVersion={version}\r\nFileName={file_name}\r\n"


def long_folder(parent, length, letter):
    """Makes and returns a folder below parent whose path is at least length bytes long, in
    names of at most 100 bytes."""
    path = parent
    while len(path.encode()) < length:
        path = os.path.join(path, letter * 100)
    os.makedirs(path)
    return path


def nested_folder_name(length):
    """A relative folder path of exactly length bytes, in names of at most 200 bytes."""
    names = []
    left = length
    while left > 0:
        name = min(200, left) if left != 201 else 199
        names.append(chr(ord("a") + len(names) % 26) * name)
        left -= name + 1
    return os.path.join(*names)


class Start(WholeStart):
    """A whole start with a runtime folder of its own, which ends at the main window; whatever
    stand-in it starts records itself."""

    def __init__(self, test, version_ini=None, faults=(), serve=True, install_folder=None):
        super().__init__(test, display, version_ini, faults, serve, install_folder)
        # Without a runtime folder the settings layer under the toolkit writes into the home.
        runtime = tempfile.TemporaryDirectory(prefix="quillbeck-runtime-")
        self.add_cleanup(runtime.cleanup)
        self.runtime_folder = runtime.name
        self.record = os.path.join(self.install.root, "stand-in record.jsonl")

    def start(self, wrapper=(), umask=None, **extra_env):
        extra_env.setdefault("XDG_RUNTIME_DIR", self.runtime_folder)
        extra_env.setdefault("QUILLBECK_STAND_IN_RECORD", self.record)
        return super().start(wrapper, umask, **extra_env)

    def plant_updaters(self, folders):
        """A stand-in "Update.exe" in each folder; gives their paths."""
        planted = [os.path.join(folder, "Update.exe") for folder in folders]
        for updater in planted:
            shutil.copy2(os.path.join(HELPERS, "stand_in"), updater)
        return planted

    def program_folder_and_ancestors(self):
        """The program folder and every folder between it and the installation's root."""
        folders = [self.install.program_folder]
        while folders[-1] != self.install.root:
            folders.append(os.path.dirname(folders[-1]))
        return folders

    def stand_ins(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as record:
            return [json.loads(line) for line in record if line.strip()]

    def end_at_main_window(self, limit=START_SLACK):
        """Waits for the main window and its login page's load, closes the window as the user
        would and checks that the launcher ended normally. Returns the seconds to the window and
        the load report."""
        window = self.wait_for(TITLE, limit)
        seconds = self.elapsed()
        loaded = self.reports.wait_for(lambda r: r.get("type") == "load")
        self.test.assertIsNotNone(loaded, f"the login page never loaded; {self.describe()}")
        self.test.assertIsNone(self.x.find_window("Update", pid=self.process.pid, timeout=0.1))
        self.test.assertEqual(self.x.title(window), TITLE)
        self.x.close(window)
        self.test.assertEqual(self.process.wait(timeout=20), 0)
        return seconds, loaded


class PrivateRoot:
    """A root folder of the launcher's own: a private mount namespace in which "/" is an overlay
    on the real root, whose changes land in an upper folder that the test reads. Whatever the
    launcher does to "/" there, the real root stays as it was; /dev, /proc, /sys, /tmp and the
    installation are the real ones."""

    SCRIPT = r'''
set -e
base=$1 installation=$2
shift 2
mount -t overlay overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/work" "$base/root"
for folder in /dev /proc /sys /tmp "$installation"; do
    mount --rbind "$folder" "$base/root$folder"
done
exec chroot "$base/root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$installation" "$@"
'''

    def __init__(self, installation_root):
        self._base = tempfile.mkdtemp(prefix="quillbeck-root-", dir=self._scratch())
        for name in ("upper", "work", "root"):
            os.mkdir(os.path.join(self._base, name))
        self.upper = os.path.join(self._base, "upper")
        self.wrapper = ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                        self.SCRIPT, "sh", self._base, installation_root]

    @staticmethod
    def _scratch():
        # The upper folder must lie on another file system than the root it covers.
        return "/dev/shm" if os.path.isdir("/dev/shm") else None

    def works(self):
        """Whether this system lets the test make one (privileges, overlay support)."""
        probe = subprocess.run(self.wrapper + ["/bin/true"], capture_output=True, timeout=30)
        return probe.returncode == 0

    def cleanup(self):
        shutil.rmtree(self._base, ignore_errors=True)


def private_root(test, start):
    """A PrivateRoot for the start, removed at its end; the test is skipped where none can be
    made, as it would otherwise risk the real root folder."""
    root = PrivateRoot(start.install.root)
    start.add_cleanup(root.cleanup)
    if not root.works():
        test.skipTest("no private mount namespace with an overlay on / (needs unshare and "
                      "overlayfs privileges); the real root folder is not risked instead")
    return root


def plant_cache_folder(folder):
    """A cache folder "Nolva Client" with a file in it, below folder."""
    os.makedirs(os.path.join(folder, "Nolva Client"))
    with open(os.path.join(folder, "Nolva Client", "kept.txt"), "w") as kept:
        kept.write("cached")


def kernel_thread_named_with_a_slash():
    """(pid, name) of a kernel thread whose name holds "/" and whose executable cannot be read,
    a persistent rescuer thread by preference; None when none is visible."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm", "rb") as comm:
                name = comm.read().rstrip(b"\n").decode("utf-8", "replace")
        except OSError:
            continue
        if "/" not in name:
            continue
        try:
            os.readlink(f"/proc/{entry}/exe")
            continue
        except OSError:
            pass
        found.append((not name.startswith("kworker/R-"), int(entry), name))
    return min(found)[1:] if found else None


def thread_name(pid):
    try:
        with open(f"/proc/{pid}/comm", "rb") as comm:
            return comm.read().rstrip(b"\n").decode("utf-8", "replace")
    except OSError:
        return None


class ConnectionTryTest(unittest.TestCase):
    def test_a_refused_connection_is_not_tried_again(self):
        def seconds_to_main_window(serve):
            with Start(self, version_file(), serve=serve) as start:
                start.start()
                seconds, _ = start.end_at_main_window()
                if serve:
                    start.assert_quiet_stdout()
                else:
                    start.assert_one_error_line()
                return seconds

        # Equal-version and refused starts in turn; a busy machine only ever slows a start, so
        # the fastest of each kind are compared.
        equal, refused = [], []
        for _ in range(2):
            equal.append(seconds_to_main_window(True))
            refused.append(seconds_to_main_window(False))
        self.assertLess(min(refused), min(equal) + RETRY_MARGIN,
                        f"to the main window, refused: {[round(s, 2) for s in refused]} s, "
                        f"equal version: {[round(s, 2) for s in equal]} s")

    def test_a_server_that_closes_at_once_gets_one_connection(self):
        with Start(self, version_file("9.0.0.0"), ["--accept-and-close"]) as start:
            start.start()
            start.end_at_main_window()
            self.assertEqual(start.server.connections(), 1, "the connection was tried again")
            start.assert_one_error_line()


class LogInAndLogOutTest(unittest.TestCase):
    def test_a_server_slow_to_accept_the_password_still_offers_the_update(self):
        with Start(self, version_file("9.0.0.0"), ["--slow-login", str(SLOW_LOG_IN)]) as start:
            start.start()
            prompt = start.wait_for("Update", SLOW_LOG_IN + START_SLACK)
            self.assertGreaterEqual(start.elapsed(), SLOW_LOG_IN - 0.5)
            self.assertIn("RETR /Nolva Client/Version.ini", start.server.commands())
            start.x.activate(prompt)
            start.x.key("Escape")
            start.end_at_main_window(SLOW_LOG_IN + START_SLACK)
            start.assert_quiet_stdout()

    def test_a_server_that_never_answers_quit_holds_the_start_no_longer_than_the_log_out_limit(
            self):
        def seconds_to_main_window(faults):
            with Start(self, version_file(), faults) as start:
                start.start()
                seconds, _ = start.end_at_main_window()
                self.assertEqual(start.server.commands()[-1], "QUIT")
                start.assert_quiet_stdout()
                return seconds

        equal = seconds_to_main_window([])
        unanswered = seconds_to_main_window(["--ignore-quit"])
        self.assertLess(unanswered, equal + LOG_OUT_LIMIT + RETRY_MARGIN + 1.0,
                        f"to the main window: {unanswered:.2f} s with QUIT unanswered, "
                        f"{equal:.2f} s with it answered")


class LocalCopyTest(unittest.TestCase):
    def test_a_download_left_by_a_killed_start_is_removed_by_the_next_fetch(self):
        with Start(self, version_file()) as start:
            for name in LEFTOVER_NAMES:
                with open(start.path(name), "wb") as partial:
                    partial.write(version_file("9.0.0.0").encode()[:20])
            start.start()
            start.end_at_main_window()
            self.assertIn("RETR /Nolva Client/Version.ini", start.server.commands())
            self.assertEqual(os.listdir(start.install.config_home), [],
                             "an earlier start's download stayed")
            start.assert_quiet_stdout()

    def test_under_umask_0277_the_local_copy_is_still_deleted(self):
        with Start(self, version_file()) as start:
            start.start(umask=0o277)
            start.end_at_main_window()
            self.assertIn("RETR /Nolva Client/Version.ini", start.server.commands())
            self.assertEqual(sorted(os.listdir(start.install.config_home)), [],
                             "the application-data folder kept what the fetch wrote")
            start.assert_quiet_stdout()


class RunningProcessTest(unittest.TestCase):
    def test_a_kernel_thread_named_by_the_file_does_not_end_the_start(self):
        thread = kernel_thread_named_with_a_slash()
        if thread is None:
            self.skipTest("no kernel thread whose name holds '/' is visible in /proc")
        pid, name = thread
        with Start(self, version_file(file_name=name)) as start:
            start.start()
            try:
                start.end_at_main_window()
            except self.failureException:
                if thread_name(pid) != name:
                    self.skipTest(f"kernel thread {pid} {name!r} changed its name during the start")
                raise
            self.assertIn("RETR /Nolva Client/Version.ini", start.server.commands())
            start.assert_quiet_stdout()


class PathLimitTest(unittest.TestCase):
    def test_without_an_application_data_folder_nothing_is_fetched_written_or_removed(self):
        with Start(self, version_file()) as start:
            root = private_root(self, start)
            # Where a fallback to the root folder would write and remove.
            plant_cache_folder(root.upper)
            config_home = long_folder(start.install.config_home, PATH_LIMIT + 40, "c")
            home = long_folder(start.install.home, PATH_LIMIT + 40, "h")
            plant_cache_folder(config_home)
            start.start(root.wrapper, XDG_CONFIG_HOME=config_home, HOME=home)
            start.end_at_main_window()
            self.assertEqual(start.server.connections(), 0, "an FTP connection was made")
            self.assertEqual(sorted(os.listdir(root.upper)), ["Nolva Client"],
                             "the launcher changed the root folder")
            self.assertEqual(os.listdir(os.path.join(root.upper, "Nolva Client")), ["kept.txt"])
            self.assertEqual(sorted(os.listdir(config_home)), ["Nolva Client"])
            self.assertTrue(os.path.isfile(os.path.join(config_home, "Nolva Client", "kept.txt")))
            self.assertFalse(os.path.lexists(os.path.join(home, ".config", "Version.ini")))
            start.assert_quiet_stdout()

    def test_an_over_long_config_home_falls_back_to_the_home_config_folder(self):
        with Start(self, version_file()) as start:
            root = private_root(self, start)
            plant_cache_folder(root.upper)
            config_home = long_folder(start.install.config_home, PATH_LIMIT + 40, "c")
            fallback = os.path.join(start.install.home, ".config")
            plant_cache_folder(fallback)
            with open(os.path.join(fallback, "Version.ini"), "w") as old:
                old.write(version_file("9.0.0.0"))
            start.start(root.wrapper, XDG_CONFIG_HOME=config_home)
            start.end_at_main_window()
            self.assertEqual(start.server.connections(), 1)
            self.assertFalse(os.path.lexists(os.path.join(fallback, "Version.ini")),
                             "the old local copy in $HOME/.config stayed")
            self.assertFalse(os.path.lexists(os.path.join(fallback, "Nolva Client")),
                             "the cache folder in $HOME/.config stayed")
            self.assertEqual(sorted(os.listdir(root.upper)), ["Nolva Client"],
                             "the launcher changed the root folder")
            self.assertEqual(os.listdir(os.path.join(root.upper, "Nolva Client")), ["kept.txt"])
            self.assertEqual(os.listdir(config_home), [])
            start.assert_quiet_stdout()

    def test_an_executable_beyond_the_path_limit_loads_its_own_login_page(self):
        # Nested, as no one folder name may be longer than 255 bytes.
        folder = os.path.join("p" * 100, "q" * 100, "r" * 100, "Nolva Client Program")
        with Start(self, version_file(), install_folder=folder) as start:
            self.assertGreater(len(start.install.executable.encode()), PATH_LIMIT)
            start.start()
            _, loaded = start.end_at_main_window()
            url = urllib.parse.urlsplit(loaded["href"])
            self.assertEqual(url.scheme, "file")
            self.assertEqual(urllib.parse.unquote(url.path),
                             os.path.join(start.install.program_folder, "new-trunk", "login.html"))
            self.assertEqual(loaded["search"], "?ParlomaxLogin")
            start.assert_quiet_stdout()



def move_program_deeper(start, executable_length):
    """Moves the start's program folder, with the launcher and its login page, to a folder
    below the installation's root in which the launcher's path is executable_length bytes."""
    install = start.install
    tail = len(os.path.join(os.sep, "Quillbeck").encode())
    folder = os.path.join(install.root, nested_folder_name(
        executable_length - tail - len(install.root.encode()) - 1))
    os.makedirs(os.path.dirname(folder))
    os.rename(install.program_folder, folder)
    install.program_folder = folder
    install.executable = os.path.join(folder, "Quillbeck")
    start.test.assertEqual(len(install.executable.encode()), executable_length)


class ProgramPathTest(unittest.TestCase):
    """The program's own path, from which it reads its own version and in whose folder it finds
    the updater and the login page, is never a cut one."""

    def test_beyond_the_module_room_the_own_version_and_folder_are_read_whole(self):
        # The longer one puts the login page's path at the system's limit.
        page = len(os.path.join("new-trunk", "login.html"))
        for length in (MODULE_ROOM + 100, SYSTEM_PATH_LIMIT - page + len("Quillbeck")):
            with self.subTest(executable_length=length), Start(self, version_file()) as start:
                move_program_deeper(start, length)
                # Where the path cut to the module room, or any shorter cut, would find one.
                start.plant_updaters(start.program_folder_and_ancestors())
                start.start()
                _, loaded = start.end_at_main_window()
                self.assertEqual(urllib.parse.unquote(urllib.parse.urlsplit(loaded["href"]).path),
                                 os.path.join(start.install.program_folder, "new-trunk",
                                              "login.html"))
                self.assertIn("RETR /Nolva Client/Version.ini", start.server.commands())
                self.assertEqual(start.stand_ins(), [], "an updater was started")
                start.assert_quiet_stdout()

    def test_beyond_the_module_room_yes_starts_the_program_folders_own_updater(self):
        with Start(self, version_file("1.1.1174.0")) as start:
            move_program_deeper(start, MODULE_ROOM + 100)
            own, *ancestors = start.plant_updaters(start.program_folder_and_ancestors())
            start.start()
            prompt = start.wait_for("Update", START_SLACK)
            start.x.activate(prompt)
            start.x.key("Return")
            self.assertEqual(start.process.wait(timeout=20), 0)
            started = start.x.wait_until(start.stand_ins, timeout=10)
            self.assertEqual([record["exe"] for record in started], [own])
            start.assert_quiet_stdout()

    def test_a_path_the_system_cannot_report_gives_no_update_check_and_no_updater(self):
        with Start(self, version_file()) as start:
            install = start.install
            # Folders made one by one, below the root: no one path to them may be that long.
            names = nested_folder_name(SYSTEM_PATH_LIMIT + 100).split(os.sep)
            folder = os.open(install.root, os.O_RDONLY | os.O_DIRECTORY)
            for name in names:
                os.mkdir(name, dir_fd=folder)
                inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
                os.close(folder)
                folder = inner
            os.rename(install.program_folder, "program", dst_dir_fd=folder)
            os.close(folder)
            # Where a program folder taken as empty would find one: the launcher's working
            # folder; and its own folder.
            start.plant_updaters([install.root])
            # Started from the root through its folder's handle, so that it never needs the
            # path that is too long.
            launch = ("import os, sys\n"
                      "folder = os.open('.', os.O_RDONLY | os.O_DIRECTORY)\n"
                      "for name in sys.argv[1].split('/') + ['program']:\n"
                      "    folder = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)\n"
                      "path = f'/proc/self/fd/{folder}/Quillbeck'\n"
                      "os.execv(path, ['Quillbeck'])\n")
            start.start(["/usr/bin/python3", "-c", launch, os.sep.join(names)])
            window = start.wait_for(TITLE, START_SLACK)
            self.assertIsNone(start.x.find_window("Update", pid=start.process.pid, timeout=0.1))
            start.x.close(window)
            self.assertEqual(start.process.wait(timeout=20), 0)
            self.assertEqual(start.server.connections(), 0, "an FTP connection was made")
            self.assertEqual(os.listdir(install.config_home), [])
            self.assertEqual(start.stand_ins(), [], "an updater was started")
            start.assert_quiet_stdout()


if __name__ == "__main__":
    unittest.main()
