"""What every end-to-end test needs: a fresh simulator, a fresh run directory holding a copy of
the built program, ZuvoConsole started in it, its output rows and messages collected, and the
simulator's control API.

ZUVO_CONSOLE names the program (default: the native build's). With ZUVO_WINE_RUN set to a
build tree's wine-run script, ZUVO_CONSOLE is the Windows program, started under Wine: paths
are then given in Windows form and the console's texts are GBK.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONSOLE = os.environ.get("ZUVO_CONSOLE", os.path.join(ROOT, "build", "native", "run", "ZuvoConsole"))
WINE_RUN = os.environ.get("ZUVO_WINE_RUN", "")
ENCODING = "gbk" if WINE_RUN else "utf-8"
SERVER_KEYS = ("LoginPage", "Login", "Captcha", "Channel", "Api", "Avatar", "Encyclopedia",
               "Update", "Register", "Security")
ACCOUNT = {"qq": "10001", "password": "pw", "nick": "Tester", "lnick": ""}
# uin, QQ number, nickname; the stranger entries give the template words their values.
FRIENDS = (("2001", "20001", "Tom"), ("2002", "20002", "Ann"))
GROUPS = (("3001", "4001", "50001", "测试群"), ("3002", "4002", "50002", "第二群"))
DISCUSSION = ("6001", "周末聚会")
STRANGER = ("7001", "70001", "Jim")
SANITIZER_REPORT = "Sanitizer"  # "WARNING: ThreadSanitizer: data race", "ERROR: AddressSanitizer: ..."


def program_path(path):
    """A path as the program under test spells it."""
    return "Z:" + path.replace("/", "\\") if WINE_RUN else path


def stop_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream is not None:
            stream.close()


def wait_until(condition, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


class Simulator:
    def __init__(self, test, poll_hold=1):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "sim", "webqq_sim.py"), "--port", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        test.addCleanup(stop_process, self.process)
        self.url = self.process.stdout.readline().strip()
        test.assertTrue(self.url.startswith("http://"), "the simulator did not start")
        self.post("poll_hold", {"seconds": poll_hold})

    def call(self, path, body=None):
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(self.url + "/__sim/" + path, data=data)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read().decode("utf-8"))

    def post(self, path, body):
        return self.call(path, body)

    def get(self, path):
        return self.call(path)

    def add_demo_account(self, **account):
        self.post("accounts", dict(ACCOUNT, **account))
        for uin, qq, nick in FRIENDS:
            self.post("friends", {"uin": uin, "qq": qq, "nick": nick, "markname": "", "category": 0,
                                  "vip": False, "country": "中国", "province": "广东", "city": "深圳"})
        for gid, code, number, name in GROUPS:
            self.post("groups", {"gid": gid, "code": code, "number": number, "name": name,
                                 "markname": ""})
        self.post("discussions", {"did": DISCUSSION[0], "name": DISCUSSION[1]})
        uin, qq, nick = STRANGER
        self.post("strangers", {"uin": uin, "qq": qq, "nick": nick, "country": "中国",
                                "province": "北京", "city": ""})

    def event(self, **event):
        return self.post("events", event)

    def sent(self):
        return [(m["kind"], m["to"], m["text"]) for m in self.get("sent")]

    def wait_sent(self, count, seconds=30):
        """The first `count` records of sent messages, once there are that many. Generous: each
        send waits half a second before it goes, and under Wine on a busy machine a plug-in's
        lookup comes on top. On time-out, what was sent, so that the failure shows it."""
        records = wait_until(lambda: len(self.get("sent")) >= count and self.sent(), seconds)
        return records[:count] if records else self.sent()

    def requests(self, path):
        return self.get("requests?path=" + path)


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("gbk"))


def make_run_directory(test, url, thesauri=None, settings=None, copy_program=True):
    """A fresh run directory: the program and its libraries (when `copy_program`), the
    Servers section pointing at the simulator, the thesauri as {name: text} all active, and
    the account's robot settings as {key: value}."""
    folder = tempfile.mkdtemp(prefix="zuvo-e2e-")
    test.addCleanup(shutil.rmtree, folder, True)
    if copy_program:
        built = os.path.dirname(CONSOLE)
        for name in os.listdir(built):
            source = os.path.join(built, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(folder, name))
            else:
                shutil.copy2(source, folder)
    servers = "".join("%s=%s\r\n" % (key, url) for key in SERVER_KEYS)
    write_file(os.path.join(folder, "ZuvoRobot.ini"), "[Servers]\r\n" + servers)
    thesauri = thesauri or {}
    for name, text in thesauri.items():
        write_file(os.path.join(folder, "Thesaurus", name + ".zc"), text)
    write_file(os.path.join(folder, "Thesaurus", "syck.txt"), "".join(n + "\r\n" for n in thesauri))
    if settings:
        lines = "".join("%s=%s\r\n" % item for item in settings.items())
        write_file(os.path.join(folder, "Userdata", ACCOUNT["qq"], "ZuvoRobot.ini"), "[机器人设置]\r\n" + lines)
    return folder


class Console:
    """ZuvoConsole with its standard output (rows) and standard error (messages) collected."""

    def __init__(self, test, run, args=(), use_dir=False, login=True, start=True, collect_rows=True):
        program = os.path.join(run, os.path.basename(CONSOLE)) if not use_dir else CONSOLE
        command = ([WINE_RUN] if WINE_RUN else []) + [program]
        if use_dir:
            command += ["--dir", program_path(run)]
        if login:
            command += ["--qq", ACCOUNT["qq"], "--password", ACCOUNT["password"]]
        if start:
            command.append("--start")
        command += list(args)
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        test.addCleanup(stop_process, self.process)
        self.rows = []
        self.errors = []
        self.lock = threading.Lock()
        streams = ((self.process.stdout, self.rows), (self.process.stderr, self.errors))
        self.readers = [threading.Thread(target=self._collect, args=(stream, lines), daemon=True)
                        for stream, lines in streams[0 if collect_rows else 1:]]
        for reader in self.readers:
            reader.start()
        test.addCleanup(self.check_sanitizer_reports, test)

    def check_sanitizer_reports(self, test):
        """The sanitizer builds report on standard error; any report fails the test."""
        stop_process(self.process)
        for reader in self.readers:
            reader.join(5)
        with self.lock:
            reports = [line for line in self.errors if SANITIZER_REPORT in line or "runtime error:" in line]
        test.assertEqual(reports, [], "\n".join(self.errors))

    def _collect(self, stream, lines):
        for raw in stream:
            with self.lock:
                lines.append(raw.decode(ENCODING, "replace").rstrip("\r\n"))

    def send(self, line):
        self.process.stdin.write((line + "\n").encode(ENCODING))
        self.process.stdin.flush()

    def contents(self, source=None):
        """The content column of every row so far (of `source` only, when given)."""
        with self.lock:
            fields = [row.split("\t") for row in self.rows]
        return [f[2] for f in fields if len(f) == 3 and source in (None, f[0])]

    def _fail(self, what):
        with self.lock:
            raise AssertionError("%s; rows %r; errors %r" % (what, self.rows, self.errors))

    def wait_for_row(self, source, content, seconds=15):
        def find():
            with self.lock:
                for row in self.rows:
                    fields = row.split("\t")
                    if len(fields) == 3 and fields[0] == source and fields[2] == content:
                        return fields
            return None
        found = wait_until(lambda: find() or self.process.poll() is not None, seconds)
        if not isinstance(found, list):
            self._fail("no row %s / %s" % (source, content))
        return found

    def wait_for_error(self, part, seconds=15):
        def find():
            with self.lock:
                return next((line for line in self.errors if part in line), None)
        found = wait_until(lambda: find() or self.process.poll() is not None, seconds)
        if not isinstance(found, str):
            self._fail("no message containing %r" % part)
        return found

    def wait_ready(self):
        self.wait_for_row("系统", "ZuvoRobot初始化成功。", 30)

    def finish(self, test, line="quit"):
        """Ends the console with `line` (None: end of input) and returns its exit status."""
        if line is None:
            self.process.stdin.close()
        else:
            self.send(line)
        code = self.process.wait(30)
        for reader in self.readers:
            reader.join(5)
        return code


class ConsoleTestCase(unittest.TestCase):
    """A simulator with the demo account for every test."""

    poll_hold = 1

    def setUp(self):
        self.sim = Simulator(self, self.poll_hold)
        self.sim.add_demo_account()

    def start_console(self, thesauri=None, settings=None, args=(), **options):
        run = make_run_directory(self, self.sim.url, thesauri, settings)
        console = Console(self, run, args, **options)
        return run, console
