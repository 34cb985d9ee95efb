#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into tests/fuzz/corpus/<target>/ and the
libFuzzer dictionaries of the formats with keywords into tests/fuzz/dict/<target>.dict.

The service samples come from webqq/testdata; the other seeds are small hand-made inputs in
each target's own input layout (see the comment at the top of each *_fuzz.cpp). Run it
again after changing a seed here, and commit what it writes.
"""
import io
import json
import pathlib
import re
import shutil
import struct
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests" / "fuzz" / "corpus"
DICTIONARIES = ROOT / "tests" / "fuzz" / "dict"
SAMPLES = ROOT / "webqq" / "testdata"


def gbk(text):
    return text.encode("gbk")


def scrambled(password):
    """The settings file's form of a password: hex items, each byte enciphered on its own
    with RC4 under "Kog", that is XORed with the key stream's first byte."""
    key, box = b"Kog", list(range(256))
    j = 0
    for i in range(256):
        j = (j + box[i] + key[i % len(key)]) % 256
        box[i], box[j] = box[j], box[i]
    first = box[(box[1] + box[box[1]]) % 256]
    text = ",".join("%X" % b for b in password.encode())
    return bytes(b ^ first for b in text.encode())


# --- PE images for the export reader -------------------------------------------------------

def pe_image(names, plus=False, name_count=None, names_rva=None, export_size=None,
             raw_size=None, truncate=None):
    """A DLL with one section holding an export table of `names`; the keyword arguments
    override single fields to make the table hostile."""
    section_rva, section_raw = 0x1000, 0x200
    # Export directory, then the name pointers, ordinals, one function, the name strings.
    strings = b"".join(n.encode() + b"\0" for n in names)
    directory_size = 40
    pointers_at = section_rva + directory_size
    ordinals_at = pointers_at + 4 * len(names)
    functions_at = ordinals_at + 2 * len(names)
    strings_at = functions_at + 4
    offsets, at = [], strings_at
    for n in names:
        offsets.append(at)
        at += len(n) + 1
    table = struct.pack("<IIHHIIIIIII", 0, 0, 0, 0, strings_at, 1, 1,
                        len(names) if name_count is None else name_count,
                        functions_at, pointers_at if names_rva is None else names_rva, ordinals_at)
    table += b"".join(struct.pack("<I", o) for o in offsets)
    table += b"".join(struct.pack("<H", 0) for _ in names)
    table += struct.pack("<I", 0x1000) + strings
    size = len(table)

    optional_size = 240 if plus else 224
    directories_at = 112 if plus else 96
    optional = bytearray(optional_size)
    struct.pack_into("<H", optional, 0, 0x20B if plus else 0x10B)
    struct.pack_into("<I", optional, directories_at - 4, 16)
    struct.pack_into("<II", optional, directories_at, section_rva, size if export_size is None else export_size)
    file_header = struct.pack("<HHIIIHH", 0x8664 if plus else 0x14C, 1, 0, 0, 0, optional_size, 0x2102)
    section = struct.pack("<8sIIIIIIHHI", b".edata", size, section_rva,
                          size if raw_size is None else raw_size, section_raw, 0, 0, 0, 0, 0x40000040)
    headers = bytearray(64)
    headers[0:2] = b"MZ"
    struct.pack_into("<I", headers, 60, 64)
    headers += b"PE\0\0" + file_header + optional + section
    image = bytes(headers.ljust(section_raw, b"\0")) + table
    return image[:truncate] if truncate else image


def pe_seeds():
    plugin = ["GetZpl"]
    book = ["AddQQUin", "GetQQUin", "UinBookQQ"]
    return {
        "plugin32.dll": pe_image(plugin),
        "uinbook64.dll": pe_image(book, plus=True),
        "no_exports.dll": pe_image([], export_size=0),
        "names_beyond_file.dll": pe_image(book, names_rva=0x7FFFFFF0),
        "huge_name_count.dll": pe_image(book, name_count=0xFFFFFFFF),
        "section_not_in_file.dll": pe_image(book, raw_size=0),
        "truncated_table.dll": pe_image(book, truncate=0x200 + 50),
    }


# --- Zip archives for the archiver --------------------------------------------------------

def zip_archive(entries, streamed=False):
    """entries: (name, data, method); streamed: sizes in data descriptors, as a writer to a pipe."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as archive:
        for name, content, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2015, 6, 1, 8, 0, 0))
            info.compress_type = method
            if streamed:
                with archive.open(info, "w") as out:
                    out.write(content)
            else:
                archive.writestr(info, content)
    return data.getvalue()


def zip_seeds():
    package = [("ZuvoRobot.exe", b"MZ" + b"\0" * 200, zipfile.ZIP_DEFLATED), ("libzpl/", b"", zipfile.ZIP_STORED),
               ("libzpl/LookupPlugin.zpl", b"plug-in " * 40, zipfile.ZIP_DEFLATED),
               ("说明.txt", gbk("更新说明"), zipfile.ZIP_STORED)]
    return {
        "package.zip": zip_archive(package),
        "streamed.zip": zip_archive(package[:3], streamed=True),
        "escaping.zip": zip_archive([("../up.txt", b"x", zipfile.ZIP_STORED), ("C:/a.txt", b"y", zipfile.ZIP_DEFLATED)]),
        "empty.zip": zip_archive([]),
    }


# --- Text formats ----------------------------------------------------------------------------

def textbetween_seed(left, right, text, start=1, ignore_case=False):
    """byte 0: left and right lengths; bytes 1-2: start; byte 3: ignore case."""
    assert len(left) < 16 and len(right) < 16
    return bytes([len(left) | len(right) << 4]) + struct.pack("<hB", start, ignore_case) + left + right + text


def ini_seed(section, key, text):
    """Two length bytes, then the section and key names, then the file."""
    rest = section + key + b"\r\n" + text
    return bytes([len(section), len(key)]) + rest


def text_seeds():
    friends = (SAMPLES / "friends_reply_1.json").read_bytes()
    message = (SAMPLES / "poll_message_1.json").read_bytes()
    return {
        "textbetween_fuzz": {
            "uin.bin": textbetween_seed(b'"uin":', b",", friends),
            "nick.bin": textbetween_seed(b'"nick":"', b'"', friends, start=40),
            "quoted.bin": textbetween_seed(b'"content":', b"]", message, ignore_case=True),
            "gbk.bin": textbetween_seed(gbk("你"), gbk("吗"), gbk("你好吗？你在吗")),
        },
        "unescape_fuzz": {
            "escapes.txt": b'{"nick":"\\u5c0f\\u660e","x":"\\U0041\\u00e9\\u12"}',
            "hex.txt": b"1A2b",
            "message.json": message,
        },
        "unscramble_fuzz": {
            "password.bin": scrambled("pw123"),
            "plain.txt": b"70,77,31",
        },
        "ini_fuzz": {
            "robot.ini": ini_seed(b"Robot", b"QQ", b"[Robot]\r\nQQ=10001\r\nStatus=0\r\n[Plugin]\r\nLookupPlugin=1\r\n"),
            "comment.ini": ini_seed(b"a", b"k", b"; note\r\n[A]\r\n K = spaced value \r\n[a]\r\nk=again"),
            "gbk.ini": ini_seed(gbk("设置"), gbk("名"), gbk("[设置]\r\n名=机器人\r\n")),
        },
        "thesaurus_fuzz": {
            "greeting.txt": gbk("你好\n#你好\r\n你好，[QName]！\r\n[ZuvoName]在此\r\n#[Gaia]\r\n没听懂[sk]"),
            "templates.txt": gbk("hello\n#[Kw]\r\n[QQNumber] [QLocation] [Vn][br][/14]\r\n#hello\r\n[Kw]!"),
        },
        "autorecord_fuzz": {
            # byte 0 picks the conversation kind, the rest is the message.
            "friend.txt": b"\x01" + gbk("/#你好/#你好呀"),
            "group.txt": b"\x02" + gbk("教你 /# 早安 /#早上好[br]再见"),
            "fullwidth.txt": b"\x01" + gbk("/#　a　/#b/#c"),
        },
    }


def sample_seeds():
    lists = {"friends_fuzz": "friends_reply_", "groups_fuzz": "groups_reply_", "discussions_fuzz": "discus_reply_"}
    seeds = {"poll_fuzz": {p.name: p.read_bytes() for p in sorted(SAMPLES.glob("poll_*.json"))}}
    for target, prefix in lists.items():
        seeds[target] = {p.name: p.read_bytes() for p in sorted(SAMPLES.glob(prefix + "*"))}
    return seeds


# --- Dictionaries ----------------------------------------------------------------------------

def json_words(paths):
    """Every key of the samples and every word-like text value, quoted as they appear."""
    words = set()

    def walk(value):
        if isinstance(value, dict):
            for key, item in value.items():
                words.add('"%s":' % key)
                walk(item)
        elif isinstance(value, list):
            for item in value:
                walk(item)
        elif isinstance(value, str) and re.fullmatch("[a-z_]{3,24}", value):  # poll_type and such
            words.add('"%s"' % value)

    for path in paths:
        try:
            walk(json.loads(path.read_bytes()))
        except ValueError:
            pass
    return sorted(words)


def dictionary_words():
    polls = sorted(SAMPLES.glob("poll_*.json"))
    lists = sorted(SAMPLES.glob("*_reply_*.json"))
    templates = ["[ZuvoName]", "[Kw]", "[Vn]", "[QName]", "[QLocation]", "[QQNumber]", "[sk]", "[br]", "[/14]", "[Gaia]"]
    return {
        "poll_fuzz": json_words(polls) + ["\\u", "\\\"", "[\"face\",", "[\"cface\","],
        "friends_fuzz": json_words(lists),
        "groups_fuzz": json_words(lists),
        "discussions_fuzz": json_words(lists),
        "unescape_fuzz": ["\\u", "\\U"],
        "ini_fuzz": ["[", "]", "=", "\r\n", ";"],
        "thesaurus_fuzz": ["#", "\r\n", "\n"] + templates,
        "autorecord_fuzz": ["/#", "\xa1\xa1", "[br]", " "],
    }


def write_dictionary(path, words):
    lines = []
    for word in words:
        escaped = "".join("\\" + c if c in '"\\' else c if 0x20 <= ord(c) < 0x7F else "\\x%02x" % ord(c)
                          for c in word)
        lines.append('"%s"' % escaped)
    path.write_text("\n".join(lines) + "\n")


def main():
    seeds = {"pe_exports_fuzz": pe_seeds(), "zip_fuzz": zip_seeds(), **text_seeds(), **sample_seeds()}
    shutil.rmtree(CORPUS, ignore_errors=True)
    for target, files in seeds.items():
        folder = CORPUS / target
        folder.mkdir(parents=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)
    shutil.rmtree(DICTIONARIES, ignore_errors=True)
    DICTIONARIES.mkdir()
    for target, words in dictionary_words().items():
        write_dictionary(DICTIONARIES / (target + ".dict"), words)


if __name__ == "__main__":
    main()
