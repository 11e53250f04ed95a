# SPDX-License-Identifier: GPL-3.0-or-later
# A private desktop for script tests: an X server (Xvfb) and a D-Bus session bus of their own.
import os
import shutil
import signal
import subprocess
import time

SKIP = 77  # the exit code CTest is told means "skipped"


class Unavailable(Exception):
    """What the test needs cannot be had on this machine: the test is skipped, not failed."""


def poll(what, timeout=60, interval=0.1):
    """Calls what() until it returns something true and returns that; None after the timeout."""
    end = time.monotonic() + timeout
    while True:
        result = what()
        if result:
            return result
        if time.monotonic() > end:
            return None
        time.sleep(interval)


class Session:
    """Xvfb on a free display and, on request, a session bus; both ended by close()."""

    def __init__(self, bus=False):
        self.environment = dict(os.environ)
        self.environment.pop("QT_QPA_PLATFORM", None)
        self._xvfb = None
        self._bus_pid = None
        try:
            self._start_x()
            if bus:
                self._start_bus()
        except BaseException:
            self.close()
            raise

    def _start_x(self):
        if not shutil.which("Xvfb"):
            raise Unavailable("Xvfb is missing (scripts/setup.sh installs it)")
        # -displayfd: the server picks a free display and tells us which; -noreset: a client
        # leaving (a readiness check, the accessibility bus) must not reset the server.
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.environment["DISPLAY"] = ":" + number

    def _start_bus(self):
        # Started directly: dbus-launch under Xvfb made some Qt starts fail to reach the display.
        if not shutil.which("dbus-daemon"):
            raise Unavailable("dbus-daemon is missing")
        run = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            capture_output=True, text=True, timeout=60)
        lines = run.stdout.split()
        if run.returncode != 0 or len(lines) < 2:
            raise Unavailable("no session bus: " + run.stderr.strip())
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = lines[0]
        self._bus_pid = int(lines[1])

    def run(self, *arguments, timeout=60):
        return subprocess.run(list(arguments), env=self.environment, capture_output=True,
                              text=True, timeout=timeout)

    def start(self, arguments, **options):
        return subprocess.Popen(arguments, env=self.environment, **options)

    def window(self, name_pattern, timeout=60):
        """The id of the first window whose title matches, waiting for it to appear."""
        def found():
            result = self.run("xdotool", "search", "--name", name_pattern, timeout=30)
            return result.stdout.split()[0] if result.stdout.split() else None
        return poll(found, timeout)

    def close(self):
        if self._bus_pid:
            try:
                os.kill(self._bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self._bus_pid = None
        if self._xvfb:
            self._xvfb.terminate()
            try:
                self._xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
            self._xvfb = None
