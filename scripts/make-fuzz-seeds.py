#!/usr/bin/env python3
"""Writes the crafted seeds of the fuzz targets: files that claim more than they hold (huge
chunk, block and page lengths), files cut short or with corrupted frames, sample rates of 0,
and NaN in numeric fields. Each target's folder fuzz_seeds/<target> gets files named
"crafted-*", derived from the seeds already there and from small files built here, so that
even the one second a target gets in CI starts on the cases that broke readers before.

Run from the tree's root after adding or changing seeds: scripts/make-fuzz-seeds.py
(it only rewrites "crafted-*" files; the seeds beside them stay as they are).
"""
import os
import re
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAN32 = struct.pack("<I", 0x7FC00000)
HUGE = 0xFFFFFFF0


def folder(target):
    for base, dirs, _ in os.walk(os.path.join(ROOT, "src")):
        if os.path.basename(base) == "fuzz_seeds" and target in dirs:
            return os.path.join(base, target)
    cmake = None
    for base, _, files in os.walk(os.path.join(ROOT, "src")):
        if "CMakeLists.txt" in files and "halmora_fuzzer(%s " % target in open(os.path.join(base, "CMakeLists.txt")).read():
            cmake = base
    if not cmake:
        sys.exit("no fuzz target " + target)
    path = os.path.join(cmake, "fuzz_seeds", target)
    os.makedirs(path, exist_ok=True)
    return path


def seeds(target):
    path = folder(target)
    return [(n, open(os.path.join(path, n), "rb").read()) for n in sorted(os.listdir(path)) if not n.startswith("crafted-")]


def put(target, name, data):
    with open(os.path.join(folder(target), "crafted-" + name), "wb") as f:
        f.write(data)


# ---- small files built here -----------------------------------------------------------------

def chunk(cid, data, big=False):
    size = struct.pack(">I" if big else "<I", len(data))
    return cid + size + data + (b"\0" if len(data) & 1 else b"")


def wav(fmt_tag=1, channels=2, rate=48000, bits=16, frames=64, samples=None):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", fmt_tag, channels, rate, rate * block, block, bits)
    data = samples if samples is not None else bytes((i * 7) & 0xFF for i in range(frames * block))
    return chunk(b"RIFF", b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", data))


def aiff(rate80, frames=32, channels=1, bits=16, claimed=None):
    comm = struct.pack(">hIh", channels, frames if claimed is None else claimed, bits) + rate80
    ssnd = struct.pack(">II", 0, 0) + bytes(frames * channels * bits // 8)
    return chunk(b"FORM", b"AIFF" + chunk(b"COMM", comm, True) + chunk(b"SSND", ssnd, True), True)


RATE_44100 = bytes.fromhex("400EAC44000000000000")
RATE_ZERO = bytes(10)
RATE_NAN = bytes.fromhex("7FFFC000000000000000")
RATE_INF = bytes.fromhex("7FFF8000000000000000")


def flac(rate=44100, channels=2, bits=16, block_length=None, truncate=None):
    # STREAMINFO: block sizes, frame sizes, then 20 bits rate, 3 bits channels-1, 5 bits bits-1, 36 bits samples.
    packed = (rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | 1000
    info = struct.pack(">HH", 4096, 4096) + b"\0\0\0" + b"\0\0\0" + packed.to_bytes(8, "big") + bytes(16)
    length = len(info) if block_length is None else block_length
    body = b"fLaC" + bytes([0x80]) + length.to_bytes(3, "big") + info
    # One frame header with a wrong CRC: a corrupted frame.
    body += bytes.fromhex("FFF8C90800") + bytes(32)
    return body[:truncate] if truncate else body


def ogg_page(serial, seq, payload, header_type=0, segments=None):
    if segments is None:
        segments = []
        rest = len(payload)
        while rest >= 255:
            segments.append(255)
            rest -= 255
        segments.append(rest)
    head = b"OggS" + bytes([0, header_type]) + struct.pack("<qIII", 0, serial, seq, 0) + bytes([len(segments)]) + bytes(segments)
    return head + payload


def vorbis_id(channels=2, rate=44100):
    return b"\x01vorbis" + struct.pack("<IBIiii", 0, channels, rate, 0, 128000, 0) + bytes([0xB8, 1])


def mp3_frame(corrupt=False):
    header = bytes.fromhex("FFFB9064")  # MPEG-1 layer III, 128 kbit/s, 44.1 kHz
    if corrupt:
        header = bytes.fromhex("FFFBF0FC")  # bad bit rate index and sample rate index
    return header + bytes((i * 13) & 0xFF for i in range(413))


def id3(size_synchsafe=b"\x00\x00\x02\x00", body=b""):
    return b"ID3\x03\x00\x00" + size_synchsafe + body


# ---- mutations of a seed ------------------------------------------------------------------

def riff_chunks(data, big=False, start=12):
    pos = start
    out = []
    while pos + 8 <= len(data):
        size = struct.unpack(">I" if big else "<I", data[pos + 4:pos + 8])[0]
        out.append((pos, size))
        if size > len(data):
            break
        pos += 8 + size + (size & 1)
    return out


def set32(data, at, value, big=False):
    b = bytearray(data)
    b[at:at + 4] = struct.pack(">I" if big else "<I", value)
    return bytes(b)


def riff_mutations(name, data, big=False):
    """Huge form size, huge first and last chunk sizes, cut short, NaN in the second chunk."""
    out = {}
    if len(data) < 12:
        return out
    out["huge-form-" + name] = set32(data, 4, HUGE, big)
    chunks = riff_chunks(data, big)
    if chunks:
        out["huge-first-chunk-" + name] = set32(data, chunks[0][0] + 4, HUGE, big)
        out["huge-last-chunk-" + name] = set32(data, chunks[-1][0] + 4, HUGE, big)
        at, size = chunks[min(1, len(chunks) - 1)]
        b = bytearray(data)
        for p in range(at + 8, min(at + 8 + size, len(b)) - 3, 4):
            b[p:p + 4] = NAN32
        out["nan-fields-" + name] = bytes(b)
    out["cut-half-" + name] = data[:len(data) // 2]
    out["cut-one-" + name] = data[:-1]
    return out


def byte_mutations(name, data):
    """Cut short, and corrupted: every 97th byte inverted."""
    b = bytearray(data)
    for p in range(5, len(b), 97):
        b[p] ^= 0xFF
    return {"cut-half-" + name: data[:len(data) // 2], "corrupt-" + name: bytes(b)}


def text_mutations(name, data):
    """Numbers made huge, negative and NaN; the text cut inside a line."""
    try:
        text = data.decode("latin-1")
    except Exception:
        return {}
    out = {"cut-half-" + name: data[:len(data) // 2]}
    for label, value in (("huge", "99999999999999999999"), ("negative", "-2147483649"), ("nan", "nan")):
        out[label + "-numbers-" + name] = re.sub(r"\d+(\.\d+)?", value, text).encode("latin-1")
    return out


# ---- the targets -------------------------------------------------------------------------

WAVES = {
    "pcm16": wav(),
    "rate0": wav(rate=0),
    "channels0": wav(channels=0),
    "bits0": wav(bits=0),
    "float-nan": wav(fmt_tag=3, channels=1, bits=32, samples=NAN32 * 64),
    "float64": wav(fmt_tag=3, channels=2, bits=64, frames=8),
}
WAVES["huge-data"] = set32(WAVES["pcm16"], 40, HUGE)
WAVES["huge-fmt"] = set32(WAVES["pcm16"], 16, HUGE)
WAVES["truncated"] = WAVES["pcm16"][:60]

AIFFS = {"rate0": aiff(RATE_ZERO), "rate-nan": aiff(RATE_NAN), "rate-inf": aiff(RATE_INF),
         "huge-frames": aiff(RATE_44100, claimed=0x7FFFFFFF)}
AIFFS["truncated"] = aiff(RATE_44100)[:40]

FLACS = {"rate0": flac(rate=0), "huge-block": flac(block_length=0xFFFFFF), "truncated": flac(truncate=30),
         "corrupt-frame": flac()}

OGGS = {
    "rate0": ogg_page(1, 0, vorbis_id(rate=0), 2),
    "channels0": ogg_page(1, 0, vorbis_id(channels=0), 2),
    "huge-segments": ogg_page(1, 0, vorbis_id(), 2, segments=[255] * 255),
    "truncated": ogg_page(1, 0, vorbis_id(), 2)[:20],
    "second-page-missing": ogg_page(1, 0, vorbis_id(), 2) + ogg_page(1, 1, b"\x03vorbis" + bytes(8))[:30],
}

MP3S = {
    "corrupt-frames": mp3_frame(True) * 3,
    "truncated-frame": mp3_frame()[:100],
    "huge-id3": id3(b"\x7F\x7F\x7F\x7F") + mp3_frame(),
    "id3-cut": id3(body=b"TIT2\x00\x00\x10\x00\x00\x00abc") + mp3_frame()[:50],
}

ROUTER_EXT = {".ZEZ": 0, ".wav": 1, ".MIX": 3, ".OBJ": 6, ".EDL": 7, ".HDP": 8, ".rap": 9, ".mp3": 10, ".aif": 12,
              ".flac": 14, ".ogg": 15, ".mid": 16, ".m3u": 17, ".cue": 18, ".sd2": 24, ".raw": 25}


def main():
    for target in ("model_wave_header_fuzzer", "model_store_riff_access_fuzzer", "formats_wave_file_fuzzer",
                   "projectio_wave_type_fuzzer", "riff_descend_fuzzer", "simulated_wav_fuzzer"):
        for name, data in WAVES.items():
            put(target, name + ".wav", data)
        for name, data in seeds(target):
            for n, d in riff_mutations(name, data).items():
                put(target, n, d)
    # The wave loader's first eight bytes are the raw-format answer.
    for name, data in WAVES.items():
        put("projectio_wave_load_fuzzer", name + ".bin", bytes(8) + data)
    for target in ("projectio_load_fuzzer", "projectio_relocation_fuzzer", "projectio_legacy_fuzzer",
                   "formats_sd2_fuzzer", "routing_mixer_file_fuzzer", "fuzz_effects_state_blob",
                   "fuzz_effects_settings_chunks"):
        for name, data in seeds(target)[:6]:
            for n, d in riff_mutations(name, data).items():
                put(target, n, d)
    # Mixer setups, presets and object files share the project file's form.
    for name, data in seeds("projectio_relocation_fuzzer"):
        put("projectio_preset_apply_fuzzer", name, data)
        for n, d in riff_mutations(name, data).items():
            put("projectio_preset_apply_fuzzer", n, d)
    for name, data in AIFFS.items():
        put("formats_aiff_fuzzer", name + ".aif", data)
    for name, data in seeds("formats_aiff_fuzzer"):
        for n, d in riff_mutations(name, data, big=True).items():
            put("formats_aiff_fuzzer", n, d)
    for name, data in FLACS.items():
        put("formats_flac_comments_fuzzer", name + ".flac", data)
    for name, data in seeds("formats_vorbis_comment_fuzzer"):
        put("formats_ogg_vorbis_fuzzer", name, data)
        for n, d in byte_mutations(name, data).items():
            put("formats_ogg_vorbis_fuzzer", n, d)
            put("formats_vorbis_comment_fuzzer", n, d)
    for name, data in OGGS.items():
        put("formats_ogg_vorbis_fuzzer", name + ".ogg", data)
        put("formats_vorbis_comment_fuzzer", name + ".ogg", data)
    for target in ("formats_mp3_fuzzer", "formats_id3v2_fuzzer"):
        for name, data in MP3S.items():
            put(target, name + ".mp3", data)
        for name, data in seeds(target):
            for n, d in byte_mutations(name, data).items():
                put(target, n, d)
    for target in ("formats_companion_answer_fuzzer", "projectio_lock_record_fuzzer", "gdi_bitmap_fuzzer",
                   "fuzz_effects_elf_needed", "playback_port_line_fuzzer"):
        for name, data in seeds(target):
            for n, d in byte_mutations(name, data).items():
                put(target, n, d)
    for target in ("osal_mem_ini_fuzzer", "profile_ini_fuzz", "registry_store_fuzz", "string_table_fuzzer",
                   "routing_settings_fuzzer", "gui_core_ini_fuzz", "fuzz_metering_loudness_preset",
                   "fuzz_metering_loudness_protocol", "fuzz_metering_bext_loudness", "projectio_edl_fuzzer",
                   "fuzz_bounce_settings", "fuzz_effects_settings_profile"):
        for name, data in seeds(target):
            for n, d in text_mutations(name, data).items():
                put(target, n, d)
    # The resource scripts: the program's own, then the same cut short and with huge numbers.
    for rel in ("resources/dialogs/demo.dlg", "resources/menus/demo.menu"):
        data = open(os.path.join(ROOT, rel), "rb").read()
        name = os.path.basename(rel)
        put("resource_script_fuzzer", name, data)
        for n, d in text_mutations(name, data).items():
            put("resource_script_fuzzer", n, d)
    put("resource_script_fuzzer", "unterminated.dlg", b'1 DIALOGEX 0,0,10,10\nCAPTION "never ends\nBEGIN\n')
    put("resource_script_fuzzer", "nesting.menu", b"1 MENU\n" + b"BEGIN POPUP \"a\"\n" * 200)
    # The router: the extension's index and the mode in front of each crafted file.
    crafted = [(".wav", WAVES["rate0"]), (".wav", WAVES["huge-data"]), (".aif", AIFFS["rate-nan"]),
               (".flac", FLACS["rate0"]), (".mp3", MP3S["corrupt-frames"]), (".ogg", OGGS["rate0"]),
               (".raw", WAVES["truncated"]), (".mid", b"MThd\x00\x00\x00\x06\x00\x01\xFF\xFF\x01\xE0"),
               (".m3u", b"#EXTM3U\n#EXTINF:-1,\n/nonexistent.wav\n"), (".cue", b'FILE "x.wav" WAVE\nTRACK 99 AUDIO\n')]
    for ext in (".ZEZ", ".MIX", ".OBJ", ".HDP", ".rap"):
        for name, data in seeds("projectio_relocation_fuzzer")[:1]:
            crafted.append((ext, data))
            crafted.append((ext, riff_mutations(name, data)["huge-first-chunk-" + name]))
    for i, (ext, data) in enumerate(crafted):
        for mode in (0, 4 | 0x80):
            put("projectio_open_router_fuzzer", "%02d-%d%s" % (i, mode, ext), bytes([ROUTER_EXT[ext], mode]) + data)
    # Targets whose inputs are plain numbers.
    put("fuzz_tempo_corvipos_array", "huge-counts", struct.pack("<IIII", HUGE, HUGE, 0, 0x7FFFFFFF))
    put("fuzz_tempo_corvipos_array", "nan-fields", NAN32 * 32)
    put("fuzz_metering_palette", "huge-counts", struct.pack("<IIII", HUGE, HUGE, 0, 0x7FFFFFFF))
    put("fuzz_metering_palette", "nan-fields", NAN32 * 32)


if __name__ == "__main__":
    main()
