#!/usr/bin/env python3
"""The code view's Python and C# exports, read by each language's own rules.

Every case is a session record with values chosen to break a careless quoting
(quotes, backslashes, NUL, CR, LF, DEL, C1 controls, line and paragraph
separators, characters beyond the BMP, the extreme integers, reals that need
all 17 digits, -0.0, infinities, NaN). The export program turns each into
code; then

  python  parses it with Python's ast module, checks it is only calls of the
          halcon module with literal arguments, and runs it against a stub
          halcon module that records every call;
  csharp  wraps the statements into a program against a stub of HalconDotNet
          (HOperatorSet, HTuple, HObject), compiles it with Mono's C# compiler
          and runs it; the stub prints every call with its arguments exactly.

Both compare each call's arguments, type and value (reals bit for bit), with
the record. A text that is not UTF-8 must be refused, not written.

Usage: code_export_test.py --export PATH python|csharp
Exit 77 (skipped) when the C# compiler or runtime is missing.
"""
import argparse
import ast
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import types

SKIP = 77

# One value of the record: ("i", int), ("d", float) or ("s", str).
def I(v):
    return ("i", v)


def D(v):
    return ("d", v)


def S(v):
    return ("s", v)


def as_input(value):
    kind, v = value
    if kind == "i":
        return {"int": v}
    if kind == "d":
        return {"real": repr(v) if math.isfinite(v) else ("nan" if math.isnan(v) else ("inf" if v > 0 else "-inf"))}
    return {"text": v}


TRICKY_TEXTS = [
    "it's", 'say "hi"', "back\\slash", "C:\\new\\table", "line\nbreak", "cr\rlf", "tab\there",
    "nul\x00inside", "del\x7f", "bell\x07", "c1\x85next", "sep\u2028para\u2029", "\u00e9t\u00e9 \u4e2d\u6587",
    "emoji \U0001F600", "\\x41 not an escape", "${x} {0} %s", "trailing\\", "", "'", '"', "\\u0041",
]

CASES = [
    {
        "name": "plain",
        "open": {"device": S("TB-U130C"), "color_space": S("BGR24"), "camera_type": S("default"), "bits": 8,
                 "horizontal_resolution": 1, "vertical_resolution": 1},
        "generic": [I(-1)],
        "changes": [(S("shutter"), I(5000)), (S("gain"), D(2.5)), (S("rotate"), S("90"))],
    },
    {
        "name": "numbers",
        "open": {"device": S("TB-G500M@ETH192.168.1.100"), "color_space": S("Gray"), "camera_type": S("default"),
                 "bits": 12, "image_width": 640, "image_height": 480, "start_row": 8, "start_column": 16,
                 "port": 3, "line_in": 0, "external_trigger": True},
        "generic": [],
        "changes": [(S("shutter"), I(9223372036854775807)), (S("shutter"), I(-9223372036854775808)),
                    (S("shutter"), I(0)), (S("shutter"), I(-1)), (S("shutter"), I(2147483648)),
                    (S("gain"), D(0.1)), (S("gain"), D(1.0)), (S("gain"), D(-0.0)), (S("gain"), D(1e300)),
                    (S("gain"), D(5e-324)), (S("gain"), D(1.7976931348623157e308)), (S("gain"), D(123456789012345678.0)),
                    (S("gain"), D(float("inf"))), (S("gain"), D(float("-inf"))), (S("gain"), D(float("nan")))],
    },
    {
        "name": "texts",
        "open": {"device": S("cam 'A' \"1\"\\x"), "color_space": S("Gray"), "camera_type": S("line\nfeed"), "bits": 8},
        "generic": [S(t) for t in TRICKY_TEXTS[:6]],
        "changes": [(S(name), S(text)) for name, text in zip(["n%d" % i for i in range(len(TRICKY_TEXTS))], TRICKY_TEXTS)]
        + [(S("we'ird\n\"name\\"), I(1))],
    },
    {
        "name": "mixed generic",
        "open": {"device": S("default"), "color_space": S("Gray"), "camera_type": S("default"), "bits": 8},
        "generic": [S("num_buffers=4"), I(7), D(0.5), S("x")],
        "changes": [],
    },
    {
        "name": "integer generic",
        "open": {"device": S("default"), "color_space": S("Gray"), "camera_type": S("default"), "bits": 8},
        "generic": [I(1), I(9999999999)],
        "changes": [],
    },
]

OPEN_ORDER = ["horizontal_resolution", "vertical_resolution", "image_width", "image_height", "start_row",
              "start_column", None, "bits", "color_space", "generic", "external_trigger", "camera_type", "device",
              "port", "line_in"]


def expected_calls(case):
    """The calls the export must make, each as (operator, [argument...]);
    an argument is a typed value or ("t", [typed value...]) for a tuple."""
    o = case["open"]
    args = [S("Talbrix")]
    for key in OPEN_ORDER:
        if key is None:
            args.append(S("default"))
        elif key == "generic":
            g = case["generic"]
            args.append(I(-1) if not g or g == [I(-1)] else ("t", list(g)))
        elif key == "external_trigger":
            args.append(S("true" if o.get(key) else "false"))
        elif key in ("color_space", "camera_type", "device"):
            args.append(o[key])
        else:
            args.append(I(o.get(key, 0)))
    calls = [("open_framegrabber", args)]
    for name, value in case["changes"]:
        calls.append(("set_framegrabber_param", [("h", None), name, value]))
    calls.append(("grab_image", [("h", None)]))
    calls.append(("close_framegrabber", [("h", None)]))
    return calls


def record_json(case):
    o = case["open"]
    open_ = {}
    for key, v in o.items():
        open_[key] = as_input(v) if isinstance(v, tuple) else v
    return {"open": open_, "generic": [as_input(v) for v in case["generic"]],
            "changes": [{"name": as_input(n), "value": as_input(v)} for n, v in case["changes"]]}


def export(program, record):
    run = subprocess.run([program], input=json.dumps(record).encode(), capture_output=True, timeout=60)
    return run.returncode, json.loads(run.stdout.decode() or "{}")


def same(expected, got):
    """Typed values equal, reals bit for bit (so -0.0 and NaN count)."""
    kind, v = expected
    gkind, gv = got
    if kind != gkind:
        return False
    if kind == "d":
        # Reals bit for bit, but any NaN is NaN (C#'s double.NaN has the sign bit set).
        return (math.isnan(v) and math.isnan(gv)) or struct.pack("<d", v) == struct.pack("<d", gv)
    if kind == "t":
        return len(v) == len(gv) and all(same(a, b) for a, b in zip(v, gv))
    if kind == "h":
        return True
    return v == gv


def compare(case, calls, failures, language):
    want = expected_calls(case)
    if len(calls) != len(want):
        failures.append("%s %s: %d calls, expected %d: %r" % (language, case["name"], len(calls), len(want), calls))
        return
    for (wname, wargs), (gname, gargs) in zip(want, calls):
        if wname != gname or len(wargs) != len(gargs) or not all(same(a, b) for a, b in zip(wargs, gargs)):
            failures.append("%s %s: %s(%r), expected %s(%r)" % (language, case["name"], gname, gargs, wname, wargs))


# ------------------------------------------------------------------ Python

def typed_python(value):
    if isinstance(value, Handle):
        return ("h", None)
    if isinstance(value, list):
        return ("t", [typed_python(v) for v in value])
    if isinstance(value, bool):
        return ("bool", value)
    if isinstance(value, int):
        return ("i", value)
    if isinstance(value, float):
        return ("d", value)
    if isinstance(value, str):
        return ("s", value)
    return ("?", repr(value))


class Handle:
    pass


def check_python_shape(tree, failures, name):
    """Only the import, calls of ha.<operator> and assignments of their results,
    with literal arguments (and float('inf') style reals)."""
    for node in tree.body:
        if isinstance(node, ast.Import):
            if [a.name for a in node.names] != ["halcon"]:
                failures.append("python %s: unexpected import %s" % (name, ast.dump(node)))
            continue
        call = node.value if isinstance(node, (ast.Expr, ast.Assign)) else None
        if not isinstance(call, ast.Call) or not isinstance(call.func, ast.Attribute) or \
                not isinstance(call.func.value, ast.Name) or call.func.value.id != "ha":
            failures.append("python %s: a statement that is not a call of ha.*: %s" % (name, ast.dump(node)))
            continue
        if call.func.attr != call.func.attr.lower():
            failures.append("python %s: operator %s is not snake_case" % (name, call.func.attr))
        for arg in call.args:
            if isinstance(arg, ast.Name) and arg.id == "acq_handle":
                continue
            if isinstance(arg, ast.Call) and isinstance(arg.func, ast.Name) and arg.func.id == "float":
                continue
            try:
                ast.literal_eval(arg)
            except ValueError:
                failures.append("python %s: argument is no literal: %s" % (name, ast.dump(arg)))


def check_text(code, failures, language, name):
    """Plain ASCII, no control character but the line ends: every other one
    is escaped inside its literal."""
    if not code.isascii():
        failures.append("%s %s: the export is not plain ASCII" % (language, name))
    controls = sorted({"%02x" % ord(c) for c in code if (ord(c) < 0x20 and c != "\n") or ord(c) == 0x7F})
    if controls:
        failures.append("%s %s: raw control characters %s in the export" % (language, name, ", ".join(controls)))


def run_python(program):
    failures = []
    for case in CASES:
        code_rc, out = export(program, record_json(case))
        if code_rc != 0:
            failures.append("python %s: export failed %d %r" % (case["name"], code_rc, out))
            continue
        code = out["python"]
        check_text(code, failures, "python", case["name"])
        tree = ast.parse(code, filename=case["name"])
        check_python_shape(tree, failures, case["name"])
        calls = []
        stub = types.ModuleType("halcon")

        def recorder(operator, returns):
            def call(*args):
                calls.append((operator, [typed_python(a) for a in args]))
                return returns()
            return call
        stub.open_framegrabber = recorder("open_framegrabber", Handle)
        stub.set_framegrabber_param = recorder("set_framegrabber_param", lambda: None)
        stub.grab_image = recorder("grab_image", object)
        stub.close_framegrabber = recorder("close_framegrabber", lambda: None)
        saved = sys.modules.get("halcon")
        sys.modules["halcon"] = stub
        try:
            namespace = {}
            exec(compile(tree, case["name"], "exec"), namespace)
        finally:
            if saved is None:
                del sys.modules["halcon"]
            else:
                sys.modules["halcon"] = saved
        if not isinstance(namespace.get("acq_handle"), Handle) or "image" not in namespace:
            failures.append("python %s: the outputs are not returned into acq_handle and image" % case["name"])
        compare(case, calls, failures, "python")
    return failures


# ------------------------------------------------------------------ C#

CSHARP_STUB = r"""
namespace HalconDotNet {
  using System;
  using System.Collections.Generic;
  using System.Text;

  public class HObject {}

  public class HTuple {
    public readonly List<object> Values = new List<object>();
    public HTuple() {}
    public HTuple(params int[] v) { foreach (var x in v) Values.Add((long)x); }
    public HTuple(params long[] v) { foreach (var x in v) Values.Add(x); }
    public HTuple(params double[] v) { foreach (var x in v) Values.Add(x); }
    public HTuple(params string[] v) { foreach (var x in v) Values.Add(x); }
    public static implicit operator HTuple(int v) { return new HTuple(v); }
    public static implicit operator HTuple(long v) { return new HTuple(v); }
    public static implicit operator HTuple(double v) { return new HTuple(v); }
    public static implicit operator HTuple(string v) { return new HTuple(v); }
    public HTuple TupleConcat(HTuple other) {
      var t = new HTuple(); t.Values.AddRange(Values); t.Values.AddRange(other.Values); return t;
    }
    static string One(object v) {
      if (v is long) return "i:" + ((long)v).ToString(System.Globalization.CultureInfo.InvariantCulture);
      if (v is double) return "d:" + BitConverter.DoubleToInt64Bits((double)v).ToString();
      var hex = new StringBuilder();
      foreach (var b in Encoding.UTF8.GetBytes((string)v)) hex.Append(b.ToString("x2"));
      return "s:" + hex;
    }
    public string Dump(bool handle) {
      if (handle) return "h";
      if (Values.Count == 1) return One(Values[0]);
      var parts = new List<string>();
      foreach (var v in Values) parts.Add(One(v));
      return "t:" + string.Join(",", parts);
    }
    public bool IsHandle;
  }

  public static class HOperatorSet {
    static void Log(string name, params HTuple[] args) {
      var parts = new List<string>();
      foreach (var a in args) parts.Add(a.Dump(a.IsHandle));
      Console.WriteLine(name + " " + string.Join(" ", parts));
    }
    public static void OpenFramegrabber(HTuple name, HTuple hres, HTuple vres, HTuple width, HTuple height,
        HTuple startRow, HTuple startColumn, HTuple field, HTuple bits, HTuple colorSpace, HTuple generic,
        HTuple externalTrigger, HTuple cameraType, HTuple device, HTuple port, HTuple lineIn, out HTuple acqHandle) {
      Log("open_framegrabber", name, hres, vres, width, height, startRow, startColumn, field, bits, colorSpace,
          generic, externalTrigger, cameraType, device, port, lineIn);
      acqHandle = new HTuple(); acqHandle.IsHandle = true;
    }
    public static void SetFramegrabberParam(HTuple acqHandle, HTuple param, HTuple value) {
      Log("set_framegrabber_param", acqHandle, param, value);
    }
    public static void GrabImage(out HObject image, HTuple acqHandle) {
      Log("grab_image", acqHandle); image = new HObject();
    }
    public static void CloseFramegrabber(HTuple acqHandle) { Log("close_framegrabber", acqHandle); }
  }
}
"""


def parse_csharp_argument(text):
    if text == "h":
        return ("h", None)
    kind, _, rest = text.partition(":")
    if kind == "t":
        return ("t", [parse_csharp_argument(p) for p in rest.split(",")] if rest else [])
    if kind == "i":
        return ("i", int(rest))
    if kind == "d":
        return ("d", struct.unpack("<d", struct.pack("<q", int(rest)))[0])
    return ("s", bytes.fromhex(rest).decode("utf-8"))


def run_csharp(program):
    mcs, mono = shutil.which("mcs"), shutil.which("mono")
    if not mcs or not mono:
        print("SKIP: the C# check needs Mono's compiler and runtime (Debian's mono-mcs; scripts/deps.sh base)")
        return None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for index, case in enumerate(CASES):
            code_rc, out = export(program, record_json(case))
            if code_rc != 0:
                failures.append("csharp %s: export failed %d %r" % (case["name"], code_rc, out))
                continue
            code = out["csharp"]
            check_text(code, failures, "csharp", case["name"])
            source = os.path.join(work, "case%d.cs" % index)
            with open(source, "w", encoding="utf-8") as f:
                f.write("using HalconDotNet;\nstatic class Session {\n  static void Main() {\n")
                f.write(code)
                f.write("  }\n}\n")
                f.write(CSHARP_STUB)
            exe = os.path.join(work, "case%d.exe" % index)
            build = subprocess.run([mcs, "-langversion:7", "-warnaserror+", "-out:" + exe, source],
                                   capture_output=True, text=True, timeout=120)
            if build.returncode != 0:
                failures.append("csharp %s: does not compile:\n%s\n%s" % (case["name"], build.stdout + build.stderr,
                                                                          code))
                continue
            run = subprocess.run([mono, exe], capture_output=True, text=True, timeout=60)
            if run.returncode != 0:
                failures.append("csharp %s: run failed: %s" % (case["name"], run.stderr))
                continue
            calls = []
            for line in run.stdout.splitlines():
                name, *args = line.split(" ")
                calls.append((name, [parse_csharp_argument(a) for a in args]))
            compare(case, calls, failures, "csharp")
    return failures


def check_refusals(program, language):
    """Texts that are not UTF-8 are refused by both generators."""
    failures = []
    for hex_text in ["ff", "c0af", "eda080", "f4908080", "e282"]:
        record = record_json(CASES[0])
        record["changes"] = [{"name": {"text": "rotate"}, "value": {"text_hex": "61" + hex_text}}]
        code_rc, out = export(program, record)
        if code_rc != 3 or "refused" not in out:
            failures.append("%s: a text with bytes %s was not refused: %d %r" % (language, hex_text, code_rc, out))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--export", required=True)
    parser.add_argument("language", choices=["python", "csharp"])
    args = parser.parse_args()
    failures = run_python(args.export) if args.language == "python" else run_csharp(args.export)
    if failures is None:
        return SKIP
    failures += check_refusals(args.export, args.language)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("%s: %d sessions exported and read back call by call; texts that are not UTF-8 refused"
              % (args.language, len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
