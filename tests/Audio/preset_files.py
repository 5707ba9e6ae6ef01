#!/usr/bin/env python3
"""An independent reader and writer of preset ("aprs") and bank ("abnk") files, from their published
layout: a compressed record (4-byte id, u32 size, Adler-32 of the size bytes, then a zlib stream)
holding the preset or bank form. Entries that hold a saved parameter (a definition name, then the
stored form: version, element size, data type, groups) are decoded too.

    preset_files.py read FILE            prints the file as lines
    preset_files.py write-bank FILE      writes the bank that the test expects (see write_bank)
"""
import struct
import sys
import zlib


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, count):
        if count < 0 or self.pos + count > len(self.data):
            raise ValueError("truncated at %d (+%d of %d)" % (self.pos, count, len(self.data)))
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def f64(self):
        return struct.unpack("<d", self.take(8))[0]

    def string(self):
        return self.take(self.u32()).decode("utf-8")

    def done(self):
        return self.pos == len(self.data)


def read_record(path, expected_id):
    raw = open(path, "rb").read()
    record_id, size = raw[:4], struct.unpack("<I", raw[4:8])[0]
    check = struct.unpack("<i", raw[8:12])[0]
    if record_id != expected_id:
        raise ValueError("record id %r" % record_id)
    if check != struct.unpack("<i", struct.pack("<I", zlib.adler32(raw[4:8])))[0]:
        raise ValueError("header check")
    content = zlib.decompress(raw[12:])
    if len(content) != size:
        raise ValueError("size %d, unpacked %d" % (size, len(content)))
    return content


def describe_parameter(blob):
    reader = Reader(blob)
    try:
        name = reader.string()
        version, element_size, data_type, group_count = reader.u32(), reader.u32(), reader.u32(), reader.u32()
        items = {}
        if data_type != 0:
            for _ in range(reader.u32()):
                item_id, item_type = reader.u32(), reader.u32()
                items[item_id] = reader.string() if item_type == 1 else reader.take(reader.u32()).hex()
        groups = []
        for _ in range(group_count):
            count = reader.u32()
            if data_type == 0:
                groups.append([reader.f64() for _ in range(count * element_size)])
            else:
                groups.append([items[reader.u32()] for _ in range(count)])
        if not reader.done():
            return "opaque"
        return "param %s v%d esize %d dtype %d groups %r" % (name, version, element_size, data_type, groups)
    except (ValueError, KeyError, UnicodeDecodeError):
        return "opaque"


def read_preset(reader, lines):
    name, count = reader.string(), reader.i32()
    lines.append("preset %s entries %d" % (name, max(count, 0)))
    for _ in range(max(count, 0)):
        entry = reader.string()
        blob = reader.take(reader.u32())
        lines.append("  entry %s %d bytes: %s" % (entry, len(blob), describe_parameter(blob)))


def read_file(path):
    lines = []
    kind = open(path, "rb").read(4)
    reader = Reader(read_record(path, kind))
    if kind == b"abnk":
        lines.append("bank %s" % reader.string())
        for _ in range(reader.u32()):
            read_preset(reader, lines)
    else:
        read_preset(reader, lines)
    if not reader.done():
        raise ValueError("%d bytes after the content" % (len(reader.data) - reader.pos))
    print("\n".join(lines))


def string_form(text):
    data = text.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def parameter_blob(name, values):
    body = string_form(name) + struct.pack("<IIII", 1, 1, 0, 1) + struct.pack("<I", len(values))
    return body + b"".join(struct.pack("<d", value) for value in values)


def write_bank(path):
    presets = [("uicolor:Python", [("level", parameter_blob("audio.defs.level", [12.5])), ("empty", b"")]),
               ("uicolor:Zweite \u00e9t\u00e9", [("level", parameter_blob("audio.defs.level", [99.0]))])]
    content = string_form("From Python") + struct.pack("<I", len(presets))
    for name, entries in presets:
        content += string_form(name) + struct.pack("<I", len(entries))
        for entry, blob in sorted(entries):
            content += string_form(entry) + struct.pack("<I", len(blob)) + blob
    size = struct.pack("<I", len(content))
    header = b"abnk" + size + struct.pack("<I", zlib.adler32(size))
    open(path, "wb").write(header + zlib.compress(content))


if __name__ == "__main__":
    {"read": read_file, "write-bank": write_bank}[sys.argv[1]](sys.argv[2])
