#!/usr/bin/env python3
"""Turns the figures that bench/run collected ("<group> <name> <value>" lines) into the table of
docs/performance.md: each figure beside its reference, the ratio, and the target."""
import sys

figures = {}
machine = {}
for line in open(sys.argv[1]):
    parts = line.split(None, 2)
    if len(parts) < 3:
        continue
    group, name, value = parts
    if group == "machine":
        machine[name] = value.strip()
    else:
        figures[(group, name)] = float(value)


def get(group, name):
    return figures.get((group, name))


def ms(value):
    return "-" if value is None else (f"{value:.1f} ms" if value >= 1 else f"{value:.3f} ms")


rows = []


def row(what, ours, ref_name, ref, target=None, limit=None):
    ratio = None if ours is None or not ref else ours / ref
    met = "" if limit is None or ratio is None else ("yes" if ratio <= limit else "**no**")
    rows.append((what, ms(ours), ref_name, ms(ref),
                 "-" if ratio is None else f"{ratio:.2f}x", target or "", met))


for f, label in (("sample", "sample unit (1.4 kB)"), ("big", "100 MB unit")):
    cycle = get(f, "cycle_ms_median")
    row(f"file cycle, {label}", cycle, "cp (native)", get(f, "native_cp_ms"), "<= 1.5x", 1.5)
    row(f"file cycle, {label}", cycle, "sed -i (native)", get(f, "native_sed_ms"), "< 1x", 1.0)
    row(f"file cycle, {label}", cycle, "cp + sync of the copy (native)",
        get(f, "native_cpsync_ms"))
    row(f"file cycle, {label}", cycle, "read + write (Wine, in process)", get(f, "copy_ms_median"))
    row(f"file cycle, {label}", cycle, "read + write + flush + move (Wine, in process)",
        get(f, "copy_flush_move_ms_median"))
row("ShowOutput, 100,000 lines, window hidden", get("output", "hidden_show_output_ms_median"),
    "one WM_SETTEXT", get("output", "hidden_settext_ms_median"), "<= 1.3x", 1.3)
row("ShowOutput, 100,000 lines, window shown", get("output", "shown_show_output_ms_median"),
    "one WM_SETTEXT", get("output", "shown_settext_ms_median"), "<= 1.3x", 1.3)
row("start to visible window, lookup done", get("start", "start_program_ms_median"),
    "empty window", get("start", "start_empty_window_ms_median"), "<= 1.3x", 1.3)
row("start to visible window, lookup done", get("start", "start_program_ms_median"),
    "empty window + common controls 6", get("start", "start_empty_window_controls_ms_median"))
flags = get("runner", "runner_creation_flags")
flag_names = {0x08000000: "CREATE_NO_WINDOW", 0x00000010: "CREATE_NEW_CONSOLE",
              0x00000008: "DETACHED_PROCESS", 0x00000200: "CREATE_NEW_PROCESS_GROUP"}
if flags is None:
    runner_flags = "the runner's creation flags"
else:
    named = [n for bit, n in flag_names.items() if int(flags) & bit]
    rest = int(flags) & ~sum(b for b in flag_names if int(flags) & b)
    runner_flags = " | ".join(named + ([f"0x{rest:08X}"] if rest or not named else []))
row("RunCaptured of the stand-in compiler", get("runner", "run_captured_ms_median"),
    f"CreateProcess ({runner_flags}) + WaitForSingleObject, null standard handles",
    get("runner", "run_direct_ms_median"), "<= 1.2x", 1.2)
row("RunCaptured of the stand-in compiler", get("runner", "run_captured_ms_median"),
    f"CreateProcess ({runner_flags}) + WaitForSingleObject, our handles inherited",
    get("runner", "run_direct_inherited_ms_median"))
row("RunCaptured of the stand-in compiler", get("runner", "run_captured_ms_median"),
    "CreateProcess (no creation flags) + WaitForSingleObject, null standard handles",
    get("runner", "run_direct_no_flags_ms_median"))
row(f"CreateProcess ({runner_flags}) + WaitForSingleObject, null standard handles",
    get("runner", "run_direct_ms_median"), "the same without creation flags",
    get("runner", "run_direct_no_flags_ms_median"))
for step in ("Parse", "StringPerLine", "Locate", "Format"):
    row(f"in memory, 100 MB: {step}", get("memory", f"{step}_big_ms"), "memcpy of the bytes",
        get("memory", "Copy_big_ms"))

print("| Figure | Ours (median) | Reference | Reference (median) | Ratio | Target | Met |")
print("|---|---|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")

size = get("big", "file_mb")
peak = get("big", "peak_working_set_mb")
base = get("big", "baseline_working_set_mb")
if size and peak:
    print()
    print("| Memory, 100 MB unit | MB | Times the file size | Target | Met |")
    print("|---|---|---|---|---|")
    print(f"| file size | {size:.1f} | 1.00 | | |")
    print(f"| peak working set of the process | {peak:.1f} | {peak / size:.2f} | < 2.5 | "
          f"{'yes' if peak / size < 2.5 else '**no**'} |")
    print(f"| of it before the first load | {base:.1f} | {base / size:.2f} | | |")
    print(f"| peak working set less that | {peak - base:.1f} | {(peak - base) / size:.2f} | | |")

print()
for key, label in (("nproc", "nproc"), ("cpu", "cpu"), ("wine", "wine"),
                   ("load_at_start", "load average at the start"),
                   ("load", "load average at the end")):
    if key in machine:
        print(f"- {label}: {machine[key]}")
