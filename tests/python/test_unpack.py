"""zef.unpack with names from strangers: what it refuses, what it replaces
and how, and that a failure leaves no half file."""

import os
import signal
import stat
import subprocess
import sys
import threading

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


# A child process whose unpack stops half way: past a file-size limit the
# write fails with SIGXFSZ, whose handler here tells the parent what the
# directory holds and waits on standard input while the temporary file
# exists. The parent then acts on that cause, never on a time.
PAUSED_UNPACK = """
import os, resource, signal, sys, zef
def hold(signum, frame):
    print(" ".join(sorted(os.listdir(sys.argv[1]))), flush=True)
    while sys.stdin.readline() == "fork\\n":
        pid = os.fork()
        if pid == 0:
            os.kill(os.getpid(), signal.SIGTERM)
        print("forked child ended by", -os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]),
              flush=True)
signal.signal(signal.SIGXFSZ, hold)
resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
with open(sys.argv[2], "rb") as f:
    text = f.read()
try:
    zef.unpack(text, sys.argv[1])
except OSError as e:
    print(e.errno, e.filename, flush=True)
"""


def paused_unpack(tmp_path):
    """Starts the child on a section for work/out.bin, where an old file
    is, and returns it with the temporary file's path once it exists."""
    work = tmp_path / "work"
    work.mkdir()
    (work / "out.bin").write_bytes(b"old")
    (tmp_path / "mail.txt").write_bytes(section(b"out.bin"))
    child = subprocess.Popen(
        [sys.executable, "-c", PAUSED_UNPACK, str(work), str(tmp_path / "mail.txt")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
    )
    listed = child.stdout.readline().split()
    temps = [name for name in listed if name.startswith(b".zefunpack-")]
    assert listed == sorted(temps + [b"out.bin"]) and len(temps) == 1, child.stderr.read()
    return child, work, work / os.fsdecode(temps[0])


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT],
                         ids=lambda s: signal.Signals(s).name)
def test_a_signal_mid_write_removes_the_temporary_file(tmp_path, sig):
    # SIGTERM and SIGHUP end the process through the platform's handler;
    # SIGINT is Python's KeyboardInterrupt, which unpack lets through after
    # removing the file. Each ends the process as the signal says.
    child, work, temp = paused_unpack(tmp_path)
    assert temp.exists()
    child.send_signal(sig)
    child.communicate()
    assert child.returncode == -sig
    assert os.listdir(work) == ["out.bin"]
    assert (work / "out.bin").read_bytes() == b"old"


def test_a_forked_process_ending_leaves_the_parents_temporary_file(tmp_path):
    # A process forked while the file is written (a worker of a process
    # pool) and then ended by SIGTERM removes nothing of its parent's.
    child, work, temp = paused_unpack(tmp_path)
    child.stdin.write(b"fork\n")
    child.stdin.flush()
    assert child.stdout.readline() == b"forked child ended by %d\n" % signal.SIGTERM
    assert temp.exists()
    said, _ = child.communicate(b"go on\n")
    assert said.split()[0] == b"27"  # the write then fails as before, and cleans up
    assert os.listdir(work) == ["out.bin"]


def test_a_file_put_at_the_temporary_name_is_left_alone(tmp_path):
    # Another program moves the temporary file away while it is written and
    # puts its own file at that name: the failed run removes only its own.
    child, work, temp = paused_unpack(tmp_path)
    temp.rename(tmp_path / "moved")
    temp.write_bytes(b"intruder")
    said, _ = child.communicate(b"go on\n")
    assert said.split() == [b"27", str(work / "out.bin").encode()]  # EFBIG, the path as str
    assert (work / "out.bin").read_bytes() == b"old"
    assert temp.read_bytes() == b"intruder"


def test_threads_make_their_files_each_whole(tmp_path):
    # The platform replaces one file at a time: threads take turns.
    names = [b"t%d.bin" % i for i in range(8)]
    datas = [bytes([i]) * (300_000 + i) for i in range(8)]
    threads = [threading.Thread(target=zef.unpack, args=(zef.encode(d, n), tmp_path))
               for n, d in zip(names, datas)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(os.listdir(tmp_path)) == sorted(os.fsdecode(n) for n in names)
    assert [(tmp_path / os.fsdecode(n)).read_bytes() for n in names] == datas


def test_errors_name_the_path_as_str(tmp_path):
    with pytest.raises(FileNotFoundError) as missing:
        zef.unpack(section(b"out.bin"), tmp_path / "missing")
    assert missing.value.filename == str(tmp_path / "missing")
    with pytest.raises(FileNotFoundError) as missing:
        zef.unpack(section(b"sub/out.bin"), tmp_path)
    assert missing.value.filename == str(tmp_path / "sub" / "out.bin")
    (tmp_path / "ro").mkdir()
    (tmp_path / "ro" / "out.bin").write_bytes(b"old")
    (tmp_path / "ro" / "out.bin").chmod(0o444)
    if os.geteuid() != 0:
        with pytest.raises(PermissionError) as refused:
            zef.unpack(section(b"out.bin"), os.fsencode(tmp_path / "ro"))
        assert refused.value.filename == str(tmp_path / "ro" / "out.bin")


def test_a_process_replaces_what_it_made_before(tmp_path):
    # zefunpack refuses a file its own run made; a program that unpacks is
    # no such run, and its second unpack of a name replaces the first.
    zef.unpack(section(b"out.bin", b"first"), tmp_path)
    zef.unpack(section(b"out.bin", b"second"), tmp_path)
    assert (tmp_path / "out.bin").read_bytes() == b"second"


def test_overwrite_false_keeps_what_is_at_the_name(tmp_path):
    (tmp_path / "old.bin").write_bytes(b"old")
    with pytest.raises(FileExistsError, match="File exists") as kept:
        zef.unpack(section(b"old.bin"), tmp_path, overwrite=False)
    assert kept.value.filename == str(tmp_path / "old.bin")
    assert (tmp_path / "old.bin").read_bytes() == b"old"
    zef.unpack(section(b"new.bin"), tmp_path, overwrite=False)
    assert sorted(os.listdir(tmp_path)) == ["new.bin", "old.bin"]
    assert (tmp_path / "new.bin").read_bytes() == DATA
