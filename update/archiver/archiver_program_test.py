"""The built archiver program as the updater runs it: `x -y ARCHIVE` in a working folder,
on archives written by another zip writer (Python's), with its exit codes. ARCHIVER names the
program; ZUVO_WINE_RUN, when set, runs it under Wine."""
import io
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

ARCHIVER = os.environ["ARCHIVER"]
WINE_RUN = os.environ.get("ZUVO_WINE_RUN")


def run(program, arguments, folder):
    command = ([WINE_RUN] if WINE_RUN else []) + [program] + arguments
    return subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def make_zip(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as archive:
        for name, content, method in entries:
            archive.writestr(name, content, compress_type=method)
    return data.getvalue()


class ArchiverProgramTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="archiver")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as out:
            out.write(data)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as source:
            return source.read()

    def test_extracts_into_the_working_folder(self):
        self.write("old.txt", b"old")
        self.write("package.zip", make_zip([
            ("old.txt", b"new", zipfile.ZIP_STORED),
            ("libzpl/", b"", zipfile.ZIP_STORED),
            ("libzpl/Plugin.zpl", b"p" * 50000, zipfile.ZIP_DEFLATED),
            ("Thesaurus/词库.zc", "你好".encode("gbk"), zipfile.ZIP_DEFLATED),
        ]))
        result = run(ARCHIVER, ["x", "-y", "package.zip"], self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("old.txt"), b"new")
        self.assertEqual(self.read("libzpl/Plugin.zpl"), b"p" * 50000)
        self.assertEqual(self.read("Thesaurus/词库.zc"), "你好".encode("gbk"))

    def test_exit_codes_of_failures(self):
        self.write("program.zip", b"MZ not an archive")
        cases = [(["x", "-y", "program.zip"], 2), (["x", "-y", "missing.zip"], 2), ([], 7), (["a", "-y", "x.zip"], 7)]
        for arguments, code in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(run(ARCHIVER, arguments, self.folder).returncode, code)
        self.assertEqual(sorted(os.listdir(self.folder)), ["program.zip"])

    def test_replaces_the_running_program_itself(self):
        # The package of an update holds the archiver too, and the archiver is what unpacks it.
        name = os.path.basename(ARCHIVER)
        shutil.copy(ARCHIVER, os.path.join(self.folder, name))
        with open(ARCHIVER, "rb") as source:
            newer = source.read() + b"newer"
        self.write("package.zip", make_zip([(name, newer, zipfile.ZIP_DEFLATED)]))
        result = run(os.path.join(self.folder, name), ["x", "-y", "package.zip"], self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(name), newer)


if __name__ == "__main__":
    unittest.main()
