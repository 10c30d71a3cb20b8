#!/usr/bin/python3
"""The page of `tbacq view` in a real headless chromium, against the simulated
cameras of the build.

Starts `tbacq view --listen 127.0.0.1:0`, reads the address it prints, and
drives the page as a person does: without the run's token the page shows only
a message that says to open the address tbacq printed; opening that address
leads on to the page, which loads with no script error; after open the frame
count rises and the canvas holds the simulator's test pattern, reduced to the
size the tile shows it (checked pixel by pixel against the area average of the
pattern, with the moving bar of the frame shown, so a blank or frozen image
fails), and at 1:1 the pattern itself, scrolled over the whole frame; the
horizontal mirror set in the panel mirrors the image and its read-back shows;
a value the module refuses shows the module's code beside its control; the
code view holds the change in all four forms. A second camera opened beside
the first streams at the same time, with its own pattern, panel and frame
count, and goes on when the first is closed; its Record button writes a
folder that replays through the module as a simulated camera, frame for
frame.

Usage: view_page_test.py --tbacq PATH [--screenshot FILE]
Exits 77 (skipped) when chromium, chromedriver or selenium is missing.
Chromium and chromedriver are found on PATH, or named by TBTEST_CHROMIUM and
TBTEST_CHROMEDRIVER; nothing is downloaded.
"""

import argparse
import json
import os
import queue
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from image_checks import axis_weights, decode_png, reduce_line  # noqa: E402 - the tests' own module, beside this folder

SKIP = 77


def find_tool(variable, *names):
    named = os.environ.get(variable)
    if named:
        return named if os.access(named, os.X_OK) else None
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


CHROMIUM = find_tool("TBTEST_CHROMIUM", "chromium", "chromium-browser")
CHROMEDRIVER = find_tool("TBTEST_CHROMEDRIVER", "chromedriver")
if not CHROMIUM or not CHROMEDRIVER:
    print("skipped: chromium or chromedriver not found (scripts/deps.sh browser installs them)")
    sys.exit(SKIP)
try:
    from selenium import webdriver
    from selenium.common.exceptions import ElementNotInteractableException, TimeoutException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("skipped: python3-selenium is missing (scripts/deps.sh browser installs it)")
    sys.exit(SKIP)


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


# --- the simulated cameras' patterns ------------------------------------------------

BAR_WIDTH = 16
COLOUR_CAMERA = "TB-U130C"                   # 1280 x 1024, colour sensor
MONO_CAMERA = "TB-G500M@ETH192.168.1.100"   # 2448 x 2048, mono sensor


def scene(x, y):
    """R, G, B of the colour camera's scene at (x, y): constant over each 2 x 2 cell."""
    cx, cy = x & ~1, y & ~1
    return cx & 0xFF, cy & 0xFF, (cx + cy) & 0xFF


def gray8(v):
    # 8-bit gray delivery caps 255 at 254.
    return 254 if v == 255 else v


def expected_pixel(camera, x, y, channels):
    """The pattern's pixel, away from the bar: the colour camera's scene (in gray its luminance), or the mono
    camera's (x + y) & 0xFF."""
    if camera == MONO_CAMERA:
        return (gray8((x + y) & 0xFF),) * 3
    r, g, b = scene(x, y)
    if channels == 3:
        return r, g, b
    return (gray8((77 * r + 150 * g + 29 * b + 128) >> 8),) * 3


def bar_pixel(channels):
    return (255, 255, 255) if channels == 3 else (254, 254, 254)


def is_bar(pixel):
    # White; 8-bit gray delivery caps 255 at 254.
    return all(v >= 254 for v in pixel[:3])


def frame_row(camera, y, width, channels, bar, mirrored):
    """Row y of a frame as the camera delivers it (RGB each pixel), with the white bar 16 columns wide at column
    `bar` of the sensor. (The bar stands at (8 n) mod width in the camera's frame n; the view's frame numbers count
    the frames it grabbed, which a slow build does not grab all of, so the tests find the bar in the image.)"""
    row = []
    for x in range(width):
        sensor_x = width - 1 - x if mirrored else x
        row.append(bar_pixel(channels) if bar <= sensor_x < bar + BAR_WIDTH else
                   expected_pixel(camera, sensor_x, y, channels))
    return row


def reduced_row(camera, frame_size, channels, bar, mirrored, shown_size, out_y):
    """Row out_y of the frame reduced to shown_size by area average (image_checks), as RGB."""
    width, height = frame_size
    lines, _ = axis_weights(height, shown_size[1])
    rows = {y: [v for pixel in frame_row(camera, y, width, channels, bar, mirrored) for v in pixel]
            for y, _ in lines[out_y]}
    rgba = reduce_line(rows, 3, 8, (0, 0, width, height), shown_size, out_y)
    return [tuple(rgba[i:i + 3]) for i in range(0, len(rgba), 4)]


READ_TILE = """
const canvas = document.getElementById('c' + arguments[0] + '-view-canvas');
if (!canvas || !canvas.width || !canvas.height || !canvas.dataset.frame) return null;
const context = canvas.getContext('2d', {willReadFrequently: true});
const rows = {};
for (const y of arguments[1]) {
  if (y >= 0 && y < canvas.height) rows[y] = Array.from(context.getImageData(0, y, canvas.width, 1).data);
}
const box = canvas.getBoundingClientRect();
return {frame: Number(canvas.dataset.frame), frameWidth: Number(canvas.dataset.frameWidth),
        frameHeight: Number(canvas.dataset.frameHeight), region: canvas.dataset.region.split(',').map(Number),
        width: canvas.width, height: canvas.height, cssWidth: box.width, cssHeight: box.height, rows: rows};
"""


def check_tile(camera, image, channels, mirrored):
    """Checks the sampled rows of a tile's canvas pixel by pixel: fitted, against the area average of the frame
    shown; at 1:1, against the frame's pixels in the region shown. The frame's first row is left out: it carries
    the frame number. The bar is found in the image (the first bar position that gives the row seen, tried from
    where its white columns are); a blank image, or one of another size or pattern, matches none. Returns the bar's
    column."""
    frame_size = (image["frameWidth"], image["frameHeight"])
    x0, y0, w, h = image["region"]
    one_to_one = (w, h) == (image["width"], image["height"])
    if not one_to_one:
        check((x0, y0, w, h) == (0, 0) + frame_size, "a fitted image shows the region %s" % image["region"])

    def expected(y, bar):
        if one_to_one:
            return frame_row(camera, y0 + y, frame_size[0], channels, bar, mirrored)[x0:x0 + w]
        return reduced_row(camera, frame_size, channels, bar, mirrored, (image["width"], image["height"]), y)

    rows = {int(y): [tuple(data[4 * x:4 * x + 3]) for x in range(image["width"])]
            for y, data in image["rows"].items() if int(y) + (y0 if one_to_one else 0) > 0}
    check(rows, "no row of the canvas to check")
    first = min(rows)
    whites = [x for x, pixel in enumerate(rows[first]) if is_bar(pixel)]
    scale = 1 if one_to_one else frame_size[0] / image["width"]
    guess = x0 + whites[0] * scale if whites else 0
    if mirrored and whites:
        guess = frame_size[0] - 1 - (x0 + (whites[-1] + 1) * scale)
    candidates = sorted(range(0, frame_size[0], 8), key=lambda bar: abs(bar - guess))
    bar = next((bar for bar in candidates[:12] + candidates[12:] if expected(first, bar) == rows[first]), None)
    check(bar is not None, "camera %s, frame %d shown %s at %d x %d of region %s, row %d: no bar position gives the "
          "row seen (first pixels %s, expected about %s)" %
          (camera, image["frame"], "1:1" if one_to_one else "fitted", image["width"], image["height"],
           image["region"], first, rows[first][:6], expected(first, candidates[0])[:6]))
    for y, shown in rows.items():
        want = expected(y, bar)
        wrong = [(x, shown[x], want[x]) for x in range(len(shown)) if shown[x] != want[x]]
        check(not wrong, "camera %s, frame %d shown %s at %d x %d of region %s, row %d: %d pixel(s) differ from the "
              "pattern with the bar at column %d (x, seen, expected): %s" %
              (camera, image["frame"], "1:1" if one_to_one else "fitted", image["width"], image["height"],
               image["region"], y, len(wrong), bar, wrong[:5]))
    return bar


# --- the run ------------------------------------------------------------------------


class ViewRun:
    """tbacq view started on a free loopback port; its address read from its output."""

    def __init__(self, tbacq, recordings):
        env = dict(os.environ)
        registry = os.path.join(os.path.dirname(tbacq), "talbrix-sim.reg")
        if os.path.exists(registry):
            env.setdefault("TALBRIX_REGISTRY", registry)
        self.env = env
        self.process = subprocess.Popen([tbacq, "view", "--listen", "127.0.0.1:0", "--recordings", recordings],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.output = []
        self.errors = []
        threading.Thread(target=self._read, args=(self.process.stdout, self.output, True), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, self.errors, False), daemon=True).start()
        self.url = None
        deadline = time.time() + 30
        while time.time() < deadline and self.url is None:
            try:
                line = self.lines.get(timeout=deadline - time.time())
            except queue.Empty:
                break
            if line is None:
                break
            found = re.search(r"http://127\.0\.0\.1:\d+/\S*", line)
            if found:
                self.url = found.group(0)
        if self.url is None:
            self.stop()
            raise Failure("tbacq view printed no address; output: %r, errors: %r" % (self.output, self.errors))

    def _read(self, stream, keep, forward):
        for line in stream:
            keep.append(line)
            if forward:
                self.lines.put(line)
        if forward:
            self.lines.put(None)

    def stop(self):
        """SIGTERM, as a service manager stops it; returns the exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise Failure("tbacq view did not stop within 20 s of SIGTERM")
        return self.process.returncode


def start_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,800",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
    # The page is laid out for 1280 x 800: make that the inner size, whatever the
    # window's frame takes.
    inner = driver.execute_script("return [window.innerWidth, window.innerHeight]")
    outer = driver.get_window_size()
    driver.set_window_size(outer["width"] + 1280 - inner[0], outer["height"] + 800 - inner[1])
    return driver


def script_errors(entries):
    """Entries of the browser log that are script errors. Failed requests the page
    expects (a refused value, a frame wait that timed out) come from the network
    and are not counted."""
    return [e for e in entries if e.get("source") in ("javascript", "console-api") and e.get("level") == "SEVERE"]


class PageTest:

    def __init__(self, driver, url, downloads, tbacq, env, recordings, work):
        self.driver = driver
        self.url = url
        self.downloads = downloads
        self.tbacq = tbacq
        self.env = env
        self.recordings = recordings
        self.work = work

    def wait(self, condition, text, timeout=15):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(lambda d: condition())
        except TimeoutException:
            raise Failure("waited %d s: %s" % (timeout, text))

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def type_into(self, element_id, keys):
        """Types into a control once it takes input: a slow build may still be
        laying out the panel or have the control disabled for a change in flight."""
        def typed():
            field = self.element(element_id)
            if not field.is_enabled():
                return False
            self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", field)
            try:
                # As a person does: into the field, all of its text selected,
                # and typed over (chromedriver's clear() may refuse a field it
                # has just scrolled to the edge of the panel).
                field.click()
                field.send_keys(Keys.CONTROL, "a")
                field.send_keys(keys)
            except ElementNotInteractableException:
                return False
            return True
        self.wait(typed, "%s to take input" % element_id)

    def text(self, element_id):
        return self.driver.execute_script("const e = document.getElementById(arguments[0]); "
                                          "return e ? e.textContent : null", element_id)

    def frame_count(self, camera):
        text = (self.text("c%d-frame-count" % camera) or "").strip()
        return int(text) if text.isdigit() else -1

    def read_tile(self, camera, rows=None):
        """The canvas of a tile: what it shows and the sampled rows (spread over it, the last ones included)."""
        if rows is None:
            height = self.driver.execute_script(
                "const c = document.getElementById(arguments[0]); return c ? c.height : 0", "c%d-view-canvas" % camera)
            rows = sorted({1, 2, 3, height // 4, height // 2, 3 * height // 4, height - 2, height - 1})
        return self.driver.execute_script(READ_TILE, camera, rows)

    def without_the_token_only_says_what_to_open(self):
        base = self.url.split("?", 1)[0]
        for address in (base, base + "?token=wrong"):
            self.driver.get(address)
            body = self.driver.find_element(By.TAG_NAME, "body")
            check("open the address tbacq printed" in body.text, "%s shows %r" % (address, body.text[:200]))
            check(not self.driver.find_elements(By.ID, "toolbar") and
                  not self.driver.find_elements(By.TAG_NAME, "script") and
                  len(self.driver.find_elements(By.CSS_SELECTOR, "body *")) == 1,
                  "%s shows more than the message" % address)
        self.driver.get_log("browser")  # the refused loads, as expected

    def loads_without_script_error(self):
        self.driver.get(self.url)
        # The printed address sets the cookie and leads on to the page
        # without the token in the address.
        base = self.url.split("?", 1)[0]
        check(self.driver.current_url == base, "the page's address is %r, not %r" % (self.driver.current_url, base))
        self.wait(lambda: len(Select(self.element("camera-select")).options) > 1, "the camera list")
        names = [o.get_attribute("value") for o in Select(self.element("camera-select")).options]
        check(COLOUR_CAMERA in names and MONO_CAMERA in names, "camera list %s lacks the simulated cameras" % names)
        # The open controls offer the module's value lists, its default chosen.
        for element_id, values, chosen in (("color-space-select", ["BGR24", "Gray"], "Gray"),
                                           ("bits-select", ["8", "10", "12"], "8")):
            self.wait(lambda: len(Select(self.element(element_id)).options) > 0, "the choices of %s" % element_id)
            select = Select(self.element(element_id))
            offered = [o.get_attribute("value") for o in select.options]
            check(offered == values, "%s offers %s, the module %s" % (element_id, offered, values))
            check(select.first_selected_option.get_attribute("value") == chosen,
                  "%s starts at %r, the module's default is %r" %
                  (element_id, select.first_selected_option.get_attribute("value"), chosen))
        check(self.text("camera-state") == "no camera open", "camera state %r" % self.text("camera-state"))
        time.sleep(1)  # the first requests
        entries = self.driver.get_log("browser")
        check(not [e for e in entries if e.get("level") == "SEVERE"], "browser log after load: %s" % entries)

    def open_camera(self, device, color_space, camera):
        """Opens a camera from the toolbar; it gets the lowest free ID, `camera`."""
        Select(self.element("camera-select")).select_by_value(device)
        Select(self.element("color-space-select")).select_by_value(color_space)
        Select(self.element("bits-select")).select_by_value("8")
        self.element("open-button").click()
        self.wait(lambda: self.driver.find_elements(By.ID, "c%d-close-button" % camera),
                  "camera %d to open (message: %r)" % (camera, self.text("message")))
        # The panel reads every value once after open; rows grow as they come in.
        self.select_side(camera)
        self.wait(lambda: self.driver.execute_script("""
            const shown = document.querySelectorAll('#c' + arguments[0] + '-param-list .param-value, ' +
                                                    '#c' + arguments[0] + '-param-list .param-readonly');
            return shown.length > 0 && [...shown].every((e) => e.textContent !== '');""", camera),
                  "the parameter panel of camera %d with all its values" % camera, timeout=30)

    def select_side(self, camera):
        self.element("c%d-tab" % camera).click()
        self.wait(lambda: self.element("c%d-side" % camera).is_displayed(), "the side panel of camera %d" % camera)

    def close_camera(self, camera):
        self.element("c%d-close-button" % camera).click()
        self.wait(lambda: not self.driver.find_elements(By.ID, "c%d-tile" % camera), "camera %d to close" % camera)

    def pattern_when_settled(self, camera, device, channels, mirrored, timeout=10):
        """The first canvas image that is the pattern (frames grabbed before a change may still be on their way);
        the last failure when none is. Returns the number of the frame shown and its bar's column."""
        deadline = time.time() + timeout
        while True:
            image = self.read_tile(camera)
            try:
                check(image is not None, "nothing drawn in the canvas of camera %d" % camera)
                return image["frame"], check_tile(device, image, channels, mirrored)
            except Failure:
                if time.time() > deadline:
                    raise
                time.sleep(0.2)

    def frames_rise_and_show_the_pattern(self, color_space, channels):
        self.open_camera(COLOUR_CAMERA, color_space, 0)
        first = self.wait(lambda: self.frame_count(0) > 0 and self.frame_count(0), "frame-count above 0")
        self.wait(lambda: self.frame_count(0) >= first + 5, "frame-count to rise from %d" % first)
        image = self.wait(lambda: self.read_tile(0), "an image in the canvas")
        check((image["frameWidth"], image["frameHeight"]) == (1280, 1024),
              "the frame is %d x %d, the camera's 1280 x 1024" % (image["frameWidth"], image["frameHeight"]))
        check(image["width"] < 1280 and image["width"] == round(image["cssWidth"]),
              "the fitted image is %d pixels wide, shown at %.0f" % (image["width"], image["cssWidth"]))
        number, bar = self.pattern_when_settled(0, COLOUR_CAMERA, channels, mirrored=False)
        # A later image: another frame, its bar moved on with it. A frozen image
        # fails here.
        self.wait(lambda: self.read_tile(0, [])["frame"] > number, "a newer frame in the canvas")
        later, later_bar = self.pattern_when_settled(0, COLOUR_CAMERA, channels, mirrored=False)
        check(later > number and later_bar != bar, "frame %d (bar at %d) shown after frame %d (bar at %d)" %
              (later, later_bar, number, bar))
        # The exact value under the cursor, from the camera's newest frame.
        ActionChains(self.driver).move_to_element_with_offset(self.element("c0-view-canvas"), -100, -50).perform()
        self.wait(lambda: re.search(r"x \d+, y \d+: ", self.text("c0-pixel-value")), "the pixel value under the cursor")
        readout = self.text("c0-pixel-value")
        found = re.fullmatch(r"x (\d+), y (\d+): (?:R (\d+), G (\d+), B (\d+)|gray (\d+))", readout.strip())
        check(found, "pixel readout %r" % readout)
        x, y = int(found.group(1)), int(found.group(2))
        # The cursor is 100 and 50 screen pixels left of and above the middle of
        # the fitted image: that is the image pixel the readout must name.
        box = self.driver.execute_script("return document.getElementById('c0-view-canvas').getBoundingClientRect()")
        near_x = (box["width"] / 2 - 100) * 1280 / box["width"]
        near_y = (box["height"] / 2 - 50) * 1024 / box["height"]
        check(abs(x - near_x) <= 3 and abs(y - near_y) <= 3, "the readout names pixel (%d, %d); the cursor is on "
              "(%.0f, %.0f)" % (x, y, near_x, near_y))
        value = tuple(int(v) for v in found.groups()[2:] if v is not None)
        check(len(value) == channels, "pixel readout %r for %d channel(s)" % (readout, channels))
        expected = expected_pixel(COLOUR_CAMERA, x, y, channels)[:channels]
        check(value == expected or is_bar(value * 3), "pixel (%d, %d) reads %s, the pattern has %s" %
              (x, y, value, expected))
        # The histogram of the frame is drawn.
        self.check_histogram(0, channels)

    def check_histogram(self, camera, channels):
        colours = self.driver.execute_script("""
            const c = document.getElementById('c' + arguments[0] + '-histogram');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let drawn = 0, coloured = 0;
            for (let i = 0; i < d.length; i += 4) {
              if (d[i + 3] === 0) continue;
              ++drawn;
              if (Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 30) ++coloured;
            }
            return [drawn, coloured];""", camera)
        check(colours[0] > 1000, "the histogram of camera %d is empty" % camera)
        check((colours[1] > 0) == (channels == 3), "histogram of %d channel(s): %d of %d drawn pixels coloured" %
              (channels, colours[1], colours[0]))

    def zoom_toggles_fit_and_one_to_one(self):
        """1:1: one image pixel a screen pixel, the frame's own values, scrolled over the whole frame."""
        fitted = self.read_tile(0, [])
        self.element("c0-zoom-button").click()

        def one_to_one():
            image = self.read_tile(0, [])
            return image and image["region"][2:] == [image["width"], image["height"]] and \
                image["cssWidth"] == image["width"] and image["region"][:2] == [0, 0] and image
        image = self.wait(one_to_one, "1:1 zoom")
        check(image["width"] < 1280 and image["height"] < 1024, "at 1:1 the tile shows %d x %d of the frame" %
              (image["width"], image["height"]))
        sizer = self.element("c0-sizer").size
        check((sizer["width"], sizer["height"]) == (1280, 1024), "at 1:1 the image scrolls over %s" % sizer)
        self.pattern_when_settled(0, COLOUR_CAMERA, 3, mirrored=False)
        # Scrolled to the bottom right corner: the last rows and columns, at 1:1.
        self.driver.execute_script("const v = document.getElementById('c0-viewport'); v.scrollLeft = 10000; "
                                   "v.scrollTop = 10000;")
        self.wait(lambda: (lambda i: i["region"][0] + i["region"][2] == 1280 and i["region"][1] + i["region"][3] == 1024)
                  (self.read_tile(0, [])), "the region shown to follow the scroll")
        self.pattern_when_settled(0, COLOUR_CAMERA, 3, mirrored=False)
        self.element("c0-zoom-button").click()
        self.wait(lambda: self.read_tile(0, [])["width"] == fitted["width"], "the image fitted again")

    def mirror_in_the_panel(self):
        self.select_side(0)
        Select(self.element("c0-param-horizontal_mirror_enable")).select_by_value("enable")
        self.wait(lambda: self.text("c0-param-horizontal_mirror_enable-value") == "enable",
                  "read-back 'enable' beside horizontal_mirror_enable (shown: %r, error: %r)" %
                  (self.text("c0-param-horizontal_mirror_enable-value"),
                   self.text("c0-param-horizontal_mirror_enable-error")))
        self.pattern_when_settled(0, COLOUR_CAMERA, 3, mirrored=True)
        check(self.text("c0-param-horizontal_mirror_enable-error") == "", "an error beside a value that was taken")

    def rotation_turns_the_image(self):
        Select(self.element("c0-param-rotate")).select_by_value("90")
        self.wait(lambda: self.text("c0-param-rotate-value") == "90", "read-back '90' beside rotate")
        self.wait(lambda: (lambda i: i and (i["frameWidth"], i["frameHeight"]) == (1024, 1280) and
                           i["height"] > i["width"])(self.read_tile(0, [])), "the frames turned to 1024 x 1280")
        Select(self.element("c0-param-rotate")).select_by_value("disable")
        self.wait(lambda: self.text("c0-param-rotate-value") == "disable", "read-back 'disable' beside rotate")
        self.pattern_when_settled(0, COLOUR_CAMERA, 3, mirrored=True)

    def refused_value_shows_the_module_error(self):
        # GPO0 is a number without a range: a text field; text is the wrong type.
        before = self.text("c0-param-GPO0-value")
        self.type_into("c0-param-GPO0", "high\n")
        self.wait(lambda: self.text("c0-param-GPO0-error"), "an error beside GPO0")
        error = self.text("c0-param-GPO0-error")
        check(re.match(r"^5325 \(.+\)$", error), "error beside GPO0 is %r, not the module's code and meaning" % error)
        self.wait(lambda: self.text("c0-param-GPO0-value") == before, "GPO0's read-back to stay %r (shown: %r)" %
                  (before, self.text("c0-param-GPO0-value")))
        # The camera is still usable: frames keep coming.
        count = self.frame_count(0)
        self.wait(lambda: self.frame_count(0) > count, "frames after the refused value")

    def snapshot_downloads_the_frame(self):
        self.element("c0-snapshot-button").click()

        def done():
            names = [n for n in os.listdir(self.downloads) if n.endswith(".png")]
            return names[0] if names else None

        name = self.wait(done, "the snapshot in the download folder")
        check(re.fullmatch(r"tbacq-frame-\d{6}\.png", name), "snapshot file name %r" % name)
        with open(os.path.join(self.downloads, name), "rb") as file:
            head = file.read(33)
        check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "the snapshot is not a PNG file")
        width, height = struct.unpack(">II", head[16:24])
        check((width, height, head[25]) == (1280, 1024, 2), "snapshot is %d x %d, colour type %d; expected an RGB "
              "frame of 1280 x 1024, in full" % (width, height, head[25]))

    def set_in_the_panel(self, camera, name, text, timeout=15):
        field = "c%d-param-%s" % (camera, name)
        self.type_into(field, text + "\n")
        self.wait(lambda: self.text(field + "-value") == text, "read-back %r beside %s (shown: %r)" %
                  (text, field, self.text(field + "-value")), timeout=timeout)

    def a_call_that_waits_for_the_grab_says_so(self):
        # On hardware trigger with no trigger coming, every grab lasts the
        # grab timeout; a call waits for the grab in progress to end.
        self.select_side(0)
        self.set_in_the_panel(0, "grab_timeout", "4000")
        self.set_in_the_panel(0, "trigger_mode", "2")
        self.set_in_the_panel(0, "gamma", "150", timeout=10)
        # Right after a call the camera starts a grab of the full 4 s: the
        # next call waits for it, and its row says so meanwhile.
        self.type_into("c0-param-gamma", "160\n")
        self.wait(lambda: "waiting for the camera" in self.text("c0-param-gamma-note"),
                  "the note that the call waits for the grab in progress", timeout=3)
        # The other camera streams on meanwhile.
        count = self.frame_count(1)
        self.wait(lambda: self.frame_count(1) > count, "camera 1 to stream while camera 0 waits for its trigger")
        self.wait(lambda: self.text("c0-param-gamma-value") == "160" and self.text("c0-param-gamma-note") == "",
                  "the call to end with the grab, and its note to go", timeout=10)
        self.set_in_the_panel(0, "trigger_mode", "0", timeout=10)

    def code_view_holds_the_change(self):
        self.select_side(0)
        self.wait(lambda: "set_framegrabber_param" in self.text("c0-code-hdevelop"),
                  "set_framegrabber_param in the code view")
        hdevelop = self.text("c0-code-hdevelop")
        check(re.search(r"^open_framegrabber \('Talbrix',.*'BGR24'", hdevelop, re.M),
              "no open_framegrabber line with the colour space in %r" % hdevelop)
        check(re.search(r"^set_framegrabber_param \(AcqHandle, 'horizontal_mirror_enable', 'enable'\)$", hdevelop, re.M),
              "no set line of the mirror in %r" % hdevelop)
        check("GPO0" not in hdevelop, "the refused change is in the code: %r" % hdevelop)
        script = self.text("c0-code-tbacq")
        check(re.search(r"^set horizontal_mirror_enable[ =]\"?enable\"?$", script, re.M),
              "no set line of the mirror in the tbacq script %r" % script)
        # The other forms, one tab each; the one shown is the one Copy takes.
        for language, line in (("python", "ha.set_framegrabber_param(acq_handle, 'horizontal_mirror_enable', 'enable')"),
                               ("csharp", 'HOperatorSet.SetFramegrabberParam(acqHandle, "horizontal_mirror_enable", '
                                          '"enable");'),
                               ("hdevelop", "set_framegrabber_param (AcqHandle, 'horizontal_mirror_enable', 'enable')")):
            self.driver.find_element(By.CSS_SELECTOR, "#c0-side .code-tab[data-lang='%s']" % language).click()
            pre = self.element("c0-code-" + language)
            self.wait(pre.is_displayed, "the %s code shown" % language)
            check(line in pre.text and sum(1 for e in self.driver.find_elements(By.CSS_SELECTOR, "#c0-side pre")
                                           if e.is_displayed()) == 1,
                  "the %s code: %r" % (language, pre.text))

    def second_camera_streams_beside_the_first(self):
        """The mono camera opened beside the colour one: both tiles' frames rise at once, each shows its own
        pattern, and each has its own panel."""
        self.open_camera(MONO_CAMERA, "Gray", 1)
        check(self.text("camera-state") == "2 cameras open", "camera state %r" % self.text("camera-state"))
        counts = (self.frame_count(0), self.frame_count(1))
        shown = (self.read_tile(0, [])["frame"], self.wait(lambda: self.read_tile(1, []), "camera 1's image")["frame"])
        self.wait(lambda: self.frame_count(0) >= counts[0] + 5 and self.frame_count(1) >= counts[1] + 5,
                  "frame counts of both cameras to rise from %s" % (counts,))
        self.wait(lambda: self.read_tile(0, [])["frame"] > shown[0] and self.read_tile(1, [])["frame"] > shown[1],
                  "newer frames in both canvases")
        image = self.read_tile(1, [])
        check((image["frameWidth"], image["frameHeight"]) == (2448, 2048) and image["width"] < 1000,
              "camera 1's frames are %d x %d, shown at %d x %d" % (image["frameWidth"], image["frameHeight"],
                                                                 image["width"], image["height"]))
        self.pattern_when_settled(1, MONO_CAMERA, 1, mirrored=False)
        self.pattern_when_settled(0, COLOUR_CAMERA, 3, mirrored=True)
        self.check_histogram(1, 1)
        # Each camera its own panel: the mirror is camera 0's alone.
        check(self.text("c1-param-horizontal_mirror_enable-value") == "disable" and
              self.text("c0-param-horizontal_mirror_enable-value") == "enable", "the mirror is not kept per camera")
        self.select_side(1)
        check(not self.element("c0-side").is_displayed(), "the side shows two cameras' panels at once")
        self.set_in_the_panel(1, "shutter", "20000")
        check(self.text("c0-param-shutter-value") != "20000", "a change of camera 1 showed on camera 0")
        self.select_side(0)

    def record_button_writes_a_replayable_folder(self):
        """Record 5 frames of camera 1 into a folder named on the page; the folder replays through the module as
        a simulated camera, each frame grabbed from it one of the recorded ones."""
        self.element("c1-record-button").click()
        self.wait(lambda: self.element("c1-record-folder").is_displayed(), "the record form")
        check(re.fullmatch(r"TB-G500M-ETH192\.168\.1\.100-\d{8}-\d{6}", self.element("c1-record-folder")
                           .get_attribute("value")), "the folder offered: %r" %
              self.element("c1-record-folder").get_attribute("value"))
        self.type_into("c1-record-folder", "../outside")
        self.type_into("c1-record-amount", "5")
        self.element("c1-record-start").click()
        self.wait(lambda: "starts with a letter" in self.text("c1-record-status"), "the refusal of '../outside'")
        check(not os.path.exists(os.path.join(self.recordings, "..", "outside")), "a recording went outside")
        self.type_into("c1-record-folder", "browser/run 1")
        self.element("c1-record-start").click()
        self.wait(lambda: self.element("c1-record-status").get_attribute("data-state") == "done",
                  "the recording to end (status: %r)" % self.text("c1-record-status"), timeout=60)
        folder = os.path.join(self.recordings, "browser", "run 1")
        status = self.text("c1-record-status")
        check(status.startswith("recorded 5 frames into " + folder) and
              "TBCAMSIM_CONFIG=" + os.path.join(folder, "camera.json") in status, "the result shown: %r" % status)
        check(not self.element("c1-record-form").is_displayed(), "the form stays after the start")
        recorded = {}
        for name in sorted(os.listdir(folder)):
            if name.endswith(".png"):
                with open(os.path.join(folder, name), "rb") as file:
                    recorded[name] = decode_png(file.read())
        check(sorted(recorded) == ["frame-%06d.png" % n for n in range(1, 6)], "the folder holds %s" %
              os.listdir(folder))
        with open(os.path.join(folder, "camera.json")) as file:
            camera = json.load(file)["cameras"][0]
        check(camera["friendly_name"] == "TB-G500M" and camera["mono"] is True and
              (camera["width"], camera["height"]) == (2448, 2048), "camera.json: %s" % camera)
        # Replayed through the module, as another run of tbacq sees it.
        replay_env = dict(self.env, TBCAMSIM_CONFIG=os.path.join(folder, "camera.json"))
        out = tempfile.mkdtemp(prefix="replay-", dir=self.work)
        run = subprocess.run([self.tbacq, "grab", "--device", MONO_CAMERA, "--count", "3", "--out", out],
                             capture_output=True, text=True, env=replay_env, timeout=120)
        check(run.returncode == 0, "grabbing from the recording failed: %s %s" % (run.stdout, run.stderr))
        grabbed = sorted(os.listdir(out))
        check(len(grabbed) == 3, "grabbed from the recording: %s" % grabbed)
        for name in grabbed:
            with open(os.path.join(out, name), "rb") as file:
                frame = decode_png(file.read())
            check(frame in recorded.values(), "the replayed frame %s is none of the recorded ones" % name)

    def closing_one_leaves_the_other_streaming(self):
        self.close_camera(0)
        check(self.text("camera-state") == "1 camera open", "camera state %r" % self.text("camera-state"))
        check(self.element("c1-side").is_displayed(), "the side did not move on to camera 1")
        count, shown = self.frame_count(1), self.read_tile(1, [])["frame"]
        self.wait(lambda: self.frame_count(1) > count + 3 and self.read_tile(1, [])["frame"] > shown,
                  "camera 1 to stream on after camera 0 was closed")
        self.pattern_when_settled(1, MONO_CAMERA, 1, mirrored=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tbacq", required=True)
    parser.add_argument("--screenshot", help="also write a screenshot of the page with two cameras open")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tbacq-view-page-")
    recordings = os.path.join(work, "recordings")
    run = ViewRun(args.tbacq, recordings)
    profile = tempfile.mkdtemp(prefix="tbacq-view-chromium-")
    downloads = tempfile.mkdtemp(prefix="tbacq-view-downloads-")
    driver = None
    steps = []
    try:
        driver = start_browser(profile, downloads)
        page = PageTest(driver, run.url, downloads, args.tbacq, run.env, recordings, work)
        steps = [
            ("without the token: only the message", page.without_the_token_only_says_what_to_open),
            ("page loads without script error", page.loads_without_script_error),
            ("gray: frames rise, pattern", lambda: page.frames_rise_and_show_the_pattern("Gray", 1)),
            ("close", lambda: page.close_camera(0)),
            ("colour: frames rise, pattern", lambda: page.frames_rise_and_show_the_pattern("BGR24", 3)),
            ("zoom: fit and 1:1", page.zoom_toggles_fit_and_one_to_one),
            ("horizontal mirror set in the panel", page.mirror_in_the_panel),
            ("rotation set in the panel", page.rotation_turns_the_image),
            ("refused value shows the module's error", page.refused_value_shows_the_module_error),
            ("snapshot downloads the frame", page.snapshot_downloads_the_frame),
            ("code view holds the change", page.code_view_holds_the_change),
            ("a second camera streams beside the first", page.second_camera_streams_beside_the_first),
            ("the Record button writes a folder that replays", page.record_button_writes_a_replayable_folder),
            ("a call that waits for the grab says so", page.a_call_that_waits_for_the_grab_says_so),
            ("closing one camera leaves the other streaming", page.closing_one_leaves_the_other_streaming),
        ]
        def screenshot():
            ActionChains(driver).move_to_element_with_offset(page.element("c0-view-canvas"), -60, -40).perform()
            page.wait(lambda: "R " in page.text("c0-pixel-value"), "the pixel value for the screenshot")
            # The panel scrolled to the changed parameter.
            driver.execute_script("document.getElementById('c0-param-horizontal_mirror_enable').closest('.param')"
                                  ".scrollIntoView({block: 'start'})")
            time.sleep(0.5)
            driver.save_screenshot(args.screenshot)

        if args.screenshot:
            # Of the session with both cameras streaming and the mirror set on
            # the colour one, before the trigger's changes.
            at = [name for name, _ in steps].index("a second camera streams beside the first") + 1
            steps.insert(at, ("screenshot " + args.screenshot, screenshot))
        for name, step in steps:
            step()
            errors = script_errors(driver.get_log("browser"))
            check(not errors, "script errors during '%s': %s" % (name, errors))
            print("ok:", name, flush=True)
        page.close_camera(1)
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        return 1
    except WebDriverException as failure:
        print("FAILED: the browser:", failure.msg, flush=True)
        return 1
    except Exception as failure:  # noqa: BLE001 - a malformed file, a lost connection: the test fails, tbacq stops
        print("FAILED: %r" % failure, flush=True)
        return 1
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(downloads, ignore_errors=True)
        code = run.stop()
        sys.stdout.write("".join("tbacq: " + line for line in run.errors))
    shutil.rmtree(work, ignore_errors=True)
    if code != 0:
        print("FAILED: tbacq view exited with %d after SIGTERM" % code)
        return 1
    if any("host allocation" in line for line in run.errors):
        print("FAILED: tbacq view left host allocations")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
