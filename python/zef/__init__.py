"""Binary data as text sections that survive channels which pass only
printable text, and back.

A section is a header line "begin <octal mode> <name>", data lines of
printable characters carrying up to 45 bytes each, a zero-count line "`"
and the trailer line "end"; every line ends in CR LF. The work is done by
the C library of the zefpack programs: encode() writes exactly what zefpack
writes, and decode() reads what zefunpack reads, damaged text included.

    text = zef.encode(data, "report.pdf", mode=0o644)
    section = zef.decode(text)      # section.name, .mode, .data, .status
    zef.unpack(text, "incoming")    # makes incoming/report.pdf, safely

Calls on large buffers release the GIL, so threads run them in parallel.
"""

from . import _zef
from ._zef import Decoder, Encoder, encode, kernels

__all__ = [
    "Decoder",
    "Encoder",
    "Section",
    "decode",
    "encode",
    "kernels",
    "NAME_MAX",
]
__version__ = _zef.version

#: The longest header name, in bytes, that the decoder takes.
NAME_MAX = _zef.NAME_MAX

class Section:
    """A decoded section.

    name: the header line's name as str, bytes that are not UTF-8 as
      surrogate escapes (os.fsencode gives the bytes back); "" without one.
    name_bytes: the same name as bytes.
    mode: the mode on the header line (0 without one).
    data: the decoded bytes.
    status: "complete" (the section ended with its trailer line), "no_end"
      (the data are complete but the trailer line is missing or different),
      "short" (the text ended inside the data lines: data holds the lines
      that arrived) or "no_begin" (the text holds no header line).
    """

    __slots__ = ("name_bytes", "mode", "data", "status")

    def __init__(self, name_bytes: bytes, mode: int, data: bytes, status: str) -> None:
        self.name_bytes = name_bytes
        self.mode = mode
        self.data = data
        self.status = status

    @property
    def name(self) -> str:
        return self.name_bytes.decode("utf-8", "surrogateescape")

    def __repr__(self) -> str:
        return "Section(name=%r, mode=0o%o, data=<%d bytes>, status=%r)" % (
            self.name,
            self.mode,
            len(self.data),
            self.status,
        )


def decode(text) -> Section:
    """decode(text) -> Section

    Finds the first section in text (any object with the buffer protocol)
    and decodes it, as zefunpack reads it: lines before the header line are
    skipped, carriage returns dropped, blanks stripped from line ends
    restored, and a Ctrl-Z ends the text. What follows the trailer line is
    not read.

    ValueError when the header line's name holds a zero byte or is longer
    than NAME_MAX bytes: such a name cannot be created as it reads.
    """
    return Section(*_zef.decode(text))
