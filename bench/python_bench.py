"""Speed of the Python package zef next to the standard library's base64
codec and the C library's own one-shot calls, in one run on one machine.

    python3 bench/python_bench.py ONE_SHOT [MiB] [runs]

ONE_SHOT is the build's bench/one_shot program (the C calls on the same
amount of random bytes); bench/python builds it and the package and runs
this. Prints a Markdown table: medians of runs (default 7) after a warm-up,
on MiB (default 64) of random bytes.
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


def threads_seconds(work, threads, runs):
    """Median time for `threads` threads each doing work once, together."""

    def once():
        started = threading.Barrier(threads + 1)

        def run():
            started.wait()
            work()

        pool = [threading.Thread(target=run) for _ in range(threads)]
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
    data = os.urandom(mib << 20)
    text = zef.encode(data, "data.bin")
    b64 = binascii.b2a_base64(data)
    assert zef.decode(text).data == data and binascii.a2b_base64(b64) == data

    def mbs(seconds, n=len(data)):
        return n / seconds / 1e6

    t = {
        "encode": median_seconds(lambda: zef.encode(data, "data.bin"), runs),
        "b2a": median_seconds(lambda: binascii.b2a_base64(data), runs),
        "decode": median_seconds(lambda: zef.decode(text), runs),
        "a2b": median_seconds(lambda: binascii.a2b_base64(b64), runs),
    }
    c = c_figures(one_shot, mib, runs)
    thread_runs = max(3, runs // 2)
    scale = {}
    for name, work in (("encode", lambda: zef.encode(data, "data.bin")),
                       ("decode", lambda: zef.decode(text))):
        one = threads_seconds(work, 1, thread_runs)
        four = threads_seconds(work, 4, thread_runs)
        scale[name] = (one, four, 4 * one / four)

    def verdict(ok):
        return "met" if ok else "NOT met"

    print()
    print("Input: %d MiB of random bytes; Python %s; kernels %s; medians of %d runs"
          % (mib, sys.version.split()[0], zef.kernels(), runs))
    print("Machine: %s, %d CPUs" % (cpu_name(), os.cpu_count()))
    print()
    print("| call | MB/s of file data | ratio | target |")
    print("|---|---:|---|---|")
    print("| `binascii.b2a_base64(data)` | %.0f | | |" % mbs(t["b2a"]))
    print("| `binascii.a2b_base64(b64)` | %.0f | | |" % mbs(t["a2b"]))
    for name, base in (("encode", "b2a"), ("decode", "a2b")):
        kept, fresh = float(c[name + "_mbs"]), float(c[name + "_fresh_mbs"])
        speed = mbs(t[name])
        vs_base = t[base] / t[name]
        vs_c = kept / speed
        print("| `zef.%s` | %.0f | %.2fx binascii; the C call %.2fx as fast (buffers kept), "
              "%.2fx (fresh output) | >= 4x: %s; <= 1.3x: %s |"
              % (name, speed, vs_base, vs_c, fresh / speed, verdict(vs_base >= 4),
                 verdict(vs_c <= 1.3)))
        print("| C `zef_%s_all`, buffers kept | %.0f | | |" % (name, kept))
        print("| C `zef_%s_all`, fresh output (malloc) | %.0f | | |" % (name, fresh))
    for name, (one, four, ratio) in scale.items():
        print("| `zef.%s`, 4 threads at once | %.0f (one thread: %.0f) | %.2fx the throughput of one "
              "| >= 1.7x: %s |" % (name, mbs(four, 4 * len(data)), mbs(one), ratio,
                                    verdict(ratio >= 1.7)))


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
