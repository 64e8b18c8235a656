"""zef.unpack with names from strangers: what it refuses, what it replaces
and how, and that a failure leaves no half file."""

import os
import stat
import subprocess
import sys

import pytest

import zef

DATA = bytes(range(256)) * 40


def section(name, data=DATA):
    """A mail holding a section under any name, also one encode refuses."""
    text = zef.encode(data, b"x").replace(b"begin 644 x\r\n", b"begin 644 " + name + b"\r\n", 1)
    return b"From: someone\r\n\r\n" + text


@pytest.fixture
def umask_022():
    old = os.umask(0o022)
    yield
    os.umask(old)


def test_makes_the_file_with_the_usual_permissions(tmp_path, umask_022):
    (tmp_path / "sub").mkdir()
    made = zef.unpack(section(b"sub/out.bin"), tmp_path)
    assert (made.name, made.status) == ("sub/out.bin", "complete")
    out = tmp_path / "sub" / "out.bin"
    assert out.read_bytes() == DATA
    assert stat.S_IMODE(out.stat().st_mode) == 0o644
    assert sorted(os.listdir(tmp_path / "sub")) == ["out.bin"]


def test_replaces_a_file_keeping_its_permission_bits(tmp_path):
    out = tmp_path / "out.bin"
    out.write_bytes(b"old")
    out.chmod(0o4750)
    zef.unpack(section(b"out.bin"), str(tmp_path))
    assert out.read_bytes() == DATA
    assert stat.S_IMODE(out.stat().st_mode) == 0o750  # set-user-ID dropped
    assert os.listdir(tmp_path) == ["out.bin"]


REFUSED = [
    (b"../escaped.bin", "Name leads outside the current directory"),
    (b"sub/../../escaped.bin", "Name leads outside the current directory"),
    (b"/tmp/absolute.bin", "Name leads outside the current directory"),
    (b"a\x1b[2Jb", "Name holds control characters"),
    (b"a\x7fb", "Name holds control characters"),
    (b".zefunpack-Ab12cd", "Name of a temporary file"),
]


@pytest.mark.parametrize("name,reason", REFUSED, ids=[r[1] + " " + repr(r[0]) for r in REFUSED])
def test_refused_names_create_nothing(tmp_path, name, reason):
    work = tmp_path / "work"
    (work / "sub").mkdir(parents=True)
    with pytest.raises(zef.UnsafeNameError) as caught:
        zef.unpack(section(name), work)
    assert caught.value.reason == reason
    assert "\x1b" not in str(caught.value)  # shown escaped, never raw
    assert zef.check_name(name) == reason
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["sub", "work"]


@pytest.mark.parametrize("kind", ["link to a file", "link to nowhere", "fifo"])
def test_no_link_fifo_or_device_is_written_through(tmp_path, kind):
    work = tmp_path / "work"
    work.mkdir()
    outside = tmp_path / "system-file"
    outside.write_bytes(b"keep")
    at_name = work / "out.bin"
    if kind == "link to a file":
        at_name.symlink_to(outside)
    elif kind == "link to nowhere":
        at_name.symlink_to(tmp_path / "nowhere")
    else:
        os.mkfifo(at_name)  # opening it for writing would wait forever
    before = os.lstat(work / "out.bin")
    with pytest.raises(zef.UnsafeNameError, match="Not a regular file"):
        zef.unpack(section(b"out.bin"), work)
    after = os.lstat(work / "out.bin")
    assert (after.st_ino, after.st_mode) == (before.st_ino, before.st_mode)
    assert (tmp_path / "system-file").read_bytes() == b"keep"
    assert os.listdir(work) == ["out.bin"]
    assert not (tmp_path / "nowhere").exists()


def test_a_failed_write_leaves_the_old_file(tmp_path):
    # A file-size limit stops the write half way, as a full disk would.
    out = tmp_path / "out.bin"
    out.write_bytes(b"old")
    script = (
        "import resource, signal, sys, zef\n"
        "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))\n"
        "try:\n"
        "    zef.unpack(sys.stdin.buffer.read(), sys.argv[1])\n"
        "except OSError as e:\n"
        "    print(e.errno)\n"
    )
    run = subprocess.run(
        [sys.executable, "-c", script, str(tmp_path)],
        input=section(b"out.bin"),
        capture_output=True,
        check=True,
    )
    assert run.stdout.strip() == b"27"  # EFBIG
    assert out.read_bytes() == b"old"
    assert os.listdir(tmp_path) == ["out.bin"]


def test_a_short_section_is_made_as_far_as_it_goes(tmp_path):
    text = section(b"cut.bin")
    made = zef.unpack(text[: text.index(b"\r\n", len(text) // 2) + 2], tmp_path)
    assert made.status == "short"
    assert (tmp_path / "cut.bin").read_bytes() == made.data
    assert DATA.startswith(made.data) and 0 < len(made.data) < len(DATA)


@pytest.mark.parametrize(
    "name,error",
    [(b"missing/out.bin", FileNotFoundError), (b"sub", IsADirectoryError),
     (b"sub/", IsADirectoryError)],
)
def test_what_cannot_be_made_raises_os_error(tmp_path, name, error):
    (tmp_path / "sub").mkdir()
    with pytest.raises(error):
        zef.unpack(section(name), tmp_path)
    assert os.listdir(tmp_path) == ["sub"] and os.listdir(tmp_path / "sub") == []


def test_text_without_a_section_makes_nothing(tmp_path):
    assert zef.unpack(b"just a letter\r\n", tmp_path).status == "no_begin"
    assert os.listdir(tmp_path) == []


def test_check_name_rules():
    assert zef.check_name("docs/readme.txt") is None
    assert zef.check_name("CON.txt", "dos") == "Name of a device"
    assert zef.check_name("CON.txt", "posix") is None
    assert zef.check_name(b"a\0b") == "Name holds control characters"
    with pytest.raises(ValueError):
        zef.check_name("a", "vms")


def test_replaced_file_hands_on_its_user_attributes(tmp_path):
    out = tmp_path / "out.bin"
    out.write_bytes(b"old")
    try:
        os.setxattr(out, "user.origin", b"mail")
    except OSError:
        pytest.skip("this file system keeps no user attributes")
    zef.unpack(section(b"out.bin"), tmp_path)
    assert out.read_bytes() == DATA
    assert os.getxattr(out, "user.origin") == b"mail"


def test_a_file_put_at_the_temporary_name_is_left_alone(tmp_path, monkeypatch):
    # Another program moves the temporary file away while it is written and
    # puts its own file at that name: that file must not become out.bin.
    out = tmp_path / "out.bin"
    out.write_bytes(b"old")
    real_write = os.write

    def write_then_swap(fd, view):
        (temp,) = tmp_path.glob(".zefunpack-*")
        temp.rename(tmp_path / "moved")
        temp.write_bytes(b"intruder")
        monkeypatch.setattr(os, "write", real_write)
        return real_write(fd, view)

    monkeypatch.setattr(os, "write", write_then_swap)
    with pytest.raises(FileExistsError, match="Temporary file replaced by another program"):
        zef.unpack(section(b"out.bin"), tmp_path)
    assert out.read_bytes() == b"old"
    (temp,) = tmp_path.glob(".zefunpack-*")
    assert temp.read_bytes() == b"intruder"
