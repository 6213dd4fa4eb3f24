"""The build step that compiles window descriptions, on faulty ones: each row is a fault, and
each must stop the build (exit status 1, no source written) with one line that names the
file, where in it the fault is, and why.

    faults_test.py CONVERTER
"""

import os
import subprocess
import sys
import tempfile
import unittest

CONVERTER = None

# The handlers of the game's window, as the build gives them.
HANDLERS = ["--class", "TForm1", "--header", "form1.h",
            "--notify", "FormCreate", "New1Click", "Timer1Timer", "Timer2Timer",
            "--key", "FormKeyDown", "FormKeyUp"]

MENU = '{"Name": "M", "Class": "TMainMenu", "Items": [%s]}'

# Each fault: the description's text, where the message places it, and the reason.
FAULTS = [
    # Not plain JSON.
    ('{"Caption": "A"', ":1:16", "not valid JSON"),
    ('{"Caption": "A",}', ":1:17", "not valid JSON"),
    ('{"Caption": "A"} x', ":1:18", "not valid JSON"),
    ('{/* a comment */}', ":1:2", "not valid JSON"),
    ("{'Caption': 'A'}", ":1:2", "not valid JSON"),
    ('{"ClientWidth": 01}', ":1:18", "not valid JSON"),
    ('{"ClientWidth": NaN}', "", "not valid JSON: NaN is not a JSON number"),
    ('{"Caption": "\\ud800"}', "", "not valid JSON: a string holds half a surrogate pair"),
    (b'{"Caption": "\xe0\x80\xaf"}', "", "not valid JSON: not UTF-8 at byte 13"),
    ("[" * 100000 + "]" * 100000, "", "not valid JSON: nested too deeply"),
    # Not a description.
    ("[1, 2]", "", "the description is not an object"),
    ('{"Components": [3]}', ": Components[0]", "a component is not an object"),
    ('{"Components": [%s]}' % (MENU % '"New1"'), ": Components[0].Items[0]",
     "a menu item is not an object"),
    ('{"Font": "Arial"}', ": Font", "Font is not an object"),
    # Unknown properties and values.
    ('{"Colour": 1}', ": Colour", "unknown property"),
    ('{"Font": {"Name": "A", "Size": 9}}', ": Font.Size", "unknown property"),
    ('{"Components": [{"Name": "T", "Class": "TTimer", "Left": 1}]}',
     ": Components[0].Left", "unknown property"),
    ('{"Components": [%s]}' % (MENU % '{"Name": "A", "Hint": "x"}'),
     ": Components[0].Items[0].Hint", "unknown property"),
    ('{"Components": [{"Name": "B", "Class": "TButton"}]}', ": Components[0].Class",
     "unknown class 'TButton'"),
    ('{"Components": [{"Name": "B"}]}', ": Components[0].Class", "unknown class ''"),
    ('{"BorderStyle": "bsNone"}', ": BorderStyle", "unknown border style 'bsNone'"),
    ('{"BorderIcons": ["biSystemMenu", "biHelp"]}', ": BorderIcons[1]",
     'unknown border icon "biHelp"'),
    ('{"BorderIcons": [["biMinimize"]]}', ": BorderIcons[0]", "unknown border icon"),
    ('{"Position": "poDefault"}', ": Position", "unknown position 'poDefault'"),
    ('{"Components": [{"Name": "I", "Class": "TImage", "Align": "alTop"}]}',
     ": Components[0].Align", "unknown alignment 'alTop'"),
    ('{"Class": "TForm2"}', ": Class", "'TForm2' is not TForm1"),
    # Values of the wrong type or out of range.
    ('{"ClientWidth": "wide"}', ": ClientWidth", "wrong type: a string where a 32-bit number"),
    ('{"ClientWidth": 3e9}', ": ClientWidth", "wrong type: a number where a 32-bit number"),
    ('{"Caption": 3}', ": Caption", "wrong type: a number where a string"),
    ('{"KeyPreview": 0}', ": KeyPreview", "wrong type: a number where true or false"),
    ('{"Components": {}}', ": Components", "wrong type: an object where a list"),
    ('{"Components": [%s]}' % (MENU % '{"Name": "A", "Enabled": "no"}'),
     ": Components[0].Items[0].Enabled", "wrong type: a string where true or false"),
    ('{"Components": [{"Name": "T", "Class": "TTimer", "OnTimer": null}]}',
     ": Components[0].OnTimer", "wrong type: null where a string"),
    ('{"ClientHeight": -1}', ": ClientHeight", "negative client size -1"),
    ('{"Components": [{"Name": "T", "Class": "TTimer", "Interval": -30}]}',
     ": Components[0].Interval", "negative interval -30"),
    ('{"Components": [%s]}' % (MENU % '{"Name": "A", "ShortCut": 70000}'),
     ": Components[0].Items[0].ShortCut", "shortcut 70000 out of range"),
    # Names.
    ('{"Components": [{"Class": "TImage"}]}', ": Components[0].Name",
     "missing or repeated name ''"),
    ('{"Components": [{"Name": "I", "Class": "TImage"}, {"Name": "I", "Class": "TTimer"}]}',
     ": Components[1].Name", "missing or repeated name 'I'"),
    ('{"Components": [%s]}' % (MENU % '{"Name": "M"}'), ": Components[0].Items[0].Name",
     "missing or repeated name 'M'"),
    ('{"Components": [{"Name": "Image 1", "Class": "TImage"}]}', ": Components[0].Name",
     "'Image 1' is not a C++ name"),
    ('{"Menu": "T", "Components": [{"Name": "T", "Class": "TTimer"}]}', ": Menu",
     "no menu 'T'"),
    ('{"Menu": "MainMenu9"}', ": Menu", "no menu 'MainMenu9'"),
    # Handlers the form does not have, or not for that event.
    ('{"Components": [%s]}' % (MENU % '{"Name": "New1", "OnClick": "New1Clik"}'),
     ": Components[0].Items[0].OnClick", "no handler 'New1Clik' in TForm1"),
    ('{"Components": [{"Name": "T", "Class": "TTimer", "OnTimer": "Nowhere"}]}',
     ": Components[0].OnTimer", "no handler 'Nowhere' in TForm1"),
    ('{"OnCreate": "FormShow"}', ": OnCreate", "no handler 'FormShow' in TForm1"),
    ('{"OnKeyDown": "FormCreate"}', ": OnKeyDown",
     "no handler 'FormCreate' in TForm1 (its handlers for this event: FormKeyDown, FormKeyUp)"),
    ('{"OnKeyUp": "New1Click"}', ": OnKeyUp", "no handler 'New1Click'"),
]


class Faults(unittest.TestCase):
    def test_each_fault_stops_the_build_with_its_place_and_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            description = os.path.join(folder, "faulty.json")
            output = os.path.join(folder, "TForm1_description.cpp")
            for text, where, reason in FAULTS:
                with self.subTest(text=text[:60], reason=reason):
                    with open(description, "wb") as f:
                        f.write(text if isinstance(text, bytes) else text.encode())
                    run = subprocess.run(
                        [sys.executable, CONVERTER, description, output] + HANDLERS,
                        capture_output=True, text=True, timeout=60)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    lines = run.stderr.splitlines()
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assertTrue(lines[0].startswith(f"{description}{where}: {reason}"),
                                    lines[0])
                    self.assertFalse(os.path.exists(output))

    def test_a_sound_description_is_compiled(self):
        with tempfile.TemporaryDirectory() as folder:
            description = os.path.join(folder, "sound.json")
            output = os.path.join(folder, "TForm1_description.cpp")
            with open(description, "w", encoding="utf-8") as f:
                f.write('{"Caption": "Torvimo", "OnCreate": "FormCreate", "Components": '
                        '[{"Name": "K1", "Class": "TMainMenu", "Items": '
                        '[{"Name": "K2", "Caption": "   残り時間:"}]}], '
                        '"Caption": "\\u6642\\"\\\\"}')
            run = subprocess.run([sys.executable, CONVERTER, description, output] + HANDLERS,
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
            with open(output, encoding="utf-8") as f:
                source = f.read()
            # A repeated key keeps its last value; texts are C++ literals of their UTF-8.
            self.assertIn('.Caption = "時\\"\\\\",', source)
            self.assertIn('.Caption = "   残り時間:",', source)
            self.assertIn(".OnCreate = &TForm1::FormCreate,", source)


if __name__ == "__main__":
    CONVERTER = sys.argv.pop(1)
    unittest.main()
