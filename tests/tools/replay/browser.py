"""Headless Chromium driven over the DevTools protocol on a pipe, for tests of pages
that must run in a real browser: load a local page, run script in it, press keys,
click, take screenshots and collect the errors it logged.

The pipe (fds 3 and 4 in the child, NUL-terminated JSON) avoids a debugging port,
so nothing listens on the network and no websocket client is needed."""

import base64
import collections
import fcntl
import json
import os
import pathlib
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest


class BrowserError(Exception):
    """Chromium failed, timed out, or the page threw."""


def find_chromium():
    """The path of the Chromium program, or None."""
    return shutil.which("chromium") or shutil.which("chromium-browser")


# For the test classes that drive the browser.
NEEDS_CHROMIUM = unittest.skipIf(
    find_chromium() is None, "Chromium is not installed (tools/install_dependencies.sh --browser)")


# Keeps the browser off the network and quiet: no updates, sync, metrics, crash
# uploads or lookups, and any host name other than the local one fails to resolve.
QUIET_FLAGS = [
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-domain-reliability",
    "--disable-client-side-phishing-detection",
    "--disable-breakpad",
    "--disable-crash-reporter",
    "--no-pings",
    "--no-proxy-server",
    "--metrics-recording-only",
    "--password-store=basic",
    "--mute-audio",
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost",
    "--disable-features=Translate,OptimizationHints,MediaRouter,"
    "DialMediaRouteProvider,AutofillServerCommunication,CertificateTransparencyComponentUpdater,"
    "InterestFeedContentSuggestions,CalculateNativeWinOcclusion",
]

# key -> (code, windowsVirtualKeyCode, text typed by it)
KEYS = {
    " ": ("Space", 32, " "),
    "Enter": ("Enter", 13, "\r"),
    "Escape": ("Escape", 27, ""),
    "Tab": ("Tab", 9, ""),
    "Backspace": ("Backspace", 8, ""),
    "PageUp": ("PageUp", 33, ""),
    "PageDown": ("PageDown", 34, ""),
    "End": ("End", 35, ""),
    "Home": ("Home", 36, ""),
    "ArrowLeft": ("ArrowLeft", 37, ""),
    "ArrowUp": ("ArrowUp", 38, ""),
    "ArrowRight": ("ArrowRight", 39, ""),
    "ArrowDown": ("ArrowDown", 40, ""),
}

# How long the page takes from navigation start to the end of its load event.
LOAD_TIME_JS = """(() => {
  const entry = performance.getEntriesByType('navigation')[0];
  if (entry) return entry.loadEventEnd > 0 ? entry.loadEventEnd - entry.startTime : null;
  const t = performance.timing;
  return t.loadEventEnd > 0 ? t.loadEventEnd - t.navigationStart : null;
})()"""

# The element's box in viewport coordinates, after scrolling it into view.
BOX_JS = """(() => {
  const element = document.querySelector(%s);
  if (!element) return null;
  element.scrollIntoView({block: 'nearest', inline: 'nearest'});
  const box = element.getBoundingClientRect();
  return [box.left, box.top, box.width, box.height];
})()"""

UNSERIALIZABLE = {"NaN": float("nan"), "Infinity": float("inf"),
                  "-Infinity": float("-inf"), "-0": -0.0}


def key_info(key):
    """(key, code, windowsVirtualKeyCode, text) for a key name or a letter or digit."""
    if key in KEYS:
        return (key,) + KEYS[key]
    if len(key) == 1 and key.isascii() and key.isalnum():
        code = ("Digit" if key.isdigit() else "Key") + key.upper()
        return key, code, ord(key.upper()), key
    raise ValueError(f"no key {key!r}")


def page_url(url):
    """A file:// URL for a local path or file URL; anything else would leave the machine."""
    if url.startswith("file://"):
        return url
    if "://" in url or url.startswith(("data:", "javascript:")):
        raise ValueError(f"only local files are opened, not {url!r}")
    return pathlib.Path(url).resolve().as_uri()


def from_remote(result):
    """The Python value of a Runtime.RemoteObject returned by value."""
    if "unserializableValue" in result:
        text = result["unserializableValue"]
        return UNSERIALIZABLE[text] if text in UNSERIALIZABLE else int(text.rstrip("n"))
    return result.get("value")


def exception_text(details):
    """What a page exception says, as the console would print it."""
    exception = details.get("exception") or {}
    return exception.get("description") or exception.get("value") or details.get("text", "")


def console_text(args):
    """A console call's arguments as one line."""
    return " ".join(str(a["value"]) if "value" in a else a.get("description", a.get("type", ""))
                    for a in args)


class Browser:
    """One headless Chromium with one page. Use as a context manager, or call close()."""

    def __init__(self, width=1280, height=800, timeout=30):
        program = find_chromium()
        if program is None:
            raise BrowserError("no chromium program found")
        self.width, self.height = width, height
        self._errors = []
        self._events = collections.deque(maxlen=1000)
        self._replies = {}
        self._buffer = b""
        self._next_id = 0
        self._session = None
        self._proc = self._stderr = self._to_browser = self._from_browser = None
        self._dir = tempfile.mkdtemp(prefix="quorvex-browser-")
        try:
            self._start(program)
            self._attach(timeout)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- process ------------------------------------------------------------------------

    def _start(self, program):
        args = [program, "--headless", "--no-sandbox", "--disable-gpu",
                "--remote-debugging-pipe", f"--user-data-dir={os.path.join(self._dir, 'profile')}",
                f"--window-size={self.width},{self.height}", "--force-device-scale-factor=1",
                "--hide-scrollbars", *QUIET_FLAGS, "about:blank"]
        self._stderr = open(os.path.join(self._dir, "stderr.log"), "w+b")
        to_child, self._to_browser = os.pipe()
        self._from_browser, from_child = os.pipe()
        # Lifted above 10 so that moving them onto 3 and 4 in the child clobbers nothing.
        child_in = fcntl.fcntl(to_child, fcntl.F_DUPFD_CLOEXEC, 10)
        child_out = fcntl.fcntl(from_child, fcntl.F_DUPFD_CLOEXEC, 10)
        for fd in (to_child, from_child):
            os.close(fd)

        def onto_3_and_4():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)

        # Chromium's crash handler and desktop settings write under the home directory
        # whatever the profile; they get the temporary one.
        env = dict(os.environ, HOME=self._dir, XDG_CONFIG_HOME=os.path.join(self._dir, "config"),
                   XDG_CACHE_HOME=os.path.join(self._dir, "cache"))
        try:
            self._proc = subprocess.Popen(
                args, stdin=subprocess.DEVNULL, stdout=self._stderr, stderr=self._stderr,
                env=env, pass_fds=(3, 4), preexec_fn=onto_3_and_4, start_new_session=True)
        finally:
            os.close(child_in)
            os.close(child_out)

    def close(self):
        """Stops the browser and all it started, and removes its files. Safe to repeat."""
        if self._proc is not None:
            self._stop()
            self._proc = None
        for name in ("_to_browser", "_from_browser"):
            if getattr(self, name) is not None:
                os.close(getattr(self, name))
                setattr(self, name, None)
        if self._stderr is not None:
            self._stderr.close()
            self._stderr = None
        if self._dir is not None:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None

    def _stop(self):
        # Browser.close lets chromium end its helpers; the kill catches whatever is left.
        if self._proc.poll() is None:
            try:
                self._send("Browser.close", {}, session=None)
                self._proc.wait(timeout=5)
            except (BrowserError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self._proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self._proc.wait()

    def _stderr_tail(self, lines=20):
        if self._stderr is None:
            return ""
        self._stderr.flush()
        with open(self._stderr.name, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        # Without a D-Bus in the container chromium complains about it at length,
        # which would bury the lines that tell what went wrong.
        return "\n".join([line for line in text.splitlines() if "dbus/" not in line][-lines:])

    def _fail(self, method, what):
        return BrowserError(f"{method}: {what}\n--- chromium stderr (tail) ---\n"
                            f"{self._stderr_tail()}")

    # -- protocol -----------------------------------------------------------------------

    def _send(self, method, params, session):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        try:
            while data:
                data = data[os.write(self._to_browser, data):]
        except OSError as e:
            raise self._fail(method, f"cannot write to chromium ({e})") from None
        return self._next_id

    def _call(self, method, params=None, timeout=20, session=True):
        """Sends a command (to the page unless session is false) and returns its result."""
        if self._proc is None:
            raise BrowserError(f"{method}: the browser is closed")
        ident = self._send(method, params or {}, self._session if session else None)
        self._wait(method, timeout, lambda: ident in self._replies)
        reply = self._replies.pop(ident)
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def _wait(self, method, timeout, done):
        deadline = time.monotonic() + timeout
        while not done():
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise self._fail(method, f"no answer within {timeout} s")
            self._receive(method, min(remaining, 1.0))

    def _receive(self, method, wait):
        """Takes in what chromium sent within wait seconds; false if nothing came."""
        ready, _, _ = select.select([self._from_browser], [], [], wait)
        if not ready:
            if self._proc.poll() is not None:
                raise self._fail(method, f"chromium exited with {self._proc.returncode}")
            return False
        chunk = os.read(self._from_browser, 1 << 20)
        if not chunk:
            raise self._fail(method, f"chromium closed its pipe (exit {self._proc.poll()})")
        *complete, self._buffer = (self._buffer + chunk).split(b"\0")
        for part in complete:
            message = json.loads(part)
            if "id" in message:
                self._replies[message["id"]] = message
            else:
                self._note(message)
        return True

    @property
    def console_errors(self):
        """The console errors and uncaught exceptions the page has had so far."""
        while self._proc is not None and self._receive("console_errors", 0):
            pass
        return list(self._errors)

    def _note(self, event):
        if event.get("sessionId") != self._session:
            return
        method, params = event["method"], event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            self._errors.append(console_text(params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            self._errors.append(exception_text(params.get("exceptionDetails", {})))
        else:
            self._events.append(method)

    def _wait_event(self, method, timeout):
        self._wait(method, timeout, lambda: method in self._events)
        self._events.remove(method)

    def _attach(self, timeout):
        self._call("Target.setDiscoverTargets", {"discover": True}, timeout, session=None)
        target = self._page_target(timeout)
        result = self._call("Target.attachToTarget", {"targetId": target, "flatten": True},
                            timeout, session=None)
        self._session = result["sessionId"]
        for domain in ("Page", "Runtime"):
            self._call(f"{domain}.enable", timeout=timeout)
        # The window's size includes room for browser controls even when headless,
        # so the page would get less than asked for.
        self._call("Emulation.setDeviceMetricsOverride", {
            "width": self.width, "height": self.height, "deviceScaleFactor": 1,
            "mobile": False}, timeout)

    def _page_target(self, timeout):
        """The id of the page the browser opened at start, or of a new one."""
        deadline = time.monotonic() + min(timeout, 5)
        while time.monotonic() < deadline:
            targets = self._call("Target.getTargets", timeout=timeout, session=None)
            pages = [t["targetId"] for t in targets["targetInfos"] if t["type"] == "page"]
            if pages:
                return pages[0]
            time.sleep(0.05)
        created = self._call("Target.createTarget", {"url": "about:blank"}, timeout, session=None)
        return created["targetId"]

    # -- page ---------------------------------------------------------------------------

    def open(self, url, timeout=20):
        """Loads a local page (file:// URL or path); returns its load time in milliseconds
        as the page measured it, from navigation start to the end of the load event."""
        self._events.clear()
        result = self._call("Page.navigate", {"url": page_url(url)}, timeout)
        if result.get("errorText"):
            raise BrowserError(f"Page.navigate: {url}: {result['errorText']}")
        if "loaderId" in result:  # a jump within the same document loads nothing
            self._wait_event("Page.loadEventFired", timeout)
        deadline = time.monotonic() + timeout
        while True:
            took = self.evaluate(LOAD_TIME_JS, timeout)
            if took is not None:
                return took
            if time.monotonic() > deadline:
                raise self._fail("open", "the page never finished its load event")
            time.sleep(0.01)

    def evaluate(self, expression, timeout=20):
        """The value of a script expression in the page, promises awaited."""
        result = self._call("Runtime.evaluate", {
            "expression": expression, "returnByValue": True, "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise BrowserError(exception_text(result["exceptionDetails"]))
        return from_remote(result["result"])

    def press(self, key):
        """Presses and releases a key as a user would, e.g. ' ', 'ArrowLeft', 'Home', 'a'."""
        key, code, vk, text = key_info(key)
        common = {"key": key, "code": code, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk}
        down = {"type": "keyDown", "text": text, "unmodifiedText": text} if text else \
            {"type": "rawKeyDown"}
        self._call("Input.dispatchKeyEvent", {**common, **down})
        self._call("Input.dispatchKeyEvent", {**common, "type": "keyUp"})

    def click(self, selector):
        """Clicks the centre of the first element matching a CSS selector."""
        box = self.evaluate(BOX_JS % json.dumps(selector))
        if box is None:
            raise BrowserError(f"click: no element matches {selector!r}")
        left, top, width, height = box
        if width <= 0 or height <= 0:
            raise BrowserError(f"click: {selector!r} has no box to click")
        point = {"x": left + width / 2, "y": top + height / 2}
        self._call("Input.dispatchMouseEvent", {"type": "mouseMoved", **point})
        for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
            self._call("Input.dispatchMouseEvent", {
                "type": kind, **point, "button": "left", "buttons": buttons, "clickCount": 1})

    def screenshot(self, path=None):
        """The visible page as PNG bytes, also written to path when given."""
        data = base64.b64decode(self._call("Page.captureScreenshot", {"format": "png"})["data"])
        if path is not None:
            with open(path, "wb") as f:
                f.write(data)
        return data
