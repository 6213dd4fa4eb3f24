// The page side of the browser backend: the elements of the windows, their canvases and the
// message boxes. C++ holds each element by its number in TorvimoPage.elements.
var TorvimoPageLibrary = {
  $TorvimoPage: {
    elements: [null],
    boxes: [],
    add: function (element) {
      TorvimoPage.elements.push(element);
      return TorvimoPage.elements.length - 1;
    },
    make: function (tag, className, parent) {
      var element = document.createElement(tag);
      if (className) element.className = className;
      if (parent) parent.appendChild(element);
      return element;
    },
    dialog: function () {
      var box = document.getElementById('MessageDlg');
      if (box) return box;
      box = TorvimoPage.make('dialog', 'box', document.body);
      box.id = 'MessageDlg';
      box.setAttribute('role', 'alertdialog');
      box.setAttribute('aria-modal', 'true');
      box.setAttribute('aria-labelledby', 'MessageDlgTitle');
      box.setAttribute('aria-describedby', 'MessageDlgText');
      TorvimoPage.make('div', 'box-title', box).id = 'MessageDlgTitle';
      TorvimoPage.make('div', 'box-text', box).id = 'MessageDlgText';
      var buttons = TorvimoPage.make('div', 'box-buttons', box);
      var ok = TorvimoPage.make('button', '', buttons);
      ok.type = 'button';
      ok.textContent = 'OK';
      ok.addEventListener('click', function () { box.close(); });
      // Escape closes the box (the browser's cancel); Tab has nowhere else to go. Return
      // chooses OK wherever the focus is in the box: a click elsewhere on the page may
      // leave it on the box itself, and Firefox does not always press a focused button
      // for Return.
      box.addEventListener('keydown', function (event) {
        if (event.key === 'Tab') event.preventDefault();
        if (event.key === 'Enter') {
          event.preventDefault();
          box.close();
        }
      });
      box.addEventListener('click', function (event) {
        if (event.target !== ok && box.open) ok.focus();
      });
      box.addEventListener('close', function () {
        TorvimoPage.boxes.shift();
        _torvimo_message_box_closed();
        if (TorvimoPage.boxes.length) TorvimoPage.showBox();
      });
      return box;
    },
    showBox: function () {
      var box = TorvimoPage.dialog();
      var shown = TorvimoPage.boxes[0];
      box.querySelector('.box-title').textContent = shown.title;
      box.querySelector('.box-text').textContent = shown.text;
      box.showModal();
      box.querySelector('button').focus();
    }
  },

  torvimo_form_create: function () {
    var form = TorvimoPage.make('div', 'form', null);
    form.hidden = true;
    var element = TorvimoPage.add(form);
    TorvimoPage.add(TorvimoPage.make('div', 'menubar', form));
    TorvimoPage.add(TorvimoPage.make('div', 'client', form));
    document.body.prepend(form);
    return element;
  },

  torvimo_form_apply: function (form, caption, menuId, hasMenu, fontName, fontPixels) {
    var element = TorvimoPage.elements[form];
    var menuBar = TorvimoPage.elements[form + 1];
    element.setAttribute('aria-label', UTF8ToString(caption));
    menuBar.hidden = !hasMenu;
    if (hasMenu) {
      menuBar.id = UTF8ToString(menuId);
      menuBar.setAttribute('role', 'menubar');
    }
    var font = UTF8ToString(fontName);
    if (font) menuBar.style.fontFamily = JSON.stringify(font) + ', sans-serif';
    if (fontPixels > 0) menuBar.style.fontSize = fontPixels + 'px';
  },

  torvimo_form_client_size: function (form, width, height) {
    var element = TorvimoPage.elements[form];
    var client = TorvimoPage.elements[form + 2];
    element.style.width = width + 'px';
    client.style.height = height + 'px';
  },

  torvimo_menu_item_create: function (menuBar, id, item) {
    var entry = TorvimoPage.make('div', 'menuitem', TorvimoPage.elements[menuBar]);
    entry.id = UTF8ToString(id);
    entry.setAttribute('role', 'menuitem');
    entry.addEventListener('click', function () { _torvimo_menu_click(item); });
    return TorvimoPage.add(entry);
  },

  torvimo_menu_item_caption: function (item, text, accessIndex) {
    var entry = TorvimoPage.elements[item];
    entry.textContent = '';
    if (accessIndex < 0) {
      entry.textContent = UTF8ToString(text);
      return;
    }
    var before = UTF8ToString(text, accessIndex);
    var rest = UTF8ToString(text + accessIndex);
    var key = String.fromCodePoint(rest.codePointAt(0));
    entry.append(before);
    TorvimoPage.make('u', '', entry).textContent = key;
    entry.append(rest.slice(key.length));
    entry.setAttribute('aria-keyshortcuts', 'Alt+' + key.toUpperCase());
  },

  torvimo_menu_item_enabled: function (item, enabled) {
    var entry = TorvimoPage.elements[item];
    if (enabled) entry.removeAttribute('aria-disabled');
    else entry.setAttribute('aria-disabled', 'true');
  },

  torvimo_image_create: function (client, id) {
    var canvas = TorvimoPage.make('canvas', 'image', TorvimoPage.elements[client]);
    canvas.id = UTF8ToString(id);
    canvas.setAttribute('role', 'img');
    return TorvimoPage.add(canvas);
  },

  torvimo_image_bounds: function (image, left, top, width, height) {
    var style = TorvimoPage.elements[image].style;
    style.left = left + 'px';
    style.top = top + 'px';
    style.width = width + 'px';
    style.height = height + 'px';
  },

  torvimo_image_bitmap: function (image, width, height) {
    var canvas = TorvimoPage.elements[image];
    canvas.width = width;
    canvas.height = height;
    // Low latency: what is put on the canvas goes to the screen without a run of the page's
    // rendering for each frame, which costs the browser half as much again.
    canvas.context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  },

  torvimo_image_put: function (image, rgba, left, top, width, height) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    TorvimoPage.elements[image].context.putImageData(new ImageData(pixels, width, height), left, top);
  },

  torvimo_element_label: function (element, label) {
    var text = UTF8ToString(label);
    if (text) TorvimoPage.elements[element].setAttribute('aria-label', text);
    else TorvimoPage.elements[element].removeAttribute('aria-label');
  },

  torvimo_element_visible: function (element, visible) {
    TorvimoPage.elements[element].hidden = !visible;
  },

  torvimo_element_remove: function (element) {
    TorvimoPage.elements[element].remove();
  },

  torvimo_message_box: function (title, text) {
    TorvimoPage.boxes.push({
      title: UTF8ToString(title),
      text: UTF8ToString(text)
    });
    if (TorvimoPage.boxes.length === 1) TorvimoPage.showBox();
  },

  torvimo_message_box_ok: function () {
    var box = TorvimoPage.dialog();
    if (box.open) box.close();
  },

  // The page's controls hear it as an event: its detail is whether the command can be chosen.
  torvimo_command_enabled: function (enabled) {
    dispatchEvent(new CustomEvent('torvimocommand', { detail: !!enabled }));
  },

  torvimo_page_title: function (title) {
    document.title = UTF8ToString(title);
  },

  // The page's own scripts (the touch pad) reach the window through Module, as the gamepads
  // do: Module.hold(key, down) and Module.confirm().
  torvimo_page_ready: function () {
    Module.hold = _torvimo_input_hold;
    Module.confirm = _torvimo_input_confirm;
    var root = document.documentElement;
    if (root.dataset.state !== 'failed') root.dataset.state = 'ready';
  }
};

// Every function here stands on TorvimoPage.
autoAddDeps(TorvimoPageLibrary, '$TorvimoPage');
mergeInto(LibraryManager.library, TorvimoPageLibrary);
