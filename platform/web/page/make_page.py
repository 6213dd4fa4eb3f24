#!/usr/bin/env python3
"""Writes the game's page into a folder.

  make_page.py served OUT GAME_JS  the page beside its files: index.html, page.css, page.js,
                                   pad.js, icon.png, the manifest and its icons; the game's
                                   script and .wasm are put there by the build
  make_page.py worker OUT          the page's worker, sw.js, which knows every other file of
                                   OUT by its digest: run once OUT holds the whole page
  make_page.py single OUT GAME_JS  one index.html that holds everything, for file://

Either way the page's Content-Security-Policy lets in its own scripts, style and pictures
alone, and WebAssembly compilation; the served page also its manifest and worker; the single
file names its inline scripts and style by their hashes.
"""
import base64
import hashlib
import html
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ICONS = HERE.parents[2] / 'res' / 'icons'
ICON = ICONS / 'torvimo-32.png'
# The manifest's icons, by their names in the page.
WEB_ICONS = {'icon-192.png': 'torvimo-192.png', 'icon-512.png': 'torvimo-512.png',
             'icon-maskable.png': 'torvimo-maskable-512.png'}


def lean(name, text=None):
    """A script or style sheet of this folder as the page gets it, which every visit downloads:
    without comments and spacing. Scripts go through terser (named by the TERSER variable)
    where there is one, which keeps the loader's old syntax for browsers that would read no
    other; without, only their comments go, which are whole lines of their own in these
    files."""
    text = (HERE / name).read_text() if text is None else text
    if name.endswith('.css'):
        text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
        text = re.sub(r'\s*([{};,>])\s*', r'\1', text).replace(';}', '}')
        return re.sub(r':\s+', ':', text).strip() + '\n'
    terser = os.environ.get('TERSER')
    if terser:
        ecma = '5' if name == 'page.js' else '2020'
        return subprocess.run([terser, '--compress', '--mangle', '--ecma', ecma],
                              input=text, capture_output=True, text=True, check=True).stdout
    lines = (line.strip() for line in text.splitlines())
    return ''.join(line + '\n' for line in lines if line and not line.startswith('//'))


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def page(csp, icon, style, scripts):
    text = (HERE / 'index.html.in').read_text()
    for key, value in (('@CSP@', html.escape(csp)), ('@ICON@', icon), ('@STYLE@', style),
                       ('@SCRIPTS@', scripts)):
        text = text.replace(key, value)
    return text


def served(out, game):
    for name in ('page.css', 'page.js', 'pad.js'):
        (out / name).write_text(lean(name))
    shutil.copyfile(HERE / 'manifest.webmanifest', out / 'manifest.webmanifest')
    shutil.copyfile(ICON, out / 'icon.png')
    for name, source in WEB_ICONS.items():
        shutil.copyfile(ICONS / source, out / name)
    csp = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
           "img-src 'self'; connect-src 'self'; manifest-src 'self'; worker-src 'self'; "
           "base-uri 'none'; form-action 'none'")
    # The game's script and .wasm start downloading with the page's own files, not one after
    # the other; the .wasm as the script's fetch will ask for it.
    wasm = game.with_suffix('.wasm').name
    preload = (f'<link rel="preload" href="{html.escape(game.name)}" as="script">\n'
               f'<link rel="preload" href="{html.escape(wasm)}" as="fetch" crossorigin>')
    return page(csp,
                '<link rel="icon" href="icon.png">\n'
                '<link rel="manifest" href="manifest.webmanifest">',
                '<link rel="stylesheet" href="page.css">\n' + preload,
                f'<script src="page.js" data-game="{html.escape(game.name)}" data-worker="sw.js">'
                '</script>\n<script src="pad.js"></script>')


def worker(out):
    # The manifest's icons are the browser's to fetch when it installs the page; the game
    # needs none of them to play.
    files = {path.name: hashlib.sha256(path.read_bytes()).hexdigest()[:16]
             for path in sorted(out.iterdir())
             if path.is_file() and path.name != 'sw.js' and path.name not in WEB_ICONS}
    listed = json.dumps(files, separators=(',', ':'), sort_keys=True)
    version = hashlib.sha256(listed.encode()).hexdigest()[:16]
    text = (HERE / 'sw.js.in').read_text().replace('@FILES@', listed)
    (out / 'sw.js').write_text(lean('sw.js', text.replace('@VERSION@', version)))


def single(game):
    style = lean('page.css')
    loader = lean('page.js')
    pad = lean('pad.js')
    program = game.read_text()
    if any('</script' in script.lower() for script in (loader, pad, program)):
        sys.exit('a script holds "</script": it cannot go inline')
    icon = base64.b64encode(ICON.read_bytes()).decode()
    csp = (f"default-src 'none'; script-src {digest(loader)} {digest(pad)} {digest(program)} "
           f"'wasm-unsafe-eval'; style-src {digest(style)}; img-src data:; base-uri 'none'; "
           "form-action 'none'")
    return page(csp, f'<link rel="icon" href="data:image/png;base64,{icon}">',
                f'<style>{style}</style>',
                f'<script>{loader}</script><script>{pad}</script><script>{program}</script>')


def main():
    mode, out = sys.argv[1], pathlib.Path(sys.argv[2])
    if mode == 'worker':
        worker(out)
        return
    game = pathlib.Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    text = served(out, game) if mode == 'served' else single(game)
    (out / 'index.html').write_text(text)


main()
