"""The windowed robot under Wine for people to look at: `screenshots` writes small PNG pictures
of every window that exists so far, `demo` runs the main-job demo through the windows, `timing`
reports how long the windows take to come with a small and with a large contact list. All
drive ZuvoRobot.exe with the end-to-end tests' driver (tests/e2e/windows.py)."""
import base64
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
import harness  # noqa: E402
import windows  # noqa: E402
from windows import MAIN_TITLE, TRAY_EVENT, WM_RBUTTONUP, Driver, Robot, windows_path  # noqa: E402

TABS = (("好友", "friends"), ("群组", "groups"), ("消息", "messages"), ("插件", "plugins"))
DEMO_EVENTS = [
    ("Tom 对机器人说：你好", {"type": "message", "from": "2001", "text": "你好"}),
    ("Ann 在群里教机器人：/#天气/#今天天气晴朗，适合出门。",
     {"type": "group_message", "group": "3001", "from": "2002", "text": "/#天气/#今天天气晴朗，适合出门。"}),
    ("Ann 在群里问：天气", {"type": "group_message", "group": "3001", "from": "2002", "text": "天气"}),
    ("Ann 在讨论组说：再见", {"type": "discu_message", "did": "6001", "from": "2002", "text": "再见"}),
]
DEMO_THESAURUS = "#你好\r\n你好呀，我是Zuvo机器人，很高兴认识你！\r\n#再见\r\n再见，欢迎常来聊天。\r\n"


class Session(unittest.TestCase):
    """What the harness expects of a test case: cleanups run when the session ends."""

    def runTest(self):
        pass

    def __init__(self, folder):
        super().__init__()
        self.folder = folder
        self.driver = Driver()
        self.step = 0
        self.addCleanup(self.driver.close)

    def shot(self, name, hwnd=None):
        """A picture of the window (or the screen) as NN-name.png in the folder."""
        if not self.folder:
            return
        self.step += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.step, name))
        fields = {"window": hwnd} if hwnd else {}
        answer = self.driver.call("screenshot", path=windows_path(path), **fields)
        if answer.get("ok"):
            print("  picture: " + path, flush=True)
        else:
            missing("no picture of %s: %s" % (name, answer.get("error")))

    make_robot_run_directory = windows.WindowTestCase.make_robot_run_directory
    start_program = windows.WindowTestCase.start_program


# What a run could not show: any of it fails the run, since a window that no longer opens is
# exactly what the pictures are there to catch.
MISSING = []


def missing(what):
    MISSING.append(what)
    print("  MISSING: %s" % what, flush=True)


def log_in(session, sim, robot, captcha_code=None):
    """Logs in through the login window, answering the captcha window when one comes; the
    main window's handle, or None."""
    robot.log_in(harness.ACCOUNT["qq"], harness.ACCOUNT["password"])
    if captcha_code:
        captcha = robot.try_window("验证码", 30)
        if not captcha:
            missing("no captcha window")
            return None
        session.shot("captcha", captcha["hwnd"])
        robot.enter_text(captcha["hwnd"], 0, captcha_code)
        session.driver("click", window=captcha["hwnd"], text="确认")
    main = robot.try_window(MAIN_TITLE, 60)
    if not main:
        missing("no main window after the login")
        return None
    return main["hwnd"]


def updater_screenshot(session, sim):
    """The update window while the simulator serves a package slowly."""
    if not os.path.exists(os.path.join(windows.RUN_DIR, "ZuvoUpdater.exe")):
        return missing("ZuvoUpdater.exe is not in " + windows.RUN_DIR)
    sim.post("update", {"package_base64": base64.b64encode(os.urandom(400000)).decode(), "rate": 8000})
    run = session.make_robot_run_directory(sim.url)
    before = set(session.driver("processes", name="ZuvoUpdater.exe")["pids"])
    session.start_program(os.path.join(run, "ZuvoUpdater.exe"), cwd=run,
                          args=(sim.url + "/update/zuvo.zip", "ZuvoRobot.exe"))
    pids = harness.wait_until(lambda: set(session.driver("processes", name="ZuvoUpdater.exe")["pids"]) - before, 60)
    window = session.driver.call("wait", pid=pids.pop(), title="Zuvo更新程序", timeout=30000) if pids else {}
    if not window.get("ok"):
        return missing("no update window")
    time.sleep(4)  # the figures come after the first seconds of the download
    session.shot("updater", window["hwnd"])


def screenshots(folder):
    if not os.path.exists(windows.ROBOT):
        print("ZuvoRobot.exe is not in %s: no window to show." % windows.RUN_DIR)
        return 1
    session = Session(folder)
    try:
        sim = harness.Simulator(session)
        sim.add_demo_account(captcha=True, captcha_code="ABCD")
        robot = Robot(session, session.make_robot_run_directory(sim.url))
        session.shot("login", robot.window()["hwnd"])
        main = log_in(session, sim, robot, "ABCD")
        if main:
            for caption, name in TABS:
                if session.driver.call("click", window=main, text=caption).get("ok"):
                    session.shot("main-" + name, main)
                else:
                    missing("no tab button " + caption)
            session.driver("post", window=main, message=TRAY_EVENT, lparam=WM_RBUTTONUP)
            if session.driver.call("popup", item="关于(&A)", pid=robot.pid, timeout=10000).get("ok"):
                about = robot.try_window("关于")
                if about:
                    session.shot("about", about["hwnd"])
                    session.driver("post", window=about["hwnd"], message="WM_CLOSE")
                else:
                    missing("no about window")
            else:
                missing("no tray menu with 关于")
            sim.post("kick", {"owner": harness.ACCOUNT["qq"]})
            offline = robot.try_window("被迫下线", 30)
            session.shot("forced-offline", offline["hwnd"]) if offline else missing("no forced-offline window")
        # The first robot ends so that none of its windows stands in front of the next one.
        robot.process.kill()
        robot.process.wait(30)
        # The protection window comes at a login of a protected account.
        sim.post("accounts", dict(harness.ACCOUNT, protected=True))
        robot = Robot(session, session.make_robot_run_directory(sim.url))
        robot.log_in(harness.ACCOUNT["qq"], harness.ACCOUNT["password"])
        protection = robot.try_window("QQ账号保护模式", 30)
        session.shot("protection", protection["hwnd"]) if protection else missing("no protection window")
        updater_screenshot(session, sim)  # last: the updater ends every robot
    finally:
        session.doCleanups()
    if MISSING:
        print("%d window(s) or picture(s) missing: %s" % (len(MISSING), "; ".join(MISSING)))
        return 1
    return 0


def demo(folder):
    if not os.path.exists(windows.ROBOT):
        print("ZuvoRobot.exe is not in %s: the windowed demo needs it." % windows.RUN_DIR)
        return 1
    session = Session(folder)
    try:
        sim = harness.Simulator(session)
        sim.add_demo_account()
        print("模拟服务：" + sim.url, flush=True)
        run = session.make_robot_run_directory(sim.url, thesauri={"演示词库": DEMO_THESAURUS},
                                               settings={"好友验证_状态": "2"})
        print("运行目录：" + run, flush=True)
        robot = Robot(session, run)
        session.shot("login", robot.window()["hwnd"])
        print(">>> 登录 %s" % harness.ACCOUNT["qq"], flush=True)
        main = log_in(session, sim, robot)
        if not main:
            return 1
        session.shot("main", main)
        print(">>> 启动机器人", flush=True)
        session.driver("click", window=main, text="启动")
        session.driver.call("click", window=main, text="消息")
        for caption, event in DEMO_EVENTS:
            before = len(sim.get("sent"))
            print("\n>>> " + caption, flush=True)
            sim.event(**event)
            if harness.wait_until(lambda: len(sim.get("sent")) > before, 20):
                for answer in sim.get("sent")[before:]:
                    print("<<< 机器人回答（发往 %s）：%s" % (answer["to"], answer["text"]), flush=True)
            else:
                print("<<< (没有回答)", flush=True)
            session.shot("message", main)
        rows = session.driver.call("list", window=main, **{"class": "SysListView32"})
        if rows.get("ok"):
            print("\n消息视图：", flush=True)
            for row in rows["rows"]:
                print("  " + " | ".join(row), flush=True)
        print("\n>>> 演示结束：关闭主窗口", flush=True)
        session.driver("post", window=main, message="WM_CLOSE")
        code = robot.wait_exit()
        time.sleep(0.2)
        print("ZuvoRobot 退出码 %d；注销请求：%s" % (code, "有" if sim.requests("/channel/logout2") else "无"))
        return code
    finally:
        session.doCleanups()


def add_large_contact_list(sim, categories=30, friends=3000, groups=500):
    for index in range(1, categories):
        sim.post("categories", {"index": index, "sort": index, "name": "分组%d" % index})
    for n in range(friends):
        sim.post("friends", {"uin": str(100000 + n), "qq": str(200000 + n), "nick": "好友%d" % n,
                             "markname": "", "category": n % categories, "vip": False})
    for n in range(groups):
        sim.post("groups", {"gid": str(300000 + n), "code": str(400000 + n), "number": str(500000 + n),
                            "name": "群%d" % n, "markname": ""})


def timing(_folder):
    """Seconds from the program's start to its login window, and from "登 录" to the main
    window, for the demo account and for one with 3,000 friends in 30 categories and 500
    groups, in one run so that the two can be compared."""
    if not os.path.exists(windows.ROBOT):
        print("ZuvoRobot.exe is not in %s." % windows.RUN_DIR)
        return 1
    session = Session("")
    try:
        for name, large in (("small (2 friends, 1 group)", False), ("large (3000 friends, 30 categories, 500 groups)", True)):
            sim = harness.Simulator(session)
            sim.add_demo_account()
            if large:
                add_large_contact_list(sim)
            run = session.make_robot_run_directory(sim.url)
            started = time.monotonic()
            robot = Robot(session, run)
            robot.window()
            shown = time.monotonic()
            login = robot.log_in(harness.ACCOUNT["qq"], harness.ACCOUNT["password"])
            pressed = time.monotonic()
            main = robot.try_window(MAIN_TITLE, 120)
            opened = time.monotonic()
            if not main or not login:
                print("%s: no main window" % name)
                return 1
            tree = session.driver("tree", window=main["hwnd"], **{"class": "SysTreeView32"})["items"]
            print("%s: start to login window %.2f s, 登 录 to main window %.2f s (its tree: %d categories, %d friends)"
                  % (name, shown - started, opened - pressed, len(tree), sum(len(c["children"]) for c in tree)),
                  flush=True)
            robot.process.kill()
            robot.process.wait(30)
        return 0
    finally:
        session.doCleanups()


def main():
    what = sys.argv[1]
    if what == "timing":
        os.environ.pop("DISPLAY", None)
        return timing("")
    if what == "screenshots":
        os.environ.pop("DISPLAY", None)  # always the same private screen
    folder = sys.argv[2] if len(sys.argv) > 2 else ""
    if what == "screenshots" or not os.environ.get("DISPLAY"):
        folder = folder or tempfile.mkdtemp(prefix="zuvo-%s-" % what)
        os.makedirs(folder, exist_ok=True)
        print("图片目录：" + folder, flush=True)
    return screenshots(folder) if what == "screenshots" else demo(folder)


if __name__ == "__main__":
    sys.exit(main())
