#!/usr/bin/env python3
"""Reads the benchmark JSON files in a folder and prints the performance table."""
import json
import os
import sys


def load(folder):
    runs = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name)) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"skipping {name}: {e}", file=sys.stderr)
            continue
        for b in data.get("benchmarks", []):
            runs[b["name"]] = b
    return runs


def ns(b):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def main():
    runs = load(sys.argv[1] if len(sys.argv) > 1 else "build/bench/results")
    rows = []

    def get(name):
        return runs.get(name)

    for n in (100, 1000, 10000):
        b = get(f"BM_RunningFrame/{n}")
        if b:
            rows.append((f"crowd frame, {n} units", f"{ns(b) / 1e6:.3f} ms/frame", f"{ns(b) / n:.1f} ns/unit", ""))
    for n in (1000, 10000):
        ours, peer = get(f"BM_TriggerStep/{n}"), get(f"BM_BulletDbvtStill/{n}")
        if ours:
            ratio = f"Bullet dbvt {ns(peer) / n:.1f} ns/unit, ratio {ns(peer) / ns(ours):.2f}x" if peer else ""
            rows.append((f"trigger step, {n} units vs 300 volumes", f"{ns(ours) / 1e3:.1f} us", f"{ns(ours) / n:.1f} ns/unit", ratio))
        ours, peer = get(f"BM_TriggerStepCrowdAdvances/{n}"), get(f"BM_BulletDbvtCrowdAdvances/{n}")
        if ours:
            ratio = f"Bullet dbvt {ns(peer) / n:.1f} ns/unit, ratio {ns(peer) / ns(ours):.2f}x" if peer else ""
            rows.append((f"trigger step, moving crowd, {n} units", f"{ns(ours) / 1e3:.1f} us", f"{ns(ours) / n:.1f} ns/unit", ratio))
    for n in (1000, 10000):
        still, moving = get(f"BM_TriggerStep/{n}"), get(f"BM_TriggerStepCrowdAdvances/{n}")
        if still and moving:
            rows.append((f"moving crowd over standing, {n} units", f"{ns(moving) / ns(still):.2f}x per unit", "", ""))
    # A relayout of units already on their places, and one in which every
    # unit has somewhere to go; each against the running frame of its size.
    for bench, what in (("BM_RelayoutFrame", "frame after a gate (relayout)"),
                        ("BM_RelayoutMovedFrame", "relayout moving every unit")):
        for n in (1000, 10000):
            b, running = get(f"{bench}/{n}"), get(f"BM_RunningFrame/{n}")
            if b:
                over = f"{ns(b) / ns(running):.2f}x a running frame" if running else ""
                rows.append((f"{what}, {n} units", f"{ns(b) / 1e6:.3f} ms/frame", over, ""))
    for name in sorted(runs):
        if name.startswith("BM_StageFrames/"):
            b = runs[name]
            case = name.split("/")[1]
            rows.append((f"whole frame, bot stage {case} ({int(b.get('units', 0))} units)",
                         f"p50 {b.get('p50_us', 0):.0f} us, p99 {b.get('p99_us', 0):.0f} us",
                         f"worst {b.get('worst_us', 0):.0f} us ({b.get('label', '').replace('worst frame: ', '')})",
                         f"{b.get('allocations_per_frame', 0):.3f} allocations/frame"
                         + (f", big gate {b['big_gate_us']:.0f} us" if b.get('big_gate_us') else "")))
    side = get("BM_FloatTweens_SideBySide")
    if side:
        rows.append(("tween update, 10,000 float tweens", f"{side.get('setter_ns', 0):.1f} ns/tween",
                     f"field form {side.get('field_ns', 0):.1f} ns/tween",
                     f"tweeny {side.get('tweeny_ns', 0):.1f} ns/tween, ratio {side.get('tweeny_over_setter', 0):.2f}x"))
    t = get("BM_TransformLocalPosition")
    if t:
        rows.append(("tween writing a transform position", f"{t.get('ns_per_tween', 0):.1f} ns/tween", "", ""))
    m = get("BM_MixFrame/32")
    if m:
        rows.append(("sound mix, 32 sources + music (735 frames)", f"{ns(m) / 1e3:.1f} us/frame", "", ""))
    m = get("BM_BurstFrame")
    if m:
        rows.append(("sound burst, 200 plays in a frame", f"{ns(m) / 1e3:.1f} us/frame", "", ""))
    s = get("BM_LoadGameScene")
    if s:
        rows.append(('scene load "Game" (JSON to first frame)', f"{ns(s) / 1e6:.2f} ms", "", ""))
    d = get("BM_DurableSet/iterations:20000")
    if d:
        rows.append(("one durable save write", f"median {d.get('median_us', 0):.1f} us", f"p99 {d.get('p99_us', 0):.1f} us", ""))
    b = get("BM_StageEndBatch/iterations:5000")
    if b:
        rows.append(("a stage end's save batch (6 keys)", f"median {b.get('median_us', 0):.1f} us", f"p99 {b.get('p99_us', 0):.1f} us", ""))
    b = get("BM_CommitRefusedByABusyFile/iterations:2000")
    if b:
        rows.append(("a commit refused by a busy file", f"median {b.get('median_us', 0):.2f} us", f"max {b.get('max_us', 0):.1f} us", ""))
    r = get("BM_Reads1000")
    if r:
        rows.append(("1,000 save reads", f"{ns(r) / 1e3:.1f} us", "", ""))
    i = get("BM_InstantiateFiveObjectTemplate")
    if i:
        rows.append(("Instantiate a 5-object template", f"{ns(i) / 1e3:.2f} us/copy", "", ""))
    for n in (2000, 10000):
        b = get(f"BM_BuildDrawList/{n}")
        if b:
            rows.append((f"draw list, {n} units", f"{ns(b) / 1e3:.1f} us/frame", f"{int(b.get('draw_calls', 0))} draw calls", ""))

    widths = [max(len(r[c]) for r in rows + [("what", "figure", "also", "peer")]) for c in range(4)]
    line = lambda r: "| " + " | ".join(r[c].ljust(widths[c]) for c in range(4)) + " |"
    print(line(("what", "figure", "also", "peer")))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
