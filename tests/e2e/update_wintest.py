"""An update from end to end under Wine against the simulator: the robot at its login window is
offered another version, Yes hands over to ZuvoUpdater.exe, which ends every running robot,
downloads the package that tools/release makes of the tree's run directory (for the win32 tree:
the release itself, stripped), unpacks it with the run directory's 7z.exe and starts the robot
again from the new files."""
import filecmp
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import harness
from windows import BUILD, ROBOT, RUN_DIR, Robot, WindowTestCase

RELEASE = os.path.join(harness.ROOT, "tools", "release")
QUESTION_TITLE = "Zuvo更新提示"
FAILURE_TITLE = "错误"
IDOK, IDYES = 1, 6
UPDATER_TITLE = "Zuvo更新程序"
# Missing from the robot's folder before the update: it can only come back from the package.
RESTORED = "UinBook.dll"


@unittest.skipUnless(os.path.exists(ROBOT), "ZuvoRobot.exe is not built")
class Update(WindowTestCase):
    def setUp(self):
        self.sim = harness.Simulator(self)
        self.sim.add_demo_account()
        # What our programs start is not the test's child: whatever of it still runs at the end
        # goes. Every new robot is this test's (ctest keeps the other robot runs apart by a
        # lock); an updater is known by its window, since other tests run programs of that name.
        self.robots_before = self.robots()
        self.addCleanup(self.end_programs_started_since)

    def robots(self):
        return set(self.driver("processes", name="ZuvoRobot.exe")["pids"])

    def end_programs_started_since(self):
        updaters = {w["pid"] for w in self.driver("windows", title=UPDATER_TITLE, hidden=True)["windows"]}
        for pid in (self.robots() - self.robots_before) | updaters:
            self.driver.call("kill", pid=pid)

    def make_package(self):
        folder = tempfile.mkdtemp(prefix="zuvo-package-")
        self.addCleanup(shutil.rmtree, folder, True)
        made = subprocess.run([RELEASE, "--tree", BUILD, folder], check=True, capture_output=True, text=True)
        return made.stdout.splitlines()[-1]

    def damage(self, package, name):
        """A copy of the package with one byte of `name`'s data flipped: its CRC no longer holds."""
        with zipfile.ZipFile(package) as archive:
            offset = archive.getinfo(name).header_offset
        with open(package, "rb") as f:
            data = bytearray(f.read())
        name_length, extra_length = int.from_bytes(data[offset + 26:offset + 28], "little"), \
            int.from_bytes(data[offset + 28:offset + 30], "little")
        data[offset + 30 + name_length + extra_length + 100] ^= 0x55
        damaged = package + ".damaged.zip"
        with open(damaged, "wb") as f:
            f.write(data)
        return damaged

    def answer_yes_to_the_offer(self, run):
        robot = Robot(self, run)
        robot.window()
        question = robot.message_box(title=QUESTION_TITLE, timeout=60000)
        self.assertEqual(question["text"], "发现新版本，是否更新？")
        # The robot started from the new files checks again; by then nothing new is offered.
        self.sim.post("update", {"version": "V2.0.83"})
        robot.message_box(title=QUESTION_TITLE, press=IDYES)
        self.assertEqual(robot.wait_exit(), 0)
        return robot

    def wait_for_a_robot_started_since(self, *known):
        started = harness.wait_until(lambda: self.robots() - self.robots_before - {r.pid for r in known}, 120)
        self.assertTrue(started, "no robot was started again")
        self.driver("wait", pid=started.pop(), **{"class": "ZuvoWindow"}, timeout=60000)

    def test_a_damaged_package_leaves_the_robot_as_it_was_and_starts_it_again(self):
        package = self.damage(self.make_package(), "New.dll")
        self.sim.post("update", {"version": "V2.0.84", "message": "发现新版本，是否更新？", "package_file": package})
        run = self.make_robot_run_directory(self.sim.url)
        installed = {}  # the program's files as the robot's folder holds them before the update
        for folder, _, names in os.walk(RUN_DIR):
            for name in names:
                relative = os.path.relpath(os.path.join(folder, name), RUN_DIR)
                with open(os.path.join(run, relative), "rb") as f:
                    installed[relative] = f.read()
        robot = self.answer_yes_to_the_offer(run)

        box = self.driver("msgbox", title=FAILURE_TITLE, timeout=120000)
        self.assertTrue(box["text"].startswith("更新包已损坏或无法写入"), box["text"])
        self.driver("msgbox", title=FAILURE_TITLE, press=IDOK)
        self.wait_for_a_robot_started_since(robot)

        with open(os.path.join(run, "zuvo.zip"), "rb") as kept, open(package, "rb") as offered:
            self.assertEqual(kept.read(), offered.read(), "the package is kept for another try")
        for name, data in installed.items():
            with open(os.path.join(run, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertEqual([n for n in os.listdir(run) if n.endswith(".old") or n == "7z.staging"], [])

    def test_yes_downloads_unpacks_and_starts_the_robot_again_from_the_new_files(self):
        package = self.make_package()
        self.sim.post("update", {"version": "V2.0.84", "message": "发现新版本，是否更新？", "package_file": package})
        # Another robot in a folder of its own, without the update check: the updater ends it
        # by the robot's name.
        other_run = self.make_robot_run_directory(self.sim.url)
        os.remove(os.path.join(other_run, "New.dll"))
        other = Robot(self, other_run)
        other.window()

        run = self.make_robot_run_directory(self.sim.url)
        os.remove(os.path.join(run, RESTORED))
        robot = self.answer_yes_to_the_offer(run)
        other.wait_exit()  # fails by its timeout when the other robot was left running
        self.wait_for_a_robot_started_since(robot, other)

        self.assertTrue(self.sim.requests("/update/zuvo.zip"))
        self.assertFalse(os.path.exists(os.path.join(run, "zuvo.zip")), "the package was kept")
        with zipfile.ZipFile(package) as archive:
            files = [i.filename for i in archive.infolist() if not i.is_dir()]
        self.assertIn(RESTORED, files)
        for name in files:
            self.assertTrue(filecmp.cmp(os.path.join(RUN_DIR, name), os.path.join(run, name), shallow=False), name)


if __name__ == "__main__":
    unittest.main()
