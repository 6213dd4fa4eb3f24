"""The build step that compiles window descriptions, on faulty ones: each row of FAULTS is a
fault the converter finds, and each must stop the build (exit status 1, no source written)
with one line that names the file, the line and column of the fault, and why. The names of
the form's members and handlers are the compiler's to check: each row of UNKNOWN_TO_THE_FORM
changes the game's own description so that it names what its form lacks, and the source the
converter writes of it must not compile.

    faults_test.py CONVERTER COMPILE_COMMANDS FORM1_JSON

COMPILE_COMMANDS is the build's compile_commands.json, which holds how it compiles the source
of res/form1.json, FORM1_JSON.
"""

import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

CONVERTER = None
COMPILE_COMMANDS = None
FORM1_JSON = None

# Marks the place of the fault in the rows' texts.
HERE = "‸"
MENU = '{"Class": "TForm1", "Components": [{"Name": "M", "Class": "TMainMenu", "Items": [%s]}]}'

# Each fault: the description's text with HERE where the message places it, and the reason.
FAULTS = [
    # Not plain JSON.
    ('{"Caption": "A"‸', "not valid JSON"),
    ('{"Caption": "A",‸}', "not valid JSON"),
    ('{"Caption": "A"} ‸x', "not valid JSON"),
    ('{‸/* a comment */}', "not valid JSON"),
    ("{‸'Caption': 'A'}", "not valid JSON"),
    ('{"ClientWidth": 0‸1}', "not valid JSON"),
    ('{"Class": "TForm1",\n "ClientWidth": ‸NaN}', "not valid JSON: NaN is not a JSON number"),
    ('{"Class": "TForm1", "Caption": ‸"\\ud800"}', "Caption: half a surrogate pair"),
    (b'{"Class": "TForm1",\n "Caption": "\xc3\xa9\xe0\x80\xaf"}', ":2:15: not valid JSON: not UTF-8"),
    ("[" * 64 + "‸" + "[" * 99936 + "]" * 100000, "not valid JSON: nested too deeply"),
    # Not a description.
    ("‸[1, 2]", "the description: a list where an object belongs"),
    ('{"Class": "TForm1", "Components": [‸3]}', "a component: a number where an object belongs"),
    (MENU % '‸"New1"', "a menu item: a string where an object belongs"),
    ('{"Class": "TForm1", "Font": ‸"Arial"}', "Font: a string where an object belongs"),
    ('‸{"Caption": "A"}', "the description has no Class"),
    # Unknown properties and values.
    ('{"Class": "TForm1",\n  "Colour": ‸1}', 'unknown property "Colour" of the description'),
    ('{"Class": "TForm1", "Font": {"Name": "A", "Size": ‸9}}', 'unknown property "Size"'),
    ('{"Class": "TForm1", "Components": [{"Name": "T", "Class": "TTimer", "Left": ‸1}]}',
     'unknown property "Left" of TTimer'),
    (MENU % '{"Name": "A", "Hint": ‸"x"}', 'unknown property "Hint" of a menu item'),
    ('{"Class": "TForm1", "Components": [{"Name": "B", "Class": ‸"TButton"}]}',
     'Class: "TButton" is none of TImage, TTimer, TMainMenu'),
    ('{"Class": "TForm1", "Components": [‸{"Name": "B"}]}', "a component has no Class"),
    ('{"Class": "TForm1", "BorderStyle": ‸"bsNone"}', 'BorderStyle: "bsNone" is none of'),
    ('{"Class": "TForm1", "BorderIcons": ["biSystemMenu", ‸"biHelp"]}',
     'BorderIcons: "biHelp" is none of biSystemMenu, biMinimize, biMaximize'),
    ('{"Class": "TForm1", "BorderIcons": [‸["biMinimize"]]}',
     "BorderIcons: a list where a string belongs"),
    ('{"Class": "TForm1", "Position": ‸"poDefault"}', 'Position: "poDefault" is none of'),
    ('{"Class": "TForm1", "Components": [{"Name": "I", "Class": "TImage", "Align": ‸"alTop"}]}',
     'Align: "alTop" is none of alNone, alClient'),
    # Values of the wrong type or out of range.
    ('{"Class": "TForm1", "ClientWidth": ‸"wide"}', "ClientWidth: a string where a number"),
    ('{"Class": "TForm1", "ClientWidth": ‸3e9}', "ClientWidth: 3000000000.0 is out of its range"),
    ('{"Class": "TForm1", "Caption": ‸3}', "Caption: a number where a string belongs"),
    ('{"Class": "TForm1", "KeyPreview": ‸0}', "KeyPreview: a number where a boolean belongs"),
    ('{"Class": "TForm1", "Components": ‸{}}', "Components: an object where a list belongs"),
    (MENU % '{"Name": "A", "Enabled": ‸"no"}', "Enabled: a string where a boolean belongs"),
    ('{"Class": "TForm1", "Components": [{"Name": "T", "Class": "TTimer", "OnTimer": ‸null}]}',
     "OnTimer: null where a string belongs"),
    ('{"Class": "TForm1", "ClientHeight": ‸-1}', "ClientHeight: -1 is out of its range 0 to"),
    ('{"Class": "TForm1", "Components": [{"Name": "T", "Class": "TTimer", "Interval": ‸-30}]}',
     "Interval: -30 is out of its range 0 to 2147483647"),
    (MENU % '{"Name": "A", "ShortCut": ‸70000}', "ShortCut: 70000 is out of its range 0 to 65535"),
    # Names.
    ('{"Class": "TForm1", "Components": [‸{"Class": "TImage"}]}', "TImage has no Name"),
    ('{"Class": "TForm1", "Components": [{"Name": "I", "Class": "TImage"},\n'
     '    {"Name": ‸"I", "Class": "TTimer"}]}', "Name: 'I' is given twice"),
    (MENU % '{"Name": ‸"M"}', "Name: 'M' is given twice"),
    ('{"Class": "TForm1", "Components": [{"Name": ‸"Image 1", "Class": "TImage"}]}',
     'Name: "Image 1" is not a C++ name'),
    ('{"Class": ‸"TForm1 x"}', 'Class: "TForm1 x" is not a C++ name'),
    ('{"Class": "TForm1", "OnCreate": ‸"FormCreate(0)"}', 'OnCreate: "FormCreate(0)" is not'),
    ('{"Class": "TForm1", "Menu": ‸"T", "Components": [{"Name": "T", "Class": "TTimer"}]}',
     "Menu: no menu 'T'"),
    ('{"Class": "TForm1", "Menu": ‸"MainMenu9"}', "Menu: no menu 'MainMenu9'"),
]

# Each: what the game's description says, what it says instead, and the name the compiler
# must then find nowhere in the form.
UNKNOWN_TO_THE_FORM = [
    ('"OnClick": "New1Click"', '"OnClick": "New1Clik"', "New1Clik"),
    # A key handler where a handler of the sender alone belongs.
    ('"OnTimer": "Timer1Timer"', '"OnTimer": "FormKeyDown"', "FormKeyDown"),
    ('"Name": "Image2"', '"Name": "Image3"', "Image3"),
    ('"Class": "TForm1"', '"Class": "TForm2"', "TForm2"),
]


def convert(folder, text):
    """Runs the converter on the text: the run and the path of the source it writes."""
    description = os.path.join(folder, "form1.json")
    output = os.path.join(folder, "form1_description.cpp")
    with open(description, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())
    run = subprocess.run([sys.executable, CONVERTER, description, output, "--header", "form1.h"],
                         capture_output=True, text=True, timeout=60)
    return run, description, output


class Faults(unittest.TestCase):
    def test_each_fault_stops_the_build_with_its_place_and_reason(self):
        for text, reason in FAULTS:
            with self.subTest(text=text[:70], reason=reason), \
                    tempfile.TemporaryDirectory() as folder:
                where = ""
                if isinstance(text, str):
                    at = text.index(HERE)
                    text = text.replace(HERE, "")
                    where = f":{text.count(chr(10), 0, at) + 1}:{at - text.rfind(chr(10), 0, at)}"
                run, description, output = convert(folder, text)
                self.assertEqual(run.returncode, 1, run.stderr)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith(f"{description}{where}: {reason}")
                                if where else lines[0].startswith(f"{description}{reason}"),
                                lines[0])
                self.assertFalse(os.path.exists(output))

    def test_a_sound_description_is_compiled(self):
        with tempfile.TemporaryDirectory() as folder:
            run, _, output = convert(
                folder, '{"Class": "TForm1", "Caption": "Torvimo", "OnCreate": "FormCreate", '
                '"Components": [{"Name": "K1", "Class": "TMainMenu", "Items": '
                '[{"Name": "K2", "Caption": "   残り時間:"}]}], "Caption": "\\u6642\\"\\\\"}')
            self.assertEqual((run.returncode, run.stderr), (0, ""))
            with open(output, encoding="utf-8") as f:
                source = f.read()
            # A repeated key keeps its last value; texts are C++ literals of their UTF-8.
            self.assertIn('.Caption = "時\\"\\\\",', source)
            self.assertIn('.Caption = "   残り時間:",', source)
            self.assertIn(".OnCreate = &TForm1::FormCreate,", source)

    def test_a_name_the_form_lacks_does_not_compile(self):
        with open(COMPILE_COMMANDS, encoding="utf-8") as f:
            entry = next(e for e in json.load(f) if e["file"].endswith("/form1_description.cpp"))
        command = shlex.split(entry["command"])
        out = command.index("-o")
        del command[out:out + 2]
        with open(FORM1_JSON, encoding="utf-8") as f:
            sound = f.read()

        def compile_description(text):
            run, _, output = convert(folder, text)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
            return subprocess.run([output if arg == entry["file"] else arg for arg in command]
                                  + ["-fsyntax-only"], cwd=entry["directory"],
                                  capture_output=True, text=True, timeout=300)

        with tempfile.TemporaryDirectory() as folder:
            run = compile_description(sound)
            self.assertEqual(run.returncode, 0, run.stderr)
            for said, instead, name in UNKNOWN_TO_THE_FORM:
                with self.subTest(instead=instead):
                    self.assertIn(said, sound)
                    run = compile_description(sound.replace(said, instead))
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn("error", run.stderr)
                    self.assertIn(name, run.stderr)


if __name__ == "__main__":
    CONVERTER, COMPILE_COMMANDS, FORM1_JSON = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
