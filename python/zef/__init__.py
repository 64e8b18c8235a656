"""Binary data as text sections that survive channels which pass only
printable text, and back.

A section is a header line "begin <octal mode> <name>", data lines of
printable characters carrying up to 45 bytes each, a zero-count line "`"
and the trailer line "end"; every line ends in CR LF. The work is done by
the C library of the zefpack programs: encode() writes exactly what zefpack
writes for the same name and mode, and decode() reads what zefunpack reads,
damaged text included.

    text = zef.encode(data, "report.pdf", mode=0o644)
    section = zef.decode(text)      # section.name, .mode, .data, .status
    zef.unpack(text, "incoming")    # makes incoming/report.pdf, safely
    for section in zef.sections(mailbox): ...

encode_into() and decode_into() write into memory the caller keeps
(encoded_size() and decoded_size_max() size it). Calls on large buffers
release the GIL, so threads run them in parallel.
"""

import errno
import os

from . import _zef
from ._zef import (
    Decoder,
    Encoder,
    check_name,
    decoded_size_max,
    encode,
    encode_into,
    encoded_size,
    kernels,
    shown_name,
)

__all__ = [
    "Decoder",
    "Encoder",
    "NAME_MAX",
    "Section",
    "UnsafeNameError",
    "check_name",
    "decode",
    "decode_into",
    "decoded_size_max",
    "encode",
    "encode_into",
    "encoded_size",
    "kernels",
    "sections",
    "shown_name",
    "unpack",
]
__version__ = _zef.version

#: The longest header name, in bytes, that the encoder writes and the
#: decoder takes.
NAME_MAX = _zef.NAME_MAX

# Bytes of data a Section's repr shows.
_SHOWN_DATA = 32


class Section:
    """A decoded section; sections compare equal when every field does.

    name: the header line's name as str, bytes that are not UTF-8 as
      surrogate escapes (os.fsencode gives the bytes back); "" without one.
    name_bytes: the same name as bytes.
    mode: the mode on the header line (0 without one).
    data: the decoded bytes; None from decode_into(), whose bytes are in
      the caller's buffer.
    size: the number of decoded bytes (from decode_into(), those written).
    status: "complete" (the section ended with its trailer line), "no_end"
      (the data are complete but the trailer line is missing or different),
      "short" (the text ended inside the data lines: data holds the lines
      that arrived) or "no_begin" (the text holds no header line).
    """

    __slots__ = ("name_bytes", "mode", "data", "status", "size")
    __hash__ = None  # type: ignore[assignment]

    def __init__(self, name_bytes: bytes, mode: int, data, status: str, size=None) -> None:
        self.name_bytes = name_bytes
        self.mode = mode
        self.data = data
        self.status = status
        self.size = len(data) if size is None else size

    @property
    def name(self) -> str:
        return self.name_bytes.decode("utf-8", "surrogateescape")

    @property
    def shown_name(self) -> str:
        """The name as zefunpack's messages show it, safe to print: control
        characters, C1 and bidirectional controls as "?"."""
        return shown_name(self.name_bytes)

    def _fields(self):
        return (self.name_bytes, self.mode, self.data, self.status, self.size)

    def __eq__(self, other):
        if not isinstance(other, Section):
            return NotImplemented
        return self._fields() == other._fields()

    def __repr__(self) -> str:
        # The name as repr shows a str: escape sequences from a stranger are
        # shown, never sent to the terminal. Large data are shown by their
        # start.
        if self.data is None or len(self.data) <= _SHOWN_DATA:
            data = repr(self.data)
        else:
            data = "%r...<%d bytes>" % (bytes(self.data[:_SHOWN_DATA]), len(self.data))
        return "Section(name=%r, mode=0o%o, size=%d, status=%r, data=%s)" % (
            self.name,
            self.mode,
            self.size,
            self.status,
            data,
        )


def decode(text) -> Section:
    """decode(text) -> Section

    Finds the first section in text (any object with the buffer protocol,
    or a str of ASCII characters) and decodes it, as zefunpack reads it:
    lines before the header line are skipped, carriage returns dropped,
    blanks stripped from line ends restored, and a Ctrl-Z ends the text.
    What follows the trailer line is not read.

    ValueError ("<name>: <reason>", as zefunpack says it) when the header
    line's name holds a zero byte or is longer than NAME_MAX bytes: such a
    name cannot be created as it reads.
    """
    return Section(*_zef.decode(text))


def decode_into(text, out) -> Section:
    """decode_into(text, out) -> Section

    As decode(), the bytes written to the start of out (any writable object
    with the buffer protocol: bytearray, memoryview, mmap, a NumPy array)
    instead of new memory: the Section's size is the number written, and
    its data is None. decoded_size_max(len(text)) bytes always suffice; the
    sections that zefpack writes need no more room than their data. Up to
    63 bytes of out after those written may be changed too (the wide
    kernels store whole registers); nothing past the end of out is.
    ValueError when the bytes do not fit; out then holds the first of them.
    """
    return Section(*_zef.decode_into(text, out))


def sections(text):
    """sections(text) -> iterator of Section

    Every section in text, in order, as decode() reads the first: each
    search goes on after the end of the section before it (after the
    trailer line, or from the line where the trailer should have been), and
    a Ctrl-Z ends the text. ValueError, as in decode(), at a header name
    that cannot be created as it reads.
    """
    pos, carry = 0, b""
    while True:
        fields, pos, carry = _zef._section_at(text, pos, carry)
        section = Section(*fields)
        if section.status == "no_begin":
            return
        yield section


class UnsafeNameError(ValueError):
    """unpack() refused the name on the header line, or what is at it;
    nothing was created.

    reason: why, in the words zefunpack uses ("Name leads outside the
      current directory", "Not a regular file", ...).
    name: the name as str (see Section.name).

    Its text is zefunpack's message: the name as shown_name() shows it (a
    name from a stranger may hold escape sequences, which would drive the
    terminal), a colon and the reason.
    """

    def __init__(self, reason: str, name: str) -> None:
        super().__init__("%s: %s" % (shown_name(os.fsencode(name)), reason))
        self.reason = reason
        self.name = name


def unpack(text, directory=".", overwrite=True) -> Section:
    """unpack(text, directory=".", overwrite=True) -> Section

    Makes the file of the first section in text beneath directory, as
    zefunpack --directory makes it, and returns the section. The directory
    is opened once and held: the name is taken beneath it wherever it is
    moved meanwhile. With overwrite=False a file at the name is kept, also
    one that appears while the new one is written: FileExistsError.

    The name comes from whoever wrote the text, so nothing is made when it
    leads outside the directory (absolute, or a ".." component), holds
    control characters, has the form of zefunpack's temporary files, or
    when a symbolic link, FIFO, device or socket is at the name, or a link
    among the name's directories belongs to another user: these raise
    UnsafeNameError and leave everything as it was. Directories are not
    created.

    The bytes go to a new temporary file beside the name (".zefunpack-" and
    six letters or digits, readable by the user alone), which is renamed
    over the name once it is complete, by the same code as zefunpack's: the
    name never holds a half file, and an exception (KeyboardInterrupt
    included) or a signal that ends the process removes the temporary file
    and leaves an old file as it was. A replaced file keeps its permission
    bits (without set-user-ID, set-group-ID and sticky), its user
    attributes and access list and, where the system allows, its owner; a
    new file gets the usual permissions for a new file, whatever mode the
    header line gives. Files are made one at a time, also from several
    threads.

    A section cut short ("short") or without its trailer line ("no_end") is
    made as far as it goes, as zefunpack does; check the status. Text
    without a section ("no_begin") makes nothing. Other failures raise
    OSError (PermissionError, FileNotFoundError for a missing directory,
    IsADirectoryError, ...) whose filename is the path as str.
    """
    section = decode(text)
    if section.status == "no_begin":
        return section
    name = section.name_bytes
    reason = check_name(name, "posix")
    if reason is not None:
        raise UnsafeNameError(reason, section.name)
    where = os.fsencode(directory)
    path = os.fsdecode(os.path.join(where, name) if where != b"." else name)
    code, at_directory = _zef._make_file(where, name, section.data, overwrite)
    if at_directory:
        path = os.fsdecode(where)
    if code > 0:
        raise OSError(code, os.strerror(code), path)
    if code in (_zef.REFUSE_EXISTS, _zef.REFUSE_TEMP_REPLACED):
        raise FileExistsError(errno.EEXIST, _zef.refusal_text(code), path)
    if code < 0:
        raise UnsafeNameError(_zef.refusal_text(code), section.name)
    return section
