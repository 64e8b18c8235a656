"""A small command line on the package's calls:

    python -m zef encode [--name NAME] [--mode MODE] FILE...
    python -m zef decode [--directory DIR] [--no-clobber] FILE...
    python -m zef list FILE...

encode writes a section for each FILE to standard output, under the file's
own name and the mode zefpack writes (755) unless told otherwise, so that
each section is zefpack's byte for byte; decode makes the file of
the first section in each FILE as zefunpack does, beneath DIR, keeping
existing files with --no-clobber; list says what each section of each FILE
would make, as zefunpack --list --all does: mode, size, how it ended, and
the name, or why it would be refused. As in a run of zefunpack, no section
replaces the running program, an input of the run or a file the run made
(or, listing, would make) already. "-" is standard input. The exit status is
zefunpack's: 0 when everything was made, 1 when an input cannot be read, 2
for wrong arguments, 4 when a file was not made or not written whole.
"""

import argparse
import os
import sys

import zef

STATUS_INPUT_ERROR = 1
STATUS_USAGE = 2
STATUS_OUTPUT_ERROR = 4

# Bytes read at a time: a file of any size is encoded in constant memory.
CHUNK = 1 << 20


def say(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def read_all(path):
    if path == "-":
        return sys.stdin.buffer.read()
    with open(path, "rb") as f:
        return f.read()


def encode(args):
    if args.name is not None and len(args.files) != 1:
        say("--name takes one FILE")
        return STATUS_USAGE
    out = sys.stdout.buffer
    for path in args.files:
        if path == "-" and args.name is None:
            say("-: standard input needs --name")
            return STATUS_USAGE
        try:
            f = sys.stdin.buffer if path == "-" else open(path, "rb")
        except OSError as e:
            say("%s: %s" % (path, e.strerror))
            return STATUS_INPUT_ERROR
        with f:
            mode = zef._zef.PACK_MODE if args.mode is None else args.mode
            try:
                encoder = zef.Encoder(os.path.basename(path) if args.name is None else args.name,
                                      mode)
            except ValueError as e:
                say(str(e))
                return STATUS_USAGE
            try:
                while True:
                    chunk = f.read(CHUNK)
                    if not chunk:
                        break
                    out.write(encoder.update(chunk))
            except OSError as e:
                say("%s: %s" % (path, e.strerror))
                return STATUS_INPUT_ERROR
            out.write(encoder.finish())
    out.flush()
    return 0


def working_with(path):
    # Before each named input that exists, as zefunpack says it (not for
    # standard input).
    if path != "-" and os.path.lexists(path):
        sys.stdout.write("Working with %s\n" % zef.shown_name(os.fsencode(path)))
        sys.stdout.flush()


def names_its_input(path, directory, name):
    """Whether the section read from path names that very file."""
    if path == "-":
        return False
    try:
        return os.path.samestat(os.stat(path), os.lstat(os.path.join(os.fsencode(directory), name)))
    except OSError:
        return False


def read_input(path):
    """The text of one input after its Working with line; None, said as
    zefunpack says it, when it cannot be read."""
    working_with(path)
    try:
        return read_all(path)
    except OSError as e:
        say("%s: %s" % (path, e.strerror))
        return None


def header_name(text):
    """The name the first section's header gives, read without decoding the
    section; None without a header or when the decoder refuses the name."""
    decoder = zef.Decoder()
    try:
        decoder.update(text, max_length=1)
    except ValueError:  # said by unpack
        return None
    return decoder.name_bytes


def decode(args):
    status = 0
    for path in args.files:
        text = read_input(path)
        if text is None:
            return STATUS_INPUT_ERROR
        name = header_name(text)
        if name is not None and names_its_input(path, args.directory, name):
            say("%s: %s" % (zef.shown_name(name), zef._zef.refusal_text(zef._zef.REFUSE_SAME_FILE)))
            status = STATUS_OUTPUT_ERROR
            continue
        try:
            section = zef.unpack(text, args.directory, overwrite=not args.no_clobber)
        except ValueError as e:  # zef.UnsafeNameError too
            say(str(e))
            status = STATUS_OUTPUT_ERROR
            continue
        except OSError as e:
            say("%s: %s" % (zef.shown_name(os.fsencode(e.filename or path)), e.strerror))
            status = STATUS_OUTPUT_ERROR
            continue
        if section.status == "no_begin":
            say("No begin line")
        elif section.status == "short":
            say("Short file")
        if section.status in ("short", "no_end"):
            say("No end line")
    return status


STATES = {"complete": "complete", "short": "short", "no_end": "no end"}


def each_section(text):
    """(decoder, its bytes, why its name was refused or None) for every
    section of text; a section whose name the decoder refuses is passed
    over, as the text after it is searched still."""
    while True:
        decoder = zef.Decoder()
        try:
            data = decoder.update(text)
            if not decoder.eof:
                data += decoder.finish()
            refused = None
        except ValueError as e:
            data, refused = b"", str(e)
        if decoder.status == "no_begin":
            return
        yield decoder, data, refused
        text = decoder.unused_data


def file_refusal(path, name):
    """Why the file of a section read from path could not be made at name,
    as zefunpack --list finds it; None when it could."""
    reason = zef.check_name(name)
    if reason is None and names_its_input(path, ".", name):
        reason = zef._zef.refusal_text(zef._zef.REFUSE_SAME_FILE)
    if reason is None:
        code, _ = zef._zef._check_file(b".", name)
        if code > 0:
            reason = os.strerror(code)
        elif code < 0:
            reason = zef._zef.refusal_text(code)
    return reason


def list_sections(args):
    out = sys.stdout
    status = 0
    for path in args.files:
        text = read_input(path)
        if text is None:
            return STATUS_INPUT_ERROR
        found = False
        for decoder, data, refused in each_section(text):
            found = True
            # A name the decoder refused has no mode either.
            mode = "-" if decoder.mode is None else "%o" % decoder.mode
            shown = refused or zef.shown_name(decoder.name_bytes)
            reason = refused or file_refusal(path, decoder.name_bytes)
            if reason is not None:
                out.write("%s %d refused %s\n" % (mode, len(data), refused or shown + ": " + reason))
                status = STATUS_OUTPUT_ERROR
            else:
                out.write("%s %d %s %s\n" % (mode, len(data), STATES[decoder.status], shown))
        if not found:
            out.flush()
            say("No begin line")
    out.flush()
    return status


def octal(text):
    return int(text, 8)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python -m zef", description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("encode", help="write a section for each FILE to standard output")
    p.add_argument("--name", help="the name on the header line (one FILE)")
    p.add_argument("--mode", type=octal, help="the mode on the header line, in octal (zefpack's 755 unless given)")
    p.add_argument("files", nargs="+", metavar="FILE")
    p.set_defaults(run=encode)
    p = commands.add_parser("decode", help="make the file of the first section in each FILE")
    p.add_argument("--directory", default=".", help="make the files beneath DIR")
    p.add_argument("--no-clobber", action="store_true", help="keep a file already at a name")
    p.add_argument("files", nargs="+", metavar="FILE")
    p.set_defaults(run=decode)
    p = commands.add_parser("list", help="say what each section in each FILE would make")
    p.add_argument("files", nargs="+", metavar="FILE")
    p.set_defaults(run=list_sections)
    args = parser.parse_args(argv)
    if args.command != "encode":
        # As in a run of zefunpack, no section replaces the running program,
        # an input of this run or a file the run made already.
        zef._zef._start_run([os.fsencode(p) for p in args.files if p != "-"])
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())
