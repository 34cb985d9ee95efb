"""The shipped plug-ins loaded from the run directory's libzpl folder by the console."""
import time
import unittest

from harness import ConsoleTestCase, wait_until


class ShippedPlugins(ConsoleTestCase):
    def setUp(self):
        super().setUp()
        self.sim.post("encyclopedia", {"word": "电脑", "lemma": "1234", "title": "电脑",
                                       "description": "电脑是一种用于高速计算的电子计算机器。"})

    def plugin_lines(self, console):
        with console.lock:
            return sorted(row.split("\t")[1:] for row in console.rows if row.count("\t") == 3)

    def test_lookup_and_template_plugins_answer_through_the_host(self):
        _, console = self.start_console(args=["--enable", "LookupPlugin", "--enable", "TemplatePlugin"])
        console.wait_ready()
        console.send("plugins")
        self.sim.event(type="message", text="#百科 电脑", **{"from": "2001"})
        self.sim.event(type="message", text="#百科 不存在的词", **{"from": "2002"})
        expected = [(0, "2001", "电脑是一种用于高速计算的电子计算机器。"), (0, "2001", "Tom发来了消息#百科 电脑"),
                    (0, "2002", "百科尚未收录词条“不存在的词”"), (0, "2002", "Ann发来了消息#百科 不存在的词")]
        self.assertEqual(sorted(self.sim.wait_sent(4)), sorted(expected))
        self.assertEqual(self.plugin_lines(console), [["扩展", "启用", "TemplatePlugin"],
                                                      ["系统", "启用", "LookupPlugin"]])

        # The template plug-in refuses every friend request, whatever the policy says.
        self.sim.event(type="system_message", account="70001", msg="", **{"from": "7001"})
        console.wait_for_row("验证", "已忽略70001的添加。")
        self.assertEqual([(a["action"], a["account"], a["msg"]) for a in self.sim.get("friend_answers")],
                         [("deny", "70001", "hha")])
        self.assertEqual(console.finish(self), 0)

    def test_extension_plugins_are_quiet_while_the_robot_is_stopped_or_disabled(self):
        _, console = self.start_console(args=["--enable", "TemplatePlugin"], start=False)
        console.wait_ready()
        self.sim.event(type="message", text="一", **{"from": "2001"})
        console.wait_for_row("消息", "接收至：20001：内容：一")
        console.send("start")
        console.wait_for_row("系统", "机器人已启动，开始工作。")
        console.send("disable TemplatePlugin")
        console.send("enable TemplatePlugin")
        console.send("plugins")  # answered once the commands before it are done
        self.assertTrue(wait_until(lambda: ["扩展", "启用", "TemplatePlugin"] in self.plugin_lines(console)))
        self.sim.event(type="message", text="二", **{"from": "2001"})
        self.assertEqual(self.sim.wait_sent(1), [(0, "2001", "Tom发来了消息二")])
        console.send("disable TemplatePlugin")
        console.send("plugins")
        self.assertTrue(wait_until(lambda: ["扩展", "停用", "TemplatePlugin"] in self.plugin_lines(console)))
        self.sim.event(type="message", text="三", **{"from": "2001"})
        console.wait_for_row("消息", "接收至：20001：内容：三")
        time.sleep(1)  # past the worker's 500-ms wait, had anything been queued
        self.assertEqual(console.finish(self), 0)
        self.assertEqual(len(self.sim.get("sent")), 1)


if __name__ == "__main__":
    unittest.main()
