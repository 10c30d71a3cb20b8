#!/usr/bin/env python3
"""The JSON API of `tbacq view` with a plain HTTP client, against the simulated
cameras of the build.

Starts `tbacq view --listen 127.0.0.1:0`, reads the address it prints, and
checks, one part a run:

  api       every endpoint: shapes, frames decoded and compared with the
            simulator's test pattern, waiting for a newer frame, the session
            as HDevelop code and as a tbacq script that tbacq runs;
  security  a foreign Host header, changes without the token or with a wrong
            one (and the read-back unchanged), bodies over the limit,
            malformed JSON, values of the wrong type; the camera works after;
  load      8 clients for 10 s fetching frames and setting parameters while
            the camera grabs: every answer well-formed, the tool's memory
            flat after the first second, a clean close at the end;
  wine      tbacq.exe under Wine: the camera list and a frame (a Linux
            client); skipped (77) where Wine cannot run.

Every run ends with SIGTERM: the tool must stop with exit code 0 and without
the warning about host allocations left.

Usage: view_api_test.py --tbacq PATH PART [--wine-run SCRIPT --registry FILE]
"""

import argparse
import http.client
import json
import os
import queue
import re
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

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
BAR = 16


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --------------------------------------------------------------------- PNG


def decode_png(data):
    """(width, height, bit depth, channels, rows of samples) of a PNG file."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        check(zlib.crc32(kind + body) == crc, "PNG chunk %r has a wrong CRC" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, depth, colour, _, _, _ = header
    channels = {0: 1, 2: 3}[colour]
    bpp = channels * depth // 8
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prior = line
    if depth == 16:
        rows = [[(r[i] << 8) | r[i + 1] for i in range(0, len(r), 2)] for r in rows]
    else:
        rows = [list(r) for r in rows]
    return width, height, depth, channels, rows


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
        self.responses = []

    def _read(self, stream, into, queue_lines):
        for line in stream:
            into.append(line)
            if queue_lines:
                self.lines.put(line)

    def request(self, method, path, body=None, headers=None, token=True, host=None, raw_body=None, timeout=30):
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
        self.responses.append(response)
        check(response.getheader("Access-Control-Allow-Origin") is None,
              "%s %s sent Access-Control-Allow-Origin" % (method, path))
        return response, payload

    def json(self, method, path, body=None, status=200, **options):
        response, payload = self.request(method, path, body, **options)
        check(response.getheader("Content-Type", "").startswith("application/json"),
              "%s %s: not JSON (%s)" % (method, path, response.getheader("Content-Type")))
        answer = json.loads(payload)
        check(response.status == status,
              "%s %s answered %d, expected %d: %s" % (method, path, response.status, status, answer))
        if status >= 400:
            check(set(answer) >= {"error", "code", "meaning"} and isinstance(answer["error"], str) and
                  isinstance(answer["meaning"], str) and (answer["code"] is None or isinstance(answer["code"], int)),
                  "%s %s: not an error object: %s" % (method, path, answer))
        return answer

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

    def stop(self):
        """SIGTERM; returns the exit code."""
        if self.process.poll() is None:
            if self.own_group:
                os.killpg(self.process.pid, signal.SIGTERM)
            else:
                self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            if self.own_group:
                os.killpg(self.process.pid, signal.SIGKILL)
            else:
                self.process.kill()
            self.process.wait()
            raise Failure("tbacq view did not stop within 30 s of SIGTERM")

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


# ------------------------------------------------------------------ parts


def part_api(view, tbacq, env):
    check(view.json("GET", "/api/cameras") == {"cameras": [MONO, COLOUR]}, "camera list")
    check(view.json("GET", "/api/state") == {"open": False}, "state before open")
    view.json("GET", "/api/frame", status=409)
    view.json("GET", "/api/catalogue", status=409)
    view.json("GET", "/api/code", status=409)
    stats = view.json("GET", "/api/stats")
    check(stats["open"] is False and stats["frames"] == 0, "stats before open: %s" % stats)

    # The page, with the run's token in place of the placeholder.
    for path, kind in (("/", "text/html"), ("/app.js", "text/javascript"), ("/style.css", "text/css")):
        response, payload = view.request("GET", path, token=False)
        check(response.status == 200 and response.getheader("Content-Type").startswith(kind),
              "%s: %d %s" % (path, response.status, response.getheader("Content-Type")))
        if path == "/":
            check(b"__TBACQ_TOKEN__" not in payload and view.token.encode() in payload, "the page lacks the token")
    view.json("GET", "/nothing", status=404)
    view.json("DELETE", "/api/state", status=405)

    # The open options come from the module's own answers: the value lists of
    # its information queries and its defaults.
    options = {o["key"]: o for o in view.json("GET", "/api/open_options")["options"]}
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

    # Open with the defaults but the device: gray, 8 bits.
    opened = view.json("POST", "/api/open", {"device": MONO})
    check(opened["open"] is True and opened["device"] == MONO and opened["color_space"].lower() == "gray" and
          opened["bits"] == 8 and opened["port"] == 0 and opened["width"] == 160 and opened["height"] == 120 and
          opened["channels"] == 1, "open answer: %s" % opened)
    check(view.json("GET", "/api/state") == opened, "state differs from the open answer")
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

    pixel = view.json("GET", "/api/pixel?x=3&y=5")
    check(pixel["x"] == 3 and pixel["y"] == 5 and isinstance(pixel["frame"], int) and len(pixel["value"]) == 1,
          "pixel answer: %s" % pixel)
    check(pixel["value"][0] in (8, 254), "pixel value %s is not the pattern's" % pixel)
    view.json("GET", "/api/pixel?x=160&y=0", status=400)
    view.json("GET", "/api/pixel?x=-1&y=0", status=400)
    view.json("GET", "/api/pixel?x=1", status=400)

    catalogue = view.json("GET", "/api/catalogue")["parameters"]
    by_name = {p["name"]: p for p in catalogue}
    for p in catalogue:
        check(set(p) >= {"name", "description", "values", "range", "access", "type"} and
              p["access"] in ("rw", "ro", "wo") and p["type"] in ("number", "text"), "catalogue entry %s" % p)
    shutter = by_name["shutter"]
    check(shutter["access"] == "rw" and shutter["type"] == "number" and shutter["range"] and
          set(shutter["range"]) == {"min", "max", "step", "default"}, "shutter entry: %s" % shutter)
    check(by_name["GPI0"]["access"] == "ro" and by_name["software_trig"]["access"] == "wo", "access lists")
    check(by_name["horizontal_mirror_enable"]["values"], "mirror has a value list")

    check(view.json("GET", "/api/param/grab_timeout") == {"name": "grab_timeout", "value": 1000}, "grab_timeout")
    check(view.json("PUT", "/api/param/shutter", {"value": 5000}) == {"name": "shutter", "value": 5000}, "shutter")
    check(view.json("PUT", "/api/param/gain", {"value": 1})["value"] == 1.0, "gain: a whole number for a real")
    check(view.json("PUT", "/api/param/software_trig", {"value": 1}) == {"name": "software_trig", "value": None},
          "a write-only parameter reads back null")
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

    stats = view.json("GET", "/api/stats")
    for key in ("open", "frames", "fps", "mean_grab_ms", "worst_grab_ms", "timeouts", "dropped", "shown"):
        check(key in stats, "stats lack %s: %s" % (key, stats))
    check(stats["open"] is True and stats["frames"] >= stats["shown"] >= 3 and stats["fps"] > 10,
          "stats while grabbing: %s" % stats)

    code = view.json("GET", "/api/code")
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

    check(view.json("POST", "/api/close") == {"open": False}, "close")
    check(view.json("GET", "/api/state") == {"open": False}, "state after close")
    view.json("GET", "/api/frame", status=409)
    check(view.json("POST", "/api/close") == {"open": False}, "a second close")
    check("set_framegrabber_param" in view.json("GET", "/api/code")["hdevelop"], "code stays after close")

    # 12 bits a sample: 16-bit PNG samples and pixel values, the pattern times 257... or as many
    # significant bits as the frame says.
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
    view.json("POST", "/api/close")
    print("ok: api: every endpoint")


def part_security(view, tbacq, env):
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

    # Changes need the token.
    for token in (False, "wrong", view.token[:-1], view.token + "x", view.token.upper() if view.token.upper() !=
                  view.token else "X" + view.token[1:]):
        view.json("PUT", "/api/param/shutter", {"value": 777}, token=token, status=403)
        view.json("POST", "/api/close", token=token, status=403)
        view.json("POST", "/api/open", {"device": COLOUR}, token=token, status=403)
    check(view.json("GET", "/api/param/shutter")["value"] == before, "a refused change changed shutter")
    check(view.json("GET", "/api/state")["device"] == MONO, "a refused close or open changed the camera")

    # Bounded requests and bad bodies.
    view.json("PUT", "/api/param/shutter", raw_body=b"{\"value\": 1" + b" " * (64 * 1024) + b"}", status=413)
    view.json("PUT", "/api/param/shutter", headers={"X-Padding": "x" * 20000}, body={"value": 1}, status=431)
    view.json("GET", "/api/param/" + "a" * 300, status=400)
    view.json("GET", "/api/param/bad%zz", status=400)
    for body in (b"{\"value\": ", b"[1, 2", b"\xff\xfe", b"{\"value\": 1}}", b"nan"):
        answer = view.json("PUT", "/api/param/shutter", raw_body=body, status=400)
        check("JSON" in answer["error"], "malformed JSON reason: %s" % answer)
    for body in ([1], {"value": [1]}, {"value": None}, {"value": True}, {"value": {"a": 1}}, {"other": 1}):
        view.json("PUT", "/api/param/shutter", body, status=400)
    for body in ({"bits": "8"}, {"device": 3}, {"external_trigger": "yes"}, {"nonsense": 1}, {"generic": [1]},
                 {"port": 1.5}):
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

    # The command line: a malformed address or token is a usage error; an
    # address that is not loopback works, with a warning.
    for args in (["--listen", "localhost"], ["--listen", "127.0.0.1:70000"], ["--token", "a b"], ["--token", "short"]):
        run = subprocess.run([tbacq, "view"] + args, capture_output=True, text=True, env=env, timeout=60)
        check(run.returncode == 2 and "view --" in run.stderr, "view %s: %d %s" % (args, run.returncode, run.stderr))
    other = View([tbacq, "view", "--listen", "0.0.0.0:0", "--token", "chosen-token-1"], env)
    try:
        check(other.token == "chosen-token-1", "--token is not the token in the address")
        check(other.json("GET", "/api/cameras", host="0.0.0.0:%d" % other.port)["cameras"], "serving on 0.0.0.0")
        other.json("POST", "/api/open", {"device": MONO}, token="chosen-token-1", host="0.0.0.0:%d" % other.port)
    finally:
        check(other.stop() == 0, "the second view did not stop cleanly")
    check(any("not on a loopback address" in line for line in other.err), "no warning for 0.0.0.0: %s" % other.err)
    print("ok: security: Host, token, limits, bad bodies, --listen and --token")


def part_load(view, tbacq, env):
    view.json("POST", "/api/open", {"device": COLOUR, "color_space": "BGR24"})
    duration, clients = 10.0, 8
    errors, counts = [], [0] * clients
    stop_at = time.time() + duration

    def client(index):
        last = 0
        try:
            while time.time() < stop_at:
                step = counts[index] % 4
                if step == 3 and index % 2 == 0:
                    answer = view.json("PUT", "/api/param/shutter", {"value": 2000 + index * 100 + counts[index] % 7})
                    check(isinstance(answer["value"], int), "shutter read-back %s" % answer)
                elif step == 3:
                    answer = view.json("GET", "/api/stats")
                    check(answer["open"] is True, "stats %s" % answer)
                else:
                    response, payload = view.request("GET", "/api/frame?after=%d" % last)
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
    stats = view.json("GET", "/api/stats")
    check(stats["shown"] > 0 and stats["frames"] >= stats["shown"], "stats after load: %s" % stats)
    check(view.json("POST", "/api/close") == {"open": False}, "close after load")
    print("ok: load: %d requests by %d clients, RSS %d -> %d KiB, %s frames, %s shown, %s dropped" %
          (sum(counts), clients, max(settle), max(later), stats["frames"], stats["shown"], stats["dropped"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tbacq", required=True)
    parser.add_argument("part", choices=["api", "security", "load", "wine"])
    parser.add_argument("--wine-run", help="cmake/wine-run.sh (part wine)")
    parser.add_argument("--registry", help="registry file to import under Wine (part wine)")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tbacq-view-")
    config = os.path.join(work, "cameras.json")
    with open(config, "w") as out:
        json.dump(CAMERAS, out)
    env = dict(os.environ, TBCAMSIM_CONFIG=config)
    # Under AddressSanitizer freed frames wait in a quarantine; a small one
    # keeps the memory figure about the tool, not about the sanitizer.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":quarantine_size_mb=16"

    if args.part == "wine":
        return part_wine(args, env)

    view = View([args.tbacq, "view", "--listen", "127.0.0.1:0"], env)
    status = 0
    try:
        {"api": part_api, "security": part_security, "load": part_load}[args.part](view, args.tbacq, env)
    except Failure as failure:
        print("FAILED: %s" % failure)
        status = 1
    code = view.stop()
    errors = "".join(view.err)
    if code != 0:
        print("FAILED: tbacq view exited with %d after SIGTERM" % code)
        status = 1
    if "host allocation" in errors or "ERROR" in errors or "WARNING" in errors:
        print("FAILED: tbacq view reported on stop")
        status = 1
    if errors:
        sys.stdout.write("".join("tbacq: " + line for line in view.err))
    if status == 0:
        print("ok: stopped cleanly on SIGTERM")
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
        check(view.json("GET", "/api/cameras") == {"cameras": [MONO, COLOUR]}, "camera list under Wine")
        view.json("POST", "/api/open", {"device": MONO})
        number, bits, width, height, depth, channels, rows = view.frame()
        check((width, height, channels) == (160, 120, 1), "frame format under Wine")
        check_mono_pattern(rows, width, height)
        view.json("POST", "/api/close")
        print("ok: wine: tbacq.exe view serves the camera list and frames")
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
