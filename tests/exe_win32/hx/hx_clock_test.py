#!/usr/bin/env python3
"""windigest's clock on DOS under HX, in DOSBox or on FreeDOS in QEMU under
JEMMEX (--runner): the probe, built and entered
like windigest.exe, reads the performance frequency that HX's kernel32 gives
(1,193,180: the PC timer's input clock) and measures one second of the
millisecond tick count with the side's read_ticks and read_seconds. A second
must come out as 18 or 19 ticks of 1/18.2 s, the seconds within 5%, the
counts at the given frequency within 5%, and no reading may go backwards.
Then windigest itself times a run that takes over 1.5 s (8 MiB: on an
emulated CPU held at 20,000 cycles a millisecond in DOSBox, whatever the
host; about 3 MB/s in QEMU without KVM) and its time line must show it: the
seconds and a throughput that agree with the size.

    hx_clock_test.py --probe hx_clock_probe.exe --exe windigest.exe --dll msvcrt.dll
                     [--runner dosbox|freedos]
"""
import argparse
import re
import sys

from tests.harness import hx_session as hx
from tests.harness.support import report

FREQUENCY = 1193180
BIG = bytes(range(256)) * (8 * 4096)


# Steps back of the clock, in ticks, that each platform shows: none in DOSBox;
# on FreeDOS under JEMMEX, HX's counter falls back by up to a tick now and then
# (docs/faults.md), and no further.
STEP_BACK = {"dosbox": 0, "freedos": 1}


def judge(values, runner):
    problems = []
    if values.get("frequency-call") != 1 or values.get("frequency") != FREQUENCY:
        problems.append("performance frequency %s (call gave %s), expected %d"
                        % (values.get("frequency"), values.get("frequency-call"), FREQUENCY))
    ms = values.get("milliseconds", 0)
    if not 1000 <= ms <= 1100:
        problems.append("the wait took %d ms of the tick count" % ms)
    seconds = ms / 1000.0
    if values.get("ticks") not in (18, 19):
        problems.append("%s ticks in a second, expected 18 or 19" % values.get("ticks"))
    if abs(values.get("microseconds", 0) / 1e6 - seconds) > 0.05 * seconds:
        problems.append("read_seconds measured %s us over %d ms" % (values.get("microseconds"), ms))
    if abs(values.get("counts", 0) / FREQUENCY - seconds) > 0.05 * seconds:
        problems.append("%s counts over %d ms" % (values.get("counts"), ms))
    allowed = STEP_BACK[runner]
    if (values.get("largest-step-back", 99) > allowed or (allowed == 0 and values.get("backwards") != 0)
            or (allowed == 0 and values.get("tick-count-backwards") != 0)):
        problems.append("read_ticks went backwards %s times, by up to %s ticks (the tick count %s times);"
                        " allowed: %d ticks" % (values.get("backwards"), values.get("largest-step-back"),
                                                values.get("tick-count-backwards"), allowed))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest's clock under HX (%s)" % hx.RUNNERS[args.runner], args.runner)
    platform = hx.Platform(args.runner, hx_dir, args.exe, args.dll, beside={"CLOCK.EXE": args.probe})
    dones, problem, said = platform.run([hx.Step([], program=b"\\CLOCK.EXE"),
                                         hx.Step([b"BIG.BIN"], {"BIG.BIN": BIG})], cycles="fixed 20000")
    failed = 0

    text = (dones[0].output or b"").decode("latin-1")
    values = {}
    for line in text.splitlines():
        name, _, value = line.partition(" ")
        if value.isdigit():
            values[name] = int(value)
    problems = judge(values, args.runner) if values else ["the probe printed nothing"]
    failed += report("clock probe: %s" % text.replace("\r\n", "; ").strip(), problems)

    run = dones[1].output or b""
    match = re.search(rb"\r\n([^\r\n]*<===>[^\r\n]*)\r\n\r\n$", run)
    line = match.group(1) if match else b""
    timed = re.fullmatch(rb"(\d+) s <===> (\d+) KiB/s !!!( BUH it's slooooooooow !!!)?", line)
    problems = []
    if not timed:
        problems.append("the time line of a long run reads %r" % line)
    else:
        seconds, rate = int(timed.group(1)), int(timed.group(2))
        kib = len(BIG) / 1024
        if rate == 0 or abs(kib / rate - seconds) > 1:
            problems.append("%d KiB at %d KiB/s does not take %d s" % (kib, rate, seconds))
    failed += report("a long run is timed: %s" % line.decode("latin-1"), problems)
    failed = hx.with_session(platform, failed, problem, said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
