#include "description.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <set>

namespace torvimo {

namespace {

using Json = nlohmann::json;

[[noreturn]] void fault(const std::string &what)
{
    throw std::runtime_error("window description: " + what);
}

void requireObject(const Json &value, const std::string &what)
{
    if (!value.is_object())
        fault(what + " is not an object");
}

void requireKnown(const Json &object, std::initializer_list<std::string_view> known)
{
    for (const auto &[key, value] : object.items()) {
        bool found = false;
        for (std::string_view name : known)
            found = found || key == name;
        if (!found)
            fault("unknown property " + key);
    }
}

template <class T> T read(const Json &object, const char *key, T fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    try {
        return it->get<T>();
    } catch (const Json::exception &) {
        fault(std::string("property ") + key + " has the wrong type");
    }
}

class Names
{
public:
    void add(const std::string &name)
    {
        if (name.empty() || !names_.insert(name).second)
            fault("missing or repeated name '" + name + "'");
    }

private:
    std::set<std::string> names_;
};

MenuItemDescription menuItem(const Json &i, Names &names)
{
    requireObject(i, "a menu item");
    requireKnown(i, {"Name", "Caption", "ShortCut", "Enabled", "OnClick"});
    MenuItemDescription item;
    item.Name = read<std::string>(i, "Name", {});
    names.add(item.Name);
    item.Caption = read<std::string>(i, "Caption", {});
    const int shortCut = read<int>(i, "ShortCut", 0);
    if (shortCut < 0 || shortCut > 0xFFFF)
        fault("shortcut out of range for " + item.Name);
    item.ShortCut = static_cast<TShortCut>(shortCut);
    item.Enabled = read<bool>(i, "Enabled", true);
    item.OnClick = read<std::string>(i, "OnClick", {});
    return item;
}

ComponentDescription component(const Json &c, Names &names)
{
    requireObject(c, "a component");
    ComponentDescription d;
    d.Name = read<std::string>(c, "Name", {});
    d.Class = read<std::string>(c, "Class", {});
    names.add(d.Name);
    if (d.Class == "TImage") {
        requireKnown(c, {"Name", "Class", "Left", "Top", "Width", "Height", "Align", "Visible"});
        d.Left = read<int>(c, "Left", 0);
        d.Top = read<int>(c, "Top", 0);
        d.Width = read<int>(c, "Width", 0);
        d.Height = read<int>(c, "Height", 0);
        const std::string align = read<std::string>(c, "Align", "alNone");
        if (align != "alNone" && align != "alClient")
            fault("unknown alignment " + align);
        d.ClientAligned = align == "alClient";
        d.Visible = read<bool>(c, "Visible", true);
    } else if (d.Class == "TTimer") {
        requireKnown(c, {"Name", "Class", "Enabled", "Interval", "OnTimer"});
        d.Enabled = read<bool>(c, "Enabled", true);
        d.Interval = read<int>(c, "Interval", 1000);
        if (d.Interval < 0)
            fault("negative interval for " + d.Name);
        d.OnTimer = read<std::string>(c, "OnTimer", {});
    } else if (d.Class == "TMainMenu") {
        requireKnown(c, {"Name", "Class", "Items"});
        const Json items = read<Json>(c, "Items", Json::array());
        if (!items.is_array())
            fault("Items of " + d.Name + " is not a list");
        for (const Json &item : items)
            d.Items.push_back(menuItem(item, names));
    } else {
        fault("unknown class '" + d.Class + "'");
    }
    return d;
}

TBorderStyle borderStyle(const std::string &name)
{
    if (name == "bsSingle")
        return bsSingle;
    if (name != "bsSizeable")
        fault("unknown border style " + name);
    return bsSizeable;
}

TBorderIcons borderIcons(const Json &list)
{
    if (!list.is_array())
        fault("BorderIcons is not a list");
    TBorderIcons icons = 0;
    for (const Json &icon : list) {
        const std::string name = icon.is_string() ? icon.get<std::string>() : icon.dump();
        if (name == "biSystemMenu")
            icons |= biSystemMenu;
        else if (name == "biMinimize")
            icons |= biMinimize;
        else if (name == "biMaximize")
            icons |= biMaximize;
        else
            fault("unknown border icon " + name);
    }
    return icons;
}

} // namespace

FormDescription ParseFormDescription(std::string_view json)
{
    Json d = Json::parse(json, nullptr, false);
    if (d.is_discarded())
        fault("not valid JSON (unterminated or malformed)");
    requireObject(d, "the description");
    requireKnown(d, {"Name", "Class", "Caption", "BorderStyle", "BorderIcons", "ClientWidth",
                     "ClientHeight", "Position", "Font", "KeyPreview", "Menu", "OnCreate",
                     "OnKeyDown", "OnKeyUp", "Components"});
    FormDescription form;
    form.Name = read<std::string>(d, "Name", {});
    form.Class = read<std::string>(d, "Class", {});
    form.Caption = read<std::string>(d, "Caption", {});
    form.BorderStyle = borderStyle(read<std::string>(d, "BorderStyle", "bsSizeable"));
    if (d.contains("BorderIcons"))
        form.BorderIcons = borderIcons(d["BorderIcons"]);
    form.ClientWidth = read<int>(d, "ClientWidth", 0);
    form.ClientHeight = read<int>(d, "ClientHeight", 0);
    if (form.ClientWidth < 0 || form.ClientHeight < 0)
        fault("negative client size");
    const std::string position = read<std::string>(d, "Position", "poDesigned");
    if (position != "poDesigned" && position != "poScreenCenter")
        fault("unknown position " + position);
    form.Position = position == "poScreenCenter" ? poScreenCenter : poDesigned;
    if (d.contains("Font")) {
        const Json &f = d["Font"];
        requireObject(f, "Font");
        requireKnown(f, {"Name", "Height", "Color"});
        form.Font.Name = read<std::string>(f, "Name", {});
        form.Font.Height = read<int>(f, "Height", 0);
    }
    form.KeyPreview = read<bool>(d, "KeyPreview", false);
    form.Menu = read<std::string>(d, "Menu", {});
    form.OnCreate = read<std::string>(d, "OnCreate", {});
    form.OnKeyDown = read<std::string>(d, "OnKeyDown", {});
    form.OnKeyUp = read<std::string>(d, "OnKeyUp", {});

    Names names;
    const Json components = read<Json>(d, "Components", Json::array());
    if (!components.is_array())
        fault("Components is not a list");
    for (const Json &c : components)
        form.Components.push_back(component(c, names));

    if (!form.Menu.empty()) {
        bool found = false;
        for (const ComponentDescription &c : form.Components)
            found = found || (c.Name == form.Menu && c.Class == "TMainMenu");
        if (!found)
            fault("no menu " + form.Menu);
    }
    return form;
}

} // namespace torvimo
