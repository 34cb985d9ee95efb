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
IDYES = 6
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
        robot = Robot(self, run)
        robot.window()
        question = robot.message_box(title=QUESTION_TITLE, timeout=60000)
        self.assertEqual(question["text"], "发现新版本，是否更新？")
        # The robot started from the new files checks again; by then nothing new is offered.
        self.sim.post("update", {"version": "V2.0.83"})
        robot.message_box(title=QUESTION_TITLE, press=IDYES)

        self.assertEqual(robot.wait_exit(), 0)
        other.wait_exit()  # fails by its timeout when the other robot was left running
        started = harness.wait_until(lambda: self.robots() - self.robots_before - {robot.pid, other.pid}, 120)
        self.assertTrue(started, "no robot was started again")
        self.driver("wait", pid=started.pop(), **{"class": "ZuvoWindow"}, timeout=60000)

        self.assertTrue(self.sim.requests("/update/zuvo.zip"))
        self.assertFalse(os.path.exists(os.path.join(run, "zuvo.zip")), "the package was kept")
        with zipfile.ZipFile(package) as archive:
            files = [i.filename for i in archive.infolist() if not i.is_dir()]
        self.assertIn(RESTORED, files)
        for name in files:
            self.assertTrue(filecmp.cmp(os.path.join(RUN_DIR, name), os.path.join(run, name), shallow=False), name)


if __name__ == "__main__":
    unittest.main()
