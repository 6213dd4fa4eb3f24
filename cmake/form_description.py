"""Turns a window description, JSON text, into the constant data of its form class: a C++
source that defines CLASS::Description, CLASS being the description's "Class".

    form_description.py DESCRIPTION OUTPUT --header HEADER

HEADER declares the class, with a member of each component's name and the handlers the
description names. The data reaches them by member pointer, so the compiler checks those names
and each handler's kind. The rest is checked here: plain JSON in UTF-8, every property known
and of its type and range, every name a C++ name given once. A fault writes nothing and exits
with status 1 after one line on the standard error: FILE:LINE:COLUMN: the reason.

A repeated key keeps its last value. Number properties take booleans as 0 and 1 and drop a
number's fraction.
"""

import argparse
import collections
import json
import json.decoder
import json.scanner
import os
import sys

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
BORDER_ICONS = ("biSystemMenu", "biMinimize", "biMaximize")
# The kinds of component and the properties of each beside Name and Class.
KINDS = {"TImage": ("Left", "Top", "Width", "Height", "Align", "Visible"),
         "TTimer": ("Enabled", "Interval", "OnTimer"), "TMainMenu": ("Items",)}
TYPES = {type(None): "null", bool: "a boolean", int: "a number", float: "a number",
         str: "a string", list: "a list", dict: "an object"}
ESCAPES = {ord('"'): '\\"', ord("\\"): "\\\\", **{c: f"\\{c:03o}" for c in [*range(32), 127]}}
# Far deeper than a description goes, and well inside Python's recursion limit.
MAX_DEPTH = 64


class Fault(Exception):
    def __init__(self, at, reason):
        super().__init__(reason)
        self.at = at


# A value of the description and the index in the text where it starts.
Node = collections.namedtuple("Node", "value at")


class NotANumber(str):
    pass


def parse(text):
    """The text's JSON value as Nodes: objects as dicts of Nodes, arrays as lists of them."""
    decoder = json.JSONDecoder(parse_constant=NotANumber)
    depth = 0

    # The standard reader's Python scanner hands itself to the readers of objects and arrays,
    # which read their values with it: wrapped, it notes where each value starts.
    def located(scan):
        def scan_located(s, at):
            nonlocal depth
            depth += 1
            if depth > MAX_DEPTH:
                raise Fault(at, "not valid JSON: nested too deeply")
            value, end = scan(s, at)
            depth -= 1
            if isinstance(value, NotANumber):
                raise Fault(at, f"not valid JSON: {value} is not a JSON number")
            return Node(value, at), end

        return scan_located

    decoder.parse_object = lambda s_and_end, strict, scan, *rest: json.decoder.JSONObject(
        s_and_end, strict, located(scan), *rest)
    decoder.parse_array = lambda s_and_end, scan: json.decoder.JSONArray(s_and_end,
                                                                        located(scan))
    decoder.scan_once = located(json.scanner.py_make_scanner(decoder))
    try:
        return decoder.decode(text)
    except json.JSONDecodeError as error:
        raise Fault(error.pos, f"not valid JSON: {error.msg}") from None


def typed(node, name, kind):
    if type(node.value) is not kind:
        raise Fault(node.at, f"{name}: {TYPES[type(node.value)]} where {TYPES[kind]} belongs")
    return node.value


def literal(node, name):
    """A C++ string literal of a JSON string."""
    if any(0xD800 <= ord(c) < 0xE000 for c in typed(node, name, str)):
        raise Fault(node.at, f"{name}: half a surrogate pair, which no UTF-8 text holds")
    return '"' + node.value.translate(ESCAPES) + '"'


def boolean(node, name):
    return str(typed(node, name, bool)).lower()


def number(node, name, low=INT_MIN, high=INT_MAX):
    if type(node.value) not in (bool, int, float):
        typed(node, name, int)
    if not low - 1 < node.value < high + 1:
        raise Fault(node.at, f"{name}: {node.value} is out of its range {low} to {high}")
    return str(int(node.value))


def one_of(node, name, choices):
    if typed(node, name, str) not in choices:
        raise Fault(node.at, f"{name}: {json.dumps(node.value)} is none of {', '.join(choices)}")
    return node.value


def identifier(node, name):
    if not typed(node, name, str).isidentifier() or not node.value.isascii():
        raise Fault(node.at, f"{name}: {json.dumps(node.value)} is not a C++ name")
    return node.value


def listed(node, name):
    return typed(node, name, list)


class Properties:
    """An object of the description: its properties by name, each one known."""

    def __init__(self, node, what, *known):
        self.node, self.what, self.items = node, what, typed(node, what, dict)
        for key, value in self.items.items():
            if key not in known:
                raise Fault(value.at, f"unknown property {json.dumps(key)} of {what}")

    def get(self, key, default, read, *args):
        return read(self.items[key], key, *args) if key in self.items else default

    def required(self, key, read, *args):
        if key not in self.items:
            raise Fault(self.node.at, f"{self.what} has no {key}")
        return read(self.items[key], key, *args)


def initializer(fields):
    """The lines of one element of an array of designated initializers, a field a line."""
    lines = [f"     .{key} = {value}," for key, value in fields]
    lines[0] = "    {" + lines[0].lstrip()
    lines[-1] = lines[-1][:-1] + "},"
    return lines


class Converter:
    """The C++ source of a description, written as it is read."""

    def __init__(self):
        self.cls = None
        self.names = set()
        self.menus = set()
        # The menus' arrays of items, which come before the components that point to them.
        self.arrays = []

    def member(self, name):
        return f"&{self.cls}::{name}" if name else "nullptr"

    def handler(self, props, event):
        return self.member(props.get(event, "", identifier))

    def name(self, props):
        name = props.required("Name", identifier)
        if name in self.names:
            raise Fault(props.items["Name"].at, f"Name: '{name}' is given twice")
        self.names.add(name)
        return name

    def menu_item(self, node):
        item = Properties(node, "a menu item", "Name", "Caption", "ShortCut", "Enabled",
                          "OnClick")
        name = self.name(item)
        return initializer([("Member", self.member(name)), ("Name", f'"{name}"'),
                            ("Caption", item.get("Caption", '""', literal)),
                            ("ShortCut", item.get("ShortCut", "0", number, 0, 0xFFFF)),
                            ("Enabled", item.get("Enabled", "true", boolean)),
                            ("OnClick", self.handler(item, "OnClick"))])

    def component(self, node):
        keys = typed(node, "a component", dict)
        kind = Properties(node, "a component", *keys).required("Class", one_of, KINDS)
        c = Properties(node, kind, "Name", "Class", *KINDS[kind])
        name = self.name(c)
        fields = [("Kind", f"ComponentKind::{kind[1:]}"), ("Name", f'"{name}"'),
                  (kind[1:], self.member(name))]
        if kind == "TImage":
            fields += [(key, c.get(key, "0", number)) for key in ("Left", "Top", "Width",
                                                                  "Height")]
            align = c.get("Align", "alNone", one_of, ("alNone", "alClient"))
            fields += [("ClientAligned", str(align == "alClient").lower()),
                       ("Visible", c.get("Visible", "true", boolean))]
        elif kind == "TTimer":
            fields += [("Enabled", c.get("Enabled", "true", boolean)),
                       ("Interval", c.get("Interval", "1000", number, 0)),
                       ("OnTimer", self.handler(c, "OnTimer"))]
        else:
            self.menus.add(name)
            items = c.get("Items", [], listed)
            array = f"itemsOf{name}"
            fields.append(("Items", array if items else "{}"))
            if items:
                self.arrays.append(f"constexpr MenuItemDescription<{self.cls}> {array}[] = {{")
                self.arrays += [line for item in items for line in self.menu_item(item)]
                self.arrays += ["};", ""]
        return initializer(fields)

    def form(self, node, header, source):
        f = Properties(node, "the description", "Name", "Class", "Caption", "BorderStyle",
                       "BorderIcons", "ClientWidth", "ClientHeight", "Position", "Font",
                       "KeyPreview", "Menu", "OnCreate", "OnKeyDown", "OnKeyUp", "Components")
        self.cls = f.required("Class", identifier)
        icons = [one_of(icon, "BorderIcons", BORDER_ICONS)
                 for icon in f.get("BorderIcons", [], listed)]
        if "BorderIcons" not in f.items:
            icons = BORDER_ICONS
        font = Properties(f.items.get("Font", Node({}, 0)), "Font", "Name", "Height", "Color")
        font = (font.get("Name", '""', literal), font.get("Height", "0", number))
        # The window has no child that could take the keys first: the setting is checked and
        # has nothing to apply to.
        f.get("KeyPreview", None, boolean)
        components = [line for c in f.get("Components", [], listed)
                      for line in self.component(c)]
        menu = f.get("Menu", "", identifier)
        if menu and menu not in self.menus:
            raise Fault(f.items["Menu"].at, f"Menu: no menu '{menu}' among the components")
        fields = [("Name", f.get("Name", '""', literal)),
                  ("Caption", f.get("Caption", '""', literal)),
                  ("BorderStyle",
                   f.get("BorderStyle", "bsSizeable", one_of, ("bsSizeable", "bsSingle"))),
                  ("BorderIcons", " | ".join(i for i in BORDER_ICONS if i in icons) or "0"),
                  ("ClientWidth", f.get("ClientWidth", "0", number, 0)),
                  ("ClientHeight", f.get("ClientHeight", "0", number, 0)),
                  ("Position",
                   f.get("Position", "poDesigned", one_of, ("poDesigned", "poScreenCenter"))),
                  ("Font", f"{{.Name = {font[0]}, .Height = {font[1]}}}"),
                  ("Menu", self.member(menu)),
                  ("OnCreate", self.handler(f, "OnCreate")),
                  ("OnKeyDown", self.handler(f, "OnKeyDown")),
                  ("OnKeyUp", self.handler(f, "OnKeyUp")),
                  ("Components", "components" if components else "{}")]
        lines = [f"// Made by the build from {source} with cmake/form_description.py.",
                 f'#include "{header}"', "", "namespace torvimo {", "", "namespace {", ""]
        lines += self.arrays
        if components:
            lines += [f"constexpr ComponentDescription<{self.cls}> components[] = {{"]
            lines += components + ["};", ""]
        lines += ["} // namespace", "",
                  f"constinit const FormDescription<{self.cls}> {self.cls}::Description = {{"]
        lines += [f"    .{key} = {value}," for key, value in fields]
        lines += ["};", "", "} // namespace torvimo", ""]
        return "\n".join(lines)


def report(path, text, fault):
    line = text.count("\n", 0, fault.at) + 1
    column = fault.at - text.rfind("\n", 0, fault.at)
    print(f"{path}:{line}:{column}: {fault}", file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("description")
    parser.add_argument("output")
    parser.add_argument("--header", required=True)
    args = parser.parse_args()
    try:
        with open(args.description, "rb") as f:
            data = f.read()
    except OSError as error:
        print(f"{args.description}: {error.strerror}", file=sys.stderr)
        return 1
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        text = data[:error.start].decode("utf-8")
        return report(args.description, text, Fault(len(text), "not valid JSON: not UTF-8"))
    try:
        source = Converter().form(parse(text), args.header, os.path.basename(args.description))
    except Fault as fault:
        return report(args.description, text, fault)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
