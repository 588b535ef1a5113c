#!/usr/bin/python3
"""scripts/check-includes on a small tree with one wrong arrow planted at a
time: each plant must fail the check with one message naming the file and the
arrow, and the tree without plants must pass.

The tree has one file or two in each layer, with the arrows and libraries the
layers may use, and two compile databases written as the builds write them
(the Linux one and the Windows one, which alone compiles platform/win32).

Usage: check_includes_test.py   (exit 0: passed)
"""

import importlib.machinery
import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECKER = os.path.join(ROOT, "scripts", "check-includes")

TREE = {
    "platform/digest.h": "#pragma once\n",
    "platform/digest.cpp": '#include "platform/digest.h"\n#include <openssl/md5.h>\n#include <string>\n',
    "platform/posix/files_posix.cpp": '#include "platform/digest.h"\n#include <unistd.h>\n#include <sys/stat.h>\n',
    "platform/win32/win32.h": "#pragma once\n#include <windows.h>\n",
    "platform/win32/files_win32.cpp": '#include "platform/win32/win32.h"\n#include <io.h>\n',
    "platform/win32/win32_controls.h": '#pragma once\n#include "platform/win32/win32.h"\n',
    "platform/win32/win32_controls.cpp": '#include "platform/win32/win32_controls.h"\n#include <commctrl.h>\n',
    "platform/ui/toolkit.h": '#pragma once\n#include "platform/digest.h"\n',
    "platform/qt/qt_toolkit.cpp": '#include "platform/ui/toolkit.h"\n#include <QWidget>\n',
    "formats/ObjStream.h": '#pragma once\n#include "platform/digest.h"\n',
    "formats/ObjStream.cpp": '#include "formats/ObjStream.h"\n',
    "app/kwtools.h": "#pragma once\n",
    "app/kwtools.cpp": '#include "app/kwtools.h"\n#include "formats/ObjStream.h"\n',
    "search/indexes.h": '#pragma once\n#include "app/kwtools.h"\n',
    "search/indexes.cpp": '#include "indexes.h"\n',
    "search/query_stages.h": "#pragma once\n",
    "search/query.cpp": '#include "search/indexes.h"\n#include "search/query_stages.h"\n#include <vector>\n',
    "search/SuchThemen.h": '#pragma once\n#include "platform/ui/toolkit.h"\n',
    "search/SuchThemen.cpp": '#include "search/SuchThemen.h"\n#include "search/indexes.h"\n',
    "verify/autorun_check.h": '#pragma once\n#include "app/kwtools.h"\n',
    "verify/autorun_check.cpp": '#include "verify/autorun_check.h"\n#include "veridon_config.h"\n',
    "verify/autorun_status.h": '#pragma once\n#include "verify/autorun_check.h"\n#include "platform/ui/toolkit.h"\n',
    "app/autorun_main.h": '#pragma once\n#include "search/SuchThemen.h"\n#include "verify/autorun_status.h"\n',
    "app/autorun_main.cpp": '#include "app/autorun_main.h"\n',
    "app/main.cpp": '#include "app/autorun_main.h"\n#include <QApplication>\n',
    "tests/search/query_test.cpp": '#include "search/query_stages.h"\n#include <gtest/gtest.h>\n#include <QWidget>\n',
    "misc/notes.cpp": "",
}
WINDOWS_ONLY = {"platform/win32/files_win32.cpp", "platform/win32/win32_controls.cpp"}
LINUX_ONLY = {"platform/posix/files_posix.cpp", "platform/qt/qt_toolkit.cpp", "tests/search/query_test.cpp"}

# Each wrong arrow: the file it is planted in (as its first line), the line,
# and what the message must name after "FILE:1: ".
WRONG_ARROWS = [
    # Project headers, however they are written.
    ("platform/digest.cpp", "#include <search/indexes.h>", "platform -> search"),
    ("platform/digest.cpp", '#include "../search/indexes.h"', "platform -> search"),
    ("platform/digest.cpp", "#  include   <./search//indexes.h>", "platform -> search"),
    ("platform/digest.cpp", '#include "indexes.h"', "platform -> ?"),
    ("search/query.cpp", '#include "verify/autorun_check.h"', "search -> verify"),
    ("verify/autorun_check.cpp", "#include <search/indexes.h>", "verify -> search"),
    ("search/query.cpp", '#include "search/SuchThemen.h"', "search -> search-windows"),
    ("search/SuchThemen.cpp", '#include "verify/autorun_status.h"', "search-windows -> verify-windows"),
    ("verify/autorun_status.h", '#include "search/indexes.h"', "verify-windows -> search"),
    ("platform/posix/files_posix.cpp", '#include "platform/ui/toolkit.h"', "posix -> ui"),
    ("platform/posix/files_posix.cpp", '#include "platform/win32/win32.h"', "posix -> win32-os"),
    ("platform/win32/files_win32.cpp", '#include "platform/win32/win32_controls.h"', "win32-os -> win32-toolkit"),
    ("platform/win32/files_win32.cpp", '#include "platform/ui/toolkit.h"', "win32-os -> ui"),
    ("formats/ObjStream.cpp", '#include "app/kwtools.h"', "formats -> core"),
    # A unit's stages, for its tests, reached from elsewhere in the program.
    ("search/SuchThemen.cpp", '#include "search/query_stages.h"', "search-windows -> search/query_stages.h"),
    ("search/indexes.cpp", '#include "query_stages.h"', "search -> search/query_stages.h"),
    # A toolkit's headers outside its layer.
    ("search/query.cpp", "#include <QtWidgets/QLabel>", "search -> Qt"),
    ("search/query.cpp", "#include <QtWidgets/qlabel.h>", "search -> Qt"),
    ("platform/posix/files_posix.cpp", "#include <QWidget>", "posix -> Qt"),
    ("platform/win32/win32_controls.cpp", "#include <QWidget>", "win32-toolkit -> Qt"),
    # The system's headers outside platform/posix and platform/win32.
    ("app/kwtools.cpp", "#include <dlfcn.h>", "core -> POSIX"),
    ("search/query.cpp", "#include <sys/socket.h>", "search -> POSIX"),
    ("formats/ObjStream.cpp", "#include <winsock2.h>", "formats -> Windows"),
    ("formats/ObjStream.cpp", "#include <Windows.h>", "formats -> Windows"),
    ("platform/posix/files_posix.cpp", "#include <windows.h>", "posix -> Windows"),
    ("platform/win32/files_win32.cpp", "#include <unistd.h>", "win32-os -> POSIX"),
    # Third-party libraries outside the files that wrap them.
    ("verify/autorun_check.cpp", "#include <zip.h>", "verify -> libzip"),
    ("platform/digest.cpp", "#include <zip.h>", "platform -> libzip"),
    ("search/SuchThemen.cpp", "#include <openssl/evp.h>", "search-windows -> libcrypto"),
    ("platform/posix/files_posix.cpp", "#include <zlib.h>", "posix -> zlib"),
    ("search/query.cpp", "#include <jpeglib.h>", "search -> libjpeg"),
    ("verify/autorun_check.cpp", "#include <libisofs/libisofs.h>", "verify -> libisofs"),
    # A header of no library of the table, and one that cannot be read at all.
    ("search/query.cpp", "#include <sqlite3.h>", "search -> ?"),
    ("search/query.cpp", "#include SOME_HEADER", "search -> ?"),
]

# Each new source file that no build compiles (the old check passed these
# when a listed file's name contained theirs: indexes.cpp, autorun_check.cpp).
UNLISTED = ["app/target.cpp", "search/index.cpp", "verify/check.cpp"]


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="check-includes-test.")
        self.root = os.path.join(self.folder.name, "tree")
        for path, text in TREE.items():
            self.write(path, text)
        sources = {p for p in TREE if p.endswith(".cpp") and not p.startswith("misc/")}
        self.databases = [self.database("linux", sources - WINDOWS_ONLY),
                          self.database("windows", sources - LINUX_ONLY)]

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def database(self, name, sources):
        """A compile database as CMake writes one: each file by its full path,
        plus a file that the build generates in its own folder."""
        build = os.path.join(self.folder.name, name)
        os.makedirs(build)
        entries = [{"directory": build, "command": f"c++ -c {os.path.join(self.root, p)}",
                    "file": os.path.join(self.root, p), "output": p + ".o"} for p in sorted(sources)]
        entries.append({"directory": build, "command": "c++ -c generated.cpp", "file": "generated.cpp",
                        "output": "generated.cpp.o"})
        path = os.path.join(build, "compile_commands.json")
        with open(path, "w") as f:
            json.dump(entries, f)
        return path

    def check(self):
        command = [sys.executable, CHECKER, "--root", self.root]
        for db in self.databases:
            command += ["--compile-db", db]
        result = subprocess.run(command, capture_output=True, text=True)
        faults = [line for line in result.stderr.splitlines() if not line.endswith(" faults")]
        return result.returncode, faults

    def test_the_tree_without_plants_passes(self):
        status, faults = self.check()
        self.assertEqual((status, faults), (0, []))

    def test_each_wrong_arrow_fails_naming_file_and_arrow(self):
        for path, line, arrow in WRONG_ARROWS:
            with self.subTest(path=path, line=line):
                self.write(path, line + "\n" + TREE[path])
                status, faults = self.check()
                self.write(path, TREE[path])
                self.assertEqual(status, 1)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(f"check-includes: {path}:1: {arrow} (#include ", faults[0])

    def test_each_source_file_no_build_compiles_fails(self):
        for path in UNLISTED:
            with self.subTest(path=path):
                self.write(path, "int unlisted;\n")
                status, faults = self.check()
                os.remove(os.path.join(self.root, path))
                self.assertEqual(status, 1)
                self.assertEqual(faults, [f"check-includes: {path}: compiled by no build (linux, windows): "
                                          "no CMake source list names it"])

    def test_a_compiled_file_outside_the_layers_fails(self):
        self.databases.append(self.database("other", {"misc/notes.cpp"}))
        status, faults = self.check()
        self.assertEqual(status, 1)
        self.assertEqual(faults, ["check-includes: misc/notes.cpp: compiled by the other build, "
                                  "but not a source file of a layer"])

    def test_a_file_in_a_new_folder_of_a_layer_fails(self):
        self.write("platform/gtk/gtk_toolkit.h", "#pragma once\n")
        status, faults = self.check()
        self.assertEqual(status, 1)
        self.assertEqual(faults, ["check-includes: platform/gtk/gtk_toolkit.h: in no layer of "
                                  "scripts/check-includes' table of layers"])


def load_checker():
    loader = importlib.machinery.SourceFileLoader("check_includes", CHECKER)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def readme_table(heading):
    """The rows of the README's table under the header row HEADING, as lists of cells."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    first = lines.index(heading) + 2
    rows = []
    for line in lines[first:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip("|").split("|")])
    return rows


class ReadmeTablesTest(unittest.TestCase):
    """The README's tables of layers and libraries say what the check enforces."""

    def setUp(self):
        self.checker = load_checker()

    def test_the_layers_table_is_the_checks(self):
        layers = set(self.checker.ARROWS)
        readme = {}
        for name, _, may_include in readme_table("| layer | its files | may include |"):
            named = set(re.findall(r"`([\w-]+)`", may_include))
            readme[name.strip("`")] = layers if may_include == "anything" else named
        self.assertEqual(readme, self.checker.ARROWS)

    def test_the_libraries_table_is_the_checks(self):
        layers = set(self.checker.ARROWS)
        readme = {}
        for name, _, used_in in readme_table("| library | its headers | used in |"):
            named = set(re.findall(r"`([\w-]+)`", used_in)) & layers
            files = set(re.findall(r"(?<![<\w/])((?:app|platform|formats|search|verify|tools)/[\w/]+\.\w+)", used_in))
            readme[name] = (self.checker._PRODUCT if used_in == "everywhere" else named, files)
        checks = {}
        for lib in self.checker.LIBRARIES:
            extra = {path for path, header in self.checker.EXCEPTIONS
                     if next(owner for owner in self.checker.LIBRARIES if owner.has(header)) is lib}
            checks[lib.name] = (lib.layers - {"tests"}, lib.files | extra)
        self.assertEqual(readme, checks)


if __name__ == "__main__":
    unittest.main()
