#!/usr/bin/env python3
"""Summarise Balloon Zoo event files (events.jsonl from the app data folder).

    tools/events/events_report.py ~/.local/share/BalloonZoo/BalloonZoo/events.1.jsonl \
        ~/.local/share/BalloonZoo/BalloonZoo/events.jsonl

Prints the number of events per name, then the progression funnels a designer looks at
first: balloon levels (started, passed, failed) and tutorial steps (shown, completed).
Give older files first. Lines that are not JSON objects are counted and skipped.
"""
import argparse
import collections
import json
import sys


def event_name(e):
    kind = e.get("kind", "?")
    if kind == "design":
        return e.get("id", "?")
    if kind == "progression":
        parts = [e.get("status", "?"), e.get("progression01", "")]
        if "progression02" in e:
            parts.append(str(e["progression02"]))
        return "progression:" + ":".join(parts)
    if kind == "attribution":
        # Event tokens are deployment secrets: only the game's name of the event is shown
        # (files of earlier builds carry the token itself; it stays hidden).
        return "attribution:" + str(e.get("event", "(token hidden)"))
    return e.get("sdk", "?") + ":" + kind


def as_number(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def read(paths):
    events, skipped = [], 0
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line:
                    continue
                try:
                    e = json.loads(line)
                except json.JSONDecodeError:
                    skipped += 1
                    continue
                if isinstance(e, dict):
                    events.append(e)
                else:
                    skipped += 1
    return events, skipped


def funnels(events):
    levels = collections.defaultdict(lambda: collections.Counter())
    guide = collections.defaultdict(lambda: collections.Counter())
    for e in events:
        if e.get("kind") != "progression":
            continue
        status, first, second = e.get("status"), e.get("progression01"), e.get("progression02")
        if first == "Level" and as_number(second) is not None:
            levels[as_number(second)][status] += 1
        elif status == "Fail" and as_number(first) is not None and second is None:
            levels[as_number(first)]["Fail"] += 1  # a failed level has one part: the level
        elif first == "Guide" and as_number(second) is not None:
            guide[as_number(second)][status] += 1
    return levels, guide


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+", help="events.jsonl files, oldest first")
    parser.add_argument("--top", type=int, default=0, help="only the N most frequent names")
    args = parser.parse_args(argv)
    try:
        events, skipped = read(args.files)
    except OSError as err:
        print(f"error: {err}", file=sys.stderr)
        return 1

    counts = collections.Counter(event_name(e) for e in events)
    print(f"{len(events)} events" + (f", {skipped} unreadable lines skipped" if skipped else ""))
    if events and all("ts" in e for e in (events[0], events[-1])):
        print(f"from ts {events[0]['ts']} to {events[-1]['ts']}")
    print("\nEvents per name")
    rows = counts.most_common(args.top or None)
    width = max((len(n) for n, _ in rows), default=4)
    for name, n in rows:
        print(f"  {name:<{width}}  {n:>6}")

    levels, guide = funnels(events)
    print("\nBalloon levels      started   passed   failed   pass rate")
    for level in sorted(levels):
        c = levels[level]
        rate = f"{100.0 * c['Complete'] / c['Start']:.0f}%" if c["Start"] else "-"
        print(f"  level {level:<4}      {c['Start']:>7}  {c['Complete']:>7}  {c['Fail']:>7}   {rate:>7}")
    if not levels:
        print("  (none)")
    print("\nTutorial steps      shown   completed")
    first_shown = None
    for step in sorted(guide):
        c = guide[step]
        first_shown = first_shown or c["Start"]
        print(f"  step {step:<4}       {c['Start']:>6}  {c['Complete']:>9}")
    if not guide:
        print("  (none)")
    elif first_shown:
        last = guide[max(guide)]
        print(f"  reached the last step: {100.0 * last['Start'] / first_shown:.0f}% of those who began")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
