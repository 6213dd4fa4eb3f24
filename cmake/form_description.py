"""Turns a window description, JSON text, into the constant data of its form class, a C++
source that defines CLASS::Description. The build runs it; nothing reads the text when the
program runs.

    form_description.py DESCRIPTION OUTPUT --class CLASS --header HEADER
                        [--notify NAME...] [--key NAME...]

HEADER declares CLASS, which has a member of each component's name and type and the
handler methods listed: --notify those that take only the sender (OnCreate, OnTimer,
OnClick), --key the key handlers (OnKeyDown, OnKeyUp). The compiler checks the names the
data uses against the class.

A fault in the description writes nothing and exits with status 1 after one line on the
standard error: the file, the property's path in it (Components[1].Items[0].OnClick) and the
reason, or for text that is not JSON, the file, line and column.

The description is plain JSON (RFC 8259) in UTF-8: no comments, no trailing commas, no NaN.
A repeated key keeps its last value. Number properties take booleans as 0 and 1 and drop a
number's fraction; boolean properties take only true and false.
"""

import argparse
import json
import os
import sys

INT_MIN = -(2**31)
INT_MAX = 2**31 - 1
SHORTCUT_MAX = 0xFFFF
BORDER_ICONS = ("biSystemMenu", "biMinimize", "biMaximize")


class Fault(Exception):
    """A fault of the description: where, as it follows the file's name, and the reason."""

    def __init__(self, where, reason):
        super().__init__(reason)
        self.where = where
        self.reason = reason


def fault(path, reason):
    raise Fault(f": {path}" if path else "", reason)


def member(path, key):
    return f"{path}.{key}" if path else key


def described(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "a boolean"
    if isinstance(value, (int, float)):
        return "a number"
    if isinstance(value, str):
        return "a string"
    return "a list" if isinstance(value, list) else "an object"


def wrong_type(value, path, needed):
    fault(path, f"wrong type: {described(value)} where {needed} belongs")


def string(value, path):
    if not isinstance(value, str):
        wrong_type(value, path, "a string")
    return value


def boolean(value, path):
    if not isinstance(value, bool):
        wrong_type(value, path, "true or false")
    return value


def integer(value, path):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, (int, float)) and INT_MIN - 1 < value < INT_MAX + 1:
        return int(value)
    wrong_type(value, path, "a 32-bit number")


def array(value, path):
    if not isinstance(value, list):
        wrong_type(value, path, "a list")
    return value


class Properties:
    """An object of the description, its properties read by name."""

    def __init__(self, value, path, what):
        if not isinstance(value, dict):
            fault(path, f"{what} is not an object")
        self.value = value
        self.path = path

    def known(self, *names):
        for key in self.value:
            if key not in names:
                fault(member(self.path, key), "unknown property")

    def path_of(self, key):
        return member(self.path, key)

    def get(self, key, default, read):
        if key not in self.value:
            return default
        return read(self.value[key], self.path_of(key))


class Converter:
    def __init__(self, cls, notify, key):
        self.cls = cls
        self.handlers = {"notify": list(notify), "key": list(key)}
        self.names = set()

    def handler(self, props, event, handler_kind):
        name = props.get(event, "", string)
        if name and name not in self.handlers[handler_kind]:
            known = ", ".join(self.handlers[handler_kind]) or "none"
            fault(props.path_of(event),
                  f"no handler '{name}' in {self.cls} (its handlers for this event: {known})")
        return name

    def name(self, props):
        name = props.get("Name", "", string)
        if not name or name in self.names:
            fault(props.path_of("Name"), f"missing or repeated name '{name}'")
        if not name.isidentifier() or not name.isascii():
            fault(props.path_of("Name"),
                  f"'{name}' is not a C++ name, as the member of {self.cls} that holds it needs")
        self.names.add(name)
        return name

    def menu_item(self, value, path):
        item = Properties(value, path, "a menu item")
        item.known("Name", "Caption", "ShortCut", "Enabled", "OnClick")
        name = self.name(item)
        short_cut = item.get("ShortCut", 0, integer)
        if not 0 <= short_cut <= SHORTCUT_MAX:
            fault(item.path_of("ShortCut"), f"shortcut {short_cut} out of range")
        return {"Name": name, "Caption": item.get("Caption", "", string), "ShortCut": short_cut,
                "Enabled": item.get("Enabled", True, boolean),
                "OnClick": self.handler(item, "OnClick", "notify")}

    def component(self, value, path):
        c = Properties(value, path, "a component")
        cls = c.get("Class", "", string)
        d = {"Name": self.name(c), "Class": cls}
        if cls == "TImage":
            c.known("Name", "Class", "Left", "Top", "Width", "Height", "Align", "Visible")
            for key in ("Left", "Top", "Width", "Height"):
                d[key] = c.get(key, 0, integer)
            align = c.get("Align", "alNone", string)
            if align not in ("alNone", "alClient"):
                fault(c.path_of("Align"), f"unknown alignment '{align}'")
            d["ClientAligned"] = align == "alClient"
            d["Visible"] = c.get("Visible", True, boolean)
        elif cls == "TTimer":
            c.known("Name", "Class", "Enabled", "Interval", "OnTimer")
            d["Enabled"] = c.get("Enabled", True, boolean)
            d["Interval"] = c.get("Interval", 1000, integer)
            if d["Interval"] < 0:
                fault(c.path_of("Interval"), f"negative interval {d['Interval']}")
            d["OnTimer"] = self.handler(c, "OnTimer", "notify")
        elif cls == "TMainMenu":
            c.known("Name", "Class", "Items")
            items = c.get("Items", [], array)
            d["Items"] = [self.menu_item(item, f"{c.path_of('Items')}[{i}]")
                          for i, item in enumerate(items)]
        else:
            fault(c.path_of("Class"), f"unknown class '{cls}'")
        return d

    def form(self, value):
        f = Properties(value, "", "the description")
        f.known("Name", "Class", "Caption", "BorderStyle", "BorderIcons", "ClientWidth",
                "ClientHeight", "Position", "Font", "KeyPreview", "Menu", "OnCreate",
                "OnKeyDown", "OnKeyUp", "Components")
        d = {"Name": f.get("Name", "", string), "Caption": f.get("Caption", "", string)}
        cls = f.get("Class", self.cls, string)
        if cls != self.cls:
            fault("Class", f"'{cls}' is not {self.cls}, the class the description is built into")
        style = f.get("BorderStyle", "bsSizeable", string)
        if style not in ("bsSizeable", "bsSingle"):
            fault("BorderStyle", f"unknown border style '{style}'")
        d["BorderStyle"] = style
        icons = f.get("BorderIcons", list(BORDER_ICONS), array)
        for i, icon in enumerate(icons):
            if not isinstance(icon, str) or icon not in BORDER_ICONS:
                fault(f"BorderIcons[{i}]", f"unknown border icon {json.dumps(icon)}")
        d["BorderIcons"] = [icon for icon in BORDER_ICONS if icon in icons]
        for key in ("ClientWidth", "ClientHeight"):
            d[key] = f.get(key, 0, integer)
            if d[key] < 0:
                fault(key, f"negative client size {d[key]}")
        position = f.get("Position", "poDesigned", string)
        if position not in ("poDesigned", "poScreenCenter"):
            fault("Position", f"unknown position '{position}'")
        d["Position"] = position
        d["FontName"], d["FontHeight"] = "", 0
        if "Font" in f.value:
            font = Properties(f.value["Font"], "Font", "Font")
            font.known("Name", "Height", "Color")
            d["FontName"] = font.get("Name", "", string)
            d["FontHeight"] = font.get("Height", 0, integer)
        # The window has no child that could take the keys first: the setting is checked and
        # has nothing to apply to.
        f.get("KeyPreview", False, boolean)
        menu = f.get("Menu", "", string)
        d["OnCreate"] = self.handler(f, "OnCreate", "notify")
        d["OnKeyDown"] = self.handler(f, "OnKeyDown", "key")
        d["OnKeyUp"] = self.handler(f, "OnKeyUp", "key")
        components = f.get("Components", [], array)
        d["Components"] = [self.component(c, f"Components[{i}]")
                           for i, c in enumerate(components)]
        if menu and not any(c["Name"] == menu and c["Class"] == "TMainMenu"
                            for c in d["Components"]):
            fault("Menu", f"no menu '{menu}' among the components")
        d["Menu"] = menu
        return d


def parse(text):
    """The JSON value of the text; Fault when it is not plain JSON."""

    def no_constant(name):
        raise ValueError(f"{name} is not a JSON number")

    def plain(value):
        # Escapes can spell half a surrogate pair, which no UTF-8 text holds.
        if isinstance(value, str):
            value.encode("utf-8")
        elif isinstance(value, list):
            for item in value:
                plain(item)
        elif isinstance(value, dict):
            for key, item in value.items():
                plain(key)
                plain(item)

    try:
        value = json.loads(text.decode("utf-8"), parse_constant=no_constant)
        plain(value)
        return value
    except json.JSONDecodeError as error:
        raise Fault(f":{error.lineno}:{error.colno}", f"not valid JSON: {error.msg}") from None
    except UnicodeDecodeError as error:
        raise Fault("", f"not valid JSON: not UTF-8 at byte {error.start}") from None
    except UnicodeEncodeError:
        raise Fault("", "not valid JSON: a string holds half a surrogate pair") from None
    except RecursionError:
        raise Fault("", "not valid JSON: nested too deeply") from None
    except ValueError as error:
        raise Fault("", f"not valid JSON: {error}") from None


def literal(text):
    """A C++ string literal of UTF-8 text."""
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append(f"\\{ord(ch):03o}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def method(cls, name):
    return f"&{cls}::{name}" if name else "nullptr"


def cpp(d, cls, header, source):
    t = f"<{cls}>"
    lines = [f"// Made by the build from {source} with cmake/form_description.py.",
             f'#include "{header}"', "", "namespace torvimo {", "", "namespace {", ""]
    item_arrays = {}
    for index, c in enumerate(d["Components"]):
        if c["Class"] != "TMainMenu" or not c["Items"]:
            continue
        item_arrays[index] = f"itemsOf{c['Name']}"
        lines.append(f"constexpr MenuItemDescription{t} {item_arrays[index]}[] = {{")
        for i in c["Items"]:
            lines += [f"    {{.Member = &{cls}::{i['Name']},",
                      f"     .Name = {literal(i['Name'])},",
                      f"     .Caption = {literal(i['Caption'])},",
                      f"     .ShortCut = {i['ShortCut']},",
                      f"     .Enabled = {str(i['Enabled']).lower()},",
                      f"     .OnClick = {method(cls, i['OnClick'])}}},"]
        lines += ["};", ""]
    if d["Components"]:
        lines.append(f"constexpr ComponentDescription{t} components[] = {{")
        for index, c in enumerate(d["Components"]):
            name = c["Name"]
            tag = {"TImage": "Image", "TTimer": "Timer", "TMainMenu": "MainMenu"}[c["Class"]]
            fields = [f"    {{.Kind = ComponentKind::{tag},", f"     .Name = {literal(name)},"]
            if c["Class"] == "TImage":
                fields += [f"     .Image = &{cls}::{name},",
                           f"     .Left = {c['Left']},", f"     .Top = {c['Top']},",
                           f"     .Width = {c['Width']},", f"     .Height = {c['Height']},",
                           f"     .ClientAligned = {str(c['ClientAligned']).lower()},",
                           f"     .Visible = {str(c['Visible']).lower()}}},"]
            elif c["Class"] == "TTimer":
                fields += [f"     .Timer = &{cls}::{name},",
                           f"     .Enabled = {str(c['Enabled']).lower()},",
                           f"     .Interval = {c['Interval']},",
                           f"     .OnTimer = {method(cls, c['OnTimer'])}}},"]
            else:
                items = item_arrays.get(index)
                fields += [f"     .MainMenu = &{cls}::{name},",
                           f"     .Items = {items if items else '{}'}}},"]
            lines += fields
        lines += ["};", ""]
    icons = " | ".join(d["BorderIcons"]) or "0"
    lines += ["} // namespace", "",
              f"constinit const FormDescription{t} {cls}::Description = {{",
              f"    .Name = {literal(d['Name'])},",
              f"    .Caption = {literal(d['Caption'])},",
              f"    .BorderStyle = {d['BorderStyle']},",
              f"    .BorderIcons = {icons},",
              f"    .ClientWidth = {d['ClientWidth']},",
              f"    .ClientHeight = {d['ClientHeight']},",
              f"    .Position = {d['Position']},",
              f"    .Font = {{.Name = {literal(d['FontName'])}, .Height = {d['FontHeight']}}},",
              f"    .Menu = {'&' + cls + '::' + d['Menu'] if d['Menu'] else 'nullptr'},",
              f"    .OnCreate = {method(cls, d['OnCreate'])},",
              f"    .OnKeyDown = {method(cls, d['OnKeyDown'])},",
              f"    .OnKeyUp = {method(cls, d['OnKeyUp'])},",
              f"    .Components = {'components' if d['Components'] else '{}'},",
              "};", "", "} // namespace torvimo", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("description")
    parser.add_argument("output")
    parser.add_argument("--class", dest="cls", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--notify", nargs="*", default=[])
    parser.add_argument("--key", nargs="*", default=[])
    args = parser.parse_args()
    try:
        with open(args.description, "rb") as f:
            text = f.read()
        form = Converter(args.cls, args.notify, args.key).form(parse(text))
    except OSError as error:
        print(f"{args.description}: {error.strerror}", file=sys.stderr)
        return 1
    except Fault as error:
        print(f"{args.description}{error.where}: {error.reason}", file=sys.stderr)
        return 1
    source = cpp(form, args.cls, args.header, os.path.basename(args.description))
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
