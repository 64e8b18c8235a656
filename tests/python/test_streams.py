"""The streaming Decoder as zlib's decompression objects work (max_length,
unconsumed_tail, eof, unused_data) and zef.sections over a mailbox."""

import pytest

import zef

FIRST = zef.encode(b"first file", "one.txt")
SECOND = zef.encode(bytes(range(256)) * 10, "two.bin", 0o600)
THIRD = zef.encode(b"", "three")
NO_END = SECOND.replace(b"`\r\nend\r\n", b"`\r\n")
MAILBOX = b"From: a\r\n\r\n" + FIRST + b"between\r\n" + NO_END + THIRD + b"-- \r\nbye\r\n"
IN_MAILBOX = [
    ("one.txt", 0o644, b"first file", "complete"),
    ("two.bin", 0o600, bytes(range(256)) * 10, "no_end"),
    ("three", 0o644, b"", "complete"),
]


def explosive(lines):
    """Two characters of text for 63 bytes on every data line."""
    return b"begin 644 zeros\n" + b"_\n" * lines + b"`\nend\n"


@pytest.mark.parametrize("limit", [1, 63, 1000, 1 << 16])
def test_max_length_bounds_every_call(limit):
    text = explosive(20_000)  # 40 KB of text, 1.26 MB of bytes
    dec = zef.Decoder()
    pieces = [dec.update(text, max_length=limit)]
    while not dec.eof:
        pieces.append(dec.update(dec.unconsumed_tail, max_length=limit))
    assert max(len(p) for p in pieces) <= limit
    assert b"".join(pieces) == zef.decode(text).data
    assert (dec.status, dec.unconsumed_tail, dec.unused_data) == ("complete", b"", b"")


def test_finish_decodes_what_a_limit_left():
    text = explosive(2000) + b"after"
    dec = zef.Decoder()
    head = dec.update(text, max_length=100)
    assert len(head) == 100 and dec.unconsumed_tail
    assert head + dec.finish() == bytes(63 * 2000)
    assert (dec.status, dec.unconsumed_tail, dec.unused_data) == ("complete", b"", b"after")


def test_unused_data_leads_from_section_to_section():
    # zlib's idiom: a new decoder on what the last one did not use, also
    # when the text arrives in pieces and after a section without its end.
    text, found = MAILBOX, []
    while text:
        dec = zef.Decoder()
        data = b"".join(dec.update(text[i : i + 100]) for i in range(0, len(text), 100))
        if not dec.eof:
            data += dec.finish()
        if dec.status == "no_begin":
            break
        found.append((dec.name, dec.mode, data, dec.status))
        text = dec.unused_data
    assert found == IN_MAILBOX
    assert [(s.name, s.mode, s.data, s.status) for s in zef.sections(MAILBOX)] == IN_MAILBOX


def test_text_after_the_end_joins_unused_data():
    dec = zef.Decoder()
    assert dec.update(FIRST + b"more ") == b"first file"
    assert (dec.eof, dec.update(b"and more")) == (True, b"")
    assert dec.unused_data == b"more and more"


def test_a_ctrl_z_ends_the_text_for_every_search():
    # What precedes the Ctrl-Z is still searched; nothing after it is.
    text = FIRST + THIRD + b"\x1a" + SECOND
    assert [s.name for s in zef.sections(text)] == ["one.txt", "three"]
    dec = zef.Decoder()
    dec.update(text)
    assert dec.unused_data == THIRD.replace(b"\r", b"")  # as the decoder read it


def test_sections_of_text_without_one():
    assert list(zef.sections(b"just a letter\r\n")) == []
    assert list(zef.sections(b"")) == []


def test_sections_refuse_a_name_no_file_can_take():
    with pytest.raises(ValueError, match="control characters"):
        list(zef.sections(FIRST + b"begin 644 a\0b\r\n`\r\nend\r\n"))


TEXTS = {
    "decode": lambda text: zef.decode(text),
    "sections": lambda text: list(zef.sections(text))[0],
    "decode_into": lambda text: zef.decode_into(text, bytearray(100)).size,
    "Decoder": lambda text: zef.Decoder().update(text),
}


@pytest.mark.parametrize("call", TEXTS.values(), ids=TEXTS.keys())
def test_ascii_str_reads_as_its_bytes(call):
    assert call(FIRST.decode("ascii")) == call(FIRST)
    with pytest.raises(ValueError, match="ASCII"):
        call(FIRST.decode("ascii") + "\u00e9")
