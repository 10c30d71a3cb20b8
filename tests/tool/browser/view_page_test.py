#!/usr/bin/python3
"""The page of `tbacq view` in a real headless chromium, against the simulated
cameras of the build.

Starts `tbacq view --listen 127.0.0.1:0`, reads the address it prints, and
drives the page as a person does: the page loads with no script error; after
open the frame count rises and the canvas holds the simulator's test pattern
(checked pixel by pixel, with the moving bar and the frame number, so a blank
or frozen image fails); the horizontal mirror set in the panel mirrors the
image and its read-back shows; a value the module refuses shows the module's
code beside its control; the code view holds the change.

Usage: view_page_test.py --tbacq PATH [--screenshot FILE]
Exits 77 (skipped) when chromium, chromedriver or selenium is missing.
Chromium and chromedriver are found on PATH, or named by TBTEST_CHROMIUM and
TBTEST_CHROMEDRIVER; nothing is downloaded.
"""

import argparse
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
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("skipped: python3-selenium is missing (scripts/deps.sh browser installs it)")
    sys.exit(SKIP)


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


# --- the simulated camera's pattern ------------------------------------------------

BAR_WIDTH = 16


def scene(x, y):
    """R, G, B of the colour camera's scene at (x, y): constant over each 2 x 2 cell."""
    cx, cy = x & ~1, y & ~1
    return cx & 0xFF, cy & 0xFF, (cx + cy) & 0xFF


def expected_pixel(x, y, channels):
    r, g, b = scene(x, y)
    if channels == 3:
        return r, g, b
    v = (77 * r + 150 * g + 29 * b + 128) >> 8
    return v, v, v


def is_bar(pixel):
    # White; 8-bit gray delivery caps 255 at 254.
    return all(v >= 254 for v in pixel[:3])


def frame_number_of(head):
    """The frame number the camera writes into the first four pixels of its first row."""
    return sum(head[4 * k] << (8 * k) for k in range(4))


def shown_frame_number(image):
    return frame_number_of(image["head"])


def check_pattern(image, channels, mirrored):
    """Checks every pixel of the sampled rows: the white bar where the frame
    number written into the image puts it, the pattern everywhere else. Returns
    (frame number, bar start in camera columns). Every format arrives upright:
    image row y is the camera's row y."""
    width = image["width"]
    number = shown_frame_number(image)
    bar = (8 * number) % width
    for y_text, row in image["rows"].items():
        sensor_y = int(y_text)
        wrong = []
        for x in range(width):
            pixel = tuple(row[4 * x:4 * x + 3])
            sensor_x = width - 1 - x if mirrored else x
            if bar <= sensor_x < bar + BAR_WIDTH:
                if not is_bar(pixel):
                    wrong.append((x, pixel, "white"))
            elif pixel != expected_pixel(sensor_x, sensor_y, channels):
                wrong.append((x, pixel, expected_pixel(sensor_x, sensor_y, channels)))
        check(not wrong, "frame %d, row %d: %d pixel(s) differ from the pattern with the bar at column %d "
              "(x, seen, expected): %s" % (number, sensor_y, len(wrong), bar, wrong[:5]))
    return number, bar


READ_CANVAS = """
const canvas = document.getElementById('view-canvas');
if (!canvas.width || !canvas.height) return null;
const context = canvas.getContext('2d', {willReadFrequently: true});
const rows = {};
for (const y of arguments[0]) {
  if (y < canvas.height) rows[y] = Array.from(context.getImageData(0, y, canvas.width, 1).data);
}
return {width: canvas.width, height: canvas.height, rows: rows,
        head: Array.from(context.getImageData(0, 0, 4, 1).data)};
"""

# Rows of the 1280 x 1024 frame checked pixel by pixel, the first left out: it
# carries the frame number.
SAMPLE_ROWS = [1, 2, 3, 127, 254, 511, 700, 1021, 1022, 1023]


# --- the run ------------------------------------------------------------------------


class ViewRun:
    """tbacq view started on a free loopback port; its address read from its output."""

    def __init__(self, tbacq):
        env = dict(os.environ)
        registry = os.path.join(os.path.dirname(tbacq), "talbrix-sim.reg")
        if os.path.exists(registry):
            env.setdefault("TALBRIX_REGISTRY", registry)
        self.process = subprocess.Popen([tbacq, "view", "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)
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

    def __init__(self, driver, url, downloads):
        self.driver = driver
        self.url = url
        self.downloads = downloads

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
                field.clear()
                field.send_keys(keys)
            except ElementNotInteractableException:
                return False
            return True
        self.wait(typed, "%s to take input" % element_id)

    def text(self, element_id):
        return self.driver.execute_script("return document.getElementById(arguments[0]).textContent", element_id)

    def frame_count(self):
        text = self.text("frame-count").strip()
        return int(text) if text.isdigit() else -1

    def read_canvas(self):
        return self.driver.execute_script(READ_CANVAS, SAMPLE_ROWS)

    def loads_without_script_error(self):
        self.driver.get(self.url)
        self.wait(lambda: len(Select(self.element("camera-select")).options) > 1, "the camera list")
        names = [o.get_attribute("value") for o in Select(self.element("camera-select")).options]
        check("TB-U130C" in names, "camera list %s lacks TB-U130C" % names)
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
        time.sleep(1)  # the first statistics polls
        entries = self.driver.get_log("browser")
        check(not [e for e in entries if e.get("level") == "SEVERE"], "browser log after load: %s" % entries)

    def open_camera(self, color_space):
        Select(self.element("camera-select")).select_by_value("TB-U130C")
        Select(self.element("color-space-select")).select_by_value(color_space)
        Select(self.element("bits-select")).select_by_value("8")
        self.element("open-button").click()
        self.wait(lambda: self.element("close-button").is_enabled(), "the camera to open (message: %r)" %
                  self.text("message"))
        # The panel reads every value once after open; rows grow as they come in.
        self.wait(lambda: self.driver.execute_script("""
            const shown = document.querySelectorAll('#param-list .param-value, #param-list .param-readonly');
            return shown.length > 0 && [...shown].every((e) => e.textContent !== '');"""),
                  "the parameter panel with all its values", timeout=30)

    def close_camera(self):
        self.element("close-button").click()
        self.wait(lambda: self.element("open-button").is_enabled(), "the camera to close")

    def pattern_when_settled(self, channels, mirrored, timeout=10):
        """The first canvas image that is the pattern (frames grabbed before a change
        may still be on their way); the last failure when none is."""
        deadline = time.time() + timeout
        while True:
            image = self.read_canvas()
            try:
                check(image is not None, "nothing drawn in the canvas")
                check((image["width"], image["height"]) == (1280, 1024),
                      "canvas is %d x %d, the camera 1280 x 1024" % (image["width"], image["height"]))
                return check_pattern(image, channels, mirrored)
            except Failure:
                if time.time() > deadline:
                    raise
                time.sleep(0.2)

    def frames_rise_and_show_the_pattern(self, color_space, channels):
        self.open_camera(color_space)
        first = self.wait(lambda: self.frame_count() > 0 and self.frame_count(), "frame-count above 0")
        self.wait(lambda: self.frame_count() >= first + 5, "frame-count to rise from %d" % first)
        number, _ = self.pattern_when_settled(channels, mirrored=False)
        # A later image: another frame, its bar moved on with it. A frozen image
        # fails here.
        self.wait(lambda: shown_frame_number(self.read_canvas()) > number, "a newer frame in the canvas")
        later, _ = self.pattern_when_settled(channels, mirrored=False)
        check(later > number, "frame %d shown after frame %d" % (later, number))
        # The exact value under the cursor, from the camera's newest frame.
        ActionChains(self.driver).move_to_element_with_offset(self.element("view-canvas"), -100, -50).perform()
        self.wait(lambda: re.search(r"x \d+, y \d+: ", self.text("pixel-value")), "the pixel value under the cursor")
        readout = self.text("pixel-value")
        found = re.fullmatch(r"x (\d+), y (\d+): (?:R (\d+), G (\d+), B (\d+)|gray (\d+))", readout.strip())
        check(found, "pixel readout %r" % readout)
        x, y = int(found.group(1)), int(found.group(2))
        # The cursor is 100 and 50 screen pixels left of and above the middle of
        # the fitted image: that is the image pixel the readout must name.
        box = self.driver.execute_script("return document.getElementById('view-canvas').getBoundingClientRect()")
        near_x = (box["width"] / 2 - 100) * 1280 / box["width"]
        near_y = (box["height"] / 2 - 50) * 1024 / box["height"]
        check(abs(x - near_x) <= 3 and abs(y - near_y) <= 3, "the readout names pixel (%d, %d); the cursor is on "
              "(%.0f, %.0f)" % (x, y, near_x, near_y))
        value = tuple(int(v) for v in found.groups()[2:] if v is not None)
        check(len(value) == channels, "pixel readout %r for %d channel(s)" % (readout, channels))
        expected = expected_pixel(x, y, channels)[:channels]
        check(value == expected or is_bar(value * 3), "pixel (%d, %d) reads %s, the pattern has %s" %
              (x, y, value, expected))
        # The histogram of the frame is drawn.
        self.check_histogram(channels)

    def check_histogram(self, channels):
        colours = self.driver.execute_script("""
            const c = document.getElementById('histogram');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let drawn = 0, coloured = 0;
            for (let i = 0; i < d.length; i += 4) {
              if (d[i + 3] === 0) continue;
              ++drawn;
              if (Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 30) ++coloured;
            }
            return [drawn, coloured];""")
        check(colours[0] > 1000, "the histogram is empty")
        check((colours[1] > 0) == (channels == 3), "histogram of %d channel(s): %d of %d drawn pixels coloured" %
              (channels, colours[1], colours[0]))

    def zoom_toggles_fit_and_one_to_one(self):
        canvas = self.element("view-canvas")
        fitted = canvas.size["width"]
        check(fitted < 1280, "the fitted image is %d pixels wide in a 1280 pixel window" % fitted)
        self.element("zoom-button").click()
        self.wait(lambda: canvas.size["width"] == 1280 and canvas.size["height"] == 1024, "1:1 zoom")
        self.element("zoom-button").click()
        self.wait(lambda: canvas.size["width"] == fitted, "the image fitted again")

    def mirror_in_the_panel(self):
        Select(self.element("param-horizontal_mirror_enable")).select_by_value("enable")
        self.wait(lambda: self.text("param-horizontal_mirror_enable-value") == "enable",
                  "read-back 'enable' beside horizontal_mirror_enable (shown: %r, error: %r)" %
                  (self.text("param-horizontal_mirror_enable-value"), self.text("param-horizontal_mirror_enable-error")))
        self.pattern_when_settled(3, mirrored=True)
        check(self.text("param-horizontal_mirror_enable-error") == "", "an error beside a value that was taken")

    def rotation_turns_the_image(self):
        Select(self.element("param-rotate")).select_by_value("90")
        self.wait(lambda: self.text("param-rotate-value") == "90", "read-back '90' beside rotate")
        self.wait(lambda: (self.read_canvas() or {}).get("width") == 1024 and self.read_canvas()["height"] == 1280,
                  "the canvas turned to 1024 x 1280")
        Select(self.element("param-rotate")).select_by_value("disable")
        self.wait(lambda: self.text("param-rotate-value") == "disable", "read-back 'disable' beside rotate")
        self.pattern_when_settled(3, mirrored=True)

    def refused_value_shows_the_module_error(self):
        # GPO0 is a number without a range: a text field; text is the wrong type.
        before = self.text("param-GPO0-value")
        self.type_into("param-GPO0", "high\n")
        self.wait(lambda: self.text("param-GPO0-error"), "an error beside GPO0")
        error = self.text("param-GPO0-error")
        check(re.match(r"^5325 \(.+\)$", error), "error beside GPO0 is %r, not the module's code and meaning" % error)
        self.wait(lambda: self.text("param-GPO0-value") == before, "GPO0's read-back to stay %r (shown: %r)" %
                  (before, self.text("param-GPO0-value")))
        # The camera is still usable: frames keep coming.
        count = self.frame_count()
        self.wait(lambda: self.frame_count() > count, "frames after the refused value")

    def snapshot_downloads_the_frame(self):
        self.element("snapshot-button").click()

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
              "frame of 1280 x 1024" % (width, height, head[25]))

    def code_view_holds_the_change(self):
        self.wait(lambda: "set_framegrabber_param" in self.text("code-hdevelop"), "set_framegrabber_param in the code view")
        hdevelop = self.text("code-hdevelop")
        check(re.search(r"^open_framegrabber \('Talbrix',.*'BGR24'", hdevelop, re.M),
              "no open_framegrabber line with the colour space in %r" % hdevelop)
        check(re.search(r"^set_framegrabber_param \(AcqHandle, 'horizontal_mirror_enable', 'enable'\)$", hdevelop, re.M),
              "no set line of the mirror in %r" % hdevelop)
        check("GPO0" not in hdevelop, "the refused change is in the code: %r" % hdevelop)
        script = self.text("code-tbacq")
        check(re.search(r"^set horizontal_mirror_enable[ =]\"?enable\"?$", script, re.M),
              "no set line of the mirror in the tbacq script %r" % script)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tbacq", required=True)
    parser.add_argument("--screenshot", help="also write a screenshot of the page with the colour camera open")
    args = parser.parse_args()

    run = ViewRun(args.tbacq)
    profile = tempfile.mkdtemp(prefix="tbacq-view-chromium-")
    downloads = tempfile.mkdtemp(prefix="tbacq-view-downloads-")
    driver = None
    steps = []
    try:
        driver = start_browser(profile, downloads)
        page = PageTest(driver, run.url, downloads)
        steps = [
            ("page loads without script error", page.loads_without_script_error),
            ("gray: frames rise, pattern", lambda: page.frames_rise_and_show_the_pattern("Gray", 1)),
            ("close", page.close_camera),
            ("colour: frames rise, pattern", lambda: page.frames_rise_and_show_the_pattern("BGR24", 3)),
            ("zoom: fit and 1:1", page.zoom_toggles_fit_and_one_to_one),
            ("horizontal mirror set in the panel", page.mirror_in_the_panel),
            ("rotation set in the panel", page.rotation_turns_the_image),
            ("refused value shows the module's error", page.refused_value_shows_the_module_error),
            ("snapshot downloads the frame", page.snapshot_downloads_the_frame),
            ("code view holds the change", page.code_view_holds_the_change),
        ]
        for name, step in steps:
            step()
            errors = script_errors(driver.get_log("browser"))
            check(not errors, "script errors during '%s': %s" % (name, errors))
            print("ok:", name, flush=True)
        if args.screenshot:
            ActionChains(driver).move_to_element_with_offset(page.element("view-canvas"), -120, -60).perform()
            page.wait(lambda: "R " in page.text("pixel-value"), "the pixel value for the screenshot")
            # The panel scrolled to the changed parameter.
            driver.execute_script("document.getElementById('param-horizontal_mirror_enable').closest('.param')"
                                  ".scrollIntoView({block: 'start'})")
            time.sleep(0.5)
            driver.save_screenshot(args.screenshot)
            print("screenshot:", args.screenshot)
        page.close_camera()
    except Failure as failure:
        print("FAILED:", failure, flush=True)
        return 1
    except WebDriverException as failure:
        print("FAILED: the browser:", failure.msg, flush=True)
        return 1
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(downloads, ignore_errors=True)
        code = run.stop()
        sys.stdout.write("".join("tbacq: " + line for line in run.errors))
    if code != 0:
        print("FAILED: tbacq view exited with %d after SIGTERM" % code)
        return 1
    if any("host allocation" in line for line in run.errors):
        print("FAILED: tbacq view left host allocations")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
