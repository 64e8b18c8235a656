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
