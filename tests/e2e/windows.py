"""What every windowed end-to-end test needs: a Windows build run under Wine on an X
display, one zuvo-drive.exe process that reads and drives the windows of the program under
test, and a screenshot of the screen for every failing check (its path is printed).

ZUVO_WINDOWS_BUILD names the build tree (default build/win32, the release). Without DISPLAY a private Xvfb
is started for the run. Windows pids and window handles are the driver's numbers, not Linux's.
"""
import atexit
import json
import os
import queue
import re
import shutil
import subprocess
import threading
import unittest

import harness

BUILD = os.environ.get("ZUVO_WINDOWS_BUILD", os.path.join(harness.ROOT, "build", "win32"))
WINE_RUN = os.path.join(BUILD, "wine-run")
WINESERVER = "/usr/lib/wine/wineserver"
DRIVER = os.path.join(BUILD, "tests", "windriver", "zuvo-drive.exe")
FIXTURE = os.path.join(BUILD, "tests", "windriver", "windriver-fixture.exe")
RUN_DIR = os.path.join(BUILD, "run")
ROBOT = os.path.join(RUN_DIR, "ZuvoRobot.exe")
SCREENSHOTS = os.path.join(BUILD, "tests", "screenshots")
# Generous: it only stops a hung driver (its own waits end after 30 s).
ANSWER_SECONDS = 120

WM_APP = 0x8000
WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x0201, 0x0202, 0x0203
WM_RBUTTONDOWN, WM_RBUTTONUP = 0x0204, 0x0205
TRAY_EVENT = WM_APP + 2  # the toolkit's tray-icon callback message


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def point(x, y):
    """A client point as a mouse message's lParam."""
    return (y << 16) | (x & 0xFFFF)


_session = {}


def start_session():
    """A display and one wineserver for the whole run. A wineserver started by a command whose
    output is captured keeps that output open, so it is started first with its output elsewhere."""
    if _session:
        return
    _session["env"] = env = dict(os.environ, WINEPREFIX=os.path.join(BUILD, "wineprefix"))
    if not env.get("DISPLAY"):
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        env["DISPLAY"] = ":" + xvfb.stdout.readline().strip()
        os.environ["DISPLAY"] = env["DISPLAY"]
        atexit.register(stop_private_display, xvfb, env)
    subprocess.run([WINE_RUN, "cmd", "/c", "exit"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=False)
    subprocess.run([WINESERVER, "-p"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def stop_private_display(xvfb, env):
    subprocess.run([WINESERVER, "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    xvfb.terminate()
    xvfb.wait(10)


class DriverError(AssertionError):
    pass


class Driver:
    """One zuvo-drive.exe process: each call writes a command and reads its one-line answer."""

    def __init__(self):
        start_session()
        self.process = subprocess.Popen([WINE_RUN, DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=_session["env"])
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.answers.put(json.loads(line.decode("utf-8")))
        self.answers.put(None)

    def call(self, cmd, **fields):
        """The answer as a dict; "ok" says whether the command succeeded."""
        self.process.stdin.write((json.dumps(dict(fields, cmd=cmd), ensure_ascii=False) + "\n").encode("utf-8"))
        self.process.stdin.flush()
        answer = self.answers.get(timeout=ANSWER_SECONDS)
        if answer is None:
            raise DriverError("the driver ended")
        return answer

    def __call__(self, cmd, **fields):
        """The answer of a command that must succeed."""
        answer = self.call(cmd, **fields)
        if not answer.get("ok"):
            raise DriverError("%s %r: %s" % (cmd, fields, answer.get("error")))
        return answer

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()

    # Conveniences over the commands.
    def wait_window(self, title=None, cls=None, **fields):
        if title is not None:
            fields["title"] = title
        if cls is not None:
            fields["class"] = cls
        return self("wait", **fields)

    def text(self, window, **control):
        return self("text", window=window, **control)["text"]

    def controls(self, window):
        return self("controls", window=window)["controls"]

    def wait_text(self, window, expected, seconds=30, **control):
        """The control's text once it is `expected` (its last text when the deadline passed)."""
        found = harness.wait_until(lambda: self.text(window, **control) == expected, seconds)
        return expected if found else self.text(window, **control)


class WindowTestCase(unittest.TestCase):
    """One driver for the whole class; the screen is saved when a check of a test fails."""

    driver = None

    @classmethod
    def setUpClass(cls):
        cls.driver = Driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()

    def _callTestMethod(self, method):
        # The screen is taken at the failure, before the cleanups close the windows.
        try:
            method()
        except Exception:
            self.save_screenshot()
            self.report_open_boxes()
            raise

    def save_screenshot(self):
        os.makedirs(SCREENSHOTS, exist_ok=True)
        path = os.path.join(SCREENSHOTS, re.sub(r"[^\w.-]", "_", self.id()) + ".png")
        answer = self.driver.call("screenshot", path=windows_path(path))
        print("\nscreenshot: %s" % (path if answer.get("ok") else "(not saved: %s)" % answer.get("error")), flush=True)

    def report_open_boxes(self):
        """Names every message box still open: a test that failed waiting often waited behind one."""
        answer = self.driver.call("windows", **{"class": "#32770"})
        for window in answer.get("windows", []) if answer.get("ok") else []:
            text = self.driver.call("text", window=window["hwnd"], id=0xFFFF).get("text", "")
            print("open box of pid %s: [%s] %s" % (window["pid"], window["title"], text), flush=True)

    def start_program(self, program, cwd=None, args=()):
        """A Windows program under Wine, ended by the cleanups when it is still running."""
        process = subprocess.Popen([WINE_RUN, program, *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=_session["env"], cwd=cwd)
        self.addCleanup(harness.stop_process, process)
        return process

    def make_robot_run_directory(self, url, **options):
        """A fresh run directory with a copy of the build's run directory (ZuvoRobot.exe and its
        libraries) and the Servers section pointing at `url`."""
        run = harness.make_run_directory(self, url, copy_program=False, **options)
        for name in os.listdir(RUN_DIR):
            source = os.path.join(RUN_DIR, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(run, name), dirs_exist_ok=True)
            else:
                shutil.copy2(source, run)
        return run


# ---- The windowed robot ----

LOGIN_BUTTON = "登 录"
MAIN_TITLE = "ZuvoV2.0.83"
ROBOT_CLASS = "ZuvoWindow"


class Robot:
    """ZuvoRobot.exe started in a run directory, known to the driver by its Windows pid."""

    def __init__(self, case, run):
        self.driver = case.driver
        before = set(self.driver("processes", name="ZuvoRobot.exe")["pids"])
        self.process = case.start_program(os.path.join(run, "ZuvoRobot.exe"), cwd=run)
        pids = harness.wait_until(
            lambda: set(self.driver("processes", name="ZuvoRobot.exe")["pids"]) - before, 60)
        if not pids:
            raise DriverError("ZuvoRobot.exe did not start")
        self.pid = pids.pop()

    def window(self, title=None, **fields):
        """A visible top-level window of the robot, waited for (any window of ours without a title)."""
        if title is None:
            fields.setdefault("class", ROBOT_CLASS)
        else:
            fields["title"] = title
        return self.driver("wait", pid=self.pid, **fields)

    def try_window(self, title, seconds=15):
        """The window when it appears within `seconds`, else None."""
        answer = self.driver.call("wait", pid=self.pid, title=title, timeout=int(seconds * 1000))
        return answer if answer.get("ok") else None

    def message_box(self, **fields):
        return self.driver("msgbox", pid=self.pid, **fields)

    def enter_text(self, window, index, text):
        """Clicks into the `index`-th edit box of the window (a box leaves its placeholder when it
        gets the focus, as for a user), then sets its text."""
        d = self.driver
        edit = {"class": "Edit", "index": index}
        box = d("text", window=window, **edit)["hwnd"]
        # The button messages themselves, not the mouse: the box takes the focus whether or not
        # its window is in front.
        for message in (WM_LBUTTONDOWN, WM_LBUTTONUP):
            d("post", control=box, message=message, lparam=point(4, 4))
        if not harness.wait_until(lambda: d.text(window, **edit) == "", 10):
            raise DriverError("the edit box kept its text %r on getting the focus" % d.text(window, **edit))
        d("settext", control=box, value=text)

    def log_in(self, qq, password):
        """Fills the login window and presses its login button; returns the login window."""
        login = self.window()["hwnd"]
        self.enter_text(login, 0, qq)
        self.enter_text(login, 1, password)
        self.driver("click", window=login, text=LOGIN_BUTTON)
        return login

    def tray_menu(self, window, item=None, done=lambda: True, attempts=3):
        """Right-clicks the tray icon of `window` and reads its menu, or chooses `item` in it
        until `done()` holds. A menu closes when another program takes the foreground (window
        tests run side by side), so the click is tried again as a user would."""
        for _ in range(attempts):
            self.driver("post", window=window, message=TRAY_EVENT, lparam=WM_RBUTTONUP)
            answer = self.driver.call("popup", pid=self.pid, timeout=10000, **({"item": item} if item else {}))
            if not answer.get("ok"):
                continue
            if item is None:
                self.driver.call("popup", pid=self.pid, item=None, timeout=5000)
                return answer["items"]
            if harness.wait_until(done, 10):
                return None
        raise DriverError("the tray menu of %r did not %s" % (window, "open" if item is None else "choose " + item))

    def wait_exit(self, seconds=60):
        return self.process.wait(seconds)
