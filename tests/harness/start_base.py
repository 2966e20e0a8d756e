"""What every whole start of the launcher shares, on either platform: the cleanups that end it
with its `with` block, and the wait for one of its windows."""


class StartBase:
    """Subclasses set self.test, self.x (an X11), self.process, and give elapsed() (seconds since
    the start) and describe() (what the launcher and the server did, for a failure message).
    PLATFORM ("linux" or "wine") names the launcher they start, for the checks that both
    platforms share and that say case by case where a platform differs."""

    PLATFORM = None

    def __init__(self):
        self._cleanups = []

    def add_cleanup(self, cleanup):
        """Runs cleanup when the `with` block ends, before the cleanups added earlier."""
        self._cleanups.append(cleanup)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for cleanup in reversed(self._cleanups):
            cleanup()
        return False

    def wait_for(self, title, limit):
        """The window of the launcher with this title, which must appear within limit seconds of
        the start."""
        while True:
            ended = self.process.poll() is not None
            window = self.x.find_window(title, pid=self.process.pid,
                                        timeout=min(0.5, max(0.0, limit - self.elapsed())))
            # A launcher that has ended opens no window any more.
            if window is not None or ended or self.elapsed() >= limit:
                break
        if window is None:
            self.test.fail(f"no window {title!r} within {limit} s; {self.describe()}")
        return window

    def first_window_of(self, process, titles, limit):
        """(title, window) of whichever window with one of these titles the process (one of
        several started at once) shows first, within limit seconds of the start."""
        while True:
            ended = process.poll() is not None
            for title in titles:
                window = self.x.find_window(title, pid=process.pid, timeout=0.1)
                if window is not None:
                    return title, window
            if ended or self.elapsed() >= limit:
                self.test.fail(f"none of {titles} from process {process.pid} within {limit} s; "
                               f"{self.describe()}")
