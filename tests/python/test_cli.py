"""python -m zef: its sections and files against the native programs'."""

import os
import subprocess
import sys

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
        "600 3 complete a.txt",
        "644 1 refused /etc/passwd: Name leads outside the current directory",
        "- 0 refused %s: File name too long" % ("n" * zef.NAME_MAX),
        "644 0 complete \u00e9t\u00e9.txt",
        "644 %d short cut.bin" % len(zef.decode(cut[: len(cut) // 2]).data),
    ]
    assert not [p for p in tmp_path.iterdir() if p != mail]
