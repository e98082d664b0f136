"""The headless browser driver on small local pages, and the PNG reader its screenshots
go through. Not named test*.py: the browser tests need Chromium, so they run by hand or
in the browser stage; the PNG tests need nothing.

    python3 -B -m unittest -v tests/tools/replay/browser_selftest.py"""

import math
import os
import pathlib
import random
import signal
import struct
import sys
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))

import fixtures  # noqa: E402
from browser import NEEDS_CHROMIUM, Browser, BrowserError  # noqa: E402
from png_image import colour_counts, read_png  # noqa: E402

RED, BLUE = (255, 0, 0), (0, 0, 255)


# -- PNG files built by hand ----------------------------------------------------------

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(kind, row, previous, bpp):
    """A row as a PNG encoder writes it with the given filter."""
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        out.append((x - (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) % 256)
    return bytes(out)


def png_file(width, height, packed, colour=2, depth=8, interlace=0, parts=1):
    """A PNG with the given compressed image data, spread over parts IDAT chunks."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    cut = max(1, -(-len(packed) // parts))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + b"".join(chunk(b"IDAT", packed[i:i + cut]) for i in range(0, len(packed), cut))
            + chunk(b"IEND", b""))


def make_png(width, rows, colour=2, filters=(0,), **header):
    """A PNG of the given pixel rows, row y filtered with filters[y % len(filters)]."""
    bpp = 4 if colour == 6 else 3
    data, previous = b"", bytes(width * bpp)
    for y, row in enumerate(rows):
        data += filtered(filters[y % len(filters)], row, previous, bpp)
        previous = row
    return png_file(width, len(rows), zlib.compress(data), colour=colour, **header)


def noise_rows(width, height, bpp, seed):
    # Small values make the Paeth predictor's ties common, and the extremes make
    # every filter wrap around 256.
    rng = random.Random(seed)
    return [bytes(rng.choice((0, 1, 2, 3, 4, 127, 128, 254, 255, rng.randrange(256)))
                  for _ in range(width * bpp)) for _ in range(height)]


class PngTest(unittest.TestCase):
    def test_decodes_each_filter_and_colour_type(self):
        filterings = (("none", (0,), 1), ("sub", (1,), 1), ("up", (2,), 1),
                      ("average", (3,), 1), ("paeth", (4,), 1),
                      ("mixed rows", (4, 3, 2, 1, 0, 1), 1), ("split data", (4, 1), 3))
        for colour, bpp in ((2, 3), (6, 4)):
            for name, filters, parts in filterings:
                with self.subTest(name, colour=colour):
                    rows = noise_rows(7, 6, bpp, seed=name)
                    png = make_png(7, rows, colour=colour, filters=filters, parts=parts)
                    self.assertEqual(read_png(png), (7, 6, rows))

    def test_rejects_what_it_cannot_decode(self):
        rows = noise_rows(4, 3, 3, seed=1)
        good = make_png(4, rows, filters=(1,))
        idat = good.index(b"IDAT")
        cases = {
            "not a PNG": b"GIF89a" + good[6:],
            "16-bit": make_png(4, rows, depth=16),
            "greyscale": make_png(4, rows, colour=0),
            "palette": make_png(4, rows, colour=3),
            "interlaced": make_png(4, rows, interlace=1),
            "unknown row filter": png_file(4, 3, zlib.compress((b"\x05" + bytes(12)) * 3)),
            "rows of the wrong size": make_png(5, rows),
            "bad checksum": good[:idat + 6] + bytes([good[idat + 6] ^ 1]) + good[idat + 7:],
            "cut short": good[:-20],
            "damaged data": png_file(4, 3, b"not zlib"),
            "no header": good[:8] + chunk(b"IEND", b""),
            "no pixels": make_png(0, []),
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    read_png(data)

    def test_colour_counts_sample_a_grid_and_ignore_alpha(self):
        # 8 x 8, left half red and right half blue, each pixel a different alpha.
        rows = [b"".join(bytes((*(RED if x < 4 else BLUE), 8 * y + x)) for x in range(8))
                for y in range(8)]
        for step, expected in ((1, {RED: 32, BLUE: 32}), (3, {RED: 6, BLUE: 3}),
                               (4, {RED: 2, BLUE: 2})):
            with self.subTest(step=step):
                self.assertEqual(colour_counts(8, 8, rows, step), expected)


# -- the browser ----------------------------------------------------------------------

PAGES = {
    "plain.html": "<title>plain</title><p>nothing happens here</p>",
    "slow_load.html": """<title>slow</title><script>
        addEventListener('load', () => { const t = performance.now();
                                         while (performance.now() - t < 120) {} });
        </script>""",
    "keys.html": """<script>
        window.seen = [];
        for (const type of ['keydown', 'keyup'])
          addEventListener(type, e => seen.push([e.type, e.key, e.code, e.keyCode]));
        </script>""",
    "click.html": """<style>body { margin: 0; height: 4000px }
        button { position: absolute; width: 100px; height: 40px }</style>
        <button id=near style="left: 300px; top: 200px"></button>
        <button id=far style="left: 20px; top: 3000px"></button>
        <button id=hidden style="display: none"></button>
        <script>window.clicks = [];
        for (const b of document.querySelectorAll('button'))
          b.addEventListener('click', e => clicks.push([b.id, e.clientX, e.clientY, e.button,
                                                        e.detail]));
        </script>""",
    "halves.html": """<style>body { margin: 0; display: flex; height: 100vh }
        div { flex: 1 }</style>
        <div style="background: #f00"></div><div style="background: #00f"></div>""",
    "noisy.html": """<script>
        console.log('all is well'); console.warn('just a warning');
        console.error('bad thing', 42);
        setTimeout(() => { throw new Error('late failure'); }, 0);
        </script>""",
}


def live_leftovers(group, directory):
    """Processes still running in the process group or with the directory on their
    command line (chromium's crash handler leaves the group)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                state, _, pgrp = f.read().rsplit(")", 1)[1].split()[:3]
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        if state != "Z" and (int(pgrp) == group or directory.encode() in cmdline):
            found.append(int(pid))
    return found


def wait_until_gone(group, directory, timeout=5):
    deadline = time.monotonic() + timeout
    while live_leftovers(group, directory) and time.monotonic() < deadline:
        time.sleep(0.1)
    return live_leftovers(group, directory)


@NEEDS_CHROMIUM
class BrowserTest(unittest.TestCase):
    """One browser for all, as the tests only read what each page does."""

    @classmethod
    def setUpClass(cls):
        cls.dir = fixtures.temporary_directory(cls.addClassCleanup, "quorvex-pages-")
        for name, html in PAGES.items():
            with open(os.path.join(cls.dir, name), "w") as f:
                f.write(f"<!doctype html><html><body>{html}</body></html>")
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)

    def open(self, name):
        return self.browser.open(os.path.join(self.dir, name))

    def test_open_returns_the_time_until_the_load_event_ends(self):
        self.assertGreater(self.open("plain.html"), 0)
        self.assertEqual(self.browser.evaluate("document.title"), "plain")
        took = self.open("slow_load.html")
        self.assertEqual(self.browser.evaluate("document.title"), "slow")
        self.assertGreaterEqual(took, 120)
        # A jump within the page has no load of its own to wait for.
        start = time.monotonic()
        url = pathlib.Path(self.dir, "slow_load.html").as_uri() + "#later"
        self.assertEqual(self.browser.open(url), took)
        self.assertLess(time.monotonic() - start, 5)
        self.assertEqual(self.browser.evaluate("location.hash"), "#later")

    def test_open_refuses_missing_files_and_remote_pages(self):
        with self.assertRaisesRegex(BrowserError, "ERR_FILE_NOT_FOUND"):
            self.open("missing.html")
        for url in ("http://example.com/", "https://127.0.0.1/", "data:text/html,hi"):
            with self.subTest(url), self.assertRaises(ValueError):
                self.browser.open(url)

    def test_evaluate_returns_values(self):
        cases = [("1 + 2", 3), ("'a' + 'b'", "ab"),
                 ("[1, {x: null}, true]", [1, {"x": None}, True]), ("undefined", None),
                 ("new Promise(r => setTimeout(() => r(7), 20))", 7),
                 ("-0", -0.0), ("1 / 0", math.inf), ("2n ** 70n", 2 ** 70)]
        for expression, value in cases:
            with self.subTest(expression):
                got = self.browser.evaluate(expression)
                self.assertEqual((got, type(got)), (value, type(value)))
        self.assertTrue(math.isnan(self.browser.evaluate("0 / 0")))
        self.assertEqual(math.copysign(1, self.browser.evaluate("-0")), -1)

    def test_evaluate_raises_what_the_page_threw(self):
        before = len(self.browser.console_errors)
        for expression, text in (("throw new Error('nope')", "Error: nope"),
                                 ("Promise.reject(new TypeError('later'))", "TypeError: later"),
                                 ("no_such_name", "ReferenceError"),
                                 ("1 +", "SyntaxError")):
            with self.subTest(expression), self.assertRaisesRegex(BrowserError, text):
                self.browser.evaluate(expression)
        # Thrown back to the caller, so not also counted as the page's own errors.
        self.assertEqual(self.browser.console_errors[before:], [])

    def test_a_wait_times_out_and_the_browser_stays_usable(self):
        start = time.monotonic()
        with self.assertRaisesRegex(BrowserError, "Runtime.evaluate"):
            self.browser.evaluate("new Promise(() => {})", timeout=1)
        self.assertLess(time.monotonic() - start, 5)
        self.assertEqual(self.browser.evaluate("6 * 7"), 42)

    def test_press_reaches_the_keydown_listener(self):
        self.open("keys.html")
        for key, code, key_code in ((" ", "Space", 32), ("ArrowLeft", "ArrowLeft", 37),
                                    ("ArrowRight", "ArrowRight", 39), ("ArrowUp", "ArrowUp", 38),
                                    ("ArrowDown", "ArrowDown", 40), ("Home", "Home", 36),
                                    ("End", "End", 35), ("Enter", "Enter", 13),
                                    ("a", "KeyA", 65), ("7", "Digit7", 55)):
            with self.subTest(key):
                self.browser.evaluate("seen.length = 0")
                self.browser.press(key)
                self.assertEqual(self.browser.evaluate("seen"),
                                 [["keydown", key, code, key_code], ["keyup", key, code, key_code]])
        with self.assertRaises(ValueError):
            self.browser.press("NoSuchKey")

    def test_click_hits_the_centre_of_the_element(self):
        self.open("click.html")
        self.browser.click("#near")
        [[name, x, y, button, count]] = self.browser.evaluate("clicks")
        self.assertEqual((name, button, count), ("near", 0, 1))
        self.assertAlmostEqual(x, 350, delta=1)
        self.assertAlmostEqual(y, 220, delta=1)
        # Below the window: scrolled into view first.
        self.browser.click("#far")
        self.assertEqual(self.browser.evaluate("clicks.map(c => c[0])"), ["near", "far"])
        for selector, text in (("#missing", "no element"), ("#hidden", "no box"),
                               ("button[", "SyntaxError")):
            with self.subTest(selector), self.assertRaisesRegex(BrowserError, text):
                self.browser.click(selector)
        self.assertEqual(len(self.browser.evaluate("clicks")), 2)

    def test_screenshot_shows_the_page_at_the_window_size(self):
        self.open("halves.html")
        path = os.path.join(self.dir, "halves.png")
        png = self.browser.screenshot(path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), png)
        width, height, rows = read_png(png)
        self.assertEqual((width, height), (1280, 800))
        self.assertEqual(colour_counts(width, height, rows), {RED: 32000, BLUE: 32000})
        bpp = len(rows[0]) // width
        self.assertEqual((tuple(rows[400][:3]), tuple(rows[400][-bpp:][:3])), (RED, BLUE))

    def test_console_errors_and_uncaught_exceptions_are_collected(self):
        before = len(self.browser.console_errors)
        self.open("noisy.html")
        self.browser.evaluate("new Promise(r => setTimeout(r, 50))")
        errors = self.browser.console_errors[before:]
        self.assertEqual(len(errors), 2, errors)
        self.assertEqual(errors[0], "bad thing 42")
        self.assertIn("Error: late failure", errors[1])
        self.open("plain.html")
        self.assertEqual(self.browser.console_errors[before + 2:], [])


@NEEDS_CHROMIUM
class BrowserLifetimeTest(unittest.TestCase):
    def start(self, **size):
        browser = Browser(**size)
        self.addCleanup(browser.close)
        return browser, browser._proc.pid, browser._dir

    def test_close_ends_every_process_and_removes_the_files(self):
        browser, group, directory = self.start(width=320, height=240)
        self.assertEqual(browser.evaluate("[innerWidth, innerHeight]"), [320, 240])
        self.assertEqual(read_png(browser.screenshot())[:2], (320, 240))
        browser.close()
        self.assertFalse(os.path.exists(directory))
        self.assertEqual(wait_until_gone(group, directory), [])
        browser.close()
        with self.assertRaisesRegex(BrowserError, "closed"):
            browser.evaluate("1")

    def test_a_dead_browser_fails_fast_with_its_stderr(self):
        browser, group, directory = self.start()
        os.killpg(group, signal.SIGKILL)
        start = time.monotonic()
        with self.assertRaisesRegex(BrowserError, "(?s)Runtime.evaluate: chromium.*stderr"):
            browser.evaluate("1", timeout=20)
        self.assertLess(time.monotonic() - start, 5)
        browser.close()
        self.assertFalse(os.path.exists(directory))
        self.assertEqual(wait_until_gone(group, directory), [])


if __name__ == "__main__":
    unittest.main()
