#!/usr/bin/python3
"""Shows that scripts/check-layers.py catches what it is there for: includes planted into a copy
of the project's sources (with its README) must each give their fault, naming the file and
line, the include and the rule, on top of whatever the copy gave before.

    scripts/check-layers-test.py [source folder]
"""

import os
import runpy
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.realpath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, ".."))

checker = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "check-layers.py")))
levels = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "check-levels.py")))


class PlantedIncludes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="check-layers-")
        cls.root = os.path.join(cls.work, "tree")
        for path in checker.source_files(SOURCE):
            os.makedirs(os.path.join(cls.root, os.path.dirname(path)), exist_ok=True)
            shutil.copyfile(os.path.join(SOURCE, path), os.path.join(cls.root, path))
        shutil.copyfile(os.path.join(SOURCE, "README.md"), os.path.join(cls.root, "README.md"))
        cls.readme = os.path.join(cls.root, "README.md")
        cls.before = set(checker.check(cls.root, cls.readme))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        self.planted = []
        with open(self.readme, encoding="utf-8") as f:
            self.readme_text = f.read()

    def tearDown(self):
        for path in self.planted:
            os.remove(os.path.join(self.root, path))
        with open(self.readme, "w", encoding="utf-8") as f:
            f.write(self.readme_text)

    def plant(self, path, *includes):
        """A file at path whose lines 3 on are the includes."""
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write("// planted by the test\n#pragma once\n")
            for name in includes:
                f.write(f'#include "{name}"\n')
        self.planted.append(path)

    def new_faults(self):
        return sorted(set(checker.check(self.root, self.readme)) - self.before)

    def readme_line(self, start):
        """The number of the first line below the table's heading that starts with start."""
        lines = self.readme_text.splitlines()
        heading = lines.index(checker.TABLE_HEADING)
        for number, line in enumerate(lines[heading:], heading + 1):
            if line.startswith(start):
                return number
        self.fail(f"README.md has no line starting {start!r}")

    def test_each_crossing_is_named_with_its_file_line_include_and_rule(self):
        qxnet = self.readme_line("| `platform/qxnet` |")
        zykgui = self.readme_line("| `platform/zykgui` |")
        devices = self.readme_line("| `app/devices` |")
        launcher = self.readme_line("| `app/launcher` |")
        cases = [
            # An upward include out of a platform layer into the framework.
            ("platform/qxnet/planted.h", "framework/core/portable/formatter.h",
             f'platform/qxnet/planted.h:3: #include "framework/core/portable/formatter.h": '
             f"`platform/qxnet` may include nothing of `framework/core/portable` (README.md:{qxnet})"),
            # A platform layer's tests are held to the same wall.
            ("platform/zykgui/tests/planted.cpp", "framework/components/component.h",
             f'platform/zykgui/tests/planted.cpp:3: #include "framework/components/component.h": '
             f"`platform/zykgui` its tests may include nothing of `framework/components` "
             f"(README.md:{zykgui})"),
            # A header of a row the program may only use through its named interfaces.
            ("app/devices/planted.h", "hwaccess/korviadevice/family/korviamanager.h",
             f'app/devices/planted.h:3: #include "hwaccess/korviadevice/family/korviamanager.h": '
             f"`app/devices` may include only idevice.h, idevicefamilymanager.h, ipropertyhandler.h, "
             f"propertyrecords.h of `hwaccess/korviadevice/family` (README.md:{devices})"),
            # The desktop back ends belong to the program's entry, not to the launcher.
            ("app/launcher/planted.cpp", "platform/zykgui/gtk/gtkbackend.h",
             f'app/launcher/planted.cpp:3: #include "platform/zykgui/gtk/gtkbackend.h": `app/launcher` '
             f"may include nothing of `platform/zykgui/gtk` (README.md:{launcher})"),
            # Library code never reaches into tests.
            ("componenttree/wire/planted.h", "componenttree/tests/channeltestsupport.h",
             'componenttree/wire/planted.h:3: #include "componenttree/tests/channeltestsupport.h": '
             "library code includes a test's file"),
            # A folder the table does not know.
            ("newlayer/planted.cpp", "platform/base/unknown.h",
             "newlayer/planted.cpp: no row of the table covers the folder `newlayer`"),
        ]
        for path, include, fault in cases:
            with self.subTest(path=path, include=include):
                self.plant(path, include)
                try:
                    self.assertEqual(self.new_faults(), [fault])
                finally:
                    os.remove(os.path.join(self.root, path))
                    self.planted.remove(path)

    def test_an_include_up_the_areas_or_levels_fails(self):
        # The program's areas and the panel's levels include only downward; an upward include
        # also closes a circle between folders, which is told on its own.
        audio = self.readme_line("| `app/audio` |")
        model = self.readme_line("| `Plugins/korviapanel/model` |")
        cases = [
            ("app/audio/planted.h", "app/launcher/launchpanel.h",
             f'app/audio/planted.h:3: #include "app/launcher/launchpanel.h": `app/audio` may include '
             f"nothing of `app/launcher` (README.md:{audio})"),
            ("Plugins/korviapanel/model/planted.cpp", "Plugins/korviapanel/mixer/kvmixercomponent.h",
             f'Plugins/korviapanel/model/planted.cpp:3: #include "Plugins/korviapanel/mixer/kvmixercomponent.h": '
             f"`Plugins/korviapanel/model` may include nothing of `Plugins/korviapanel/mixer` "
             f"(README.md:{model})"),
        ]
        for path, include, fault in cases:
            with self.subTest(path=path, include=include):
                self.plant(path, include)
                try:
                    self.assertIn(fault, self.new_faults())
                finally:
                    os.remove(os.path.join(self.root, path))
                    self.planted.remove(path)

    def test_the_level_script_names_each_upward_include_by_its_levels(self):
        before = set(levels.upward_includes(self.root))
        self.plant("app/audio/planted.h", "app/launcher/launchpanel.h", "app/audio/portbuffer.h")
        self.plant("Plugins/korviapanel/model/planted.cpp", "Plugins/korviapanel/rack/kvnextmixercomponent.h")
        self.plant("Plugins/korviapanel/tests/planted.cpp", "Plugins/korviapanel/rack/kvnextmixercomponent.h")
        self.plant("app/newarea/planted.cpp", "app/programnames.h")
        self.assertEqual(sorted(set(levels.upward_includes(self.root)) - before), [
            'Plugins/korviapanel/model/planted.cpp:3: #include "Plugins/korviapanel/rack/kvnextmixercomponent.h" '
            "(model -> rack)",
            'app/audio/planted.h:3: #include "app/launcher/launchpanel.h" (audio -> launcher)',
            "app/newarea/planted.cpp: the folder `app/newarea` has no level"])

    def test_what_a_row_allows_gives_no_fault(self):
        self.plant("platform/zykgui/tests/planted.cpp", "fuzz/corpusreplay.h", "platform/zyksystem/imainloop.h")
        self.plant("app/program/planted.cpp", "platform/zykgui/gtk/gtkbackend.h", "dspkit/levelmeter.h")
        self.plant("hwaccess/korviadevice/family/planted.cpp", "platform/zyksystem/imainloop.h")
        self.assertEqual(self.new_faults(), [])

    def test_a_folder_joining_a_listed_circle_fails(self):
        # The file nodes once reached the file browser, which includes them.
        self.plant("framework/browser/nodes/planted.cpp", "framework/browser/fileinfo/filebrowser.h")
        faults = self.new_faults()
        self.assertEqual(len(faults), 1, faults)
        browser = self.readme_line("- `framework/browser`,")
        self.assertTrue(faults[0].startswith(
            f"circle between folders: `framework/browser/fileinfo` joins the circle listed at "
            f"README.md:{browser}"), faults[0])
        self.assertIn("framework/browser/nodes -> framework/browser/fileinfo: "
                      'framework/browser/nodes/planted.cpp:3: #include "framework/browser/fileinfo/filebrowser.h"',
                      faults[0])
        self.assertIn("framework/browser/fileinfo -> framework/browser/nodes: framework/browser/fileinfo/",
                      faults[0])

    def test_a_new_circle_between_area_folders_fails(self):
        self.plant("framework/module/tasks/planted.cpp", "framework/module/gui/sprite.h")
        self.plant("framework/module/gui/planted.cpp", "framework/module/tasks/filetask.h")
        faults = self.new_faults()
        self.assertEqual(faults, [
            "circle between folders: `framework/module/gui` -> `framework/module/tasks` -> `framework/module/gui`\n"
            '    framework/module/gui -> framework/module/tasks: framework/module/gui/planted.cpp:3: '
            '#include "framework/module/tasks/filetask.h"\n'
            '    framework/module/tasks -> framework/module/gui: framework/module/tasks/planted.cpp:3: '
            '#include "framework/module/gui/sprite.h"'])

    def test_the_list_of_circles_must_stay_true(self):
        line = self.readme_line("- `dspkit`, `dspkit/views`")
        with open(self.readme, "w", encoding="utf-8") as f:
            f.write(self.readme_text.replace("- `dspkit`, `dspkit/views`\n",
                                             "- `dspkit`, `dspkit/views`\n- `sonalyx`, `app`\n"))
        self.assertEqual(self.new_faults(), [
            f"README.md:{line + 1}: the listed circle has changed; its folders now form: no circle at all "
            "(update the list)"])

    def test_rows_that_allow_each_other_fail(self):
        with open(self.readme, "w", encoding="utf-8") as f:
            f.write(self.readme_text.replace("| `platform/zyktext` | `platform/base` |",
                                             "| `platform/zyktext` | `platform/base`, `platform/zyksystem` |"))
        faults = self.new_faults()
        self.assertEqual(faults, ["the table lets these rows include each other: "
                                  "platform/zyksystem -> platform/zyktext -> platform/zyksystem"])

    def test_the_program_exits_one_on_a_fault(self):
        clean = subprocess.run([sys.executable, os.path.join(HERE, "check-layers.py"), self.root],
                               capture_output=True, text=True)
        self.plant("platform/base/planted.h", "platform/zyktext/string.h")
        planted = subprocess.run([sys.executable, os.path.join(HERE, "check-layers.py"), self.root],
                                 capture_output=True, text=True)
        self.assertEqual(planted.returncode, 1, planted.stdout)
        self.assertIn('platform/base/planted.h:3: #include "platform/zyktext/string.h"', planted.stdout)
        self.assertEqual(clean.returncode, 1 if self.before else 0, clean.stdout)


if __name__ == "__main__":
    unittest.main()
