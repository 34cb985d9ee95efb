"""The session around the robot: logging in from the saved account, the exit path, a lost
channel session and the kick notification."""
import os
import signal
import unittest

from harness import ACCOUNT, ENCODING, WINE_RUN, Console, ConsoleTestCase, make_run_directory, wait_until

GREETING = {"问候": "#你好\r\n你好呀\r\n"}
# reason, the window it opens, whether it logs out
KICKS = {
    "forced offline": ("您的账号在另一地点登录，您被迫下线。", "[被迫下线] 下线通知", True),
    "suspected stolen": ("您的QQ帐号疑似被盗，请修改密码。", "[QQ账号保护模式] 立即恢复使用", True),
    "protection": ("您的帐号暂时无法登录，请点击 这里 恢复正常使用。", "[QQ账号保护模式] 立即恢复使用", False),
    "unknown": ("服务器维护，请稍后再登录。", "[提示] 服务器维护，请稍后再登录。", False),
}


class ExitPath(ConsoleTestCase):
    def test_quit_saves_settings_and_thesauri_and_logs_out(self):
        run = make_run_directory(self, self.sim.url, GREETING, copy_program=False)
        console = Console(self, run, use_dir=True)
        time_field = console.wait_for_row("系统", "ZuvoRobot初始化成功。", 30)[1]
        self.assertRegex(time_field, r"^\d{1,2}:\d{1,2} \d{4}/\d{1,2}/\d{1,2}$")
        console.wait_for_row("系统", "机器人已启动，开始工作。")
        self.sim.event(type="message", **{"from": "2001", "text": "你好"})
        self.assertEqual(self.sim.wait_sent(1), [(0, "2001", "你好呀")])
        console.wait_for_row("消息", "接收至：20001：内容：你好")
        console.wait_for_row("消息", "发送至：20001：内容：你好呀")
        console.send("export")
        self.assertTrue(console.wait_for_error("”成功。").startswith("[提示] 导出“"))
        folder = os.path.join(run, "Userdata", ACCOUNT["qq"], "Messagelog")
        [log_name] = os.listdir(folder)
        with open(os.path.join(folder, log_name), "rb") as f:
            self.assertIn("\t发送至：20001：内容：你好呀\r\n", f.read().decode("gbk"))
        console.send("use")  # an empty active list is saved as such
        self.assertEqual(console.finish(self), 0, console.errors)
        self.assertTrue(self.sim.requests("/channel/logout2"), "no logout request")
        settings = os.path.join(run, "Userdata", ACCOUNT["qq"], "ZuvoRobot.ini")
        with open(settings, "rb") as f:
            saved = f.read().decode("gbk")
        self.assertIn("[机器人设置]", saved)
        self.assertIn("QQ号码=10001", saved)
        with open(os.path.join(run, "Thesaurus", "syck.txt"), "rb") as f:
            self.assertEqual(f.read().strip(), b"")

    def test_saved_account_logs_in_without_options(self):
        run, first = self.start_console(args=["--remember"], start=False)
        first.wait_ready()
        self.assertEqual(first.finish(self), 0)
        second = Console(self, run, login=False, start=False)
        second.wait_ready()
        self.assertEqual(second.finish(self), 0, second.errors)
        self.assertEqual(len(self.sim.requests("/channel/login2")), 2)

    def test_end_of_input_signals_and_a_closed_terminal_run_the_exit_path(self):
        endings = {"end of input": None}
        if not WINE_RUN:  # Windows programs get no POSIX signals
            endings.update(SIGTERM=signal.SIGTERM, SIGINT=signal.SIGINT, SIGHUP=signal.SIGHUP)
        for name, ending in endings.items():
            with self.subTest(name):
                before = len(self.sim.requests("/channel/logout2"))
                _, console = self.start_console(start=False)
                console.wait_ready()
                if ending is None:
                    code = console.finish(self, None)
                else:
                    console.process.send_signal(ending)
                    code = console.process.wait(30)
                self.assertEqual(code, 0, console.errors)
                self.assertEqual(len(self.sim.requests("/channel/logout2")), before + 1)

    def test_a_closed_output_pipe_does_not_end_the_console(self):
        run = make_run_directory(self, self.sim.url, GREETING)
        console = Console(self, run, collect_rows=False)
        while "机器人已启动" not in console.process.stdout.readline().decode(ENCODING, "replace"):
            self.assertIsNone(console.process.poll(), console.errors)
        console.process.stdout.close()  # every later row meets a closed pipe
        for count in (1, 2):
            self.sim.event(type="message", **{"from": "2001", "text": "你好"})
            self.assertEqual(self.sim.wait_sent(count, 30)[-1], (0, "2001", "你好呀"), console.errors)
        self.assertEqual(console.finish(self), 0, console.errors)
        self.assertTrue(self.sim.requests("/channel/logout2"), "no logout request")


class SessionEvents(ConsoleTestCase):
    def answered(self, console, count):
        """Sends 你好 and waits for the `count`th reply."""
        self.sim.event(type="message", **{"from": "2001", "text": "你好"})
        self.assertEqual(self.sim.wait_sent(count, 30)[count - 1:], [(0, "2001", "你好呀")], console.errors)

    def test_lost_channel_session_logs_in_again_silently(self):
        _, console = self.start_console(GREETING)
        console.wait_ready()
        self.sim.post("next_retcode", {"retcode": 121})
        wait_until(lambda: len(self.sim.requests("/channel/login2")) >= 2)
        self.assertEqual(len(self.sim.requests("/channel/login2")), 2)
        self.answered(console, 1)
        self.assertFalse([line for line in console.errors if "提示" in line], console.errors)
        self.assertEqual(console.finish(self), 0)

    def test_kicks_by_reason(self):
        """The two kick texts go offline, log out and wait for relogin; the others keep the
        session, which logs in again by itself when the kicked channel answers 121."""
        for name, (reason, window, logs_out) in KICKS.items():
            with self.subTest(name):
                logouts = len(self.sim.requests("/channel/logout2"))
                # Away rather than the default, so that the relogin must bring back the user's status.
                _, console = self.start_console(GREETING, args=["--status", "2"])
                console.wait_ready()
                logins = len(self.sim.requests("/channel/login2"))
                # Held back, as the service's kick often is: the other chains' 121 comes first.
                self.sim.post("kick", {"reason": reason, "late": 0.3})
                console.wait_for_error(window)
                if logs_out:
                    console.wait_for_error("输入 relogin 重新登录")
                    wait_until(lambda: len(self.sim.requests("/channel/logout2")) > logouts)
                    # No login of its own took the account back from the one that pushed it out.
                    self.assertEqual(len(self.sim.requests("/channel/login2")), logins)
                    console.send("relogin")
                    console.wait_for_error("登录成功")
                    last = self.sim.get("statuses")[-1]
                    self.assertEqual((last["status"], last["via"]), ("away", "login2"))
                self.answered(console, len(self.sim.get("sent")) + 1)
                self.assertEqual(len(self.sim.requests("/channel/logout2")), logouts + logs_out)
                self.assertEqual(any("relogin" in line for line in console.errors), logs_out)
                self.assertEqual(console.finish(self), 0)

if __name__ == "__main__":
    unittest.main()
