#!/usr/bin/env python3
"""scripts/check-layers on small trees: each case writes one include into a tree that keeps the
rules and tells whether the check refuses it, and with which words."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

# Every folder of the fixture holds one header, named after its room.
HEADERS = [
    "movra/xml/node.h",
    "kvel3host/typecodes/TypeCodes.h",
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
    ("recsheet/core/Converter.cpp", "#include <QObject>", "Qt in recsheet/core"),
    ("recsheet/core/Converter.cpp", '#include "Error.h"', "a bare name of xls/Error.h"),
    ("recsheet/ui/TFormMain.cpp", "#include <QWidget>", None),
    ("recsheet/ui/TFormMain.cpp", '#include "recsheet/core/Converter.h"', None),
    ("recsheet/ui/TFormMain.cpp", '#include "host/RunServer.h"', "recsheet/ui may not use host"),
    ("tests/host/run_test.cpp", '#include "host/RunServer.h"', None),
    ("tests/host/run_test.cpp", '#include "tests/support/Sandbox.h"', None),
    ("tests/host/run_test.cpp", '#include "Sandbox.h"', "a bare name of tests/support/Sandbox.h"),
    ("tests/host/run_test.cpp", '#include "host/Missing.h"', "no such file"),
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


if __name__ == "__main__":
    unittest.main()
