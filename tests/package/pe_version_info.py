#!/usr/bin/env python3
"""Prints the version resource of a Windows file (what Explorer shows as its
properties), one NAME=VALUE line per string, read from the file's own resource
section: the PE headers, the resource directory's RT_VERSION entry and the
VS_VERSIONINFO tree in it. Exits 1 when the file has no version resource.

    pe_version_info.py FILE
"""
import struct
import sys

RT_VERSION = 16


def fail(message):
    print(f"pe_version_info: {message}", file=sys.stderr)
    sys.exit(1)


def sections(data):
    if data[:2] != b"MZ":
        fail("not a Windows file (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail("no PE header")
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size
    found = []
    for i in range(count):
        base = table + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, base + 8)
        found.append((virtual_address, max(virtual_size, raw_size), raw_offset))
    return resource_rva, found


def offset_of(rva, found):
    for address, size, raw in found:
        if address <= rva < address + size:
            return rva - address + raw
    fail(f"address {rva:#x} lies in no section")


def version_resource(data):
    resource_rva, found = sections(data)
    if not resource_rva:
        fail("no resource section")
    root = offset_of(resource_rva, found)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield name, target

    for name, target in entries(root):
        if name == RT_VERSION and target & 0x80000000:
            level = root + (target & 0x7FFFFFFF)
            for _, target2 in entries(level):
                node = root + (target2 & 0x7FFFFFFF)
                while True:
                    _, leaf = next(entries(node))
                    if leaf & 0x80000000:
                        node = root + (leaf & 0x7FFFFFFF)
                        continue
                    rva, size = struct.unpack_from("<II", data, root + leaf)
                    start = offset_of(rva, found)
                    return data[start:start + size]
    fail("no version resource")


def strings(block):
    """The NAME=VALUE pairs of a VS_VERSIONINFO tree's string tables."""
    pairs = []

    def walk(offset, end, path):
        while offset + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, offset)
            if length == 0:
                break
            key_end = offset + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[offset + 6:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            value_bytes = 2 * value_length if kind == 1 else value_length
            node = path + [key]
            if len(node) == 4 and node[1] == "StringFileInfo":
                text = block[value_start:value_start + value_bytes].decode("utf-16-le").rstrip("\0")
                pairs.append((key, text))
            else:
                walk((value_start + value_bytes + 3) & ~3, offset + length, node)
            offset = (offset + length + 3) & ~3

    walk(0, len(block), [])
    return pairs


def main():
    if len(sys.argv) != 2:
        fail("usage: pe_version_info.py FILE")
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    for key, value in strings(version_resource(data)):
        print(f"{key}={value}")


if __name__ == "__main__":
    main()
