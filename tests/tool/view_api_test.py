#!/usr/bin/env python3
"""The JSON API of `tbacq view` with a plain HTTP client, against the simulated
cameras of the build.

Starts `tbacq view --listen 127.0.0.1:0`, reads the address it prints, and
checks, one part a run:

  api       every endpoint: every field of each answer against the tables of
            docs/tbacq.md, every open option and short form, frames decoded
            and compared with the simulator's test pattern, waiting for a
            newer frame, the statistics adding up, the session as HDevelop
            code and as a tbacq script that tbacq runs; two cameras open at
            once, streaming in parallel, each with its own parameters and
            code, one closed while the other streams on; the live image of a
            frame against the frame itself, reduced by area average, for gray,
            colour and 12-bit frames, fitted, at 1:1 and of a region;
  security  the token as notebook servers use it (the printed address, its
            cookie, the header for changes, 403 for anything without it), a
            foreign Host header, bodies over the limit, malformed JSON, values
            of the wrong type; the camera works after;
  hostile   what ends or stalls a server: a chunked request with a huge
            trailer, a transfer coding that smuggles a second request, Host
            headers missing or repeated, 100 idle sockets, a close during a
            frame wait, library texts in answers;
  stall     two triggered cameras that grab for 32 s: 50 waiting clients and
            parameter calls on both stall nobody, each camera's cap holds, and
            the stop takes under 2 s; a second Ctrl+C ends the tool at once;
  codeview  texts with control characters refused before the module sees
            them, and the exported tbacq script replayed in tbacq gives every
            parameter the value the view left;
  load      8 clients for 10 s fetching frames and live images and setting
            parameters while two cameras grab: every answer well-formed, the
            tool's memory flat after the first second, a clean close at the
            end;
  record    recordings from the page's API: folder names that would lead
            elsewhere (absolute, "..", drives, devices, links, ...) refused
            and nothing written outside the recordings folder; N frames and T
            seconds from two cameras at once, replayed through the module as
            simulated cameras and compared frame by frame; stop, a close and
            the tool's stop during a recording still give a camera file;
  heap      a camera streaming 2000 frames a second for 20 s: the tool's
            memory stays flat (the simulator's call log must be bounded);
  wine      tbacq.exe under Wine: the camera list, two cameras open at
            once, a frame and a live image (a Linux client); skipped (77)
            where Wine cannot run.

Every run ends with SIGTERM: the tool must stop with exit code 0 and without
the warning about host allocations left.

Usage: view_api_test.py --tbacq PATH PART [--wine-run SCRIPT --registry FILE]
"""

import argparse
import ast
import http.client
import json
import os
import queue
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from image_checks import decode_png, display_size, reduce_expected

SKIP = 77

# Small cameras keep PNG encoding cheap under the sanitizers; the pattern is
# the simulator's: mono (x + y) & 0xFF, colour R = cx, G = cy, B = cx + cy of
# the 2 x 2 cell, and a white bar 16 columns wide at (8 n) mod width.
CAMERAS = {
    "cameras": [
        {"friendly_name": "View Mono", "connection": "USB3", "width": 160, "height": 120, "mono": True,
         "bit_depths": [8, 12], "fps": 60},
        {"friendly_name": "View Colour", "connection": "USB3", "width": 160, "height": 120, "mono": False,
         "bit_depths": [8], "fps": 60},
    ]
}
MONO = "View Mono"
COLOUR = "View Colour"
# A small mono camera as fast as the simulator goes, for the memory test.
HEAP_CAMERAS = {"cameras": [{"friendly_name": "Heap Cam", "connection": "USB3", "width": 32, "height": 16,
                             "mono": True, "fps": 2000, "exposure": {"default": 100}}]}
HEAP = "Heap Cam"
BAR = 16


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_mono_pattern(rows, width, height, stamp=range(4)):
    """Every column that is not the bar holds (x + y) & 0xFF and the bar 255,
    as the interface delivers 8-bit gray: 255 as 254. The first four pixels of
    the first row carry the frame number (`stamp`: their columns here)."""
    def seen(x, y):
        return None if y == 0 and x in stamp else rows[y][x]

    def gray(v):
        return 254 if v == 255 else v

    bar_columns = [x for x in range(width) if all(seen(x, y) in (None, 254) for y in range(height))]
    # The bar is 16 columns wide, cut off at the right edge.
    check(bar_columns and bar_columns == list(range(bar_columns[0], bar_columns[-1] + 1)) and
          (len(bar_columns) == BAR or bar_columns[-1] == width - 1),
          "no white bar in the frame (columns %r)" % bar_columns[:20])
    wrong = [(x, y, rows[y][x]) for y in range(height) for x in range(width)
             if x not in bar_columns and seen(x, y) not in (None, gray((x + y) & 0xFF))]
    check(not wrong, "%d pixel(s) differ from the pattern, first %r" % (len(wrong), wrong[:5]))


# -------------------------------------------------------------- the tool


class View:
    """A running `tbacq view`, and requests to it."""

    def __init__(self, command, env, own_group=False):
        # Under Wine the tool runs below a wrapper: it is stopped with its
        # whole process group.
        self.own_group = own_group
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                        text=True, errors="replace", start_new_session=own_group)
        self.lines = queue.Queue()
        self.out, self.err = [], []
        threading.Thread(target=self._read, args=(self.process.stdout, self.out, True), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, self.err, False), daemon=True).start()
        deadline = time.time() + 60
        self.url = None
        while time.time() < deadline and self.url is None:
            try:
                line = self.lines.get(timeout=1)
            except queue.Empty:
                check(self.process.poll() is None, "tbacq view ended at once: %s" % "".join(self.err))
                continue
            found = re.search(r"http://([0-9.]+):(\d+)/\?token=(\S+)", line)
            if found:
                self.host, self.port, self.token = found.group(1), int(found.group(2)), found.group(3)
                self.url = found.group(0)
        check(self.url, "tbacq view printed no address: %s" % "".join(self.out + self.err))
        self.cookie = "tbacq-token-%d=%s" % (self.port, self.token)

    def _read(self, stream, into, queue_lines):
        for line in stream:
            into.append(line)
            if queue_lines:
                self.lines.put(line)

    def alive(self):
        return self.process.poll() is None

    def request(self, method, path, body=None, headers=None, token=True, host=None, raw_body=None, timeout=30,
                cookie=None):
        """One request on a connection of its own. `token`: True sends the run's
        token in X-Tbacq-Token, a text sends that text, False sends none."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        sent = {}
        if host is not None:
            connection.putrequest(method, path, skip_host=True)
            connection.putheader("Host", host)
        else:
            connection.putrequest(method, path)
        if token is True:
            sent["X-Tbacq-Token"] = self.token
        elif token:
            sent["X-Tbacq-Token"] = token
        if cookie is not None:
            sent["Cookie"] = cookie
        data = raw_body if raw_body is not None else (json.dumps(body).encode() if body is not None else b"")
        if data or method in ("POST", "PUT"):
            sent["Content-Type"] = "application/json"
            sent["Content-Length"] = str(len(data))
        sent.update(headers or {})
        for name, value in sent.items():
            connection.putheader(name, value)
        connection.endheaders()
        if data:
            connection.send(data)
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        check(response.getheader("Access-Control-Allow-Origin") is None,
              "%s %s sent Access-Control-Allow-Origin" % (method, path))
        return response, payload

    def json(self, method, path, body=None, status=200, **options):
        response, payload = self.request(method, path, body, **options)
        check(response.getheader("Content-Type", "").startswith("application/json"),
              "%s %s: not JSON (%d %s): %r" % (method, path, response.status, response.getheader("Content-Type"),
                                              payload[:200]))
        answer = json.loads(payload)
        check(response.status == status,
              "%s %s answered %d, expected %d: %s" % (method, path, response.status, status, answer))
        if status >= 400:
            check_documented(answer, "An error")
        return answer

    def raw(self, data, timeout=5):
        """Sends bytes as they are on a connection of their own; returns what
        came back until the server closed it (or until the timeout)."""
        received = []
        with socket.create_connection((self.host, self.port), timeout=timeout) as connection:
            connection.sendall(data)
            try:
                while True:
                    chunk = connection.recv(65536)
                    if not chunk:
                        break
                    received.append(chunk)
            except (socket.timeout, ConnectionResetError):
                pass
        return b"".join(received)

    def frame(self, after=None):
        path = "/api/frame" + ("" if after is None else "?after=%d" % after)
        response, payload = self.request("GET", path)
        check(response.status == 200, "GET %s answered %d: %s" % (path, response.status, payload[:200]))
        check(response.getheader("Content-Type") == "image/png", "frame is not image/png")
        number = int(response.getheader("X-Frame-Number"))
        width, height, depth, channels, rows = decode_png(payload)
        check(int(response.getheader("X-Frame-Width")) == width and
              int(response.getheader("X-Frame-Height")) == height and
              int(response.getheader("X-Frame-Channels")) == channels, "frame headers do not match the PNG")
        return number, int(response.getheader("X-Frame-Bits")), width, height, depth, channels, rows

    def live(self, camera=0, after=0, width=1000, height=1000, region=None, status=200):
        """A live image: (frame number, the frame's width and height, channels, bits, region shown, width and
        height shown, channels shown, the samples shown as rows)."""
        path = "/api/camera/%d/live?after=%d&width=%d&height=%d" % (camera, after, width, height)
        if region:
            path += "&x=%d&y=%d&w=%d&h=%d" % region
        response, payload = self.request("GET", path)
        check(response.status == status, "GET %s answered %d: %s" % (path, response.status, payload[:200]))
        if status != 200:
            return None
        check(response.getheader("Content-Type") == "application/octet-stream", "a live image is not octet-stream")
        check(payload[:4] == b"TBLF" and payload[13] == 8 and payload[14:16] == b"\0\0", "live image header %r" %
              payload[:16])
        shown_width, shown_height = struct.unpack("<II", payload[4:12])
        shown_channels = payload[12]
        check(len(payload) == 16 + shown_width * shown_height * shown_channels,
              "a live image of %d x %d x %d has %d bytes" % (shown_width, shown_height, shown_channels, len(payload)))
        stride = shown_width * shown_channels
        rows = [list(payload[16 + y * stride:16 + (y + 1) * stride]) for y in range(shown_height)]
        region_shown = tuple(int(v) for v in response.getheader("X-Live-Region").split(","))
        return (int(response.getheader("X-Frame-Number")), int(response.getheader("X-Frame-Width")),
                int(response.getheader("X-Frame-Height")), int(response.getheader("X-Frame-Channels")),
                int(response.getheader("X-Frame-Bits")), region_shown, shown_width, shown_height, shown_channels,
                rows)

    def signal(self, number):
        if self.own_group:
            os.killpg(self.process.pid, number)
        else:
            self.process.send_signal(number)

    def stop(self, timeout=30):
        """SIGTERM; returns the exit code."""
        if self.process.poll() is None:
            self.signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.signal(signal.SIGKILL)
            self.process.wait()
            raise Failure("tbacq view did not stop within %d s of SIGTERM" % timeout)

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


# --------------------------------------------------- the documented answers

DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "tbacq.md")


def documented_answers():
    """{title: {field: type}} from the field tables of docs/tbacq.md's API
    section; the title is the line above a table."""
    with open(DOCS, encoding="utf-8") as docs:
        text = docs.read()
    lines = text[text.index("#### The API"):text.index("#### Security")].splitlines()
    answers = {}
    for at, line in enumerate(lines):
        if not line.startswith("| field | type |"):
            continue
        above = at - 1
        while not lines[above].strip():
            above -= 1
        fields = {}
        for row in lines[at + 2:]:
            if not row.startswith("|"):
                break
            cells = [cell.strip() for cell in row.strip().strip("|").split("|")]
            for name in re.findall(r"`([^`]+)`", cells[0]):
                fields[name] = cells[1]
        answers[lines[above].strip()] = fields
    return answers


ANSWERS = documented_answers()


def type_fits(value, text):
    """Whether a JSON value is of a documented type: "integer", "string or
    null", "list of strings", ..."""
    for kind in re.split(r", | or ", text):
        kind = kind.strip()
        if kind == "null" and value is None:
            return True
        if kind == "boolean" and isinstance(value, bool):
            return True
        if kind == "integer" and isinstance(value, int) and not isinstance(value, bool):
            return True
        if kind == "number" and isinstance(value, (int, float)) and not isinstance(value, bool):
            return True
        if kind == "string" and isinstance(value, str):
            return True
        if kind == "object" and isinstance(value, dict):
            return True
        if kind == "list" and isinstance(value, list):
            return True
        element = re.fullmatch(r"list of (\w+)s", kind)
        if element and isinstance(value, list) and all(type_fits(v, element.group(1)) for v in value):
            return True
    return False


def fields_of(answer, prefix=""):
    """(field, value) of every field of an answer; the fields of the objects
    of a list as list[].field."""
    for key, value in answer.items():
        yield prefix + key, value
        if isinstance(value, dict):
            yield from fields_of(value, prefix + key + ".")
        elif isinstance(value, list) and value and all(isinstance(v, dict) for v in value):
            for entry in value:
                yield from fields_of(entry, prefix + key + "[].")


def check_documented(answer, title):
    """Every field of the answer is in the table of docs/tbacq.md that begins
    with `title`, of its type, and every field of the table is in the answer."""
    tables = [fields for name, fields in ANSWERS.items() if name.startswith(title)]
    check(len(tables) == 1, "docs/tbacq.md has no single field table for %r" % title)
    documented = tables[0]
    seen = set()
    for field, value in fields_of(answer):
        check(field in documented, "%s: the field %s is not in docs/tbacq.md (%r)" % (title, field, answer))
        check(type_fits(value, documented[field]),
              "%s: %s is %r, docs/tbacq.md says %s" % (title, field, value, documented[field]))
        seen.add(field)
    missing = set(documented) - seen
    check(not missing, "%s: the answer lacks %s, which docs/tbacq.md lists: %r" % (title, sorted(missing), answer))
    return answer


def stats_add_up(stats):
    check(stats["shown"] + stats["dropped"] <= stats["frames"],
          "frames shown (%d) and dropped (%d) exceed the frames grabbed (%d)" %
          (stats["shown"], stats["dropped"], stats["frames"]))


# --------------------------------------------------------- the live image


def still_frame(view, camera):
    """Puts the camera on hardware trigger, with no trigger coming: the newest frame then stays."""
    path = "/api/camera/%d/" % camera
    view.json("PUT", path + "param/grab_timeout", {"value": 200})  # a close waits for the grab in progress
    view.json("PUT", path + "param/trigger_mode", {"value": 2})
    # Frames made before the change may still be on their way.
    number = None
    for _ in range(50):
        time.sleep(0.3)
        response, _ = view.request("GET", path + "frame")
        newest = int(response.getheader("X-Frame-Number") or 0)
        if newest == number:
            return number
        number = newest
    raise Failure("camera %d does not stop streaming on hardware trigger" % camera)


# One case a row: the open options, the box, the region asked for, the region that must be shown.
LIVE_CASES = [
    ({"device": MONO}, (80, 60), None, (0, 0, 160, 120)),                       # an integer factor: 2 x 2 means
    ({"device": MONO}, (100, 100), None, (0, 0, 160, 120)),                     # 1.6: weighted areas
    ({"device": MONO}, (1000, 1000), None, (0, 0, 160, 120)),                   # never enlarged: a copy
    ({"device": MONO}, (50, 40), (10, 20, 50, 40), (10, 20, 50, 40)),           # 1:1, a region
    ({"device": MONO}, (7, 30), (10, 20, 50, 40), (10, 20, 50, 40)),            # a region, reduced
    ({"device": MONO}, (64, 64), (150, 110, 50, 50), (150, 110, 10, 10)),       # cut at the frame's edge
    ({"device": MONO}, (64, 64), (200, 200, 5, 5), (0, 0, 160, 120)),           # outside: the whole frame
    ({"device": COLOUR, "color_space": "BGR24"}, (64, 64), None, (0, 0, 160, 120)),
    ({"device": COLOUR, "color_space": "BGR24"}, (33, 50), (1, 3, 99, 77), (1, 3, 99, 77)),
    ({"device": MONO, "bits": 12}, (80, 60), None, (0, 0, 160, 120)),
    ({"device": MONO, "bits": 12}, (23, 17), (5, 5, 150, 100), (5, 5, 150, 100)),
]


def api_live(view):
    """The live image of one frame against that frame's PNG, pixel by pixel, for each case; the size rule and the
    region shown in its headers."""
    for options, box, region, shown_region in LIVE_CASES:
        view.json("POST", "/api/camera/3/open", options)
        number = still_frame(view, 3)
        response, payload = view.request("GET", "/api/camera/3/frame")
        check(int(response.getheader("X-Frame-Number")) == number, "the newest frame moved on")
        width, height, depth, channels, rows = decode_png(payload)
        bits = int(response.getheader("X-Frame-Bits")) if depth == 16 else 8
        live = view.live(camera=3, width=box[0], height=box[1], region=region)
        got_number, frame_width, frame_height, frame_channels, got_bits, got_region, shown_width, shown_height, \
            shown_channels, shown_rows = live
        case = "live image of %s, box %s, region %s" % (options, box, region)
        check(got_number == number and (frame_width, frame_height, frame_channels) == (width, height, channels) and
              got_bits == int(response.getheader("X-Frame-Bits")), "%s: headers of another frame" % case)
        check(got_region == shown_region, "%s: shows the region %s, not %s" % (case, got_region, shown_region))
        size = display_size(shown_region[2], shown_region[3], box[0], box[1])
        check((shown_width, shown_height) == size, "%s: is %d x %d, the size rule gives %s" %
              (case, shown_width, shown_height, size))
        check(shown_channels == (4 if channels == 3 else 1), "%s: %d channels" % (case, shown_channels))
        expected = reduce_expected(rows, channels, bits, shown_region, size)
        wrong = [(x, y, shown_rows[y][x], expected[y][x]) for y in range(size[1])
                 for x in range(size[0] * shown_channels) if shown_rows[y][x] != expected[y][x]]
        check(not wrong, "%s: %d sample(s) differ from the area average of the frame (x, y, shown, expected): %s" %
              (case, len(wrong), wrong[:5]))
        view.json("POST", "/api/camera/3/close")
    # Malformed requests for a live image.
    view.json("POST", "/api/camera/3/open", {"device": MONO})
    for query in ("", "width=10", "height=10", "width=0&height=10", "width=10&height=65537", "width=a&height=1",
                  "width=10&height=10&x=1", "width=10&height=10&x=0&y=0&w=0&h=5", "width=10&height=10&after=-1"):
        view.json("GET", "/api/camera/3/live?" + query, status=400)
    view.json("POST", "/api/camera/3/close")
    view.json("GET", "/api/camera/3/live?width=10&height=10", status=409)
    print("ok: api: the live image of %d frames, reduced as documented" % len(LIVE_CASES))


def api_two_cameras(view):
    """Two cameras at once: each streams, at its own rate and in parallel with the other, has its own parameters
    and code; one closed, the other streams on."""
    listing = check_documented(view.json("GET", "/api/open_cameras"), "`GET /api/open_cameras`")
    check(listing == {"cameras": [], "most": 8}, "open cameras before open: %s" % listing)
    view.json("POST", "/api/open", {"device": MONO})
    colour = check_documented(view.json("POST", "/api/camera/1/open", {"device": COLOUR, "color_space": "BGR24"}),
                              "`GET /api/state`")
    check(colour["id"] == 1 and colour["device"] == COLOUR and colour["channels"] == 3, "camera 1: %s" % colour)
    view.json("POST", "/api/camera/1/open", {"device": MONO}, status=409)
    twice = view.json("POST", "/api/camera/2/open", {"device": MONO}, status=400)
    check(twice["code"] in (5302, 5319), "a camera open as another ID: %s" % twice)
    listing = view.json("GET", "/api/open_cameras")
    check([c["id"] for c in listing["cameras"]] == [0, 1], "open cameras: %s" % listing)
    for state in listing["cameras"]:
        check_documented(state, "`GET /api/state`")
    check(view.json("GET", "/api/state")["device"] == MONO and view.json("GET", "/api/camera/0/state")["id"] == 0,
          "the routes without an ID are camera 0's")
    for bad in ("8", "01", "x", "-1", "", "99999999999999999999"):
        view.json("GET", "/api/camera/%s/state" % bad, status=404)
    view.json("GET", "/api/camera/1/cameras", status=404)
    view.json("GET", "/api/camera/1", status=404)

    # Both stream at once: a client on each, side by side.
    counts, errors = {}, []

    def fetch(camera):
        last, got, until = 0, 0, time.time() + 2.0
        try:
            while time.time() < until:
                response, payload = view.request("GET", "/api/camera/%d/frame?after=%d" % (camera, last))
                check(response.status == 200, "camera %d frame: %d" % (camera, response.status))
                number = int(response.getheader("X-Frame-Number"))
                check(number > last, "camera %d gave frame %d after %d" % (camera, number, last))
                last, got = number, got + 1
        except Exception as error:  # noqa: BLE001 - reported below
            errors.append(repr(error))
        counts[camera] = got

    clients = [threading.Thread(target=fetch, args=(camera,)) for camera in (0, 1)]
    for client in clients:
        client.start()
    for client in clients:
        client.join()
    check(not errors, "clients of two cameras: %s" % errors)
    stats = [view.json("GET", "/api/camera/%d/stats" % camera) for camera in (0, 1)]
    for camera, s in enumerate(stats):
        stats_add_up(s)
        check(s["fps"] > 40 and counts[camera] > 30, "camera %d, beside the other: %.1f fps, a client got %d frames "
              "in 2 s" % (camera, s["fps"], counts[camera]))
    gray = view.frame()
    check(gray[5] == 1, "camera 0 delivers gray")
    response, payload = view.request("GET", "/api/camera/1/frame")
    check(decode_png(payload)[3] == 3, "camera 1 delivers colour")

    # Each camera its own parameters and code.
    view.json("PUT", "/api/camera/1/param/shutter", {"value": 3000})
    view.json("PUT", "/api/param/shutter", {"value": 6000})
    check(view.json("GET", "/api/camera/1/param/shutter")["value"] == 3000 and
          view.json("GET", "/api/camera/0/param/shutter")["value"] == 6000, "shutter is not kept per camera")
    code = [check_documented(view.json("GET", "/api/camera/%d/code" % camera), "`GET /api/code`") for camera in (0, 1)]
    check("'shutter', 6000)" in code[0]["hdevelop"] and "'shutter', 3000)" in code[1]["hdevelop"] and
          COLOUR in code[1]["hdevelop"] and COLOUR not in code[0]["hdevelop"], "the code of each camera: %s" % code)
    check(code[1]["python"].count("ha.set_framegrabber_param(acq_handle, 'shutter', 3000)") == 1 and
          code[1]["csharp"].count('HOperatorSet.SetFramegrabberParam(acqHandle, "shutter", 3000);') == 1,
          "the Python and C# code of camera 1: %s" % code[1])
    check(view.json("GET", "/api/code") == code[0], "/api/code is camera 0's")
    view.json("GET", "/api/camera/2/code", status=409)

    # Camera 0 closed: camera 1 streams on.
    check(view.json("POST", "/api/camera/0/close") == {"open": False}, "close camera 0")
    check(view.json("GET", "/api/state") == {"open": False}, "camera 0 is closed")
    view.json("GET", "/api/frame", status=409)
    number = view.live(camera=1)[0]
    later = view.live(camera=1, after=number)[0]
    check(later > number and view.json("GET", "/api/camera/1/state")["open"] is True,
          "camera 1 stopped streaming when camera 0 was closed")
    check([c["id"] for c in view.json("GET", "/api/open_cameras")["cameras"]] == [1], "open cameras after a close")
    view.json("POST", "/api/camera/1/close")
    print("ok: api: two cameras at once, %d and %d frames in 2 s side by side, one closed while the other "
          "streams" % (counts[0], counts[1]))


# ------------------------------------------------------------------ parts


def part_api(view, tbacq, env):
    check(check_documented(view.json("GET", "/api/cameras"), "`GET /api/cameras`") == {"cameras": [MONO, COLOUR]},
          "camera list")
    check(view.json("GET", "/api/state") == {"open": False}, "state before open")
    check(view.json("GET", "/api/open_cameras") == {"cameras": [], "most": 8}, "no camera open before open")
    view.json("GET", "/api/frame", status=409)
    view.json("GET", "/api/catalogue", status=409)
    view.json("GET", "/api/code", status=409)
    stats = check_documented(view.json("GET", "/api/stats"), "`GET /api/stats`")
    check(stats["open"] is False and stats["frames"] == 0, "stats before open: %s" % stats)

    # The page's files, with the run's token in place of the placeholder.
    for path, kind in (("/", "text/html"), ("/app.js", "text/javascript"), ("/style.css", "text/css")):
        response, payload = view.request("GET", path)
        check(response.status == 200 and response.getheader("Content-Type").startswith(kind),
              "%s: %d %s" % (path, response.status, response.getheader("Content-Type")))
        check("default-src 'self'" in response.getheader("Content-Security-Policy", ""),
              "%s: CSP %r" % (path, response.getheader("Content-Security-Policy")))
        if path == "/":
            check(b"__TBACQ_TOKEN__" not in payload and view.token.encode() in payload, "the page lacks the token")
    view.json("GET", "/nothing", status=404)
    view.json("DELETE", "/api/state", status=405)

    # The open options come from the module's own answers: the value lists of
    # its information queries and its defaults.
    answer = check_documented(view.json("GET", "/api/open_options"), "`GET /api/open_options`")
    options = {o["key"]: o for o in answer["options"]}
    check(options["color_space"]["values"] == ["BGR24", "Gray"] and options["color_space"]["default"] == "Gray",
          "color_space option: %s" % options["color_space"])
    check(options["bits_per_channel"]["values"] == [8, 10, 12] and options["bits_per_channel"]["default"] == 8 and
          options["bits_per_channel"]["aliases"] == ["bits"], "bits_per_channel option: %s" % options["bits_per_channel"])
    check(options["external_trigger"]["values"] == [False, True], "external_trigger option")
    check(options["device"]["values"] == [MONO, COLOUR], "device option lists the cameras")
    kinds = {"text": str, "integer": int, "boolean": bool, "real": float}
    for key, option in options.items():
        kind = kinds.get(option["kind"])
        check(option["default"] is None or (kind and type(option["default"]) is kind),
              "the default of %s is not of its kind: %s" % (key, option))

    # Every open key and every short form opens the camera (a real gain too).
    chosen = {"device": MONO, "color_space": "Gray", "gain": 1.5, "generic": ["a", "b"]}
    for key, option in options.items():
        value = chosen.get(key, option["default"])
        if value is None:
            value = {"text": "", "integer": 0, "boolean": False, "real": 1.0, "texts": "a"}[option["kind"]]
        for name in [key] + option["aliases"]:
            body = {"device": MONO, name: value}
            opened = view.json("POST", "/api/open", body)
            check(opened["open"] is True and opened["device"] == MONO, "open with %s: %s" % (body, opened))
            if key == "generic":
                check(opened["generic"] == ["a", "b"], "generic as opened: %s" % opened)
            if key == "bits_per_channel":
                check(opened["bits"] == value, "bits as opened: %s" % opened)
            view.json("POST", "/api/close")
    view.json("POST", "/api/open", {"device": MONO, "generic": "one"})
    check(view.json("GET", "/api/state")["generic"] == ["one"], "generic as one string")
    view.json("POST", "/api/close")

    # Open with the defaults but the device: gray, 8 bits.
    opened = check_documented(view.json("POST", "/api/open", {"device": MONO}), "`GET /api/state`")
    check(opened["open"] is True and opened["id"] == 0 and opened["device"] == MONO and
          opened["color_space"].lower() == "gray" and
          opened["bits"] == 8 and opened["port"] == 0 and opened["width"] == 160 and opened["height"] == 120 and
          opened["channels"] == 1, "open answer: %s" % opened)
    check(check_documented(view.json("GET", "/api/state"), "`GET /api/state`") == opened,
          "state differs from the open answer")
    view.json("POST", "/api/open", {"device": COLOUR}, status=409)

    number, bits, width, height, depth, channels, rows = view.frame()
    check((width, height, depth, channels, bits) == (160, 120, 8, 1, 8), "gray frame format")
    check_mono_pattern(rows, width, height)
    newer = view.frame(after=number)
    check(newer[0] > number, "after=%d gave frame %d" % (number, newer[0]))
    started = time.time()
    waited = view.json("GET", "/api/frame?after=%d" % (10 ** 12), status=504)
    check(1.5 <= time.time() - started <= 5, "the wait for a newer frame is not bounded near 2 s")
    check("no frame newer" in waited["error"], "504 reason: %s" % waited)

    pixel = check_documented(view.json("GET", "/api/pixel?x=3&y=5"), "`GET /api/pixel")
    check(pixel["x"] == 3 and pixel["y"] == 5 and isinstance(pixel["frame"], int) and len(pixel["value"]) == 1,
          "pixel answer: %s" % pixel)
    check(pixel["value"][0] in (8, 254), "pixel value %s is not the pattern's" % pixel)
    view.json("GET", "/api/pixel?x=160&y=0", status=400)
    view.json("GET", "/api/pixel?x=-1&y=0", status=400)
    view.json("GET", "/api/pixel?x=1", status=400)

    catalogue = check_documented(view.json("GET", "/api/catalogue"), "`GET /api/catalogue`")["parameters"]
    by_name = {p["name"]: p for p in catalogue}
    for p in catalogue:
        check(p["access"] in ("rw", "ro", "wo") and p["type"] in ("number", "text"), "catalogue entry %s" % p)
    shutter = by_name["shutter"]
    check(shutter["access"] == "rw" and shutter["type"] == "number" and shutter["range"], "shutter entry: %s" % shutter)
    check(by_name["GPI0"]["access"] == "ro" and by_name["software_trig"]["access"] == "wo", "access lists")
    check(by_name["horizontal_mirror_enable"]["values"], "mirror has a value list")

    param = "`GET /api/param/NAME`"
    check(check_documented(view.json("GET", "/api/param/grab_timeout"), param) ==
          {"name": "grab_timeout", "value": 1000}, "grab_timeout")
    check(check_documented(view.json("PUT", "/api/param/shutter", {"value": 5000}), param) ==
          {"name": "shutter", "value": 5000}, "shutter")
    check(view.json("PUT", "/api/param/gain", {"value": 1})["value"] == 1.0, "gain: a whole number for a real")
    check(check_documented(view.json("PUT", "/api/param/software_trig", {"value": 1}), param) ==
          {"name": "software_trig", "value": None}, "a write-only parameter reads back null")
    refused = view.json("PUT", "/api/param/GPO0", {"value": "high"}, status=400)
    check(isinstance(refused["code"], int) and refused["meaning"] and str(refused["code"]) in refused["error"],
          "a refused value names the module's code: %s" % refused)
    unknown = view.json("GET", "/api/param/no_such_parameter", status=400)
    check(isinstance(unknown["code"], int), "an unknown parameter names the module's code: %s" % unknown)
    check(view.json("PUT", "/api/param/horizontal_mirror_enable", {"value": "enable"})["value"] == "enable",
          "mirror read-back")

    # Mirrored: x becomes width - 1 - x.
    after = view.frame()[0]
    number, _, width, height, _, _, rows = view.frame(after=after)
    mirrored = [list(reversed(row)) for row in rows]
    check_mono_pattern(mirrored, width, height, stamp=range(width - 4, width))

    stats = check_documented(view.json("GET", "/api/stats"), "`GET /api/stats`")
    check(stats["open"] is True and stats["frames"] >= stats["shown"] >= 3 and stats["fps"] > 10,
          "stats while grabbing: %s" % stats)
    stats_add_up(stats)

    code = check_documented(view.json("GET", "/api/code"), "`GET /api/code`")
    hdevelop = code["hdevelop"].splitlines()
    check(re.match(r"^open_framegrabber \('Talbrix', .*, 8, 'gray', -1, 'false', .*'View Mono', 0, 0, AcqHandle\)$",
                   hdevelop[0], re.I), "open line: %s" % hdevelop[0])
    check(hdevelop[1:] == ["set_framegrabber_param (AcqHandle, 'shutter', 5000)",
                           "set_framegrabber_param (AcqHandle, 'gain', 1.0)",
                           "set_framegrabber_param (AcqHandle, 'software_trig', 1)",
                           "set_framegrabber_param (AcqHandle, 'horizontal_mirror_enable', 'enable')"],
          "set lines, in order, refused ones left out: %s" % hdevelop[1:])

    # The tbacq script repeats the session in tbacq.
    script = code["tbacq"] + "get shutter gain horizontal_mirror_enable\n"
    script = script.replace("\nclose\n", "\n") + "close\n"
    run = subprocess.run([tbacq, "script", "-"], input=script, capture_output=True, text=True, env=env, timeout=60)
    check(run.returncode == 0, "the session's script fails in tbacq: %s\n%s" % (run.stderr, script))
    check("shutter = 5000\ngain = 1.0\nhorizontal_mirror_enable = enable\n" in run.stdout,
          "the script's read-back: %s" % run.stdout)

    # A rotation turns what is delivered: the state follows the frames.
    view.json("PUT", "/api/param/rotate", {"value": "90"})
    after = view.frame()[0]
    turned = view.frame(after=after)
    check(turned[2:4] == (120, 160), "the rotated frame is %d x %d" % turned[2:4])
    state = view.json("GET", "/api/state")
    check((state["width"], state["height"]) == (120, 160), "the state keeps the size from open: %s" % state)
    view.json("PUT", "/api/param/rotate", {"value": "disable"})

    check(check_documented(view.json("POST", "/api/close"), "`POST /api/close`") == {"open": False}, "close")
    check(view.json("GET", "/api/state") == {"open": False}, "state after close")
    view.json("GET", "/api/frame", status=409)
    check(view.json("POST", "/api/close") == {"open": False}, "a second close")
    check("set_framegrabber_param" in view.json("GET", "/api/code")["hdevelop"], "code stays after close")

    # 12 bits a sample: 16-bit PNG samples and pixel values.
    opened = view.json("POST", "/api/open", {"device": MONO, "bits": 12})
    check(opened["bits"] == 12, "12-bit open: %s" % opened)
    number, bits, width, height, depth, channels, rows = view.frame()
    check(depth == 16 and bits in (12, 16), "12-bit frame: depth %d, bits %d" % (depth, bits))
    pixel = view.json("GET", "/api/pixel?x=0&y=%d" % (height - 1))
    check(pixel["value"][0] > 255 or rows[height - 1][0] > 255, "16-bit pixel values: %s" % pixel)
    view.json("POST", "/api/close")

    opened = view.json("POST", "/api/open", {"device": COLOUR, "color_space": "BGR24"})
    check(opened["channels"] == 3, "colour open: %s" % opened)
    number, bits, width, height, depth, channels, rows = view.frame()
    check(channels == 3 and depth == 8, "colour frame format")
    pixel = view.json("GET", "/api/pixel?x=%d&y=%d" % (width - 2, height - 1))
    check(len(pixel["value"]) == 3, "colour pixel: %s" % pixel)
    stats_add_up(view.json("GET", "/api/stats"))
    view.json("POST", "/api/close")
    print("ok: api: every endpoint, every documented field, every open option")
    api_two_cameras(view)
    api_live(view)


def part_security(view, tbacq, env):
    # Without the token nothing is served, the page included, and the token
    # is handed to nobody.
    for cookie in (None, "tbacq-token-%d=wrong" % view.port, "tbacq-token-1=" + view.token):
        for path in ("/", "/app.js", "/style.css", "/?token=wrong", "/?token="):
            response, payload = view.request("GET", path, token=False, cookie=cookie)
            check(response.status == 403 and view.token.encode() not in payload and
                  b"open the address tbacq printed" in payload, "%s without the token: %d" % (path, response.status))
        for path in ("/api/state", "/api/cameras", "/api/frame", "/api/catalogue", "/api/code", "/api/stats",
                     "/api/open_cameras", "/api/camera/1/state", "/api/camera/1/live?width=9&height=9",
                     "/api/camera/1/frame", "/api/camera/1/record", "/api/camera/7/pixel?x=0&y=0"):
            view.json("GET", path, token=False, cookie=cookie, status=403)
    response, payload = view.request("HEAD", "/", token=False)
    check(response.status == 403, "HEAD without the token: %d" % response.status)
    response, payload = view.request("HEAD", "/api/state", token=False, cookie=view.cookie)
    check(response.status == 200 and payload == b"" and int(response.getheader("Content-Length")) > 0,
          "HEAD with the cookie: %d, %r" % (response.status, payload[:50]))

    # The token as notebook servers use it: the printed address sets the
    # cookie and leads on to the page without the token in the address.
    response, payload = view.request("GET", "/?token=" + view.token, token=False)
    cookie = response.getheader("Set-Cookie", "")
    check(response.status == 303 and response.getheader("Location") == "/", "the printed address: %d %s" %
          (response.status, response.getheader("Location")))
    check(cookie.startswith(view.cookie + ";") and "HttpOnly" in cookie and "SameSite=Strict" in cookie,
          "the token's cookie: %r" % cookie)
    response, payload = view.request("GET", "/", token=False, cookie=view.cookie)
    check(response.status == 200 and view.token.encode() in payload, "the page with the cookie")
    check(view.json("GET", "/api/state", token=False, cookie="other=1; " + view.cookie) == {"open": False},
          "the API with the cookie among others")
    view.json("POST", "/api/open", {"device": MONO})
    before = view.json("GET", "/api/param/shutter")["value"]
    port = view.port
    # Host names: the listening address and localhost pass, anything else is refused.
    for host in ("127.0.0.1:%d" % port, "localhost:%d" % port, "LOCALHOST:%d" % port):
        view.json("GET", "/api/state", host=host)
    for host in ("evil.example:%d" % port, "127.0.0.1.evil.example:%d" % port, "127.0.0.1:%d" % (port + 1),
                 "127.0.0.1", ""):
        view.json("GET", "/api/state", host=host, status=403)
        view.json("PUT", "/api/param/shutter", {"value": 777}, host=host, status=403)
    response, payload = view.request("GET", "/", host="evil.example:%d" % port)
    check(response.status == 403 and view.token.encode() not in payload, "the page went to a foreign Host")

    # Changes need the token, in the header: a cookie is not enough.
    for token in (False, "wrong", view.token[:-1], view.token + "x", view.token.upper() if view.token.upper() !=
                  view.token else "X" + view.token[1:]):
        for cookie in (None, view.cookie):
            view.json("PUT", "/api/param/shutter", {"value": 777}, token=token, cookie=cookie, status=403)
            view.json("POST", "/api/close", token=token, cookie=cookie, status=403)
            view.json("POST", "/api/open", {"device": COLOUR}, token=token, cookie=cookie, status=403)
            view.json("POST", "/api/camera/1/open", {"device": COLOUR}, token=token, cookie=cookie, status=403)
            view.json("PUT", "/api/camera/0/param/shutter", {"value": 777}, token=token, cookie=cookie, status=403)
            view.json("POST", "/api/camera/0/record", {"folder": "x", "frames": 1}, token=token, cookie=cookie,
                      status=403)
            view.json("POST", "/api/camera/0/close", token=token, cookie=cookie, status=403)
    check(view.json("GET", "/api/param/shutter")["value"] == before, "a refused change changed shutter")
    check(view.json("GET", "/api/state")["device"] == MONO, "a refused close or open changed the camera")
    check(view.json("GET", "/api/open_cameras")["cameras"][0]["id"] == 0 and
          len(view.json("GET", "/api/open_cameras")["cameras"]) == 1, "a refused open opened a camera")
    check(view.json("GET", "/api/camera/0/record")["state"] == "idle", "a refused recording started")

    # Bounded requests and bad bodies.
    view.json("PUT", "/api/param/shutter", raw_body=b"{\"value\": 1" + b" " * (64 * 1024) + b"}", status=413)
    view.json("PUT", "/api/param/shutter", headers={"X-Padding": "x" * 20000}, body={"value": 1}, status=431)
    view.json("GET", "/api/param/" + "a" * 300, status=400)
    view.json("GET", "/api/param/bad%zz", status=400)
    for body in (b"{\"value\": ", b"[1, 2", b"\xff\xfe", b"{\"value\": 1}}", b"nan"):
        answer = view.json("PUT", "/api/param/shutter", raw_body=body, status=400)
        check("JSON" in answer["error"] and "exception" not in answer["error"],
              "malformed JSON reason: %s" % answer)
    for body in ([1], {"value": [1]}, {"value": None}, {"value": True}, {"value": {"a": 1}}, {"other": 1}):
        view.json("PUT", "/api/param/shutter", body, status=400)
    for body in ({"bits": "8"}, {"device": 3}, {"external_trigger": "yes"}, {"nonsense": 1}, {"generic": [1]},
                 {"port": 1.5}, {"gain": 1e308}, {"gain": "1"}):
        view.json("POST", "/api/close")
        view.json("POST", "/api/open", body, status=400)
        check(view.json("GET", "/api/state") == {"open": False}, "a refused open opened a camera")
    view.json("GET", "/api/param/shutter", status=409)

    # The camera works after all of it.
    view.json("POST", "/api/open", {"device": MONO})
    view.json("GET", "/api/frame?after=x", status=400)
    view.json("GET", "/api/frame?after=-1", status=400)
    check(view.json("PUT", "/api/param/shutter", {"value": 4000})["value"] == 4000, "set after bad requests")
    number = view.frame()[0]
    check(view.frame(after=number)[0] > number, "frames after bad requests")
    view.json("POST", "/api/close")

    # The command line: a malformed address or token is a usage error, an
    # empty token too; an address that is not loopback works, with a warning.
    for args in (["--listen", "localhost"], ["--listen", "127.0.0.1:70000"], ["--token", "a b"], ["--token", "short"],
                 ["--token", ""]):
        run = subprocess.run([tbacq, "view"] + args, capture_output=True, text=True, env=env, timeout=60)
        check(run.returncode == 2 and "view --" in run.stderr, "view %s: %d %s" % (args, run.returncode, run.stderr))
    other = View([tbacq, "view", "--listen", "0.0.0.0:0", "--token", "chosen-token-1"], env)
    try:
        check(other.token == "chosen-token-1", "--token is not the token in the address")
        check(other.json("GET", "/api/cameras", host="0.0.0.0:%d" % other.port)["cameras"], "serving on 0.0.0.0")
        other.json("GET", "/api/cameras", host="0.0.0.0:%d" % other.port, token=False, status=403)
        other.json("POST", "/api/open", {"device": MONO}, token="chosen-token-1", host="0.0.0.0:%d" % other.port)
    finally:
        check(other.stop() == 0, "the second view did not stop cleanly")
    check(any("not on a loopback address" in line for line in other.err), "no warning for 0.0.0.0: %s" % other.err)
    print("ok: security: the token, its cookie, Host, limits, bad bodies, --listen and --token")


def answers_in(data):
    """The status codes of the HTTP answers in what came back on a socket."""
    return [int(code) for code in re.findall(rb"HTTP/1\.[01] (\d{3}) ", data)]


def hostile_trailer(view):
    """A chunked request whose trailer field is larger than any header may be:
    refused before a byte of it is stored, the server alive after it."""
    token = "X-Tbacq-Token: %s\r\n" % view.token
    for authorised in ("", token):
        request = ("GET / HTTP/1.1\r\nHost: x\r\n%sTransfer-Encoding: chunked\r\n\r\n0\r\nX: " % authorised).encode()
        answer = view.raw(request + b"a" * 70000 + b"\r\n\r\n")
        time.sleep(0.2)
        check(view.alive(), "a chunked request with a 70000-byte trailer ended tbacq view: %s" % "".join(view.err))
        check(answers_in(answer) in ([411], [403], []), "the trailer request was answered %r" % answer[:200])
    check(view.json("GET", "/api/state")["open"] in (True, False), "serving after the trailer request")


def hostile_smuggling(view):
    """A transfer coding other than chunked does not make the body a second
    request (a smuggling primitive behind a proxy)."""
    host = "Host: 127.0.0.1:%d\r\n" % view.port
    token = "X-Tbacq-Token: %s\r\n" % view.token
    view.json("POST", "/api/open", {"device": MONO})
    before = view.json("GET", "/api/param/shutter")["value"]
    smuggled = ("PUT /api/param/shutter HTTP/1.1\r\n%s%sContent-Type: application/json\r\nContent-Length: 15\r\n\r\n"
                "{\"value\": 2200}" % (host, token))
    for coding in ("gzip", "chunked, gzip", "identity", "chunked"):
        request = ("POST /api/state HTTP/1.1\r\n%s%sTransfer-Encoding: %s\r\n\r\n%s" %
                   (host, token, coding, smuggled)).encode()
        answer = view.raw(request)
        check(answers_in(answer) == [411], "Transfer-Encoding %s was answered %r" % (coding, answer[:300]))
    check(view.json("GET", "/api/param/shutter")["value"] == before, "a smuggled request changed shutter")
    view.json("POST", "/api/close")


def hostile_host_headers(view):
    """The Host header: exactly one."""
    host = "Host: 127.0.0.1:%d\r\n" % view.port
    token = "X-Tbacq-Token: %s\r\n" % view.token
    for headers, what in (("", "no Host header"), (host + "Host: evil.example\r\n", "two Host headers"),
                          ("Host: evil.example\r\n" + host, "two Host headers, the foreign one first"),
                          (host + host, "the same Host header twice")):
        answer = view.raw(("GET /api/state HTTP/1.1\r\n%s%s\r\n" % (headers, token)).encode())
        check(answers_in(answer) == [400], "%s was answered %r" % (what, answer[:200]))
    answer = view.raw(("GET /api/state HTTP/1.0\r\n%s\r\n" % token).encode())
    check(answers_in(answer) == [400], "HTTP/1.0 without Host was answered %r" % answer[:200])


def hostile_malformed(view):
    """Malformed requests are answered in the server's own words."""
    host = "Host: 127.0.0.1:%d\r\n" % view.port
    token = "X-Tbacq-Token: %s\r\n" % view.token
    for line, extra in (("GET / HTTP/9.9", ""), ("GET /\x01 HTTP/1.1", ""), ("GET / HTTP/1.1", "Bad Header\r\n"),
                        ("GET / HTTP/1.1", "Content-Length: 5\r\nContent-Length: 6\r\n")):
        request = ("%s\r\n%s%s%s\r\n" % (line, host, token, extra)).encode()
        answer = view.raw(request)
        check(answers_in(answer) == [400], "%r was answered %r" % (request, answer[:200]))
        body = answer.split(b"\r\n\r\n", 1)[1]
        check(json.loads(body)["error"] == "malformed HTTP request", "the reason for %r: %r" % (request, body))
    check(view.alive(), "malformed requests ended tbacq view")


def hostile_idle_sockets(view):
    """100 idle sockets: the oldest idle connection goes for a new one, so that
    nobody is locked out; idle ones are closed after a short wait."""
    idle = []
    try:
        for _ in range(100):
            idle.append(socket.create_connection((view.host, view.port), timeout=5))
        time.sleep(0.3)
        started = time.time()
        try:
            view.json("GET", "/api/state", timeout=5)
        except (OSError, http.client.HTTPException) as error:
            raise Failure("a request behind 100 idle sockets failed: %r" % error)
        check(time.time() - started < 2, "a request behind 100 idle sockets took %.1f s" % (time.time() - started))
        time.sleep(6)
        idle[-1].settimeout(1)
        try:
            closed = idle[-1].recv(1) == b""
        except ConnectionResetError:
            closed = True
        except socket.timeout:
            closed = False
        check(closed, "an idle socket is still open after 6 s")
    finally:
        for connection in idle:
            connection.close()


def hostile_close_during_wait(view):
    """A close while a client waits for a frame answers that client 409; a wait on the other camera goes on."""
    view.json("POST", "/api/open", {"device": MONO})
    view.json("POST", "/api/camera/1/open", {"device": COLOUR})

    def wait_for_frame(path, into):
        try:
            response, payload = view.request("GET", path)
            into.append(response.status)
        except Exception as error:  # noqa: BLE001 - reported below
            into.append(repr(error))

    statuses, others = [], []
    waiters = [threading.Thread(target=wait_for_frame, args=("/api/frame?after=%d" % 10 ** 12, statuses)),
               threading.Thread(target=wait_for_frame, args=("/api/camera/1/live?width=9&height=9&after=%d" % 10 ** 12,
                                                             others))]
    for waiter in waiters:
        waiter.start()
    time.sleep(0.3)
    view.json("POST", "/api/close")
    waiters[0].join()
    check(statuses == [409], "a frame wait cut by a close answered %s" % statuses)
    check(not others and waiters[1].is_alive(), "the close of camera 0 ended a wait on camera 1: %s" % others)
    waiters[1].join()
    check(others == [504], "the wait on camera 1 ended %s" % others)
    number = view.live(camera=1)[0]
    check(view.live(camera=1, after=number)[0] > number, "camera 1 streams after camera 0 closed")
    view.json("POST", "/api/camera/1/close")


HOSTILE = [hostile_trailer, hostile_smuggling, hostile_host_headers, hostile_malformed, hostile_idle_sockets,
           hostile_close_during_wait]


def part_hostile(view, tbacq, env):
    for case in HOSTILE:
        case(view)
    print("ok: hostile: a huge trailer, transfer codings, Host headers, malformed requests, 100 idle sockets, "
          "a close during a frame wait")


def start_long_grab(view, camera=0, device=MONO):
    """A camera on hardware trigger, with no trigger coming, that waits
    32.767 s in every grab."""
    path = "/api/camera/%d/" % camera
    view.json("POST", path + "open", {"device": device})
    view.json("PUT", path + "param/grab_timeout", {"value": 32767})
    view.json("PUT", path + "param/trigger_mode", {"value": 2})
    # The frames grabbed before are taken; then a grab waits.
    time.sleep(1)


def stall_waiting_clients(view, tbacq, env):
    start_long_grab(view, 0, MONO)
    start_long_grab(view, 1, COLOUR)
    # 60 clients wait, 30 on each camera: for a frame or a live image that
    # does not come, and for parameter calls that wait for the grab (20 a
    # camera: its cap of 16, and 4 more). Nobody else waits for them.
    outcomes, lock = [], threading.Lock()

    def client(index):
        camera = index % 2
        kind = (index // 2) % 3
        path = "/api/camera/%d/" % camera + (("frame?after=%d" if index % 4 < 2 else "live?width=9&height=9&after=%d")
                                              % 10 ** 12 if kind == 0 else "param/shutter")
        try:
            response, _ = view.request("GET", path, timeout=4)
            outcome = response.status
        except socket.timeout:
            outcome = "waiting"
        except Exception as error:  # noqa: BLE001 - reported below
            outcome = repr(error)
        with lock:
            outcomes.append((camera, path, outcome))

    clients = [threading.Thread(target=client, args=(i,)) for i in range(60)]
    for thread in clients:
        thread.start()
    time.sleep(0.5)
    slowest = 0
    for _ in range(10):
        started = time.time()
        try:
            for camera in (0, 1):
                check(view.json("GET", "/api/camera/%d/state" % camera, timeout=10)["open"] is True,
                      "state while clients wait")
                view.json("GET", "/api/camera/%d/stats" % camera, timeout=10)
            view.json("GET", "/api/open_cameras", timeout=10)
        except socket.timeout:
            raise Failure("/api/state or /api/stats took over 10 s while 60 clients waited")
        slowest = max(slowest, time.time() - started)
        time.sleep(0.05)
    check(slowest < 1.0, "state and stats of two cameras took up to %.1f s while 60 clients waited" % slowest)
    for thread in clients:
        thread.join()
    frames = [o for c, p, o in outcomes if "param" not in p]
    check(set(frames) <= {504, 503}, "frame waits ended %s" % frames)
    # The calls wait for the grab (16 of them a camera), the rest are refused at once.
    for camera in (0, 1):
        params = [o for c, p, o in outcomes if "param" in p and c == camera]
        check(len(params) == 20 and params.count("waiting") == 16 and params.count(503) == 4,
              "parameter calls during the grab of camera %d ended %s" % (camera, params))
    print("ok: stall: 60 waiting clients on two cameras, each camera's cap held, state and stats answered within "
          "%.2f s" % slowest)


def stall_stop(view, tbacq, env):
    """The stop: within 2 s, though the grab waits 32 s."""
    for camera, device in ((0, MONO), (1, COLOUR)):
        if view.json("GET", "/api/camera/%d/state" % camera)["open"] is False:
            start_long_grab(view, camera, device)
    code, took = stop_within(view, signal.SIGTERM, 2.0)
    check(code == 1 and any("ending without closing the camera" in line for line in view.err),
          "the stop during a long grab: exit %d, %s" % (code, view.err))
    print("ok: stall: stopped in %.1f s during 32 s grabs of two cameras" % took)


def part_stall(view, tbacq, env):
    stall_waiting_clients(view, tbacq, env)
    stall_stop(view, tbacq, env)
    second_ctrl_c(tbacq, env)
    return 1


def stop_within(view, number, seconds):
    started = time.time()
    view.signal(number)
    try:
        code = view.process.wait(timeout=seconds + 5)
    except subprocess.TimeoutExpired:
        raise Failure("tbacq view did not stop within %d s of signal %d" % (seconds + 5, number))
    took = time.time() - started
    check(took <= seconds, "tbacq view took %.1f s to stop after signal %d" % (took, number))
    return code, took


def second_ctrl_c(tbacq, env):
    """During a long grab's stop, a second Ctrl+C ends tbacq at once."""
    view = View([tbacq, "view", "--listen", "127.0.0.1:0"], env)
    try:
        start_long_grab(view)
        view.signal(signal.SIGINT)
        time.sleep(0.2)
        code, _ = stop_within(view, signal.SIGINT, 0.5)
        check(code in (-signal.SIGINT, 128 + signal.SIGINT), "the second Ctrl+C ended tbacq with %d" % code)
    finally:
        view.stop()
    print("ok: stall: a second Ctrl+C ends tbacq at once")


# The session of the code view, a change a row: the parameter and the value
# sent. Values the camera aligns, clamps or takes as reals are among them.
SESSION = [
    ("exposure_mode", 0), ("shutter", 1234), ("shutter", -9223372036854775809), ("gain", 1.2345678901234567),
    ("grab_timeout", 777), ("contrast", 150), ("gamma", 220), ("sharpness", 33), ("saturation", 150),
    ("auto_exposure_target", 99), ("frame_speed", 2), ("anti_flick", 1), ("horizontal_mirror_enable", "enable"),
    ("vertical_mirror_enable", "enable"), ("rotate", "180"), ("noise_reduction_3d", "5"), ("inverse_enable", "enable"),
    ("trigger_delay_time", 1234567), ("trigger_shutter_mode", "GRR"), ("strobe_mode", "MANUAL"),
    ("strobe_polarity", "HighLevel"), ("strobe_delay_time", 77), ("Out0Mod", "PWMOutput"), ("PWMOut0Cycle", 1000),
    ("PWMOut0Duty", 30), ("GPO1", 1), ("color_temperature", 1),
]


def shown_as_tbacq_shows(value):
    """A value of the API as `tbacq get` prints it (reals compared apart)."""
    if isinstance(value, list):
        return ", ".join(shown_as_tbacq_shows(v) for v in value)
    return str(value)


def same_value(api_value, tbacq_text):
    if isinstance(api_value, float):
        try:
            return abs(float(tbacq_text) - api_value) <= 1e-9 * max(1.0, abs(api_value))
        except ValueError:
            return False
    return shown_as_tbacq_shows(api_value) == tbacq_text


def codeview_control_characters(view, tbacq, env):
    """A text with a control character never reaches the module: the camera
    would take a NUL as its end, and line ends would break the code."""
    view.json("POST", "/api/open", {"device": MONO})
    rotate = view.json("GET", "/api/param/rotate")["value"]
    for text in ("90\u0000x", "90\n", "9\r0", "\t90", "90\u007f"):
        answer = view.json("PUT", "/api/param/rotate", {"value": text}, status=400)
        check("control character" in answer["error"], "the reason: %s" % answer)
    check(view.json("GET", "/api/param/rotate")["value"] == rotate, "a refused text changed rotate")
    check("rotate" not in view.json("GET", "/api/code")["tbacq"], "a refused text is in the code view")
    view.json("POST", "/api/close")
    for body in ({"device": "View\u0000Mono"}, {"device": MONO, "camera_type": "a\nb"},
                 {"device": MONO, "generic": ["x\ty"]}, {"device": MONO, "color_space": "Gray\r"}):
        view.json("POST", "/api/open", body, status=400)
        check(view.json("GET", "/api/state") == {"open": False}, "a refused open opened a camera: %s" % body)



def codeview_replay(view, tbacq, env):
    """The session, replayed in tbacq: every parameter as the view left it."""
    view.json("POST", "/api/open", {"device": MONO, "generic": "replayed"})
    for name, value in SESSION:
        response, payload = view.request("PUT", "/api/param/" + name, {"value": value})
        check(response.status in (200, 400), "set %s %r answered %d: %s" % (name, value, response.status, payload))
    catalogue = view.json("GET", "/api/catalogue")["parameters"]
    readable = [p["name"] for p in catalogue if p["access"] != "wo"]
    in_view = {name: view.json("GET", "/api/param/" + name)["value"] for name in readable}
    code = view.json("GET", "/api/code")
    script = code["tbacq"]
    lines = script.splitlines()
    check(lines[-1] == "close" and lines[1].startswith("open ") and "generic=\"replayed\"" in lines[1],
          "the script's open and close lines: %s" % script)
    # Reals with 17 significant digits read back as the same double.
    gain_lines = [line for line in lines if line.startswith("set gain ")]
    check(gain_lines and float(gain_lines[-1].split()[2]) == in_view["gain"],
          "the gain line %s does not hold the camera's %r" % (gain_lines, in_view["gain"]))
    check(all(not re.fullmatch(r"set shutter .*[.eE].*", line) for line in lines),
          "shutter is written as a real: %s" % [line for line in lines if line.startswith("set shutter")])
    # The Python form is Python, with a set call for every set line of the script.
    tree = ast.parse(code["python"])
    calls = [node for node in ast.walk(tree) if isinstance(node, ast.Call) and
             getattr(node.func, "attr", "") == "set_framegrabber_param"]
    check(len(calls) == len([line for line in lines if line.startswith("set ")]) and
          code["csharp"].count("HOperatorSet.SetFramegrabberParam(") == len(calls),
          "the Python and C# forms do not hold every change: %s\n%s" % (code["python"], code["csharp"]))
    replay = "\n".join(lines[:-1]) + "\nget " + " ".join(readable) + "\nclose\n"
    run = subprocess.run([tbacq, "script", "-"], input=replay, capture_output=True, text=True, env=env, timeout=60)
    check(run.returncode == 0, "the exported script fails in tbacq: %s\n%s" % (run.stderr, replay))
    replayed = dict(line.split(" = ", 1) for line in run.stdout.splitlines() if " = " in line)
    differ = [(name, in_view[name], replayed.get(name)) for name in readable
              if not same_value(in_view[name], replayed.get(name))]
    check(not differ, "after the replay these parameters differ from the view (name, view, replay): %s" % differ)
    view.json("POST", "/api/close")
    print("ok: codeview: %d changes replayed, %d parameters the same" % (len(lines) - 3, len(readable)))


def part_codeview(view, tbacq, env):
    codeview_control_characters(view, tbacq, env)
    codeview_replay(view, tbacq, env)
    print("ok: codeview: control characters refused")


def part_heap(view, tbacq, env):
    """A camera at 2000 frames a second for 20 s, with a client taking frames:
    the tool's resident memory, after the first seconds, stays flat."""
    view.json("POST", "/api/open", {"device": HEAP})
    stop_at = time.time() + 20
    errors = []

    def client():
        last = 0
        try:
            while time.time() < stop_at:
                response, _ = view.request("GET", "/api/frame?after=%d" % last)
                if response.status == 200:
                    last = int(response.getheader("X-Frame-Number"))
        except Exception as error:  # noqa: BLE001 - reported below
            errors.append(repr(error))

    taker = threading.Thread(target=client)
    started = time.time()
    taker.start()
    samples = []
    while time.time() < stop_at:
        samples.append((time.time() - started, view.rss_kib()))
        time.sleep(0.5)
    taker.join()
    check(not errors, "the frame client failed: %s" % errors)
    stats = view.json("GET", "/api/stats")
    stats_add_up(stats)
    check(stats["frames"] > 10000, "the camera grabbed only %d frames in 20 s" % stats["frames"])
    early = max(kib for at, kib in samples if 4 <= at < 6)
    late = max(kib for at, kib in samples if at >= 16)
    check(late - early < 4 * 1024, "memory grew by %d KiB from the 5th to the 20th second (%d frames grabbed)" %
          (late - early, stats["frames"]))
    view.json("POST", "/api/close")
    print("ok: heap: %d frames in 20 s, resident memory %d -> %d KiB" % (stats["frames"], early, late))


def part_load(view, tbacq, env):
    view.json("POST", "/api/open", {"device": COLOUR, "color_space": "BGR24"})
    view.json("POST", "/api/camera/1/open", {"device": MONO})
    duration, clients = 10.0, 8
    errors, counts = [], [0] * clients
    stop_at = time.time() + duration

    def client(index):
        # Even clients on camera 0, odd ones on camera 1.
        camera, last = index % 2, 0
        path = "/api/camera/%d/" % camera
        try:
            while time.time() < stop_at:
                step = counts[index] % 4
                if step == 3 and index % 4 < 2:
                    answer = view.json("PUT", path + "param/shutter", {"value": 2000 + index * 100 + counts[index] % 7})
                    check(isinstance(answer["value"], int), "shutter read-back %s" % answer)
                elif step == 3:
                    answer = view.json("GET", path + "stats")
                    check(answer["open"] is True, "stats %s" % answer)
                elif step == 1 or index >= 4:
                    number = view.live(camera=camera, after=last, width=64 + index, height=48)[0]
                    check(number > last, "live frame %d after %d" % (number, last))
                    last = number
                else:
                    response, payload = view.request("GET", path + "frame?after=%d" % last)
                    check(response.status == 200, "frame answered %d: %s" % (response.status, payload[:200]))
                    check(payload[:8] == b"\x89PNG\r\n\x1a\n" and payload.endswith(b"IEND\xaeB`\x82"),
                          "a frame is not a whole PNG file")
                    number = int(response.getheader("X-Frame-Number"))
                    check(number > last, "frame %d after %d" % (number, last))
                    last = number
                counts[index] += 1
        except Exception as error:  # noqa: BLE001 - every failure of a client is reported
            errors.append("client %d: %r" % (index, error))

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    started = time.time()
    for thread in threads:
        thread.start()
    samples = []
    while any(thread.is_alive() for thread in threads):
        samples.append((time.time() - started, view.rss_kib()))
        time.sleep(0.2)
    for thread in threads:
        thread.join()
    check(not errors, "clients failed: %s" % errors[:3])
    check(min(counts) > 10, "a client was starved: %s requests" % counts)
    # Flat after the first second: no sample later than 2 s above the highest
    # of the second second by more than a little (allocator noise).
    settle = [kib for at, kib in samples if 1.0 <= at < 2.0]
    later = [kib for at, kib in samples if at >= 2.0]
    check(settle and later, "too few memory samples")
    limit = max(settle) * 1.10 + 8 * 1024
    check(max(later) <= limit, "memory grew: %d KiB in the second second, %d KiB later (limit %d)" %
          (max(settle), max(later), limit))
    stats = [view.json("GET", "/api/camera/%d/stats" % camera) for camera in (0, 1)]
    for s in stats:
        check(s["shown"] > 0 and s["frames"] >= s["shown"], "stats after load: %s" % s)
        stats_add_up(s)
    check(view.json("POST", "/api/close") == {"open": False}, "close after load")
    check(view.json("POST", "/api/camera/1/close") == {"open": False}, "close after load")
    print("ok: load: %d requests by %d clients on two cameras, RSS %d -> %d KiB, frames %s, shown %s, dropped %s" %
          (sum(counts), clients, max(settle), max(later), [s["frames"] for s in stats], [s["shown"] for s in stats],
           [s["dropped"] for s in stats]))


# Names the recordings folder must not take: each would lead elsewhere, or is
# not a plain folder name on every system.
BAD_FOLDERS = [
    "", "/etc/tbacq", "//server/share", "../escape", "a/../../b", "a/./b", ".", "..", ".hidden", "a/.x", "a\\b",
    "..\\x", "C:x", "C:\\x", "c:/x", "con", "NUL.txt", "com1", "Lpt9.log", "a/aux", "conin$", "a//b", "a/", "a ",
    "a.", " a", "-a", "~user", "$HOME", "%TEMP%", "a|b", "a*b", "a?b", '"q"', "<x>", "a:b", "\u00fcber", "x" * 65,
    "/".join(["a"] * 9), "/".join(["abcdefghij" * 2] * 10), "tab\there", "nul\u0000x", "line\nend",
]


def recorded_frames(folder):
    """The decoded frames of a recording (or a grab's folder), by file name."""
    names = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
    frames = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as file:
            frames[name] = decode_png(file.read())
    return frames


def wait_recording(view, camera, timeout=30):
    """The recording's status once it is done or failed."""
    until = time.time() + timeout
    while True:
        status = check_documented(view.json("GET", "/api/camera/%d/record" % camera), "`GET /api/record`")
        if status["state"] in ("done", "failed") or time.time() > until:
            return status
        time.sleep(0.1)


def replays_as_recorded(tbacq, env, folder, device, open_args, work):
    """Grabs from the recording as a simulated camera through the module: every frame grabbed is one of the
    recorded frames, sample for sample."""
    recorded = recorded_frames(folder)
    out = tempfile.mkdtemp(prefix="replay-", dir=work)
    replay_env = dict(env, TBCAMSIM_CONFIG=os.path.join(folder, "camera.json"))
    run = subprocess.run([tbacq, "list"], capture_output=True, text=True, env=replay_env, timeout=60)
    check(run.returncode == 0 and run.stdout.splitlines()[:2] == ["Cameras available:1", device],
          "the recording lists as %r, not %r: %s" % (run.stdout, device, run.stderr))
    run = subprocess.run([tbacq, "grab", "--device", device, "--count", "4", "--out", out] + open_args,
                         capture_output=True, text=True, env=replay_env, timeout=120)
    check(run.returncode == 0, "grabbing from the recording failed: %s %s" % (run.stdout, run.stderr))
    grabbed = recorded_frames(out)
    check(len(grabbed) == 4, "%d frames grabbed from the recording" % len(grabbed))
    for name, frame in grabbed.items():
        check(frame in recorded.values(), "grabbed frame %s is none of the %d recorded ones (%d x %d, depth %d, %d "
              "channel(s))" % (name, len(recorded), frame[0], frame[1], frame[2], frame[3]))
    return len(recorded)


def record_refusals(view, work):
    """What would lead out of the recordings folder, or is malformed, is refused before anything is made."""
    root = view.recordings
    outside = os.path.join(work, "outside")
    os.makedirs(outside)
    os.makedirs(root, exist_ok=True)
    os.symlink(outside, os.path.join(root, "linked"))
    os.symlink(os.path.join(outside, "missing"), os.path.join(root, "dangling"))
    before = sorted(os.listdir(work))
    view.json("POST", "/api/camera/0/record", {"folder": "closed", "frames": 1}, status=409)
    view.json("POST", "/api/open", {"device": MONO})
    for name in BAD_FOLDERS + ["linked", "linked/sub", "dangling", "dangling/x"]:
        answer = view.json("POST", "/api/camera/0/record", {"folder": name, "frames": 1}, status=400)
        check("folder" in answer["error"], "the reason for %r: %s" % (name, answer))
    for body in ({"frames": 1}, {"folder": 3, "frames": 1}, {"folder": "a"}, {"folder": "a", "frames": 1, "seconds": 1},
                 {"folder": "a", "frames": 0}, {"folder": "a", "frames": 1000000}, {"folder": "a", "frames": 1.5},
                 {"folder": "a", "frames": "5"}, {"folder": "a", "seconds": 0}, {"folder": "a", "seconds": -1},
                 {"folder": "a", "seconds": 86401}, {"folder": "a", "seconds": "1"}, {"folder": "a", "frames": 1,
                                                                                     "path": "/tmp"}):
        view.json("POST", "/api/camera/0/record", body, status=400)
    check(sorted(os.listdir(work)) == before and os.listdir(outside) == [] and
          sorted(os.listdir(root)) == ["dangling", "linked"],
          "a refused recording wrote something: %s, %s, %s" % (os.listdir(work), os.listdir(outside),
                                                                os.listdir(root)))
    check(view.json("GET", "/api/camera/0/record")["state"] == "idle", "a refused recording started")
    view.json("POST", "/api/close")
    print("ok: record: %d folder names and %d malformed requests refused, nothing written" % (len(BAD_FOLDERS) + 4, 13))


def record_and_replay(view, tbacq, env, work):
    """N frames of a 12-bit mono camera and T seconds of a colour camera at once, each replayed through the
    module as a simulated camera."""
    root = view.recordings
    view.json("POST", "/api/open", {"device": MONO, "bits": 12})
    view.json("POST", "/api/camera/1/open", {"device": COLOUR, "color_space": "BGR24"})
    started = check_documented(view.json("POST", "/api/camera/0/record", {"folder": "line a/mono-12", "frames": 6}),
                               "`GET /api/record`")
    check(started["state"] in ("recording", "finishing", "done") and started["target_frames"] == 6 and
          started["folder"] == "line a/mono-12" and started["path"] == os.path.join(root, "line a", "mono-12"),
          "the recording's start: %s" % started)
    view.json("POST", "/api/camera/1/record", {"folder": "line a/mono-12", "seconds": 1}, status=409)
    timed = view.json("POST", "/api/camera/1/record", {"folder": "line a/colour", "seconds": 0.5})
    view.json("POST", "/api/camera/1/record", {"folder": "other", "seconds": 0.5}, status=409)
    mono, colour = wait_recording(view, 0), wait_recording(view, 1)
    check(mono["state"] == "done" and mono["written"] == mono["taken"] == 6 and mono["error"] is None and
          mono["camera_file"] == os.path.join(started["path"], "camera.json"), "the 6-frame recording: %s" % mono)
    check(colour["state"] == "done" and colour["target_seconds"] == 0.5 and colour["written"] >= 5 and
          colour["written"] == colour["taken"] and 0.3 <= colour["seconds"] <= 0.6, "the 0.5 s recording: %s" % colour)
    names = sorted(os.listdir(started["path"]))
    check(names == ["camera.json"] + ["frame-%06d.png" % n for n in range(1, 7)], "the recording's files: %s" % names)
    with open(mono["camera_file"]) as file:
        camera = json.load(file)["cameras"][0]
    check(camera["friendly_name"] == MONO and camera["mono"] is True and 12 in camera["bit_depths"] and
          camera["recorded"] is True and (camera["width"], camera["height"]) == (160, 120), "camera.json: %s" % camera)
    depth = recorded_frames(started["path"])["frame-000001.png"][2]
    check(depth == 16, "12-bit frames are recorded as %d-bit PNG" % depth)
    replayed = replays_as_recorded(tbacq, env, started["path"], MONO, ["--bits", "12"], work)
    replays_as_recorded(tbacq, env, timed["path"], COLOUR, ["--color-space", "BGR24"], work)
    # A folder with a recording in it takes no other.
    answer = view.json("POST", "/api/camera/0/record", {"folder": "line a/mono-12", "frames": 1}, status=400)
    check("holds files already" in answer["error"], "a second recording into a full folder: %s" % answer)

    # Two cameras asked at once to record into one folder: one of them does.
    answers = []

    def start(camera):
        response, payload = view.request("POST", "/api/camera/%d/record" % camera, {"folder": "same", "seconds": 2})
        answers.append(response.status)

    starters = [threading.Thread(target=start, args=(camera,)) for camera in (0, 1)]
    for starter in starters:
        starter.start()
    for starter in starters:
        starter.join()
    check(sorted(answers) == [200, 409], "two recordings into one folder at once were answered %s" % answers)
    for camera in (0, 1):
        view.json("POST", "/api/camera/%d/record/stop" % camera)
        wait_recording(view, camera)

    # Stop, and a close, during a recording: the frames taken get their camera file.
    view.json("POST", "/api/camera/0/record", {"folder": "stopped", "seconds": 60})
    time.sleep(0.4)
    check_documented(view.json("POST", "/api/camera/0/record/stop"), "`GET /api/record`")
    stopped = wait_recording(view, 0)
    view.json("POST", "/api/camera/1/record", {"folder": "closed", "frames": 100000})
    time.sleep(0.4)
    view.json("POST", "/api/camera/1/close")
    closed = wait_recording(view, 1)
    for status in (stopped, closed):
        check(status["state"] == "done" and status["written"] > 3 and status["written"] == status["taken"] and
              os.path.exists(status["camera_file"]), "a recording ended early: %s" % status)
    view.json("POST", "/api/close")
    print("ok: record: 6 frames of 12 bits and %d colour frames in 0.5 s at once, each replayed through the module "
          "(%d frames); stop and close write the camera file" % (colour["written"], replayed))


def record_at_stop(tbacq, env, work):
    """tbacq stopped during a recording: the frames written get their camera file, and the tool ends cleanly."""
    root = os.path.join(work, "at-stop")
    view = View([tbacq, "view", "--listen", "127.0.0.1:0", "--recordings", root], env)
    try:
        view.json("POST", "/api/open", {"device": COLOUR, "color_space": "BGR24"})
        view.json("POST", "/api/camera/0/record", {"folder": "running", "seconds": 60})
        time.sleep(0.5)
    finally:
        code = view.stop()
    check(code == 0, "the stop during a recording ended tbacq with %d: %s" % (code, view.err))
    folder = os.path.join(root, "running")
    frames = [n for n in os.listdir(folder) if n.endswith(".png")]
    check(os.path.exists(os.path.join(folder, "camera.json")) and frames and
          not [n for n in os.listdir(folder) if "tmp" in n], "after the stop the folder holds %s" % os.listdir(folder))
    print("ok: record: the stop of tbacq during a recording left %d frames and the camera file" % len(frames))


def part_record(view, tbacq, env):
    work = os.path.dirname(view.recordings)
    record_refusals(view, work)
    record_and_replay(view, tbacq, env, work)
    record_at_stop(tbacq, env, work)


PARTS = {"api": part_api, "security": part_security, "hostile": part_hostile, "stall": part_stall,
         "codeview": part_codeview, "load": part_load, "heap": part_heap, "record": part_record}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tbacq", required=True)
    parser.add_argument("part", choices=sorted(PARTS) + ["wine"])
    parser.add_argument("--wine-run", help="cmake/wine-run.sh (part wine)")
    parser.add_argument("--registry", help="registry file to import under Wine (part wine)")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tbacq-view-")
    config = os.path.join(work, "cameras.json")
    with open(config, "w") as out:
        json.dump(HEAP_CAMERAS if args.part == "heap" else CAMERAS, out)
    env = dict(os.environ, TBCAMSIM_CONFIG=config)
    # Under AddressSanitizer freed frames wait in a quarantine; a small one
    # keeps the memory figure about the tool, not about the sanitizer.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":quarantine_size_mb=16"

    if args.part == "wine":
        return part_wine(args, env)

    recordings = os.path.join(work, "recordings")
    view = View([args.tbacq, "view", "--listen", "127.0.0.1:0", "--recordings", recordings], env)
    view.recordings = recordings
    status, expected = 0, 0
    try:
        expected = PARTS[args.part](view, args.tbacq, env) or 0
    except Failure as failure:
        print("FAILED: %s" % failure)
        status = 1
    except Exception as error:  # noqa: BLE001 - a broken connection too fails the part, and the tool is stopped
        print("FAILED: %r" % error)
        status = 1
    try:
        code = view.stop()
    except Failure as failure:
        print("FAILED: %s" % failure)
        code = None
    errors = "".join(view.err)
    if code != expected:
        print("FAILED: tbacq view exited with %s after SIGTERM, expected %d" % (code, expected))
        status = 1
    if "host allocation" in errors or "ERROR" in errors or "WARNING" in errors or "failure" in errors:
        print("FAILED: tbacq view reported on stop")
        status = 1
    if errors:
        sys.stdout.write("".join("tbacq: " + line for line in view.err))
    if status == 0:
        print("ok: stopped cleanly on SIGTERM")
        shutil.rmtree(work, ignore_errors=True)
    return status


def part_wine(args, env):
    """tbacq.exe under Wine, with the registry imported first in its prefix."""
    windows_registry = args.registry.replace("/", "\\")
    command = [args.wine_run, "--cache", os.path.join(os.path.dirname(args.tbacq), "..", "wine"), "cmd.exe", "/c",
               "reg import Z:%s >nul 2>&1 && Z:%s view --listen 127.0.0.1:0" %
               (windows_registry, args.tbacq.replace("/", "\\"))]
    env = dict(env, TBCAMSIM_CONFIG="Z:" + env["TBCAMSIM_CONFIG"].replace("/", "\\"))
    try:
        view = View(command, env, own_group=True)
    except Failure as failure:
        text = str(failure)
        if "Wine cannot run here" in text:
            print("skipped: %s" % text)
            return SKIP
        print("FAILED: %s" % text)
        return 1
    status = 0
    try:
        view.json("GET", "/api/cameras", token=False, status=403)
        check(view.json("GET", "/api/cameras") == {"cameras": [MONO, COLOUR]}, "camera list under Wine")
        view.json("POST", "/api/open", {"device": MONO})
        view.json("POST", "/api/camera/1/open", {"device": COLOUR, "color_space": "BGR24"})
        number, bits, width, height, depth, channels, rows = view.frame()
        check((width, height, channels) == (160, 120, 1), "frame format under Wine")
        check_mono_pattern(rows, width, height)
        live = view.live(camera=1, width=80, height=80)
        check(live[1:4] == (160, 120, 3) and live[6:9] == (80, 60, 4), "live image format under Wine: %s" %
              (live[:9],))
        check(view.live(camera=1, after=live[0], width=80, height=80)[0] > live[0], "camera 1 streams under Wine")
        view.json("POST", "/api/camera/1/close")
        view.json("POST", "/api/close")
        print("ok: wine: tbacq.exe view serves the camera list, frames and live images of two cameras")
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.stdout.write("".join(view.err[-20:]))
        status = 1
    try:
        view.stop()  # the exit code of a process group stopped under Wine says little
    except Failure as failure:
        print("FAILED: %s" % failure)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
