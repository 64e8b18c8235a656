"""encode_into and decode_into: the one-shot calls into memory the caller
keeps, on every kind of writable buffer, sized by the library's own
numbers."""

import mmap
import random
import threading

import pytest

import zef

DATA = random.Random(7).randbytes(200_000)
TEXT = zef.encode(DATA, "in.bin", 0o600)


def numpy_room(size):
    numpy = pytest.importorskip("numpy")
    return numpy.zeros(size, dtype=numpy.uint8)


def anonymous_map(size):
    return mmap.mmap(-1, size)


ROOMS = {
    "bytearray": bytearray,
    "memoryview": lambda size: memoryview(bytearray(size)),
    "mmap": anonymous_map,
    "numpy": numpy_room,
}


@pytest.mark.parametrize("make", ROOMS.values(), ids=ROOMS.keys())
def test_into_any_writable_buffer_gives_the_one_shot_results(make):
    size = zef.encoded_size(len(DATA), "in.bin", 0o600)
    assert size == len(TEXT)
    out = make(size + 10)
    assert zef.encode_into(DATA, "in.bin", out, mode=0o600) == size
    assert bytes(out[:size]) == TEXT
    room = make(len(DATA) + 5)
    section = zef.decode_into(TEXT, room)
    assert (section.name, section.mode, section.status, section.size, section.data) == (
        "in.bin", 0o600, "complete", len(DATA), None)
    assert bytes(room[: section.size]) == DATA
    # The section holds no view of the room: a map closes at once.
    if isinstance(room, mmap.mmap):
        room.close()


def explosive(lines):
    """A section whose every data line is a count of 63 bytes and nothing
    else: two characters of text for 63 bytes, the most text can make."""
    return b"begin 644 zeros\n" + b"_\n" * lines + b"`\nend\n"


def test_decoded_size_max_is_the_room_any_text_can_need():
    text = explosive(1000)
    assert len(zef.decode(text).data) == 63_000
    assert zef.decoded_size_max(len(text)) >= 63_000
    room = bytearray(zef.decoded_size_max(len(text)))
    assert zef.decode_into(text, room).size == 63_000
    with pytest.raises(OverflowError):
        zef.decoded_size_max(1 << 62)


def test_rooms_too_small_are_refused_before_a_byte_is_lost():
    out = bytearray(b"\xaa" * (len(TEXT) - 1))
    with pytest.raises(ValueError, match="needs %d" % len(TEXT)):
        zef.encode_into(DATA, "in.bin", out, mode=0o600)
    assert out == b"\xaa" * (len(TEXT) - 1)  # nothing written
    room = bytearray(b"\xaa" * (len(DATA) + 100))
    with pytest.raises(ValueError, match="do not fit"):
        zef.decode_into(TEXT, memoryview(room)[: len(DATA) - 1])
    assert room[: len(DATA) - 1] == DATA[:-1]  # the bytes that fitted
    assert room[len(DATA) - 1 :] == b"\xaa" * 101  # nothing past the room


def test_decode_into_changes_no_more_than_63_bytes_after_its_size():
    # The wide kernels store whole registers: a few bytes after the size
    # may change, never more, whatever kernel set the processor runs.
    for text, size in ((TEXT, len(DATA)), (explosive(50), 63 * 50)):
        room = bytearray(b"\xaa" * (size + 200))
        assert zef.decode_into(text, room).size == size
        assert room[size + 63 :] == b"\xaa" * (200 - 63)


@pytest.mark.parametrize(
    "call",
    [
        lambda: zef.encode_into(DATA, "in.bin", b"read-only bytes"),
        lambda: zef.decode_into(TEXT, b"read-only bytes"),
        lambda: zef.decode_into(TEXT, memoryview(bytearray(10)).toreadonly()),
    ],
)
def test_read_only_rooms_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    "call",
    [
        lambda: zef.encoded_size(10, "a b"),
        lambda: zef.encoded_size(-1, "a"),
        lambda: zef.encoded_size(10, "a", mode=0o10000),
        lambda: zef.encode_into(b"x", "", bytearray(100)),
    ],
)
def test_sizes_refuse_what_encode_refuses(call):
    with pytest.raises(ValueError):
        call()


def test_threads_on_their_own_rooms():
    # Four threads at once, each reusing its own buffers: the GIL is let go
    # during the work, and each gets its exact result every time.
    inputs = [random.Random(seed).randbytes(1 << 20) for seed in range(4)]
    ok = [0] * 4

    def work(i):
        text = bytearray(zef.encoded_size(len(inputs[i]), "t"))
        data = bytearray(len(inputs[i]))
        for _ in range(3):
            n = zef.encode_into(inputs[i], "t", text)
            section = zef.decode_into(text[:n], data)
            ok[i] += section.size == len(data) and data == inputs[i]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert ok == [3] * 4
