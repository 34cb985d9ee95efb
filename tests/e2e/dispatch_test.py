"""The robot's answers end to end: thesaurus replies with templates for every kind of
conversation, the learning command, the shake keyword, the blocking rules and the friend-request
policies."""
import os
import time
import unittest

from harness import ConsoleTestCase, wait_until

TEMPLATE_REPLY = {"模板": "#你好\r\n[QName]你好，我是[ZuvoName]，[QQNumber]来自[QLocation]，你说[Kw]\r\n"}
PLAIN_REPLY = {"问候": "#你好\r\n你好呀\r\n"}
# The four kinds: the event, the expected (kind, target), the received and the sent row prefix.
KINDS = (
    ({"type": "message", "from": "2001"}, (0, "2001"), "接收至：20001：", "发送至：20001："),
    ({"type": "group_message", "group": "3001", "from": "2002"}, (1, "3001"),
     "接收至群：50001：成员：20002：", "发送至群：50001："),
    ({"type": "sess_message", "group": "3001", "from": "7001"}, (2, "7001"),
     "接收至群：50001：成员：70001：临时会话：", "发送至群：50001：成员：70001：临时会话："),
    ({"type": "discu_message", "did": "6001", "from": "2002"}, (3, "6001"),
     "接收至讨论组：周末聚会：成员：20002：", "发送至讨论组：周末聚会："),
)
PEOPLE = {"2001": ("Tom", "20001", "中国广东深圳"), "2002": ("Ann", "20002", "中国广东深圳"),
          "7001": ("Jim", "70001", "中国北京")}


class Replies(ConsoleTestCase):
    def test_every_kind_is_answered_from_a_thesaurus_with_templates(self):
        _, console = self.start_console(TEMPLATE_REPLY)
        console.wait_ready()
        for event, _, _, _ in KINDS:
            self.sim.event(text="你好", **event)
        expected = []
        for event, target, received, sent in KINDS:
            nick, qq, place = PEOPLE[event["from"]]
            reply = "%s你好，我是ZuvoRobot，%s来自%s，你说你好" % (nick, qq, place)
            expected.append(target + (reply,))
            console.wait_for_row("消息", received + "内容：你好")
            console.wait_for_row("消息", sent + "内容：" + reply)
        self.assertEqual(sorted(self.sim.wait_sent(4)), sorted(expected))
        self.assertEqual(console.finish(self), 0)

    def test_taught_reply_and_the_shake_keyword(self):
        run, console = self.start_console({"抖动": "#抖一下\r\n[sk]\r\n#问好\r\n你好[sk][sk]\r\n"})
        console.wait_ready()
        friend = {"type": "message", "from": "2001"}
        self.sim.event(text="/#天气/#今天晴[br]有风", **friend)
        self.assertEqual(self.sim.wait_sent(1), [(0, "2001", "记录成功，发送[天气]试试吧!")])
        self.sim.event(text="天气", **friend)
        self.assertEqual(self.sim.wait_sent(2)[1], (0, "2001", "今天晴\r有风"))
        console.wait_for_row("消息", "发送至：20001：内容：今天晴[br]有风")

        self.sim.event(text="抖一下", **friend)
        console.wait_for_row("消息", "发送窗口抖动：20001")
        self.sim.event(text="问好", **friend)
        self.assertEqual(self.sim.wait_sent(3)[2], (0, "2001", "你好"))
        self.assertTrue(wait_until(lambda: len(self.sim.get("shakes")) == 2))
        self.assertEqual(len(self.sim.get("sent")), 3)  # the shake alone sent no text

        self.assertEqual(console.finish(self), 0)
        with open(os.path.join(run, "Thesaurus", "自动记录词库.zc"), "rb") as f:
            self.assertEqual(f.read().decode("gbk"), "#天气\r\n今天晴[br]有风")
        with open(os.path.join(run, "Thesaurus", "syck.txt"), "rb") as f:
            self.assertEqual(f.read().decode("gbk").split(), ["抖动", "自动记录词库"])


class Blocking(ConsoleTestCase):
    def test_ignore_lists_and_per_kind_switches(self):
        everyone = [
            ({"type": "message", "from": "2001"}, (0, "2001")),
            ({"type": "message", "from": "2002"}, (0, "2002")),
            ({"type": "group_message", "group": "3001", "from": "2002"}, (1, "3001")),
            ({"type": "group_message", "group": "3002", "from": "2002"}, (1, "3002")),
            ({"type": "sess_message", "group": "3001", "from": "2001"}, (2, "2001")),
            ({"type": "discu_message", "did": "6001", "from": "2002"}, (3, "6001")),
        ]
        cases = {
            # Temporary sessions do not look at the ignore lists.
            "ignore lists": ({"忽略QQ": ";20001;", "忽略群": ";50001;", "讨论组启用": "假"},
                             [(0, "2002"), (1, "3002"), (2, "2001")]),
            "switches": ({"好友启用": "假", "群内启用": "假", "临时消息启用": "假"}, [(3, "6001")]),
        }
        for name, (settings, answered) in cases.items():
            with self.subTest(name):
                self.sim.post("reset", {})
                self.sim.add_demo_account()
                _, console = self.start_console(PLAIN_REPLY, settings)
                console.wait_ready()
                for event, _ in everyone:
                    self.sim.event(text="你好", **event)
                self.assertTrue(wait_until(lambda: len(console.contents("消息")) >= len(everyone)))
                self.sim.wait_sent(len(answered))
                time.sleep(1.5)  # time enough for a reply that should not come
                self.assertEqual(sorted(self.sim.sent()), sorted(t + ("你好呀",) for t in answered))
                self.assertEqual(console.finish(self), 0)


class FriendRequests(ConsoleTestCase):
    # (uin, account): white-listed, black-listed, on neither list.
    REQUESTS = (("2001", "30001"), ("2002", "30002"), ("7001", "70001"))
    SETTINGS = {"好友验证_白名单": ";30001;", "好友验证_黑名单": ";30002;", "好友验证_备注": "[QQNumber]",
                "好友验证_拒绝理由": "你好[QName]，我不加陌生人"}
    ADD_WHITE = {"action": "allow_and_add", "account": "30001", "gid": "0", "mname": "30001"}
    DENY_BLACK = {"action": "deny", "account": "30002", "msg": "你好Ann，我不加陌生人"}

    def test_policies_with_white_and_black_lists_while_the_robot_is_stopped(self):
        policies = {
            0: ([], ["已忽略30001的添加。", "已忽略30002的添加。", "已忽略70001的添加。"]),
            1: ([self.ADD_WHITE, self.DENY_BLACK,
                 {"action": "allow_and_add", "account": "70001", "gid": "0", "mname": "70001"}],
                ["已添加30001为好友。", "已拒绝30002的添加。", "已添加70001为好友。"]),
            2: ([self.ADD_WHITE, self.DENY_BLACK, {"action": "allow", "account": "70001"}],
                ["已添加30001为好友。", "已拒绝30002的添加。", "已同意70001的添加。"]),
            3: ([self.ADD_WHITE, self.DENY_BLACK,
                 {"action": "deny", "account": "70001", "msg": "你好Jim，我不加陌生人"}],
                ["已添加30001为好友。", "已拒绝30002的添加。", "已拒绝70001的添加。"]),
        }
        for policy, (answers, decisions) in policies.items():
            with self.subTest(policy=policy):
                before = len(self.sim.get("friend_answers"))
                _, console = self.start_console(settings=dict(self.SETTINGS, 好友验证_状态=policy), start=False)
                console.wait_ready()
                for uin, account in self.REQUESTS:
                    # One at a time, so that the answers come in a known order.
                    self.sim.event(type="system_message", account=account, msg="我是" + account,
                                   **{"from": uin})
                    console.wait_for_row("验证", "%s添加您为好友。附加信息：我是%s" % (account, account))
                    console.wait_for_row("验证", decisions[self.REQUESTS.index((uin, account))])
                records = [{k: v for k, v in r.items() if k != "owner"}
                           for r in self.sim.get("friend_answers")[before:]]
                self.assertEqual(records, answers)
                self.assertEqual(console.finish(self), 0)


if __name__ == "__main__":
    unittest.main()
