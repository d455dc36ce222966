#!/usr/bin/env python3
"""Prints the benchmark table of scripts/bench.sh from the JSON results and program figures in
the folder given: each figure, its target, its ratio to the floor of the same run, pass or fail.
With a second folder (a baseline tree measured in the same run) each figure also shows the
baseline's value and the ratio of the two."""
import glob
import json
import os
import sys

MIB = 1024 * 1024


def medians(folder):
    """name -> the median aggregate's fields, over every bench_*.json in the folder."""
    out = {}
    for path in glob.glob(os.path.join(folder, "bench_*.json")):
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("aggregate_name", "median") != "median":
                    continue
                out[b["run_name"].replace("/real_time", "")] = b
    return out


def seconds(b, key):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b[key] * scale


def programs(folder):
    """name -> (peak KiB, wall seconds) of the programs the script timed."""
    out = {}
    path = os.path.join(folder, "programs.txt")
    if os.path.exists(path):
        for line in open(path):
            parts = line.split()
            if len(parts) == 3:
                out[parts[0]] = (float(parts[1]), float(parts[2]))
    return out


def figures(folder):
    """The table's rows: (figure, value, unit, target, ok, ratio)."""
    m = medians(folder)
    p = programs(folder)
    rows = []

    def row(name, value, unit, target, ok, ratio=""):
        rows.append((name, value, unit, target, ok, ratio))

    floor = m.get("BM_B0_Floor")
    if floor:
        floor_cpu = seconds(floor, "cpu_time")
        floor_per_sample = floor_cpu / floor["samples"]
        row("B0 floor (CPU)", floor_cpu * 1e3, "ms", "-", True, "1.00")
        for name, label, limit in (("BM_B1_LoadKvrRaw", "B1 .kvrraw load", 1.5), ("BM_B1_LoadKvr", "B1 .kvr load", 1.5),
                                   ("BM_B1_LoadJex", "B1 JEX load", 1.5)):
            b = m.get(name)
            if not b:
                continue
            cpu = seconds(b, "cpu_time")
            # Per sample, so that records of another length compare with the same floor.
            ratio = (cpu / b["samples"]) / floor_per_sample
            row(label + " (CPU)", cpu * 1e3, "ms", f"<= {limit} x floor per sample", ratio <= limit, f"{ratio:.2f}")
    uvk = m.get("BM_B1_LoadUvk")
    if uvk:
        rate = uvk["bytes_per_second"] / 1e6
        row("B1 UVK 1 M records", rate, "MB/s", ">= 100 MB/s", rate >= 100)
    for name, label in (("BM_B2_LevelsOneChannel", "B2 levels, one 16.7 M channel"),
                        ("BM_B2_LevelsBothChannels", "B2 levels, both channels of the download")):
        b = m.get(name)
        if b:
            t = seconds(b, "cpu_time") * 1e3
            row(label, t, "ms", "<= 20 ms" if "One" in name else "-", t <= 20 or "One" not in name)
    for name, label in (("BM_B3_NavigationStep/1", "B3 key press, whole record"),
                        ("BM_B3_NavigationStep/1000", "B3 key press, 1/1000 of it")):
        b = m.get(name)
        if b:
            t = seconds(b, "cpu_time") * 1e3
            row(label, t, "ms", "<= 1 ms", t <= 1)
    for name, label in (("BM_B4_PaintChart/1", "B4 paint 1920x1080, whole record"),
                        ("BM_B4_PaintChart/1000", "B4 paint 1920x1080, 1/1000 of it"),
                        ("BM_B4_PaintHistogram", "B4 paint histogram")):
        b = m.get(name)
        if b:
            t = seconds(b, "cpu_time") * 1e3
            row(label, t, "ms", "<= 8 ms", t <= 8)
    for name, label, limit in (("BM_B6_Spectrum1M", "B6 spectrum of 1 M samples", 150),
                               ("BM_B6_SpectrumLargestView", "B6 spectrum of a 16.7 M view, averaged", 400)):
        b = m.get(name)
        if b:
            t = seconds(b, "cpu_time") * 1e3
            row(label, t, "ms", f"<= {limit} ms", t <= limit)
    b5 = m.get("BM_B5_ExportCsv")
    if b5:
        rate = b5.get("values_per_s", 0) / 1e6
        row("B5 CSV export", rate, "M values/s", ">= 50 M values/s", rate >= 50)
    for name, label in (("BM_B7_ReportLargestDownload", "B7 report PDF of the largest download"),
                        ("BM_B7_ReportLargestJex", "B7 report PDF of the largest JEX recording")):
        b = m.get(name)
        if b:
            t = seconds(b, "real_time") * 1e3
            row(label, t, "ms", "<= 1500 ms", t <= 1500)
    iso = m.get("BM_ExportCsvWithIsoTimes")
    if iso:
        rate = iso.get("values_per_s", 0) / 1e6
        row("CSV export with ISO times", rate, "M values/s", ">= 30 M values/s", rate >= 30)
    for name, label, limit in (("BM_ExceedanceSixLevelsRandomWalk", "time beyond 6 levels, 16.7 M samples", 100),
                               ("BM_ExceedanceSixLevelsSawtooth", "the same, crossed every few dozen samples", None),
                               ("BM_ExceedanceSixLevelsSawtoothSummary", "the same, summary without lists", 100)):
        b = m.get(name)
        if b:
            t = seconds(b, "cpu_time") * 1e3
            row(label, t, "ms", f"<= {limit} ms" if limit else "-", limit is None or t <= limit)

    # The record's float samples (4 bytes each, all channels): the floor of its memory.
    floats = p["samples"][0] * 4 if "samples" in p else 0
    if "info" in p and floats:
        info_kib = p["info"][0]
        row("peak memory, info of the largest .kvrraw", info_kib / 1024, "MiB",
            f"<= 2 x its float samples ({2 * floats / MIB:.0f} MiB)", info_kib * 1024 <= 2 * floats,
            f"{info_kib * 1024 / floats:.2f}")
    if "export" in p and "info" in p:
        export_kib, info_kib = p["export"][0], p["info"][0]
        row("peak memory, export of it", export_kib / 1024, "MiB", f"<= loaded {info_kib / 1024:.0f} + 32 MiB",
            export_kib * 1024 <= info_kib * 1024 + 32 * MIB)
    if "screenshot" in p:
        shot_kib, shot_s = p["screenshot"]
        row("velinta --screenshot of it (wall)", shot_s, "s", "<= 0.4 s", shot_s <= 0.4)
        if floats:
            row("peak memory, the window with it open", shot_kib / 1024, "MiB",
                f"<= 2.5 x its float samples ({2.5 * floats / MIB:.0f} MiB)", shot_kib * 1024 <= 2.5 * floats,
                f"{shot_kib * 1024 / floats:.2f}")
        if "gnuplot" in p:
            g_kib, g_s = p["gnuplot"]
            faster, leaner = g_s / shot_s if shot_s else 0, g_kib / shot_kib if shot_kib else 0
            row("gnuplot, same points (wall)", g_s, "s", ">= 15 x slower than velinta", faster >= 15, f"{faster:.1f}")
            row("gnuplot peak memory", g_kib / 1024, "MiB", ">= 2.5 x velinta's", leaner >= 2.5, f"{leaner:.1f}")
    return rows


def main():
    rows = figures(sys.argv[1])
    before = {r[0]: r for r in figures(sys.argv[2])} if len(sys.argv) > 2 else None
    header = ("figure", "value", "target", "ratio", "")
    if before is not None:
        header += ("baseline", "now / baseline")
    lines = [header]
    for name, value, unit, target, ok, ratio in rows:
        line = (name, f"{value:.3g} {unit}", target, ratio, "pass" if ok else "FAIL")
        if before is not None:
            b = before.get(name)
            line += (f"{b[1]:.3g} {b[2]}", f"{value / b[1]:.2f}" if b[1] else "") if b else ("-", "")
        lines.append(line)
    widths = [max(len(str(r[i])) for r in lines) for i in range(len(header))]
    for r in lines:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    failed = sum(1 for r in rows if not r[4])
    print(f"\n{len(rows) - failed} of {len(rows)} pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
