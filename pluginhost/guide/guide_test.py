"""The plug-in author's guide, followed word for word: its build commands run in a fresh folder
as they stand in docs/plugins.md, the 32-bit file is checked for its machine and its one
undecorated export, and both files are offered to the host's own code under Wine: the one of the
loader's own machine loads, the other is refused."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
GUIDE = os.path.join(SOURCE, "docs", "plugins.md")
LOADER = os.environ.get("ZUVO_GUIDE_LOADER")
WINE_RUN = os.environ.get("ZUVO_WINE_RUN")


def build_blocks():
    """The sh blocks of the guide's section "Building the example", in order."""
    with open(GUIDE, encoding="utf-8") as guide:
        text = guide.read()
    section = text.split("## Building the example", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"```sh\n(.*?)```", section, re.S)


def machine(path):
    with open(path, "rb") as f:
        image = f.read()
    pe = struct.unpack_from("<I", image, 60)[0]
    assert image[pe:pe + 4] == b"PE\0\0"
    return struct.unpack_from("<H", image, pe + 4)[0]


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


class PluginGuide(unittest.TestCase):
    def test_the_guides_example_builds_and_loads(self):
        blocks = build_blocks()
        self.assertEqual(len(blocks), 2, "the 32-bit and the 64-bit build")
        with tempfile.TemporaryDirectory() as work:
            # The second block runs in the folder the first one ends in.
            script = "set -e\n" + blocks[0] + blocks[1]
            subprocess.run(["bash", "-c", script], cwd=work, check=True, env=dict(os.environ, ZUVO=SOURCE))
            folder = os.path.join(work, "MyPlugin")
            release, wine64 = os.path.join(folder, "TemplatePlugin.zpl"), os.path.join(folder, "TemplatePlugin64.zpl")
            self.assertEqual(machine(release), 0x14C)  # i386
            self.assertEqual(machine(wine64), 0x8664)

            result = subprocess.run([WINE_RUN, LOADER, wine_path(release), wine_path(wine64)],
                                    check=True, capture_output=True)
            lines = result.stdout.decode("gbk").replace("\r\n", "\n").splitlines()
            loaded, refused = "info: 插件名称：TemplatePlugin (1.0版)", "info: not loaded"
            infos = [loaded, refused] if machine(LOADER) == 0x14C else [refused, loaded]
            self.assertEqual(lines, ["exports: GetZpl", infos[0], "exports: GetZpl", infos[1]])


if __name__ == "__main__":
    if not (LOADER and WINE_RUN):
        sys.exit("ZUVO_GUIDE_LOADER and ZUVO_WINE_RUN name the loader and the tree's wine-run")
    unittest.main()
