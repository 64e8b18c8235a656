"""Properties over generated inputs: a round trip gives the bytes back, and
any cut of the input into pieces gives the one-shot result."""

import pytest

hypothesis = pytest.importorskip("hypothesis")
from hypothesis import given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402

import zef  # noqa: E402


def cut(data, points):
    edges = sorted({p % (len(data) + 1) for p in points})
    return [data[a:b] for a, b in zip([0] + edges, edges + [len(data)])]


@settings(max_examples=300, deadline=None)
@given(st.binary(max_size=2000), st.lists(st.integers(min_value=0), max_size=8))
def test_round_trip_in_any_pieces(data, points):
    text = zef.encode(data, "p.bin", 0o640)
    section = zef.decode(text)
    assert (section.data, section.status, section.mode) == (data, "complete", 0o640)
    enc = zef.Encoder("p.bin", 0o640)
    assert b"".join([enc.update(p) for p in cut(data, points)] + [enc.finish()]) == text
    dec = zef.Decoder()
    assert b"".join([dec.update(p) for p in cut(text, points)] + [dec.finish()]) == data


@settings(max_examples=300, deadline=None)
@given(st.binary(max_size=600), st.lists(st.integers(min_value=0), max_size=8))
def test_any_text_decodes_alike_in_pieces(text, points):
    # Arbitrary text, a header in front so that the data lines' paths run.
    text = b"begin 644 f\n" + text
    section = zef.decode(text)
    dec = zef.Decoder()
    data = b"".join([dec.update(p) for p in cut(text, points)] + [dec.finish()])
    assert (data, dec.status) == (section.data, section.status)


@settings(max_examples=200, deadline=None)
@given(st.binary(max_size=600), st.lists(st.integers(min_value=0), max_size=6),
       st.integers(min_value=1, max_value=200))
def test_bounded_output_gives_the_same_bytes(text, points, limit):
    # Any text, cut anywhere, each call bounded by limit and fed again with
    # what it did not take: no call returns more, and the bytes and the end
    # are decode()'s.
    text = b"begin 644 f\n" + text
    section = zef.decode(text)
    dec = zef.Decoder()
    pieces = []
    for piece in cut(text, points):
        pieces.append(dec.update(piece, max_length=limit))
        while dec.unconsumed_tail:
            pieces.append(dec.update(dec.unconsumed_tail, max_length=limit))
    pieces.append(dec.finish())
    assert max(len(p) for p in pieces[:-1]) <= limit
    assert (b"".join(pieces), dec.status) == (section.data, section.status)
