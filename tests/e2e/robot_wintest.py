"""ZuvoRobot.exe under Wine against the simulator: the login window at the first start, a login
that reaches the main window, and the close box's exit path."""
import os
import unittest

import harness
from windows import (LOGIN_BUTTON, MAIN_TITLE, ROBOT, TRAY_EVENT, WM_LBUTTONDBLCLK, WM_RBUTTONUP, Robot,
                     WindowTestCase)

PLACEHOLDERS = ("请输入QQ号码", "请输入QQ密码")
LOGIN_MINIMISE = 1013  # app/win32/resource.h


@unittest.skipUnless(os.path.exists(ROBOT), "ZuvoRobot.exe is not built")
class RobotWindows(WindowTestCase):
    def setUp(self):
        self.sim = harness.Simulator(self)
        self.sim.add_demo_account()
        self.run_dir = self.make_robot_run_directory(self.sim.url)

    def test_first_start_shows_the_login_window_with_its_controls(self):
        robot = Robot(self, self.run_dir)
        login = robot.window()
        controls = self.driver.controls(login["hwnd"])
        texts = [c["text"] for c in controls if c["visible"]]
        for text in PLACEHOLDERS + (LOGIN_BUTTON, " 记住密码", " 自动登录"):
            self.assertIn(text, texts)
        checks = [c for c in controls if "checked" in c]
        self.assertEqual([c["checked"] for c in checks], [False, False])
        self.driver("post", window=login["hwnd"], message="WM_CLOSE")
        self.assertEqual(robot.wait_exit(), 0)

    def test_login_window_tray_icon_brings_it_back_and_its_menu_opens_about_and_exits(self):
        robot = Robot(self, self.run_dir)
        login = robot.window()["hwnd"]
        d = self.driver
        shown = lambda: login in [w["hwnd"] for w in d("windows", pid=robot.pid)["windows"] if w["visible"]]
        # The minimise button hides the window into the tray; a double click brings it back.
        d("post", window=login, message="WM_COMMAND", wparam=LOGIN_MINIMISE)
        self.assertTrue(harness.wait_until(lambda: not shown(), 10))
        d("post", window=login, message=TRAY_EVENT, lparam=WM_LBUTTONDBLCLK)
        self.assertTrue(harness.wait_until(shown, 10))
        # The tray menu: 打开主面板 shows the hidden window, 关于 opens the about window, 退出 ends.
        d("post", window=login, message="WM_COMMAND", wparam=LOGIN_MINIMISE)
        self.assertTrue(harness.wait_until(lambda: not shown(), 10))
        items = robot.tray_menu(login)
        self.assertEqual([i["text"] for i in items if not i["separator"]], ["打开主面板", "关于", "退出"])
        robot.tray_menu(login, "打开主面板", done=shown)
        robot.tray_menu(login, "关于", done=lambda: robot.try_window("关于", 1))
        d("post", window=robot.window("关于")["hwnd"], message="WM_CLOSE")
        robot.tray_menu(login, "退出", done=lambda: robot.process.poll() is not None)
        self.assertEqual(robot.wait_exit(), 0)

    def test_login_reaches_the_main_window_and_the_close_box_logs_out(self):
        robot = Robot(self, self.run_dir)
        robot.log_in(harness.ACCOUNT["qq"], harness.ACCOUNT["password"])
        main = robot.window(MAIN_TITLE, timeout=60000)["hwnd"]
        self.assertTrue(self.sim.requests("/channel/login2"))
        # The message view and the friend tree, read from outside as a user sees them.
        rows = lambda: self.driver("list", window=main, **{"class": "SysListView32"})["rows"]
        self.assertTrue(harness.wait_until(lambda: ["ZuvoRobot初始化成功。"] in [r[2:] for r in rows()]), rows())
        friends = self.driver("tree", window=main, **{"class": "SysTreeView32"})["items"]
        self.assertEqual(sorted(c["text"] for c in friends[0]["children"]), ["Ann", "Tom"])
        self.assertEqual(self.sim.requests("/channel/logout2"), [])
        self.driver("post", window=main, message="WM_CLOSE")
        self.assertEqual(robot.wait_exit(), 0)
        self.assertTrue(self.sim.requests("/channel/logout2"))

    def test_captcha_answer_in_its_window_reaches_the_main_window(self):
        self.sim.post("accounts", dict(harness.ACCOUNT, captcha=True, captcha_code="WXYZ"))
        robot = Robot(self, self.run_dir)
        robot.log_in(harness.ACCOUNT["qq"], harness.ACCOUNT["password"])
        captcha = robot.window("验证码", timeout=60000)["hwnd"]
        robot.enter_text(captcha, 0, "wxyz")
        self.driver("click", window=captcha, text="确认")
        main = robot.window(MAIN_TITLE, timeout=60000)["hwnd"]
        self.driver("post", window=main, message="WM_CLOSE")
        self.assertEqual(robot.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
