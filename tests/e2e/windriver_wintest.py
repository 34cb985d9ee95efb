"""The window driver against its own test window: controls, texts and clicks, a virtual list
view and a tree read across processes, the menu bar, context and tray menus, a message box."""
import os
import unittest

import harness
from windows import (FIXTURE, SCREENSHOTS, TRAY_EVENT, WM_RBUTTONDOWN, WM_RBUTTONUP, WindowTestCase,
                     point, windows_path)

TITLE = "驱动测试窗口"
EDIT, COUNT, OPTION, TREE, LIST, STATUS, CHANGES = 101, 102, 103, 104, 105, 106, 107


class DriverAgainstFixture(WindowTestCase):
    def setUp(self):
        self.fixture = self.start_program(FIXTURE)
        self.window = self.driver.wait_window(TITLE)["hwnd"]

    def status(self, expected):
        return self.driver.wait_text(self.window, expected, id=STATUS)

    def test_controls_are_listed_typed_into_and_clicked(self):
        d = self.driver
        controls = {c["id"]: c for c in d.controls(self.window)}
        self.assertEqual((controls[EDIT]["class"], controls[EDIT]["text"]), ("Edit", "初始文字"))
        self.assertEqual(controls[OPTION]["checked"], False)
        self.assertTrue(controls[COUNT]["visible"] and controls[COUNT]["enabled"])
        self.assertEqual(controls[COUNT]["rect"][2] - controls[COUNT]["rect"][0], 70)

        # One change notice per text set, as a user's edit gives.
        d("settext", window=self.window, id=EDIT, value="你好，世界")
        self.assertEqual(d.text(self.window, id=EDIT), "你好，世界")
        self.assertEqual(d.wait_text(self.window, "改变 1 次", id=CHANGES), "改变 1 次")
        d("type", window=self.window, id=EDIT, value="ab")
        self.assertEqual(d.text(self.window, id=EDIT), "你好，世界ab")
        d("key", window=self.window, id=EDIT, key="Enter")
        self.assertEqual(self.status("回车：你好，世界ab"), "回车：你好，世界ab")

        for _ in range(2):
            self.assertTrue(d("click", window=self.window, text="计数")["finished"])
        self.assertEqual(d.text(self.window, id=STATUS), "点击 2 次")
        d("click", window=self.window, id=OPTION)
        self.assertTrue({c["id"]: c for c in d.controls(self.window)}[OPTION]["checked"])

    def test_list_view_and_tree_view_are_read_across_processes(self):
        d = self.driver
        listed = d("list", window=self.window, id=LIST)
        self.assertEqual([c["text"] for c in listed["columns"]], ["消息标题", "消息时间", "消息内容"])
        self.assertEqual(listed["rows"], [["系统", "12:00:00", "驱动测试初始化成功。"],
                                          ["接收至：20001", "12:00:01", "你好"],
                                          ["发送至：20001", "12:00:02", "你好呀"]])
        tree = d("tree", window=self.window, id=TREE)["items"]
        shape = [(i["text"], i["value"], i["expanded"], [(c["text"], c["value"]) for c in i["children"]]) for i in tree]
        self.assertEqual(shape, [("我的好友 [2]", 1, True, [("Tom", 2001), ("小明(Ann)", 2002)]),
                                 ("我的QQ群 [1]", 0, False, [("测试群", 4001)])])
        d("treeselect", window=self.window, id=TREE, path=["我的QQ群 [1]", "测试群"])
        tree = d("tree", window=self.window, id=TREE)["items"]
        self.assertTrue(tree[1]["children"][0]["selected"])
        self.assertFalse(d.call("treeselect", window=self.window, id=TREE, path=["没有"])["ok"])

    def test_menus_message_box_and_tray_menu(self):
        d = self.driver
        items = d("menu", window=self.window, path=["文件"])["items"]
        self.assertEqual([(i["text"], i["separator"]) for i in items],
                         [("消息框(&M)", False), ("", True), ("退出(&X)", False)])
        # The message box is modal: choosing the item does not finish until it is answered.
        self.assertFalse(d("menu", window=self.window, path=["文件", "消息框"])["finished"])
        box = d("msgbox", title="提示")
        self.assertEqual((box["text"], [b["text"] for b in box["buttons"]]), ("你好，驱动", ["确定", "取消"]))
        d("msgbox", title="提示", press="取消")
        self.assertEqual(self.status("消息框：取消"), "消息框：取消")

        # A right click on the tree opens its context menu; a disabled item cannot be chosen.
        tree = {c["id"]: c for c in d.controls(self.window)}[TREE]["hwnd"]
        for message in (WM_RBUTTONDOWN, WM_RBUTTONUP):
            d("post", control=tree, message=message, lparam=point(5, 5))
        popup = d("popup")["items"]
        self.assertEqual([(i["text"], i["enabled"]) for i in popup if not i["separator"]],
                         [("刷新(&R)", True), ("删除", True), ("禁用", False)])
        self.assertTrue(popup[1]["separator"])
        self.assertFalse(d.call("popup", item="禁用")["ok"])
        d("popup", item="删除")
        self.assertEqual(self.status("菜单：删除"), "菜单：删除")

        os.makedirs(SCREENSHOTS, exist_ok=True)  # the driver writes into it, it makes no folder
        path = os.path.join(SCREENSHOTS, "windriver-fixture.png")
        d("screenshot", window=self.window, path=windows_path(path))
        with open(path, "rb") as picture:
            self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")

        # The tray icon's callback message, as the notification area sends it.
        d("post", window=self.window, message=TRAY_EVENT, lparam=WM_RBUTTONUP)
        d("popup", item="退出")
        d("wait", title=TITLE, gone=True)
        self.assertEqual(self.fixture.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
