"""The login flow on the terminal: the captcha prompt and the login window's failure texts."""
import os
import socket
import unittest

from harness import ACCOUNT, Console, ConsoleTestCase, make_run_directory, wait_until

FOUR_REASONS = "[登录失败] 登录失败，可能由于以下原因导致："


def closed_port_url():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return "http://127.0.0.1:%d" % s.getsockname()[1]


class Captcha(ConsoleTestCase):
    def test_new_picture_and_wrong_code_lead_to_new_prompts_without_a_message(self):
        self.sim.post("accounts", dict(ACCOUNT, captcha=True, captcha_code="WXYZ"))
        run = make_run_directory(self, self.sim.url)
        console = Console(self, run)
        prompts = lambda: sum("请输入验证码" in line for line in console.errors)
        for answer, prompt in (("r", 1), ("AAAA", 2), ("wxyz", 3)):
            self.assertTrue(wait_until(lambda: prompts() >= prompt), console.errors)
            console.send(answer)
        console.wait_ready()
        self.assertEqual(prompts(), 3)
        self.assertTrue(os.path.getsize(os.path.join(run, "captcha_%s.png" % ACCOUNT["qq"])) > 0)
        self.assertEqual(len(self.sim.requests("/getimage")), 3)
        self.assertFalse([line for line in console.errors if "验证码不正确" in line or "提示" in line])
        self.assertEqual(console.finish(self), 0)

    def test_empty_line_cancels_without_a_message(self):
        self.sim.post("accounts", dict(ACCOUNT, captcha=True))
        console = Console(self, make_run_directory(self, self.sim.url))
        console.wait_for_error("请输入验证码")
        console.send("")
        self.assertEqual(console.process.wait(30), 1)
        self.assertEqual([line for line in console.errors if line.startswith("[")], [])
        self.assertFalse(self.sim.requests("/channel/login2"))


class Failures(ConsoleTestCase):
    def test_each_failure_is_reported_in_the_login_window_words(self):
        cases = {
            "wrong password": (ACCOUNT, "wrong", "[提示] 您输入的帐号或密码不正确，请重新输入。"),
            "protected": (dict(ACCOUNT, protected=True), ACCOUNT["password"], "[QQ账号保护模式] 立即恢复使用"),
            "unreachable": (ACCOUNT, ACCOUNT["password"], FOUR_REASONS),
        }
        for name, (account, password, message) in cases.items():
            with self.subTest(name):
                self.sim.post("accounts", account)
                url = closed_port_url() if name == "unreachable" else self.sim.url
                console = Console(self, make_run_directory(self, url),
                                  ["--qq", ACCOUNT["qq"], "--password", password], login=False)
                self.assertEqual(console.process.wait(60), 1)
                console.readers[1].join(5)
                self.assertIn(message, console.errors)
                self.assertEqual(console.rows, [])

    def test_missing_password_is_asked_for(self):
        console = Console(self, make_run_directory(self, self.sim.url), ["--qq", ACCOUNT["qq"]], login=False)
        self.assertEqual(console.process.wait(30), 1)
        console.readers[1].join(5)
        self.assertEqual(console.errors, ["[提示] 请输入您的密码后登录!"])


if __name__ == "__main__":
    unittest.main()
