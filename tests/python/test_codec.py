"""The codec through the package: agreement with zefpack and zefunpack,
streaming in any chunking, and the errors a caller can meet."""

import mmap
import os
import pathlib
import pydoc
import random
import subprocess
import threading

import pytest

import zef

# Inputs around the line size (45 bytes), the buffer protocol's own kinds,
# line-end and Ctrl-Z bytes in the data, and sizes past the size where the
# GIL is let go.
INPUTS = {
    "empty": b"",
    "one": b"a",
    "line": bytes(random.Random(1).randrange(256) for _ in range(45)),
    "line+1": bytes(random.Random(2).randrange(256) for _ in range(46)),
    "two lines": bytes(random.Random(3).randrange(256) for _ in range(90)),
    "mixed ends": b"a\r\nb\nc\rd\x1ae\x1a\r\n",
    "every byte": bytes(range(256)) * 3,
    "large": random.Random(10).randbytes(300000),
}


def pack(zefpack, tmp_path, data, name="x.bin"):
    infile, outfile = tmp_path / "in.bin", tmp_path / "out.zef"
    infile.write_bytes(data)
    subprocess.run([zefpack, str(infile), name, str(outfile)], check=True)
    return outfile.read_bytes()


def unpack_native(zefunpack, tmp_path, text):
    """What zefunpack makes of text: (data or None, its messages)."""
    work = tmp_path / "native"
    work.mkdir()
    (work / "in.txt").write_bytes(text)
    run = subprocess.run([zefunpack, "in.txt"], cwd=work, capture_output=True)
    made = [p for p in work.iterdir() if p.name != "in.txt"]
    data = made[0].read_bytes() if made else None
    return data, run.stdout + run.stderr


@pytest.mark.parametrize("data", INPUTS.values(), ids=INPUTS.keys())
def test_encode_is_zefpacks_section(zefpack, tmp_path, data):
    text = pack(zefpack, tmp_path, data)
    assert zef.encode(data, "x.bin", mode=0o755) == text
    for kind in (bytearray, memoryview):
        assert zef.encode(kind(data), "x.bin", 0o755) == text
    section = zef.decode(text)
    assert (section.name, section.name_bytes, section.mode, section.status) == (
        "x.bin",
        b"x.bin",
        0o755,
        "complete",
    )
    assert section.data == data


def test_mmap_in_and_out(tmp_path):
    data = INPUTS["large"]
    path = tmp_path / "data"
    path.write_bytes(data)
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        text = zef.encode(m, "m")
    path.write_bytes(text)
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        assert zef.decode(m).data == data


def damaged(text):
    """A section as a careless channel leaves it: LF line ends, the zero
    lines' "`" written as blanks and then every trailing blank stripped."""
    lines = text.replace(b"\r\n", b"\n").split(b"\n")
    lines = [lines[0]] + [line.replace(b"`", b" ").rstrip(b" ") or b"`" for line in lines[1:]]
    return b"\n".join(lines)


CLEAN = zef.encode(INPUTS["large"], "x.bin")

# Texts as they arrive, with the status zef.decode gives and the words
# zefunpack says for it.
ARRIVALS = [
    ("clean", b"From: a\r\n\r\n" + CLEAN + b"-- \r\nsignature\r\n", "complete", b""),
    ("damaged", damaged(CLEAN), "complete", b""),
    ("no zero line", CLEAN.replace(b"`\r\nend\r\n", b"end\r\n"), "complete", b""),
    ("no trailer", CLEAN[: -len(b"end\r\n")], "no_end", b"No end line"),
    ("ctrl-z", CLEAN[: len(CLEAN) // 2] + b"\x1a" + CLEAN, "short", b"Short file"),
    ("cut", CLEAN[: len(CLEAN) // 3], "short", b"Short file"),
    ("cut in a line", CLEAN[:1000], "short", b"Short file"),
]


@pytest.mark.parametrize("text,status,words", [a[1:] for a in ARRIVALS], ids=[a[0] for a in ARRIVALS])
def test_decode_agrees_with_zefunpack(zefunpack, tmp_path, text, status, words):
    section = zef.decode(text)
    native, said = unpack_native(zefunpack, tmp_path, text)
    assert section.status == status
    assert section.data == native
    assert words in said
    if status == "complete":
        assert section.data == INPUTS["large"]


@pytest.mark.parametrize("text", [b"", b"no section here\r\n", b"begin 644 cut-header"])
def test_text_without_a_section(zefunpack, tmp_path, text):
    section = zef.decode(text)
    assert (section.status, section.name, section.data) == ("no_begin", "", b"")
    native, said = unpack_native(zefunpack, tmp_path, text)
    assert native is None and b"No begin line" in said


def chunkings(n):
    rng = random.Random(n)
    yield [1] * min(n, 3000)
    yield [rng.randrange(1, 200) for _ in range(n // 50 + 1)]
    yield [70000, 3, 45, 1 << 20]


def streamed(codec, whole, sizes):
    """What codec makes of whole fed in pieces of sizes, then the rest."""
    pieces, at = [], 0
    for size in sizes:
        pieces.append(codec.update(whole[at : at + size]))
        at += size
    pieces.append(codec.update(whole[at:]))
    pieces.append(codec.finish())
    return b"".join(pieces)


@pytest.mark.parametrize("name", ["large", "mixed ends", "empty"])
def test_any_chunking_gives_the_one_shot_result(name):
    data = INPUTS[name]
    text = damaged(zef.encode(data, "c.bin", 0o600))
    for sizes in chunkings(len(data)):
        enc = zef.Encoder("c.bin", 0o600)
        dec = zef.Decoder()
        assert (dec.name, dec.mode, dec.status) == (None, None, None)
        assert streamed(enc, data, sizes) == zef.encode(data, "c.bin", 0o600)
        assert streamed(dec, text, sizes) == data
        assert (dec.name, dec.name_bytes, dec.mode, dec.status) == ("c.bin", b"c.bin", 0o600, "complete")


def test_decoder_stops_at_the_trailer():
    dec = zef.Decoder()
    assert dec.update(zef.encode(b"first", "a")) == b"first"
    assert dec.status == "complete"
    assert dec.update(zef.encode(b"second", "b")) == b""
    assert (dec.finish(), dec.name, dec.status) == (b"", "a", "complete")


def test_names_as_the_system_spells_them():
    raw = b"caf\xe9-\xff.bin"  # not UTF-8
    section = zef.decode(zef.encode(b"x", raw))
    assert section.name_bytes == raw
    assert os.fsencode(section.name) == raw
    assert zef.encode(b"x", section.name) == zef.encode(b"x", raw)


@pytest.mark.parametrize(
    "call",
    [
        lambda: zef.encode(b"x", ""),
        lambda: zef.encode(b"x", "a b"),
        lambda: zef.encode(b"x", "a\tb"),
        lambda: zef.encode(b"x", "a\x1b[2Jb"),
        lambda: zef.encode(b"x", "a\0b"),
        lambda: zef.encode(b"x", "n" * (zef.NAME_MAX + 1)),
        lambda: zef.encode(b"x", "a", mode=-1),
        lambda: zef.encode(b"x", "a", mode=0o10000),
        lambda: zef.Encoder("a b"),
        lambda: zef.decode(b"begin 644 a\0b\r\n`\r\nend\r\n"),
        lambda: zef.decode(b"begin 644 " + b"n" * (zef.NAME_MAX + 1) + b"\r\n`\r\nend\r\n"),
    ],
)
def test_refused_names_and_modes_raise_value_error(call):
    with pytest.raises(ValueError):
        call()


def test_longest_name_round_trips():
    name = "n" * zef.NAME_MAX
    assert zef.decode(zef.encode(b"x", name)).name == name


@pytest.mark.parametrize("call", [lambda: zef.encode("text", "a"), lambda: zef.decode(42),
                                  lambda: zef.Decoder().update(42), lambda: zef.check_name(42)])
def test_objects_without_bytes_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_bad_name_in_a_stream_stays_an_error():
    dec = zef.Decoder()
    with pytest.raises(ValueError, match="Name holds control characters"):
        dec.update(b"begin 644 a\0b\r\nrest")
    # The name is refused, so neither it nor its mode is given.
    assert (dec.name, dec.mode, dec.status, dec.eof) == (None, None, None, True)
    assert dec.unused_data == b"rest"
    with pytest.raises(ValueError, match="Name holds control characters"):
        dec.finish()


def test_finished_encoder_takes_nothing_more():
    enc = zef.Encoder("a")
    enc.finish()
    with pytest.raises(ValueError):
        enc.update(b"x")
    with pytest.raises(ValueError):
        enc.finish()


def test_threads_share_nothing():
    # Large buffers run without the GIL: four threads at once each get their
    # own exact result.
    inputs = [random.Random(seed).randbytes(1 << 20) for seed in range(4)]
    results = [None] * 4

    def work(i):
        text = zef.encode(inputs[i], "t%d" % i)
        results[i] = zef.decode(text)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [(r.name, r.data) for r in results] == [("t%d" % i, inputs[i]) for i in range(4)]


def test_sections_compare_by_value_and_show_what_they_hold():
    # A name only a stranger's text holds: escape sequences in it.
    text = zef.encode(b"x" * 100, "a").replace(b" a\r\n", b" a\x1b]0;title\x07.bin\r\n", 1)
    assert zef.decode(text) == zef.decode(bytearray(text))
    assert zef.decode(text) != zef.decode(text[:70])
    shown = repr(zef.decode(text))
    assert shown.startswith(r"Section(name='a\x1b]0;title\x07.bin', mode=0o644, size=100, ")
    assert "status='complete'" in shown and "\x1b" not in shown
    assert zef.decode(text).shown_name == "a?]0;title?.bin"  # as zefunpack shows it


@pytest.mark.parametrize(
    "kind", [bytes, bytearray, memoryview, lambda b: pathlib.PurePosixPath(os.fsdecode(b))]
)
def test_check_name_takes_what_encode_takes(kind):
    for name, reason in [(b"docs/a.txt", None), (b"../a.txt", "Name leads outside the current directory")]:
        assert zef.check_name(kind(name)) == reason
    assert zef.encode(b"x", kind(b"docs/a.txt")) == zef.encode(b"x", "docs/a.txt")


def test_help_shows_the_mode_in_octal():
    for thing in (zef.Encoder, zef.encode, zef.encode_into, zef.encoded_size):
        assert "mode=0o644" in pydoc.render_doc(thing)


# Names every decoder refuses, which no encoder writes: the library's reason,
# in zefpack's words where it says "<name>: <reason>".
REFUSED_BY_EVERY_DECODER = [
    ("/etc/x", "Name leads outside the current directory", True),
    ("a/../../x", "Name leads outside the current directory", True),
    (".zefunpack-Ab12cd", "Name of a temporary file", True),
    ("a\u202eb.txt", "Name holds control characters", False),
    ("a\u0085b", "Name holds control characters", False),
    ("a b", "Name holds blanks", False),
    ("n" * (zef.NAME_MAX + 1), "Name is too long", False),
]


@pytest.mark.parametrize("name,reason,said_alike", REFUSED_BY_EVERY_DECODER,
                         ids=[r[1] + " " + ascii(r[0][:12]) for r in REFUSED_BY_EVERY_DECODER])
def test_encoders_refuse_what_every_decoder_refuses(zefpack, tmp_path, name, reason, said_alike):
    for call in (lambda: zef.encode(b"x", name), lambda: zef.Encoder(name),
                 lambda: zef.encoded_size(1, name)):
        with pytest.raises(ValueError, match=reason) as refused:
            call()
    assert "\u202e" not in str(refused.value) and "\x85" not in str(refused.value)
    (tmp_path / "in").write_bytes(b"x")
    run = subprocess.run([zefpack, str(tmp_path / "in"), name, str(tmp_path / "out")],
                         capture_output=True)
    assert run.returncode == 2 and not (tmp_path / "out").exists()
    if said_alike:
        assert run.stderr.decode() == str(refused.value) + "\n"
