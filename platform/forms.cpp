#include "forms.h"

#include "description.h"
#include "dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <map>
#include <sstream>

namespace torvimo {

TApplication *Application = nullptr;

void TForm::setClientWidth(int width)
{
    clientWidth_ = std::max(width, 0);
    applyClientSize();
    alignClients();
}

void TForm::setClientHeight(int height)
{
    clientHeight_ = std::max(height, 0);
    applyClientSize();
    alignClients();
}

TComponent *TForm::FindComponent(std::string_view name) const
{
    for (const auto &component : components_) {
        if (component->Name() == name)
            return component.get();
    }
    if (menu_) {
        for (const auto &item : menu_->Items()) {
            if (item->Name() == name)
                return item.get();
        }
    }
    return nullptr;
}

void TForm::Create(std::string_view description)
{
    build(ParseFormDescription(description));
    Loaded();
    RunHandler([this] {
        if (OnCreate)
            OnCreate(this);
    });
}

void TForm::KeyDown(std::uint16_t key, TShiftState shift)
{
    if (key == 0)
        return;
    if (menu_ && menu_->IsShortCut(ShortCut(key, shift)))
        return;
    RunHandler([&] {
        if (OnKeyDown)
            OnKeyDown(this, key, shift);
    });
}

void TForm::KeyUp(std::uint16_t key, TShiftState shift)
{
    if (key == 0)
        return;
    RunHandler([&] {
        if (OnKeyUp)
            OnKeyUp(this, key, shift);
    });
}

TNotifyEvent TForm::NotifyHandler(std::string_view)
{
    return {};
}

TKeyEvent TForm::KeyHandler(std::string_view)
{
    return {};
}

TNotifyEvent TForm::notifyHandler(const std::string &name)
{
    if (name.empty())
        return {};
    TNotifyEvent handler = NotifyHandler(name);
    if (!handler)
        throw std::runtime_error("window description: no handler " + name);
    return handler;
}

TKeyEvent TForm::keyHandler(const std::string &name)
{
    if (name.empty())
        return {};
    TKeyEvent handler = KeyHandler(name);
    if (!handler)
        throw std::runtime_error("window description: no handler " + name);
    return handler;
}

void TForm::build(const FormDescription &d)
{
    // Every handler is looked up before anything is made, so a faulty description leaves
    // no half-built window behind.
    std::map<std::string, TNotifyEvent, std::less<>> handlers;
    const auto resolve = [&](const std::string &name) {
        if (!name.empty() && !handlers.contains(name))
            handlers.emplace(name, notifyHandler(name));
    };
    resolve(d.OnCreate);
    for (const ComponentDescription &c : d.Components) {
        resolve(c.OnTimer);
        for (const MenuItemDescription &i : c.Items)
            resolve(i.OnClick);
    }
    TKeyEvent onKeyDown = keyHandler(d.OnKeyDown);
    TKeyEvent onKeyUp = keyHandler(d.OnKeyUp);
    const auto handler = [&](const std::string &name) {
        return name.empty() ? TNotifyEvent{} : handlers.at(name);
    };

    setName(d.Name);
    caption_ = d.Caption;
    borderStyle_ = d.BorderStyle;
    borderIcons_ = d.BorderIcons;
    position_ = d.Position;
    font_ = d.Font;

    for (const ComponentDescription &c : d.Components) {
        if (c.Class == "TImage") {
            auto image = std::make_unique<TImage>(c.Name, *this);
            image->setBounds(c.Left, c.Top, c.Width, c.Height);
            image->setVisible(c.Visible);
            if (c.ClientAligned)
                clientImages_.push_back(image.get());
            components_.push_back(std::move(image));
        } else if (c.Class == "TTimer") {
            auto timer = std::make_unique<TTimer>(c.Name);
            TTimer &added = *timer;
            components_.push_back(std::move(timer));
            added.setInterval(c.Interval);
            added.OnTimer = handler(c.OnTimer);
            added.setEnabled(c.Enabled);
        } else {
            auto menu = std::make_unique<TMainMenu>(c.Name, *this);
            for (const MenuItemDescription &i : c.Items) {
                TMenuItem &item = menu->Add(i.Name);
                item.setCaption(i.Caption);
                item.setShortCut(i.ShortCut);
                item.setEnabled(i.Enabled);
                item.OnClick = handler(i.OnClick);
            }
            if (c.Name == d.Menu)
                menu_ = menu.get();
            components_.push_back(std::move(menu));
        }
    }

    OnCreate = handler(d.OnCreate);
    OnKeyDown = std::move(onKeyDown);
    OnKeyUp = std::move(onKeyUp);
    applyWindow();
    if (d.ClientWidth > 0)
        clientWidth_ = d.ClientWidth;
    if (d.ClientHeight > 0)
        clientHeight_ = d.ClientHeight;
    applyClientSize();
    alignClients();
}

void TForm::alignClients()
{
    for (TImage *image : clientImages_)
        image->setBounds(0, 0, clientWidth_, clientHeight_);
}

void TApplication::setTitle(std::string title)
{
    title_ = std::move(title);
    applyTitle();
}

void TApplication::setDesktopId(std::string id)
{
    desktopId_ = std::move(id);
    applyDesktopId();
}

TRect CentredFrame(int width, int height, const TRect &workArea)
{
    const int left =
        std::max(workArea.Left, workArea.Left + (workArea.Right - workArea.Left - width) / 2);
    const int top =
        std::max(workArea.Top, workArea.Top + (workArea.Bottom - workArea.Top - height) / 2);
    return {left, top, left + width, top + height};
}

std::optional<double> SaneScaleFactor(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Read in the classic locale, whatever the user's: a decimal point, never a comma. (Not
    // from_chars: the browser build's C++ library reads no floating point with it.)
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double factor = 0;
    in >> factor;
    if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(factor) ||
        factor < scale::Smallest || factor > scale::Largest)
        return std::nullopt;
    return factor;
}

void TApplication::ShowException(const std::exception &error)
{
    std::fprintf(stderr, "torvimo: %s\n", error.what());
    MessageDlg(error.what(), mtError, {mbOK}, 0);
}

} // namespace torvimo
