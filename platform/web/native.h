// What the browser backend puts behind the components. Only the backend sees it. The page's
// elements live on the JavaScript side (page_library.js); C++ holds them by number.
#pragma once

#include "forms.h"
#include "web_rules.h"

#include <cstdint>
#include <vector>

namespace torvimo {

namespace web {

// A page element made by the page library, by its number there.
using Element = int;

} // namespace web

// The page library (page_library.js), linked into the program's script.
extern "C" {
// A window: its element, with the menu bar as the next number and the client area the one
// after; hidden until shown.
web::Element torvimo_form_create();
void torvimo_form_apply(web::Element form, const char *caption, const char *menuId, int hasMenu,
                        const char *fontName, int fontPixels);
void torvimo_form_client_size(web::Element form, int width, int height);

// A menu bar entry; a click on it calls torvimo_menu_click.
web::Element torvimo_menu_item_create(web::Element menuBar, const char *id, void *item);
// The caption as shown, with the access key's character (from accessIndex, in bytes of the
// UTF-8 text; -1 for none) underlined.
void torvimo_menu_item_caption(web::Element item, const char *text, int accessIndex);
void torvimo_menu_item_enabled(web::Element item, int enabled);

web::Element torvimo_image_create(web::Element client, const char *id);
void torvimo_image_bounds(web::Element image, int left, int top, int width, int height);
// Gives the image's canvas its bitmap size; from here on it shows what is put on it.
void torvimo_image_bitmap(web::Element image, int width, int height);
// Puts width x height pixels (bytes R, G, B, A) at (left, top) of the image's bitmap.
void torvimo_image_put(web::Element image, const std::uint32_t *rgba, int left, int top, int width,
                       int height);

// The name a screen reader gives an element; empty: its text or role names it.
void torvimo_element_label(web::Element element, const char *label);
void torvimo_element_visible(web::Element element, int visible);
void torvimo_element_remove(web::Element element);

// Shows a modal box in the page, or queues it behind the open one; each calls
// torvimo_message_box_closed when it closes. A line feed breaks the line.
void torvimo_message_box(const char *title, const char *text);
// Chooses the OK of the box on show.
void torvimo_message_box_ok();

// Tells the page's controls whether the window's default command can be chosen.
void torvimo_command_enabled(int enabled);
// Starts reading the browser's gamepads whenever one is connected (gamepad_library.js); each
// is handed to torvimo_pad_read, and torvimo_pad_change tells of one that came or went.
void torvimo_pads_watch();

// The page title and its state for whoever watches it: the window takes keys now, and the
// page's own controls (the touch pad) reach it.
void torvimo_page_title(const char *title);
void torvimo_page_ready();
}

class TMenuItem::Native
{
public:
    web::Element element = 0;
};

// The browser's repeating timer while the ticks keep to it, else a timeout for the next due
// time. A timeout set again at every tick costs the page a timer of the browser's making each
// tick; the repeating timer is made once, and the browser keeps its wake-ups on a grid of its
// own, which stays the timer's grid as long as each wake-up comes on time.
class TTimer::Native
{
public:
    long timeout = 0;
    long interval = 0;
    // The due time the browser's timer wakes for, and whether it is waking now.
    TickSchedule::Clock::time_point due;
    bool waking = false;
};

class TImage::Native
{
public:
    web::Element element = 0;
    // The pixels of one area at a time, in the page's order.
    std::vector<std::uint32_t> rgba;
};

class TForm::Native
{
public:
    web::Element element = 0;
    web::Element menuBar = 0;
    web::Element client = 0;
};

class TApplication::Native
{
};

} // namespace torvimo
