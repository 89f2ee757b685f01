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
seconds and a throughput that agree with the size. On FreeDOS, where HX's
counters start again at 0 with the BIOS's tick count at midnight, a run
started 30 ticks before it (SETTICK.COM) must show its real time too: the
time between SETTICK's setting and its reading afterwards, less what DOS
and HX take to start and end the program.

    hx_clock_test.py --probe hx_clock_probe.exe --exe windigest.exe --dll msvcrt.dll
                     [--runner dosbox|freedos]
"""
import argparse
import re
import sys

from tests.harness import freedos_session as fd
from tests.harness import hx_session as hx
from tests.harness.support import report

FREQUENCY = 1193180
BIG = bytes(range(256)) * (8 * 4096)
# Across midnight: 24 MiB, about 5 s under HX on FreeDOS (measured), begun
# about a second before it. The BIOS's tick count of a day and its rate.
ACROSS = bytes(range(256)) * (24 * 4096)
TICKS_PER_DAY = 0x1800B0
TICKS_PER_SECOND = 1193180 / 65536
BEFORE_MIDNIGHT = 30
# What DOS and HX take around the run, within SETTICK's two readings: about
# 0.7 s measured; the run may show up to this much less than they span.
START_AND_END = 3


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


def time_line(output):
    """The seconds and KiB/s of a run's time line, or None."""
    match = re.search(rb"\r\n([^\r\n]*<===>[^\r\n]*)\r\n\r\n$", output)
    line = match.group(1) if match else b""
    timed = re.fullmatch(rb"(\d+) s <===> (\d+) KiB/s !!!( BUH it's slooooooooow !!!)?", line)
    return line, (int(timed.group(1)), int(timed.group(2))) if timed else None


def across_midnight_problems(set_tick, run, read_tick):
    """A run between SETTICK's setting 30 ticks before midnight and its
    reading of the count afterwards: its time line shows the time between,
    less at most START_AND_END, and a throughput that agrees with it."""
    problems = []
    count = (read_tick.output or b"").strip()
    if set_tick.errorlevel != 0 or not count.isdigit() or int(count) >= TICKS_PER_DAY - BEFORE_MIDNIGHT:
        return ["SETTICK: errorlevel %s, the count afterwards %r: it did not pass midnight"
                % (set_tick.errorlevel, count)]
    spanned = (BEFORE_MIDNIGHT + int(count)) / TICKS_PER_SECOND
    line, timed = time_line(run.output or b"")
    if not timed:
        return ["the time line of the run across midnight reads %r (%.1f s between the readings)"
                % (line, spanned)]
    seconds, rate = timed
    if not spanned - START_AND_END <= seconds <= spanned + 1:
        problems.append("the run across midnight shows %d s; %.1f s passed between the readings" % (seconds, spanned))
    kib = len(ACROSS) / 1024
    if rate == 0 or abs(kib / rate - seconds) > 1:
        problems.append("%d KiB at %d KiB/s does not take %d s" % (kib, rate, seconds))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--dll", required=True)
    hx.add_runner_argument(parser)
    args = parser.parse_args()
    hx_dir = hx.hx_or_skip("windigest's clock under HX (%s)" % hx.RUNNERS[args.runner], args.runner)
    beside = {"CLOCK.EXE": args.probe}
    steps = [hx.Step([], program=b"\\CLOCK.EXE"), hx.Step([b"BIG.BIN"], {"BIG.BIN": BIG})]
    if args.runner == "freedos":
        beside["SETTICK.COM"] = fd.helper("settick")
        steps += [hx.Step([b"%d" % (TICKS_PER_DAY - BEFORE_MIDNIGHT)], program=b"\\SETTICK.COM"),
                  hx.Step([b"ACROSS.BIN"], {"ACROSS.BIN": ACROSS}), hx.Step([], program=b"\\SETTICK.COM")]
    platform = hx.Platform(args.runner, hx_dir, args.exe, args.dll, beside=beside)
    dones, problem, said = platform.run(steps, cycles="fixed 20000")
    failed = 0

    text = (dones[0].output or b"").decode("latin-1")
    values = {}
    for line in text.splitlines():
        name, _, value = line.partition(" ")
        if value.isdigit():
            values[name] = int(value)
    problems = judge(values, args.runner) if values else ["the probe printed nothing"]
    failed += report("clock probe: %s" % text.replace("\r\n", "; ").strip(), problems)

    line, timed = time_line(dones[1].output or b"")
    problems = []
    if not timed:
        problems.append("the time line of a long run reads %r" % line)
    else:
        seconds, rate = timed
        kib = len(BIG) / 1024
        if rate == 0 or abs(kib / rate - seconds) > 1:
            problems.append("%d KiB at %d KiB/s does not take %d s" % (kib, rate, seconds))
    failed += report("a long run is timed: %s" % line.decode("latin-1"), problems)
    if args.runner == "freedos":
        line, _ = time_line(dones[3].output or b"")
        failed += report("a run across midnight is timed: %s" % line.decode("latin-1"),
                         across_midnight_problems(*dones[2:5]))
    failed = hx.with_session(platform, failed, problem, said)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
