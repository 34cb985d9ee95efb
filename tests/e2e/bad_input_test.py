"""Bad input from every side: the run directory's files and a misbehaving service. The console
keeps running, every reply still goes out, and what failed is said on standard error."""
import os
import unittest

from harness import ACCOUNT, ConsoleTestCase, make_run_directory, Console, write_file

GREETING = {"问候": "#你好\r\n你好呀\r\n"}
# Every byte value, lone lead bytes, a keyword line without a reply, then a NUL before an entry
# that would otherwise compete with the real thesaurus.
GARBAGE = bytes(range(256)) * 8 + b"#\r\n#\x81\r\n\xff\xfe#[Gaia\r\n\x00" + "#你好\r\n坏回答\r\n".encode("gbk")


class DamagedFiles(ConsoleTestCase):
    def test_damaged_settings_garbage_thesaurus_and_a_zpl_that_is_no_dll(self):
        run = make_run_directory(self, self.sim.url, dict(GREETING, 垃圾=GARBAGE))
        write_file(os.path.join(run, "Userdata", ACCOUNT["qq"], "ZuvoRobot.ini"), os.urandom(3000).replace(b"[", b"("))
        write_file(os.path.join(run, "libzpl", "坏插件.zpl"), b"MZ not really a library\r\n")
        console = Console(self, run)
        console.wait_ready()
        console.wait_for_error("账号设置文件无法识别，按默认设置运行：")
        self.assertTrue(console.wait_for_error("不是插件，未载入：").endswith("坏插件.zpl"))
        for text in ("你好", "\u00a0#", "[Gaia"):
            self.sim.event(type="message", text=text, **{"from": "2001"})
        console.wait_for_row("消息", "发送至：20001：内容：你好呀")
        console.send("thesauri")
        console.send("plugins")
        self.assertEqual(console.finish(self), 0, console.errors)
        self.assertEqual(self.sim.sent(), [(0, "2001", "你好呀")])


class MisbehavingService(ConsoleTestCase):
    def answer_through(self, path, faults, seconds=30):
        _, console = self.start_console(GREETING)
        console.wait_ready()
        for mode in faults:
            self.sim.post("faults", dict({"path": path}, **mode))
        self.sim.event(type="message", text="你好", **{"from": "2001"})
        console.wait_for_row("消息", "发送至：20001：内容：你好呀", seconds)
        return console

    def test_failed_sends_are_retried_and_reported(self):
        console = self.answer_through("/channel/send_buddy_msg2",
                                      [{"mode": "drop"}, {"mode": "garbage"}, {"mode": "close"}])
        for attempt in (1, 2, 3):
            console.wait_for_error("发送至20001的消息第%d次失败，稍后重试。" % attempt)
        # The cut answer came after the service had taken the message: it is there twice.
        self.assertEqual(self.sim.sent(), [(0, "2001", "你好呀")] * 2)
        self.assertEqual(console.finish(self), 0)

    def test_a_stalled_send_times_out_and_is_tried_again(self):
        console = self.answer_through("/channel/send_buddy_msg2", [{"mode": "delay", "seconds": 20}], 60)
        console.wait_for_error("发送至20001的消息第1次失败，稍后重试。")
        self.assertEqual(console.finish(self), 0)

    def test_polls_answered_with_garbage_or_cut_off(self):
        console = self.answer_through("/channel/poll2", [{"mode": "garbage", "count": 3}, {"mode": "close", "count": 3},
                                                         {"mode": "drop", "count": 3}])
        self.assertEqual(self.sim.sent(), [(0, "2001", "你好呀")])
        self.assertEqual(console.finish(self), 0)


if __name__ == "__main__":
    unittest.main()
