#!/usr/bin/env python3
"""Writes the game's page into a folder.

  make_page.py served OUT GAME_JS  the page beside its files: index.html, page.css, page.js,
                                   icon.png; the game's script and .wasm are put there by the
                                   build
  make_page.py single OUT GAME_JS  one index.html that holds everything, for file://

Either way the page's Content-Security-Policy lets in its own script, style and picture
alone, and WebAssembly compilation; the single file names its inline script and style by
their hashes.
"""
import base64
import hashlib
import html
import pathlib
import shutil
import sys

HERE = pathlib.Path(__file__).resolve().parent
ICON = HERE.parents[2] / 'res' / 'icons' / 'torvimo-32.png'


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def page(csp, icon, style, scripts):
    text = (HERE / 'index.html.in').read_text()
    for key, value in (('@CSP@', html.escape(csp)), ('@ICON@', icon), ('@STYLE@', style),
                       ('@SCRIPTS@', scripts)):
        text = text.replace(key, value)
    return text


def served(out, game):
    for name in ('page.css', 'page.js'):
        shutil.copyfile(HERE / name, out / name)
    shutil.copyfile(ICON, out / 'icon.png')
    csp = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
           "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'")
    # The game's script and .wasm start downloading with the page's own files, not one after
    # the other; the .wasm as the script's fetch will ask for it.
    wasm = game.with_suffix('.wasm').name
    preload = (f'<link rel="preload" href="{html.escape(game.name)}" as="script">\n'
               f'<link rel="preload" href="{html.escape(wasm)}" as="fetch" crossorigin>')
    return page(csp, '<link rel="icon" href="icon.png">',
                '<link rel="stylesheet" href="page.css">\n' + preload,
                f'<script src="page.js" data-game="{html.escape(game.name)}"></script>')


def single(game):
    style = (HERE / 'page.css').read_text()
    loader = (HERE / 'page.js').read_text()
    program = game.read_text()
    if '</script' in program.lower() or '</script' in loader.lower():
        sys.exit('a script holds "</script": it cannot go inline')
    icon = base64.b64encode(ICON.read_bytes()).decode()
    csp = (f"default-src 'none'; script-src {digest(loader)} {digest(program)} "
           f"'wasm-unsafe-eval'; style-src {digest(style)}; img-src data:; base-uri 'none'; "
           "form-action 'none'")
    return page(csp, f'<link rel="icon" href="data:image/png;base64,{icon}">',
                f'<style>{style}</style>', f'<script>{loader}</script><script>{program}</script>')


def main():
    mode, out, game = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    text = served(out, game) if mode == 'served' else single(game)
    (out / 'index.html').write_text(text)


main()
