#!/usr/bin/python3
"""Debian's ProFTPD on loopback for the tests, in the foreground with a configuration of the
test's own: one account (the launcher's, by default) whose home, the folder served as /, is the
test's folder, and every file the daemon writes in a folder of its own.

    with ProftpdServer(root, port=2121) as server:
        ... server.commands(), server.replies(), server.connections() ...

The daemon is the one tools/unpack-proftpd.sh unpacks into build/daemons/proftpd-core (or an
installed /usr/sbin/proftpd, or the one QUILLBECK_PROFTPD names). It keeps the account in its
home with chroot, which only root may do: run by another user, it runs as root of a user
namespace of its own (unshare --map-root-user).

Run as a program (`proftpd_server.py --watch COMMAND...`), this module starts COMMAND and ends
it, with every session process it forked, when its standard input reaches its end: the daemon
never outlives the test that started it, even one that crashed."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import warnings

from ftp_server import DEFAULT_PASSWORD, DEFAULT_USER, FtpServer

SOURCE_ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
UNPACKED = os.path.join(SOURCE_ROOT, "build", "daemons", "proftpd-core", "usr", "sbin", "proftpd")
INSTALLED = "/usr/sbin/proftpd"


def find_proftpd():
    for candidate in (os.environ.get("QUILLBECK_PROFTPD"), UNPACKED, INSTALLED):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise RuntimeError(f"no ProFTPD at {UNPACKED} or {INSTALLED}: run tools/install-deps.sh")


def password_hash(password):
    """A SHA-512 crypt(3) hash, as an AuthUserFile holds it."""
    with warnings.catch_warnings():
        # Deprecated in later Pythons, but Debian 12's has it.
        warnings.simplefilter("ignore", DeprecationWarning)
        import crypt
    return crypt.crypt(password, crypt.mksalt(crypt.METHOD_SHA512))


# The daemon's own files live in `folder`; the account's home is `root`. "%s %r" logs the
# reply code and the command line of every command (a password as "PASS (hidden)").
CONFIGURATION = """\
ServerName "Quillbeck test server"
ServerType standalone
Port {port}
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
UseReverseDNS off
MaxInstances 30
PidFile "{folder}/proftpd.pid"
ScoreboardFile "{folder}/proftpd.scoreboard"
DelayTable none
WtmpLog off
ControlsEngine off
TransferLog "{folder}/transfer.log"
AuthOrder mod_auth_file.c
AuthPAM off
AuthUserFile "{folder}/passwd"
AuthGroupFile "{folder}/group"
RequireValidShell off
UseFtpUsers off
# The account has the id of the user the daemon runs as: root, or root of its user namespace.
RootLogin on
DefaultRoot ~
LogFormat commands "%s %r"
ExtendedLog "{folder}/commands.log" ALL commands
<Directory />
  <Limit WRITE>
    DenyAll
  </Limit>
</Directory>
"""


class ProftpdServer:
    """ProFTPD serving root to one account for the length of a `with` block."""

    def __init__(self, root, port, user=DEFAULT_USER, password=DEFAULT_PASSWORD):
        self.root = os.path.abspath(root)
        self.port = port
        self._user = user
        self._password = password
        self._folder = None
        self._watcher = None

    def _path(self, name):
        return os.path.join(self._folder.name, name)

    def _write_configuration(self):
        folder = self._folder.name
        for name in ("commands.log", "transfer.log"):
            open(self._path(name), "w").close()
        with open(self._path("passwd"), "w") as passwd:
            passwd.write(f"{self._user}:{password_hash(self._password)}:0:0::{self.root}:"
                         "/bin/false\n")
        with open(self._path("group"), "w") as group:
            group.write(f"{self._user}:x:0:\n")
        for name in ("passwd", "group"):
            os.chmod(self._path(name), 0o600)
        with open(self._path("proftpd.conf"), "w") as configuration:
            configuration.write(CONFIGURATION.format(port=self.port, folder=folder))

    def __enter__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="quillbeck-proftpd-")
        try:
            self._write_configuration()
            command = [find_proftpd(), "-n", "-c", self._path("proftpd.conf")]
            if os.geteuid() != 0:
                command = ["unshare", "--user", "--map-root-user"] + command
            # In the foreground the daemon logs to its standard error.
            with open(self._path("daemon.log"), "wb") as err:
                self._watcher = subprocess.Popen(
                    ["/usr/bin/python3", os.path.abspath(__file__), "--watch"] + command,
                    stdin=subprocess.PIPE, stdout=err, stderr=err, start_new_session=True)
            self._wait_until_listening()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _wait_until_listening(self, timeout=15.0):
        deadline = time.monotonic() + timeout
        while "standalone mode STARTUP" not in self.daemon_log():
            if self._watcher.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("ProFTPD did not start:\n" + self.daemon_log())
            time.sleep(0.05)

    def __exit__(self, *exc_info):
        if self._watcher is not None:
            self._watcher.stdin.close()
            try:
                self._watcher.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(self._watcher.pid, signal.SIGKILL)
                self._watcher.wait()
            self._watcher = None
        if self._folder is not None:
            self._folder.cleanup()
            self._folder = None
        return False

    def _read(self, name):
        with open(self._path(name), encoding="utf-8", errors="replace") as log:
            return log.read()

    def replies(self):
        """(reply code, command line) of every command answered so far, in order."""
        found = []
        for line in self._read("commands.log").splitlines():
            code, _, command = line.partition(" ")
            found.append((code, command))
        return found

    def commands(self):
        """The command lines answered so far, in order."""
        return [command for _, command in self.replies()]

    def connections(self):
        """How many control connections were accepted so far."""
        return self.daemon_log().count("FTP session opened.")

    def daemon_log(self):
        """What the daemon logged: its start, sessions, log-ins and errors."""
        return self._read("daemon.log")

    # Polls the logs until predicate(self) holds or the time runs out, as for the tests' own
    # server.
    wait_for = FtpServer.wait_for


def _watch(command):
    """Runs command until it ends or standard input ends, then ends it and everything else in
    this process group (the daemon's session processes)."""
    daemon = subprocess.Popen(command, stdin=subprocess.DEVNULL)

    def end_at_end_of_input():
        while sys.stdin.buffer.read(4096):
            pass
        daemon.terminate()

    threading.Thread(target=end_at_end_of_input, daemon=True).start()
    daemon.wait()
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    os.killpg(0, signal.SIGTERM)
    sys.exit(daemon.returncode)


if __name__ == "__main__" and sys.argv[1:2] == ["--watch"]:
    _watch(sys.argv[2:])
