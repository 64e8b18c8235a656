"""Speed of the Python package zef next to the standard library's base64
codec and the C library's own one-shot calls, in one run on one machine:
the calls that return new memory, the *_into calls into buffers kept from
call to call, and four threads at once, each with its own buffers.

    python3 bench/python_bench.py ONE_SHOT [MiB] [runs]

ONE_SHOT is the build's bench/one_shot program (the C calls on the same
amount of random bytes); bench/python builds the package and runs this.
Prints a Markdown table for MiB (default 64) of random bytes: BENCH_ROUNDS
rounds (default 5), each timing every call as the median of runs (default
7) after a warm-up.
"""

import binascii
import os
import statistics
import subprocess
import sys
import threading
import time

import zef


def median_seconds(work, runs):
    work()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def threads_seconds(works, runs):
    """Median time for one thread per work, each doing it once, together."""

    def once():
        started = threading.Barrier(len(works) + 1)

        def run(work):
            started.wait()
            work()

        pool = [threading.Thread(target=run, args=(work,)) for work in works]
        for t in pool:
            t.start()
        started.wait()
        for t in pool:
            t.join()

    return median_seconds(once, runs)


def c_figures(one_shot, mib, runs):
    out = subprocess.run([one_shot, str(mib), str(runs)], check=True, capture_output=True, text=True)
    return dict(line.split() for line in out.stdout.splitlines())


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    one_shot = sys.argv[1]
    mib = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    rounds = int(os.environ.get("BENCH_ROUNDS", "5"))
    data = os.urandom(mib << 20)
    text = zef.encode(data, "data.bin")
    b64 = binascii.b2a_base64(data)
    assert zef.decode(text).data == data and binascii.a2b_base64(b64) == data
    # Buffers made once and kept, as a caller of the *_into calls keeps them:
    # one set per thread.
    def rooms():
        return bytearray(len(text)), bytearray(len(data))

    kept = rooms()
    calls = {
        "encode": lambda: zef.encode(data, "data.bin"),
        "b2a": lambda: binascii.b2a_base64(data),
        "decode": lambda: zef.decode(text),
        "a2b": lambda: binascii.a2b_base64(b64),
        "encode_into": lambda: zef.encode_into(data, "data.bin", kept[0]),
        "decode_into": lambda: zef.decode_into(text, kept[1]),
    }
    assert calls["encode_into"]() == len(text) and calls["decode_into"]().size == len(data)
    into = {"encode_into": lambda room: zef.encode_into(data, "data.bin", room[0]),
            "decode_into": lambda room: zef.decode_into(text, room[1])}
    thread_rooms = [rooms() for _ in range(4)]

    # On a shared machine the load changes from second to second: every
    # round times each call once (a median of runs), the C program and the
    # threads included, and the ratios are taken within a round; the table
    # gives the medians over the rounds.
    speeds, ratios = {}, {}

    def note(table, key, value):
        table.setdefault(key, []).append(value)

    for _ in range(rounds):
        t = {name: median_seconds(work, runs) for name, work in calls.items()}
        c = {k: float(v) for k, v in c_figures(one_shot, mib, runs).items() if k != "kernels"}
        for name, base in (("encode", "b2a"), ("decode", "a2b")):
            speed = len(data) / t[name] / 1e6
            speed_into = len(data) / t[name + "_into"] / 1e6
            note(speeds, name, speed)
            note(speeds, name + "_into", speed_into)
            note(speeds, base, len(data) / t[base] / 1e6)
            note(speeds, name + " C kept", c[name + "_mbs"])
            note(speeds, name + " C fresh", c[name + "_fresh_mbs"])
            note(ratios, name + " binascii", t[base] / t[name])
            note(ratios, name + " C fresh", c[name + "_fresh_mbs"] / speed)
            note(ratios, name + "_into C kept", c[name + "_mbs"] / speed_into)
            work = into[name + "_into"]
            one = threads_seconds([lambda: work(thread_rooms[0])], runs)
            four = threads_seconds([lambda room=room: work(room) for room in thread_rooms], runs)
            note(speeds, name + " 1 thread", len(data) / one / 1e6)
            note(speeds, name + " 4 threads", 4 * len(data) / four / 1e6)
            note(ratios, name + " threads", 4 * one / four)
            note(ratios, name + " C threads", c[name + "_4threads_mbs"] / c[name + "_mbs"])

    def med(table, key):
        return statistics.median(table[key])

    def verdict(ok):
        return "met" if ok else "NOT met"

    print()
    print("Input: %d MiB of random bytes; Python %s; kernels %s; %d rounds, each call the "
          "median of %d runs" % (mib, sys.version.split()[0], zef.kernels(), rounds, runs))
    print("Machine: %s, %d CPUs, load average %.1f" % (cpu_name(), os.cpu_count(),
                                                         os.getloadavg()[0]))
    print()
    print("| call | MB/s of file data | ratio (median of the rounds' ratios) | target |")
    print("|---|---:|---|---|")
    print("| `binascii.b2a_base64(data)` | %.0f | | |" % med(speeds, "b2a"))
    print("| `binascii.a2b_base64(b64)` | %.0f | | |" % med(speeds, "a2b"))
    for name in ("encode", "decode"):
        vs_base = med(ratios, name + " binascii")
        print("| `zef.%s` (new memory) | %.0f | %.2fx binascii; C into new memory %.2fx as fast "
              "| >= 4x binascii: %s |" % (name, med(speeds, name), vs_base,
                                          med(ratios, name + " C fresh"), verdict(vs_base >= 4)))
        vs_c = med(ratios, name + "_into C kept")
        print("| `zef.%s_into` (buffer kept) | %.0f | C `zef_%s_all` into a kept buffer %.2fx as "
              "fast | <= 1.1x: %s |" % (name, med(speeds, name + "_into"), name, vs_c,
                                        verdict(vs_c <= 1.1)))
        print("| C `zef_%s_all`, buffer kept | %.0f | | |" % (name, med(speeds, name + " C kept")))
        print("| C `zef_%s_all`, new memory (malloc) | %.0f | | |"
              % (name, med(speeds, name + " C fresh")))
    for name in ("encode", "decode"):
        ratio = med(ratios, name + " threads")
        print("| `zef.%s_into`, 4 threads at once, each its own kept buffer | %.0f (one thread: "
              "%.0f) | %.2fx the throughput of one; the C library's own 4 threads: %.2fx | "
              ">= 3x: %s |"
              % (name, med(speeds, name + " 4 threads"), med(speeds, name + " 1 thread"), ratio,
                 med(ratios, name + " C threads"), verdict(ratio >= 3)))


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    main()
