/*
 * Turns the JSON text of a window description into a FormDescription, or throws a runtime_error
 * saying what is wrong. JsonReader first builds a tree of Json values from the whole text;
 * ParseFormDescription then walks that tree, checking for unknown properties and reading the known
 * ones through read and the convert overloads, with a fallback for those left out. Components and
 * menu items share one Names set, so a name can be used once among them. The reader reports
 * failure by returning false, while the later checks call fault, which throws.
 */
#include "description.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace torvimo {

namespace {

// The description is plain JSON (RFC 8259): no comments, no trailing commas, strings in UTF-8.
// Objects keep their keys sorted and a repeated key keeps its last value. The reader is our
// own: a general JSON library was half of the browser build's download.
struct Json
{
    // Numbers have two kinds: Integer fills integer exactly, Float fills number roughly. Read the
    // field that belongs to the kind; the others keep their defaults.
    enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double number = 0;
    // A string's value, or the source text of any other value, which faults quote.
    std::string text;
    std::vector<Json> items;
    // The transparent std::less<> lets read look up a string_view key without building a string.
    std::map<std::string, Json, std::less<>> members;

    bool isObject() const { return kind == Kind::Object; }
    bool isArray() const { return kind == Kind::Array; }
    bool isString() const { return kind == Kind::String; }
};

namespace json {
// Deeper nesting than any window needs is refused rather than recursed into.
constexpr int maxDepth = 64;
} // namespace json

// A recursive-descent reader with a single position that moves forward only. After a false return
// the value may be half filled and the position is wherever reading stopped, so the result must be
// dropped.
class JsonReader
{
public:
    explicit JsonReader(std::string_view text)
        : text_(text)
    {}

    // False when the text is not one JSON value.
    bool read(Json &value)
    {
        if (!readValue(value, 0))
            return false;
        // Space may follow the value but nothing else may, so "{} x" is refused.
        skipSpace();
        return at_ == text_.size();
    }

private:
    // Expects a freshly made value: null leaves the kind, and false the boolean, at its default.
    // The outermost value has depth 0 and each array or object adds one.
    bool readValue(Json &value, int depth)
    {
        skipSpace();
        if (at_ == text_.size() || depth > json::maxDepth)
            return false;
        const std::size_t start = at_;
        bool ok = false;
        switch (text_[at_]) {
        case '{':
            ok = readObject(value, depth);
            break;
        case '[':
            ok = readArray(value, depth);
            break;
        case '"':
            value.kind = Json::Kind::String;
            // Returns early because the assignment after the switch would replace the decoded
            // string with its quoted source text.
            return readString(value.text);
        case 't':
            value.kind = Json::Kind::Boolean;
            value.boolean = true;
            ok = word("true");
            break;
        case 'f':
            value.kind = Json::Kind::Boolean;
            ok = word("false");
            break;
        case 'n':
            ok = word("null");
            break;
        default:
            ok = readNumber(value);
        }
        value.text = std::string(text_.substr(start, at_ - start));
        return ok;
    }

    bool readObject(Json &value, int depth)
    {
        value.kind = Json::Kind::Object;
        ++at_;
        skipSpace();
        if (take('}'))
            return true;
        // A comma leads back to the demand for a quoted key, which is how {"a":1,} comes to be
        // refused.
        do {
            skipSpace();
            std::string key;
            if (at_ == text_.size() || text_[at_] != '"' || !readString(key))
                return false;
            skipSpace();
            Json member;
            if (!take(':') || !readValue(member, depth + 1))
                return false;
            value.members.insert_or_assign(std::move(key), std::move(member));
            skipSpace();
        } while (take(','));
        return take('}');
    }

    bool readArray(Json &value, int depth)
    {
        value.kind = Json::Kind::Array;
        ++at_;
        skipSpace();
        if (take(']'))
            return true;
        // After a comma another value must follow; in [1,] the bracket reaches readNumber, which
        // refuses it.
        do {
            Json item;
            if (!readValue(item, depth + 1))
                return false;
            value.items.push_back(std::move(item));
            skipSpace();
        } while (take(','));
        return take(']');
    }

    // Called with the position on the opening quote. It appends to out, so out must start empty,
    // and it leaves the position just past the closing quote.
    bool readString(std::string &out)
    {
        ++at_;
        while (at_ < text_.size()) {
            // Made unsigned because char may be signed, and bytes from 0x80 up would then be
            // negative and pass as control characters.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return true;
            // JSON wants control characters escaped, so a raw line break inside a string is
            // refused.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (!readEscape(out))
                    return false;
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (!copyUtf8(c, out)) {
                return false;
            }
        }
        return false;
    }

    bool readEscape(std::string &out)
    {
        if (at_ == text_.size())
            return false;
        const char c = text_[at_++];
        // The two strings run in parallel: 'n' is at index 5 of the first, and index 5 of the
        // second is the line feed. Change both together.
        constexpr std::string_view escaped = "\"\\/bfnrt";
        constexpr std::string_view meant = "\"\\/\b\f\n\r\t";
        if (const auto i = escaped.find(c); i != std::string_view::npos) {
            out += meant[i];
            return true;
        }
        std::uint32_t code = 0;
        if (c != 'u' || !hex4(code) || (code >= 0xDC00 && code < 0xE000))
            return false;
        if (code >= 0xD800 && code < 0xDC00) {
            std::uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low >= 0xE000)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(code, out);
        return true;
    }

    // Shifts four digits into code, which the caller must have set to 0; fewer than four digits is
    // a failure.
    bool hex4(std::uint32_t &code)
    {
        for (int i = 0; i < 4; ++i) {
            if (at_ == text_.size())
                return false;
            const char c = text_[at_++];
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            code = code * 16 + digit;
        }
        return true;
    }

    // The caller has already ruled out surrogates and values above 0x10FFFF. For example 0xE9
    // takes two bytes: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    static void appendUtf8(std::uint32_t code, std::string &out)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // One UTF-8 sequence whose lead byte is taken; overlong forms and surrogates are refused.
    bool copyUtf8(unsigned char lead, std::string &out)
    {
        int more = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        // 0xC0 and 0xC1 could only begin overlong forms, 0xF5 and above would exceed 0x10FFFF, and
        // 0x80 to 0xBF are continuation bytes, so none of these may lead.
        if (lead >= 0xC2 && lead < 0xE0) {
            more = 1, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            more = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i) {
            if (at_ == text_.size())
                return false;
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        // The bytes E0 9F BF give 0x7FF, which is below least (0x800) because two bytes would do.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        appendUtf8(code, out);
        return true;
    }

    // Integers that fit 64 bits stay exact; the window needs no fractions, so any other number
    // is kept only roughly, for its sign and size.
    bool readNumber(Json &value)
    {
        const std::size_t start = at_;
        const bool negative = take('-');
        // A digit must come first, so "-", "+5" and ".5" are refused.
        if (at_ == text_.size() || !digit(text_[at_]))
            return false;
        bool exact = true;
        std::uint64_t magnitude = 0;
        double rough = 0;
        const bool leadingZero = text_[at_] == '0';
        while (at_ < text_.size() && digit(text_[at_])) {
            const unsigned d = text_[at_++] - '0';
            // Tested before multiplying, so that magnitude * 10 + d cannot pass UINT64_MAX. Once
            // exact is false, magnitude may wrap and is no longer used.
            exact = exact && magnitude <= (UINT64_MAX - d) / 10;
            magnitude = magnitude * 10 + d;
            rough = rough * 10 + d;
        }
        // "0" and "-0" pass, since one digit is left after taking off the sign; "007" does not.
        if (leadingZero && at_ - start - (negative ? 1 : 0) > 1)
            return false;
        if (take('.')) {
            // A fraction or an exponent makes the value a Float even when it is whole, as in 2.0
            // or 1e3.
            exact = false;
            double scale = 0.1;
            if (at_ == text_.size() || !digit(text_[at_]))
                return false;
            while (at_ < text_.size() && digit(text_[at_])) {
                rough += (text_[at_++] - '0') * scale;
                scale /= 10;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            exact = false;
            ++at_;
            const bool down = take('-');
            if (!down)
                take('+');
            if (at_ == text_.size() || !digit(text_[at_]))
                return false;
            int exponent = 0;
            // The cap keeps exponent from overflowing and the loop below to 1000 steps. With
            // 1e5000 rough becomes infinity, which the int conversion refuses.
            while (at_ < text_.size() && digit(text_[at_]))
                exponent = std::min(exponent * 10 + (text_[at_++] - '0'), 1000);
            for (int i = 0; i < exponent; ++i)
                rough = down ? rough / 10 : rough * 10;
        }
        // The negative side reaches one further: 2^63 fits with a minus sign but not without.
        constexpr std::uint64_t mostNegative = std::uint64_t{1} << 63;
        if (exact && magnitude <= (negative ? mostNegative : INT64_MAX)) {
            value.kind = Json::Kind::Integer;
            // Subtracted while unsigned, where wrapping is defined; negating 2^63 as a signed
            // value would overflow.
            value.integer = negative ? static_cast<std::int64_t>(0 - magnitude)
                                     : static_cast<std::int64_t>(magnitude);
        } else {
            value.kind = Json::Kind::Float;
            value.number = negative ? -rough : rough;
        }
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. What
    // follows the word is left for the caller to refuse.
    bool word(std::string_view w)
    {
        if (text_.substr(at_, w.size()) != w)
            return false;
        at_ += w.size();
        return true;
    }

    // Moves on only when the character matches, so it serves for optional signs as well as
    // required marks.
    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // A view, not a copy: the text must outlive the reader.
    std::string_view text_;
    // Index of the next unread byte; it never passes text_.size(), which means the end.
    std::size_t at_ = 0;
};

// Being noreturn, it lets a function such as borderStyle check first and carry on as if the value
// were good.
[[noreturn]] void fault(const std::string &what)
{
    throw std::runtime_error("window description: " + what);
}

void requireObject(const Json &value, const std::string &what)
{
    if (!value.isObject())
        fault(what + " is not an object");
}

// Makes a misspelt property an error instead of letting its fallback apply unnoticed. A new
// property must be added to the caller's list as well as read.
void requireKnown(const Json &object, std::initializer_list<std::string_view> known)
{
    for (const auto &[key, value] : object.members) {
        bool found = false;
        for (std::string_view name : known)
            found = found || key == name;
        if (!found)
            fault("unknown property " + key);
    }
}

// A value as the type a property needs: numbers and booleans stand for each other, and a
// number's fraction is dropped.
bool convert(const Json &value, int &out)
{
    switch (value.kind) {
    case Json::Kind::Integer:
        out = static_cast<int>(value.integer);
        return true;
    case Json::Kind::Boolean:
        out = value.boolean ? 1 : 0;
        return true;
    case Json::Kind::Float:
        // The limits lie one outside the int range because the cast cuts towards zero:
        // 2147483647.9 still becomes INT_MAX. Infinity fails the test too.
        if (!(value.number > INT_MIN - 1.0 && value.number < INT_MAX + 1.0))
            return false;
        out = static_cast<int>(value.number);
        return true;
    default:
        return false;
    }
}

bool convert(const Json &value, bool &out)
{
    out = value.boolean;
    return value.kind == Json::Kind::Boolean;
}

bool convert(const Json &value, std::string &out)
{
    // Another kind copies its source text here, but the false result makes read throw before it is
    // used.
    out = value.text;
    return value.isString();
}

// Accepts any kind, so callers that want a list check isArray themselves.
bool convert(const Json &value, Json &out)
{
    out = value;
    return true;
}

// The fallback stands in only for an absent key. A key present with null is a wrong type for int,
// bool and string.
template <class T> T read(const Json &object, const char *key, T fallback)
{
    const auto it = object.members.find(std::string_view(key));
    if (it == object.members.end())
        return fallback;
    T value{};
    if (!convert(it->second, value))
        fault(std::string("property ") + key + " has the wrong type");
    return value;
}

// A default Json is Null, which the isArray checks on the result of read would refuse.
Json emptyList()
{
    Json list;
    list.kind = Json::Kind::Array;
    return list;
}

class Names
{
public:
    void add(const std::string &name)
    {
        // insert gives second as false when the name is already in the set.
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
    // Checked before the cast, while a negative or too large number can still be seen.
    if (shortCut < 0 || shortCut > 0xFFFF)
        fault("shortcut out of range for " + item.Name);
    item.ShortCut = static_cast<TShortCut>(shortCut);
    item.Enabled = read<bool>(i, "Enabled", true);
    item.OnClick = read<std::string>(i, "OnClick", {});
    return item;
}

// The class decides which properties are allowed, so an Interval on a TImage is a fault. Fields of
// the other classes keep their defaults.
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
        // Zero passes; only negative intervals are refused.
        if (d.Interval < 0)
            fault("negative interval for " + d.Name);
        d.OnTimer = read<std::string>(c, "OnTimer", {});
    } else if (d.Class == "TMainMenu") {
        requireKnown(c, {"Name", "Class", "Items"});
        const Json items = read<Json>(c, "Items", emptyList());
        if (!items.isArray())
            fault("Items of " + d.Name + " is not a list");
        // Items go into the same Names set as the components, so an entry cannot share its name
        // with a timer or with its own menu.
        for (const Json &item : items.items)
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
    if (!list.isArray())
        fault("BorderIcons is not a list");
    // Icons combine as bits, so their order and repeats do not matter, and an empty list gives 0.
    TBorderIcons icons = 0;
    for (const Json &icon : list.items) {
        // An item that is not a string holds its source text, which matches no icon name and is
        // quoted in the fault.
        const std::string &name = icon.text;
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

// Gives back a complete description or throws; a partly filled one never reaches the caller.
FormDescription ParseFormDescription(std::string_view json)
{
    Json d;
    if (!JsonReader(json).read(d))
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
    // Looked up directly because an absent list must leave the form's default icons, whereas an
    // empty one means none.
    if (const auto icons = d.members.find("BorderIcons"); icons != d.members.end())
        form.BorderIcons = borderIcons(icons->second);
    form.ClientWidth = read<int>(d, "ClientWidth", 0);
    form.ClientHeight = read<int>(d, "ClientHeight", 0);
    if (form.ClientWidth < 0 || form.ClientHeight < 0)
        fault("negative client size");
    const std::string position = read<std::string>(d, "Position", "poDesigned");
    // Must come before the choice below, which would turn an unknown position into poDesigned.
    if (position != "poDesigned" && position != "poScreenCenter")
        fault("unknown position " + position);
    form.Position = position == "poScreenCenter" ? poScreenCenter : poDesigned;
    if (const auto font = d.members.find("Font"); font != d.members.end()) {
        const Json &f = font->second;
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
    const Json components = read<Json>(d, "Components", emptyList());
    if (!components.isArray())
        fault("Components is not a list");
    for (const Json &c : components.items)
        form.Components.push_back(component(c, names));

    // Done after the components are read, since the menu may stand anywhere among them. The name
    // must belong to a TMainMenu, not just to some component; an empty Menu skips the check.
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
