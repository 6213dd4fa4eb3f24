/*
 * Runs the toolkit-independent side of a window: its creation, its input and the application
 * around it. The add functions collect components, then created() applies the settings and size,
 * aligns the images and runs Loaded() and OnCreate. Key presses, menu clicks and Confirm() check
 * for an open message box first, and handlers go through RunHandler, which turns a std::exception
 * into an error box. A click on the default command comes back to the form, which presses the keys
 * in held_ once more.
 */
#include "forms.h"

#include "dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// Stops exceptions derived from std::exception; one of another type still reaches the caller.
void RunHandler(const std::function<void()> &handler)
{
    if (!handler)
        return;
    try {
        handler();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    }
}

void TMenuItem::Click()
{
    if (!enabled_ || MessageBoxOpen())
        return;
    RunHandler([this] {
        if (OnClick)
            OnClick(this);
    });
    menu_->form().clicked(*this);
}

void TForm::KeyDown(std::uint16_t key, TShiftState shift)
{
    if (key == 0 || MessageBoxOpen())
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
    if (key == 0 || MessageBoxOpen())
        return;
    RunHandler([&] {
        if (OnKeyUp)
            OnKeyUp(this, key, shift);
    });
}

void TForm::Hold(std::uint16_t key, bool down)
{
    // Noted before KeyDown and KeyUp test for a message box: a release during a box must still
    // clear the bit, or the key would be pressed again after the next default command. Codes from
    // 256 up are passed on but not remembered.
    if (key < held_.size())
        held_[key] = down;
    if (down)
        KeyDown(key, 0);
    else
        KeyUp(key, 0);
}

void TForm::Confirm()
{
    if (MessageBoxOpen())
        ChooseMessageBoxOK();
    else if (TMenuItem *command = DefaultCommand())
        command->Click();
}

TMenuItem *TForm::DefaultCommand() const
{
    if (!menu_)
        return nullptr;
    // Enabled or not, the first entry with a shortcut is the one; if it is disabled, Click() does
    // nothing and no later entry steps in.
    for (const auto &item : menu_->Items()) {
        if (item->ShortCut() != 0)
            return item.get();
    }
    return nullptr;
}

void TForm::clicked(const TMenuItem &item)
{
    if (&item != DefaultCommand())
        return;
    for (std::uint16_t key = 0; key < held_.size(); ++key) {
        if (held_[key])
            KeyDown(key, 0);
    }
}

void TForm::setWindow(std::string_view name, std::string_view caption, TBorderStyle borderStyle,
                      TBorderIcons borderIcons, TPosition position, const FontDescription &font)
{
    setName(std::string(name));
    caption_ = caption;
    borderStyle_ = borderStyle;
    borderIcons_ = borderIcons;
    position_ = position;
    font_ = {std::string(font.Name), font.Height};
}

TImage &TForm::addImage(std::string_view name, int left, int top, int width, int height,
                        bool clientAligned, bool visible)
{
    auto image = std::make_unique<TImage>(std::string(name), *this);
    image->setBounds(left, top, width, height);
    image->setVisible(visible);
    if (clientAligned)
        clientImages_.push_back(image.get());
    TImage &added = *image;
    components_.push_back(std::move(image));
    return added;
}

TTimer &TForm::addTimer(std::string_view name, int interval)
{
    auto timer = std::make_unique<TTimer>(std::string(name));
    TTimer &added = *timer;
    components_.push_back(std::move(timer));
    added.setInterval(interval);
    return added;
}

TMainMenu &TForm::addMainMenu(std::string_view name)
{
    auto menu = std::make_unique<TMainMenu>(std::string(name), *this);
    TMainMenu &added = *menu;
    components_.push_back(std::move(menu));
    return added;
}

void TForm::created(int clientWidth, int clientHeight)
{
    applyWindow();
    // A size of 0 in the description keeps the current one. The fields are set directly, so that
    // the window is sized once with both values.
    if (clientWidth > 0)
        clientWidth_ = clientWidth;
    if (clientHeight > 0)
        clientHeight_ = clientHeight;
    applyClientSize();
    alignClients();
    // Runs outside RunHandler, so an exception from Loaded() leaves Create(), while a
    // std::exception from OnCreate ends in an error box.
    Loaded();
    RunHandler([this] {
        if (OnCreate)
            OnCreate(this);
    });
}

void TForm::alignClients()
{
    for (TImage *image : clientImages_)
        image->setBounds(0, 0, clientWidth_, clientHeight_);
}

int TApplication::Run()
{
    TForm *main = MainForm();
    if (!main)
        return 1;
    main->Show();
    return run(*main);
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
    // A frame of 800 x 600 on a work area from (0, 0) to (1920, 1040) starts at (560, 220); one
    // 2000 wide would start at -40, which max() lifts to 0.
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
    // A decimal number with at most one point and an optional exponent, read by hand: the
    // same in every locale, and the browser build's C++ library reads no floating point with
    // from_chars.
    double mantissa = 0;
    // Counts the decimals as a power of ten: "1.25" gives mantissa 125 and divisor 100. A second
    // point or a leading sign is refused.
    double divisor = 1;
    bool point = false;
    bool digits = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            mantissa = mantissa * 10 + (c - '0');
            if (point)
                divisor *= 10;
        } else {
            return std::nullopt;
        }
    }
    int exponent = 0;
    if (i < text.size()) {
        int sign = 1;
        if (++i < text.size() && (text[i] == '+' || text[i] == '-'))
            sign = text[i++] == '-' ? -1 : 1;
        if (i == text.size())
            return std::nullopt;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            // The cap keeps a long exponent from overflowing the int; pow() already gives infinity
            // or 0 at 1000 and -1000.
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000);
        }
        exponent *= sign;
    }
    const double factor = mantissa / divisor * std::pow(10.0, exponent);
    // Zero times infinity, as in "0e999", is NaN, which would pass both range comparisons;
    // isfinite() refuses it.
    if (!digits || !std::isfinite(factor) || factor < scale::Smallest || factor > scale::Largest)
        return std::nullopt;
    return factor;
}

void TApplication::ShowException(const std::exception &error)
{
    std::fprintf(stderr, "torvimo: %s\n", error.what());
    MessageDlg(error.what(), mtError, {mbOK}, 0);
}

} // namespace torvimo
