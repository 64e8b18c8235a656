"""python -m zef: its sections and files against the native programs'."""

import os
import subprocess
import sys

import pytest

import zef

DATA = bytes(range(256)) * 300


def module(*args, cwd=None, data=None):
    return subprocess.run([sys.executable, "-m", "zef", *map(str, args)], cwd=cwd, input=data,
                          capture_output=True)


def test_encode_writes_zefpacks_section(zefpack, zefunpack, tmp_path):
    (tmp_path / "photo.jpg").write_bytes(DATA)
    native = tmp_path / "native.zef"
    subprocess.run([zefpack, tmp_path / "photo.jpg", "sent.jpg", native], check=True)
    run = module("encode", "--name", "sent.jpg", tmp_path / "photo.jpg")
    assert run.returncode == 0 and run.stdout == native.read_bytes()
    # Whatever the file's bits, the mode is zefpack's unless given; without
    # --name, the file's own name.
    (tmp_path / "photo.jpg").chmod(0o640)
    run = module("encode", tmp_path / "photo.jpg")
    assert run.stdout.startswith(b"begin 755 photo.jpg\r\n")
    assert module("encode", "--mode", "600", tmp_path / "photo.jpg").stdout.startswith(
        b"begin 600 photo.jpg\r\n")
    (tmp_path / "got").mkdir()
    (tmp_path / "got" / "mail").write_bytes(run.stdout)
    subprocess.run([zefunpack, "mail"], cwd=tmp_path / "got", check=True, capture_output=True)
    assert (tmp_path / "got" / "photo.jpg").read_bytes() == DATA
    assert module("encode", "-", data=b"x").returncode == 2  # standard input needs a name
    assert module("encode", "--name", "/etc/x", "-", data=b"x").stderr == (
        b"/etc/x: Name leads outside the current directory\n")


def test_decode_makes_what_zefunpack_makes_and_refuses_alike(zefunpack, tmp_path):
    mail = tmp_path / "mail.txt"
    mail.write_bytes(b"Hello\r\n\r\n" + zef.encode(DATA, "doc.bin"))
    for who in ("native", "module"):
        (tmp_path / who).mkdir()
    subprocess.run([zefunpack, mail], cwd=tmp_path / "native", check=True, capture_output=True)
    assert module("decode", "--directory", tmp_path / "module", mail).returncode == 0
    assert (tmp_path / "module" / "doc.bin").read_bytes() == (
        tmp_path / "native" / "doc.bin").read_bytes() == DATA
    hostile = tmp_path / "hostile.txt"
    hostile.write_bytes(zef.encode(b"x", "x").replace(b" x\r\n", b" ../../x\x1b[2J\r\n", 1))
    native = subprocess.run([zefunpack, hostile], cwd=tmp_path / "native", capture_output=True)
    run = module("decode", hostile, cwd=tmp_path / "module")
    assert (run.returncode, native.returncode) == (4, 4)
    assert run.stderr == native.stderr
    assert sorted(os.listdir(tmp_path / "module")) == ["doc.bin"]


def test_list_says_what_each_section_would_make(tmp_path):
    mail = tmp_path / "mailbox"
    cut = zef.encode(DATA, "cut.bin")
    mail.write_bytes(
        zef.encode(b"abc", "a.txt", 0o600)
        + zef.encode(b"x", "x").replace(b" x\r\n", b" /etc/passwd\r\n", 1)
        + b"begin 644 " + b"n" * (zef.NAME_MAX + 1) + b"\r\n`\r\nend\r\n"
        + zef.encode(b"", "\u00e9t\u00e9.txt")
        + cut[: len(cut) // 2])
    run = module("list", mail)
    assert run.returncode == 4
    assert run.stdout.decode().splitlines() == [
        "Working with %s" % mail,
        "600 3 complete a.txt",
        "644 1 refused /etc/passwd: Name leads outside the current directory",
        "- 0 refused %s: File name too long" % ("n" * zef.NAME_MAX),
        "644 0 complete \u00e9t\u00e9.txt",
        "644 %d short cut.bin" % len(zef.decode(cut[: len(cut) // 2]).data),
    ]
    assert not [p for p in tmp_path.iterdir() if p != mail]


def inputs_of(case):
    """The input files of a case: name -> content."""
    a, b = zef.encode(b"a", "a.txt"), zef.encode(b"b", "b.txt")
    return {
        # A section whose directory is missing.
        "missing_directory": {"m.zef": zef.encode(b"x", "nowhere/x.txt")},
        # Two sections of one name, in one input and in two.
        "same_name_twice": {"m.zef": a + a, "n.zef": a},
        # A section naming another input of the run, and one naming its own.
        "inputs_of_the_run": {"m.zef": zef.encode(b"x", "n.zef"), "n.zef": b, "s.zef":
                              zef.encode(b"x", "s.zef")},
        "no_section": {"m.zef": b"nothing here\r\n"},
    }[case]


@pytest.mark.parametrize("command", [["decode"], ["list"]], ids=["decode", "list"])
@pytest.mark.parametrize("case", ["missing_directory", "same_name_twice", "inputs_of_the_run",
                                  "no_section"])
def test_runs_say_and_make_what_zefunpack_does(zefunpack, tmp_path, command, case):
    # Each input is listed or decoded as zefunpack's run (zefunpack --list
    # --all for list) lists or decodes it: the same words on the same
    # streams, the same status, the same files.
    said = {}
    for who in ("native", "module"):
        where = tmp_path / who
        where.mkdir()
        for name, content in inputs_of(case).items():
            (where / name).write_bytes(content)
        names = sorted(inputs_of(case))
        if who == "native":
            options = ["--list", "--all"] if command == ["list"] else []
            run = subprocess.run([zefunpack, *options, *names], cwd=where, capture_output=True)
        else:
            run = module(*command, *names, cwd=where)
        said[who] = (run.returncode, run.stdout, run.stderr,
                     {p.name: p.read_bytes() for p in where.iterdir()})
    assert said["module"] == said["native"]
