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

Calls on large buffers release the GIL, so threads run them in parallel.
"""

import errno
import os
import secrets
import stat

from . import _zef
from ._zef import Decoder, Encoder, check_name, encode, kernels

__all__ = [
    "Decoder",
    "Encoder",
    "Section",
    "UnsafeNameError",
    "check_name",
    "decode",
    "encode",
    "kernels",
    "unpack",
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


class UnsafeNameError(ValueError):
    """unpack() refused the name on the header line; nothing was created.

    reason: why, in the words zefunpack uses ("Name leads outside the
      current directory", "Not a regular file", ...).
    name: the name as str (see Section.name).
    """

    def __init__(self, reason: str, name: str) -> None:
        # repr: a name from a stranger may hold escape sequences, which would
        # drive the terminal that shows the message.
        super().__init__("%r: %s" % (name, reason))
        self.reason = reason
        self.name = name


def unpack(text, directory=".") -> Section:
    """unpack(text, directory=".") -> Section

    Makes the file of the first section in text under directory, as
    zefunpack makes it in its current directory, and returns the section.

    The name comes from whoever wrote the text, so nothing is made when it
    leads outside the directory (absolute, or a ".." component), holds
    control characters, has the form of zefunpack's temporary files, or
    when a symbolic link, FIFO, device or socket is at the name: these raise
    UnsafeNameError and leave everything as it was. A directory on the way
    to the name may be a symbolic link, which is followed: the links below
    the directory are the user's own. Directories are not created.

    The bytes go to a new temporary file beside the name (".zefunpack-" and
    six letters or digits, readable by the user alone), which is renamed
    over the name once it is complete: the name never holds a half file, and
    any exception, KeyboardInterrupt included, removes the temporary file
    and leaves an old file as it was. A replaced file keeps its permission
    bits (without set-user-ID, set-group-ID and sticky) and, where the
    system allows, its owner; a new file gets the usual permissions for a
    new file, whatever mode the header line gives.

    A section cut short ("short") or without its trailer line ("no_end") is
    made as far as it goes, as zefunpack does; check the status. Text
    without a section ("no_begin") makes nothing. Other failures raise
    OSError (PermissionError, FileNotFoundError for a missing directory,
    IsADirectoryError, ...).
    """
    section = decode(text)
    if section.status == "no_begin":
        return section
    name = section.name_bytes
    reason = check_name(name, "posix")
    if reason is not None:
        raise UnsafeNameError(reason, section.name)
    parent, _, last = name.rpartition(b"/")
    if not last:
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), section.name)
    # Every step below acts on the directory held open here, never on a path
    # looked up again.
    base = os.open(directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        folder = os.open(parent or b".", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC, dir_fd=base)
    finally:
        os.close(base)
    try:
        _replace(folder, last, section.data, section.name)
    finally:
        os.close(folder)
    return section


_TEMP_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def _umask() -> int:
    # Read, not set: setting it to read it back would race with other threads.
    try:
        with open("/proc/self/status", encoding="ascii", errors="replace") as f:
            for line in f:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError, IndexError):
        pass
    mask = os.umask(0o22)
    os.umask(mask)
    return mask


def _replace(folder: int, last: bytes, data: bytes, name: str) -> None:
    """Puts data at last in the directory folder: beside it first, then one
    rename."""
    # The file at the name is looked at, never opened for writing or followed.
    try:
        old = os.stat(last, dir_fd=folder, follow_symlinks=False)
    except FileNotFoundError:
        old = None
    owner = None
    if old is None:
        mode = 0o666 & ~_umask()
    elif stat.S_ISDIR(old.st_mode):
        raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), name)
    elif not stat.S_ISREG(old.st_mode):
        raise UnsafeNameError("Not a regular file", name)
    elif not os.access(last, os.W_OK, dir_fd=folder):
        # A file that could not be written in place is not replaced either.
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), name)
    else:
        _check_sticky(folder, old, name)
        mode = old.st_mode & 0o777
        if (old.st_uid, old.st_gid) != (os.geteuid(), os.getegid()):
            owner = (old.st_uid, old.st_gid)

    fd, temp = _create_temp(folder, name)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view) :]
        if owner is not None:
            # Only where the system allows it (root; a user may still give
            # the file a group of their own): a refusal costs only the owner.
            try:
                os.fchown(fd, *owner)
            except OSError:
                try:
                    os.fchown(fd, -1, owner[1])
                except OSError:
                    pass
        os.fchmod(fd, mode)
        if old is not None:
            _copy_attributes(folder, last, old, fd)
        # Only the file written here goes into place: a file that another
        # program put at the temporary name is left alone.
        ours = os.fstat(fd)
        there = os.stat(temp, dir_fd=folder, follow_symlinks=False)
        if (there.st_dev, there.st_ino) != (ours.st_dev, ours.st_ino):
            temp = None
            raise FileExistsError(errno.EEXIST, "Temporary file replaced by another program", name)
        os.replace(temp, last, src_dir_fd=folder, dst_dir_fd=folder)
        temp = None
    except BaseException:
        if temp is not None:
            try:
                os.unlink(temp, dir_fd=folder)
            except OSError:
                pass
        raise
    finally:
        os.close(fd)


def _create_temp(folder: int, name: str):
    """A new file beside the name, for the user alone: (fd, its name)."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    for _ in range(100):
        temp = (".zefunpack-" + "".join(secrets.choice(_TEMP_LETTERS) for _ in range(6))).encode()
        try:
            return os.open(temp, flags, 0o600, dir_fd=folder), temp
        except FileExistsError:
            continue
    raise FileExistsError(errno.EEXIST, "No free temporary name", name)


def _check_sticky(folder: int, old: os.stat_result, name: str) -> None:
    """In a directory with the sticky bit (such as /tmp) another user's file
    is replaced only by the directory's owner or root: said before anything
    is written, as the rename would refuse it at the end."""
    where = os.fstat(folder)
    me = os.geteuid()
    if where.st_mode & stat.S_ISVTX and me not in (0, old.st_uid, where.st_uid):
        raise PermissionError(errno.EPERM, os.strerror(errno.EPERM), name)


# The extended attributes a replaced file hands on: the user's own, and the
# access control list.
_KEPT_ATTRIBUTES = ("user.", "system.posix_acl_access")


def _copy_attributes(folder: int, last: bytes, old: os.stat_result, fd: int) -> None:
    """The replaced file's user attributes and access list, where the system
    lets them be read and set; nothing is said when it does not."""
    if not hasattr(os, "listxattr"):
        return
    try:
        source = os.open(last, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                         dir_fd=folder)
    except OSError:
        return
    try:
        now = os.fstat(source)
        if (now.st_dev, now.st_ino) != (old.st_dev, old.st_ino):
            return
        for attribute in os.listxattr(source):
            if attribute.startswith(_KEPT_ATTRIBUTES):
                try:
                    os.setxattr(fd, attribute, os.getxattr(source, attribute))
                except OSError:
                    pass
    except OSError:
        pass
    finally:
        os.close(source)
