#!/usr/bin/env python3
"""scripts/check-layers on small trees: each case writes one include into a tree that keeps the
rules and tells whether the check refuses it, and with which words. And the README's room table
against the script's rules, so that neither changes alone."""
import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, "scripts", "check-layers")
README = os.path.join(ROOT, "README.md")

# Every folder of the fixture holds one header, named after its room.
HEADERS = [
    "movra/xml/node.h",
    "kvel3host/typecodes/TypeCodes.h",
    "kvel3host/rowword/RowWords.h",
    "kvel3host/ktprot/Protocol.h",
    "kvel3host/tree/Folder.h",
    "kvel3host/documents/LogFile.h",
    "kvel3host/device/Device.h",
    "kvel3host/recording/Logger.h",
    "kvel3host/measure/MeasureService.h",
    "kvel3host/host/RunServer.h",
    "web/pion/net/HTTPRequest.hpp",
    "xls/Error.h",
    "recsheet/core/Converter.h",
    "recsheet/ui/TFormMain.h",
    "tests/support/Sandbox.h",
]

# (including file, include line, refused with these words or None when it keeps the rules)
CASES = [
    ("kvel3host/tree/Folder.cpp", '#include "Folder.h"', None),
    ("kvel3host/tree/Folder.cpp", '#include "ktprot/Protocol.h"', None),
    ("kvel3host/tree/Folder.cpp", '#include "typecodes/TypeCodes.h"', None),
    ("kvel3host/tree/Folder.cpp", '#include "movra/xml/node.h"', None),
    ("kvel3host/tree/Folder.cpp", '#include "device/Device.h"', "tree may not use device"),
    ("kvel3host/tree/Folder.cpp", '#include "documents/LogFile.h"', "tree may not use documents"),
    ("kvel3host/tree/Folder.cpp", '#include "Protocol.h"', "a bare name of kvel3host/ktprot/Protocol.h"),
    ("kvel3host/tree/Folder.cpp", '#include "../ktprot/Protocol.h"', "relative path"),
    ("kvel3host/tree/Folder.cpp", "#include <QString>", "Qt in tree"),
    ("kvel3host/ktprot/Protocol.cpp", '#include "tree/Folder.h"', "ktprot may not use tree"),
    ("kvel3host/documents/LogFile.cpp", '#include "device/Device.h"', "documents may not use device"),
    ("kvel3host/device/Device.cpp", '#include "documents/LogFile.h"', None),
    ("kvel3host/device/Device.cpp", '#include "recording/Logger.h"', None),
    ("kvel3host/device/Device.cpp", '#include "measure/MeasureService.h"', "device may not use measure"),
    ("kvel3host/recording/Logger.cpp", '#include "device/Device.h"', None),
    ("kvel3host/recording/Logger.cpp", '#include "pion/net/HTTPRequest.hpp"', "recording may not use web"),
    ("kvel3host/measure/MeasureService.cpp", '#include "pion/net/HTTPRequest.hpp"', None),
    ("kvel3host/measure/MeasureService.cpp", '#include "host/RunServer.h"', "measure may not use host"),
    ("kvel3host/host/RunServer.cpp", '#include "tree/Folder.h"', None),
    ("web/pion/net/HTTPRequest.cpp", '#include "measure/MeasureService.h"', "web may not use measure"),
    ("xls/Workbook.cpp", '#include "recsheet/core/Converter.h"', "xls may not use recsheet/core"),
    ("recsheet/core/Converter.cpp", '#include "xls/Error.h"', None),
    ("recsheet/core/Converter.cpp", '#include "typecodes/TypeCodes.h"', None),
    ("recsheet/core/Converter.cpp", '#include "tree/Folder.h"', "recsheet/core may not use tree"),
    ("recsheet/core/Converter.cpp", '#include "rowword/RowWords.h"', None),
    ("kvel3host/device/Device.cpp", '#include "rowword/RowWords.h"', None),
    ("kvel3host/tree/Folder.cpp", '#include "rowword/RowWords.h"', "tree may not use rowword"),
    ("kvel3host/rowword/RowWords.h", '#include "typecodes/TypeCodes.h"', None),
    ("kvel3host/rowword/RowWords.h", '#include "movra/xml/node.h"', None),
    ("kvel3host/rowword/RowWords.h", '#include "tree/Folder.h"', "rowword may not use tree"),
    ("recsheet/core/Converter.cpp", "#include <QObject>", "Qt in recsheet/core"),
    ("recsheet/core/Converter.cpp", '#include "Error.h"', "a bare name of xls/Error.h"),
    ("recsheet/ui/TFormMain.cpp", "#include <QWidget>", None),
    ("recsheet/ui/TFormMain.cpp", '#include "recsheet/core/Converter.h"', None),
    ("recsheet/ui/TFormMain.cpp", '#include "host/RunServer.h"', "recsheet/ui may not use host"),
    ("tests/host/run_test.cpp", '#include "host/RunServer.h"', None),
    ("tests/host/run_test.cpp", '#include "tests/support/Sandbox.h"', None),
    ("tests/host/run_test.cpp", '#include "Sandbox.h"', "a bare name of tests/support/Sandbox.h"),
    ("tests/host/run_test.cpp", '#include "host/Missing.h"', "no such file"),
    # Brackets: a path found on the include roots is ours and keeps the rules like a quoted one;
    # any other is a library's, a folder name shared with one of ours included.
    ("xls/Workbook.cpp", "#include <recsheet/core/Converter.h>", "xls may not use recsheet/core"),
    ("kvel3host/ktprot/Protocol.cpp", "#include <tree/Folder.h>", "ktprot may not use tree"),
    ("web/pion/net/HTTPRequest.cpp", "#include <pion/net/HTTPRequest.hpp>", None),
    ("recsheet/core/Converter.cpp", "#include <xls/Error.h>", None),
    ("kvel3host/tree/Folder.cpp", "#include <xls/Error.h>", "tree may not use xls"),
    ("kvel3host/tree/Folder.cpp", "#include <xls/Format.h>", None),
    ("xls/Workbook.cpp", "#include <boost/asio.hpp>", None),
    ("xls/Workbook.cpp", "#include <Error.h>", None),
]


def check(includer, line):
    with tempfile.TemporaryDirectory() as root:
        for path in HEADERS + [includer]:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(line + "\n" if path == includer else "#pragma once\n")
        return subprocess.run([sys.executable, CHECK, root], stdout=subprocess.PIPE, text=True)


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for includer, line, refusal in CASES:
            with self.subTest(includer=includer, line=line):
                result = check(includer, line)
                if refusal is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn("%s:1: %s" % (includer, line), result.stdout)
                    self.assertIn(refusal, result.stdout)

    def test_this_tree_keeps_the_rules(self):
        result = subprocess.run([sys.executable, CHECK], stdout=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


def load_check():
    loader = importlib.machinery.SourceFileLoader("check_layers", CHECK)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def readme_rooms(text):
    """{folder: the rooms it may use, or None for anything} from the Layout section's table rows
    "| `folder/` | what it holds | `room`, `room` |"; a cell without names is nothing of ours."""
    section = text.split("\n## Layout\n", 1)[1].split("\n## ", 1)[0]
    rooms = {}
    for row in re.findall(r"^\| `([^`]+)/` \|.*\| ([^|]*) \|$", section, re.M):
        folder, uses = row
        rooms[folder] = None if uses.strip() == "anything" else sorted(re.findall(r"`([^`]+)`", uses))
    return rooms


class ReadmeLayout(unittest.TestCase):
    def test_the_table_shows_the_rooms_of_the_check(self):
        check = load_check()
        expected = {}
        for folder, room in check.FOLDERS.items():
            if os.path.isdir(os.path.join(ROOT, folder)):
                expected[folder] = None if room is None else sorted(check.USES[room])
        with open(README, encoding="utf-8") as f:
            self.assertEqual(readme_rooms(f.read()), expected)


if __name__ == "__main__":
    unittest.main()
