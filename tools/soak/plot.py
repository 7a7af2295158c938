#!/usr/bin/python3
"""Draws a soak CSV (storybook_soak's output) as a PNG with matplotlib (Debian: python3-matplotlib):
one panel per figure with its name and unit, simulated minutes along the bottom, a mark where each
loop starts, and the flat line the soak holds the run to.

    tools/soak/plot.py soak.csv soak.png [--title TEXT] [--loop-seconds S] [--claim loop|halves]

--claim loop (today's soak): from the third loop on no sample may hold more than the one a loop
earlier (memory: over 5 % more), so no loop rises above the second loop's peak, drawn as the
ceiling. --claim halves (the first soak, of the AR book's pages alone, whose loop did not meet the
minute): the second half's mean may not exceed the mean from the end of the first loop to half
time, by half an item (memory: by 5 %); both means are drawn.

The loops are read from the CSV's `loop` column; a CSV without one names its loop's length with
--loop-seconds.
"""
import argparse
import csv
import math

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402

# Column: (panel title, unit, scale from the CSV's unit, colour).
FIGURES = {
    "objects": ("Live scene objects", "objects", 1.0, "tab:blue"),
    "sequences": ("Running timed sequences", "sequences", 1.0, "tab:orange"),
    "tweens": ("Live tweens", "tweens", 1.0, "tab:green"),
    "audio_sources": ("Audio sources", "sources", 1.0, "tab:purple"),
    "rss_kb": ("Resident memory", "MiB", 1.0 / 1024.0, "tab:red"),
}
MEMORY_MARGIN = 0.05  # the soak's allowance for memory over the sample a loop earlier


def read(path):
    with open(path) as f:
        rows = list(csv.DictReader(f))
    if not rows:
        raise SystemExit(f"{path}: no samples")
    return rows


def loops_of(rows, loop_seconds):
    """Each sample's loop, from 1."""
    if "loop" in rows[0]:
        return [int(r["loop"]) for r in rows]
    if not loop_seconds:
        raise SystemExit("the CSV has no loop column: give --loop-seconds")
    # A sample at a loop's last frame still belongs to that loop.
    return [max(1, math.ceil(float(r["minute"]) * 60.0 / loop_seconds - 1e-9)) for r in rows]


def loop_starts(minutes, loops, loop_seconds):
    """Minutes at which loops 2, 3, ... begin."""
    if loop_seconds:
        last = minutes[-1]
        return [n * loop_seconds / 60.0 for n in range(1, int(last * 60 // loop_seconds) + 1)]
    starts = []
    for i in range(1, len(loops)):
        if loops[i] != loops[i - 1]:
            starts.append(minutes[i - 1])  # the previous loop ended with the sample before
    return starts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("csv")
    parser.add_argument("png")
    parser.add_argument("--title", default=None, help="the figure's title (default: from the file name)")
    parser.add_argument("--loop-seconds", type=float, default=None, help="a loop's length, for CSVs without loops")
    parser.add_argument("--claim", choices=["loop", "halves"], default="loop", help="the soak's rule of flatness")
    args = parser.parse_args()

    rows = read(args.csv)
    minutes = [float(r["minute"]) for r in rows]
    loops = loops_of(rows, args.loop_seconds)
    starts = loop_starts(minutes, loops, args.loop_seconds if "loop" not in rows[0] else None)
    columns = [c for c in rows[0].keys() if c in FIGURES]
    title = args.title or f"Soak: {args.csv.rsplit('/', 1)[-1].removesuffix('.csv')}"

    fig, axes = plt.subplots(len(columns), 1, figsize=(12, 2.0 * len(columns) + 0.9), sharex=True, squeeze=False)
    fig.suptitle(f"{title}\n{len(set(loops))} loops in {minutes[-1]:g} simulated minutes, one sample a minute",
                 fontsize=11)
    for axis, column in zip(axes[:, 0], columns):
        name, unit, scale, colour = FIGURES[column]
        values = [float(r[column]) * scale for r in rows]
        axis.plot(minutes, values, color=colour, linewidth=1.2, marker=".", markersize=3, label=name)
        for start in starts:
            axis.axvline(start, color="0.75", linewidth=0.8, linestyle="-", zorder=0)
        if starts:
            axis.plot([], [], color="0.75", linewidth=0.8, label="a loop starts")
        second = [v for v, loop in zip(values, loops) if loop == 2]
        if args.claim == "halves":
            first_loop = int(args.loop_seconds // 60) + 1 if args.loop_seconds else 1
            half = len(values) // 2
            early = values[first_loop:half]
            late = values[half:]
            if early and late:
                early_mean, late_mean = sum(early) / len(early), sum(late) / len(late)
                margin = early_mean * MEMORY_MARGIN if column == "rss_kb" else 0.5 * scale
                axis.hlines(early_mean, minutes[first_loop], minutes[-1], color="black", linewidth=1.0,
                            linestyle="--", label=f"the soak's line: mean after the first loop, {early_mean:.4g} {unit}")
                axis.hlines(early_mean + margin, minutes[half], minutes[-1], color="black", linewidth=0.8,
                            linestyle=":", label=f"its ceiling for the second half's mean, +{margin:.3g} {unit}")
                axis.hlines(late_mean, minutes[half], minutes[-1], color=colour, linewidth=2.0, alpha=0.5,
                            label=f"the second half's mean, {late_mean:.4g} {unit}")
        elif second:
            peak = max(second)
            axis.axhline(peak, color="black", linewidth=1.0, linestyle="--",
                         label=f"the soak's ceiling: the second loop's peak, {peak:.4g} {unit}")
            if column == "rss_kb":
                axis.axhline(peak * (1 + MEMORY_MARGIN), color="black", linewidth=0.8, linestyle=":",
                             label=f"+{MEMORY_MARGIN:.0%} allowed for memory")
        axis.set_title(name, fontsize=10, loc="left")
        axis.set_ylabel(unit)
        low, high = min(values), max(values)
        axis.set_ylim(0, high * 1.25 + (1 if high == 0 else 0))
        axis.grid(axis="y", color="0.92")
        axis.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8, frameon=False)
        print(f"{column}: first {values[0]:g}, lowest {low:g}, peak {high:g}, last {values[-1]:g} {unit}")
    axes[-1, 0].set_xlabel("simulated minutes")
    axes[-1, 0].set_xlim(0, minutes[-1])
    fig.tight_layout()
    fig.savefig(args.png, dpi=100)


if __name__ == "__main__":
    main()
