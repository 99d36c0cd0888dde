#!/usr/bin/env python3
"""Balance data of Balloon Zoo: builds the long tables from a few curves and checks them
against the target curve with the rules-layer simulator (tools/sim).

    python3 tools/balance/balance.py --write   # rewrite assets/CSV/animal.csv and player_lv.csv
    python3 tools/balance/balance.py --sim build/rel/tools/sim/balloonzoo-sim [--set PRICE_GROWTH=2.4]
        # play the tables (or a variant, in a scratch folder) with the simulator and
        # compare the unlock times with the target curve

The short tables (building, level_up, quiz, base) are edited by hand in assets/CSV/.
"""
import argparse
import csv
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CSV_DIR = os.path.join(ROOT, "assets", "CSV")
ANIMALS_TSV = os.path.join(ROOT, "tools", "art", "animals.tsv")

# --- curves ------------------------------------------------------------------------------
LEVELS = 45
PRICE_1 = 350         # coins for the first chick
PRICE_GROWTH = 2.5    # each level's base price over the one below (level 2 over level 1)...
PRICE_GROWTH_RISE = 0.05  # ...rising evenly by this much up to level 45 over level 44
PRICE_COEFF_EARLY = 0.10  # price growth per purchase, low levels (bought most often)
PRICE_COEFF_LATE = 0.06
CPS_1 = 1.0           # coins per second of a chick resident
CPS_GROWTH = 2.08     # each level earns this much more; PRICE_GROWTH / CPS_GROWTH sets the slowdown
CPC_SHARE = 0.6       # a tap pays this share of a second's income per resident
REWARD0_BUYS = 2.2    # unlock reward: this many of the dearest coin-mode animals...
REWARD0_SECONDS = 10  # ...plus this many seconds of income
PLAYER_LEVELS = 300
EXP_CAP = 9_000_000_000_000_000_000  # the last row: a wall nobody reaches

SUFFIXES = ["", "K", "M", "B", "T"] + [chr(ord("a") + i) for i in range(26)]


def big_cell(value):
    """Integer mantissa with a suffix ("4560K"): exact, short, and free of decimal separators."""
    if value < 1000:
        return str(int(round(value)))
    exp = int(math.floor(math.log10(value)))
    keep = 3  # significant digits
    rounded = round(value / 10 ** (exp - keep + 1)) * 10 ** (exp - keep + 1)
    unit = 0
    while rounded >= 1_000_000 and rounded % 1000 == 0 and unit + 1 < len(SUFFIXES):
        rounded //= 1000
        unit += 1
    return f"{int(rounded)}{SUFFIXES[unit]}"


def big_value(cell):
    for unit in range(len(SUFFIXES) - 1, 0, -1):
        if cell.endswith(SUFFIXES[unit]):
            return float(cell[: -len(SUFFIXES[unit])]) * 1000 ** unit
    return float(cell)


def read_animals():
    with open(ANIMALS_TSV, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    return [(int(r["level"]), r["sprite"], r["name"]) for r in rows]


def price(level):
    value = PRICE_1
    for k in range(2, level + 1):
        value *= PRICE_GROWTH + PRICE_GROWTH_RISE * (k - 2) / (LEVELS - 2)
    return value


def cps(level):
    return CPS_1 * CPS_GROWTH ** (level - 1)


def cpc(level):
    return max(1.0, cps(level) * CPC_SHARE)


def price_coeff(level):
    return PRICE_COEFF_EARLY if level <= 10 else PRICE_COEFF_LATE


def reward0(level):
    # A head start on the next chain: a couple of the newest coin animals (16 of them make
    # the next level), so the reward does not flatten the curve.
    buy = 1 if level < 5 else level - 4
    return REWARD0_BUYS * price(buy) + REWARD0_SECONDS * sum(cps(k) for k in range(1, level + 1))


def reward1(level):
    return 5 + level // 3 * 2 if level % 5 else 15 + level // 5 * 3


def exp(level):
    return 2 + 3 * level


def player_exp(lv):
    """Experience to leave player level lv."""
    if lv >= PLAYER_LEVELS:
        return EXP_CAP
    return int(round(20 + 14 * (lv - 1) + 0.9 * (lv - 1) ** 2 / 1.0))


def rewardnum(lv):
    return 5 + lv // 5 if lv % 10 else 20 + lv // 10 * 2


# --- tables ------------------------------------------------------------------------------
TIPS = {}


def animal_rows():
    tips = load_tips()
    rows = []
    for level, sprite, name in read_animals():
        rows.append({
            "animal_id": level, "building_id": 1, "name": name, "level": level,
            "price": big_cell(price(level)), "price_coeff": f"{price_coeff(level):.2f}",
            "coin_per_click": big_cell(cpc(level)), "coin_per_sec": big_cell(cps(level)),
            "reward0": big_cell(reward0(level)), "reward1": reward1(level), "exp": exp(level),
            "sprite": f"AnimalAtlas#{sprite}", "shadow": f"AnimalAtlas#{sprite}_shadow",
            "json": f"level_{level}", "model": sprite, "desc": tips[level],
        })
    return rows


def load_tips():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tips.tsv")
    with open(path, newline="") as f:
        return {int(r["level"]): r["tip"] for r in csv.DictReader(f, delimiter="\t")}


ANIMAL_DESC = ["Animal id = merge level", "Island building", "Display name", "Merge level",
               "Base coin price", "Price growth per purchase", "Coins per tap",
               "Coins per second", "Unlock coins", "Unlock gems", "Exp per merge into it",
               "Picture: atlas#sprite", "Silhouette: atlas#sprite", "Balloon level file",
               "Island model", "Balloon tip"]


def write_csv(name, header, desc, rows):
    with open(os.path.join(CSV_DIR, name), "w", newline="") as f:
        f.write(",".join(header) + "\n")
        f.write(",".join(desc) + "\n")
        for r in rows:
            cells = [str(r[h]) for h in header]
            for c in cells:
                assert "," not in c, c
            f.write(",".join(cells) + "\n")


def write_tables():
    rows = animal_rows()
    write_csv("animal.csv", list(rows[0].keys()), ANIMAL_DESC, rows)
    lv_rows = [{"level": lv, "exp": player_exp(lv), "rewardnum": rewardnum(lv)}
               for lv in range(1, PLAYER_LEVELS + 1)]
    write_csv("player_lv.csv", ["level", "exp", "rewardnum"],
              ["Player level", "Exp to leave it", "Gems on reaching the next"], lv_rows)


# --- the target curve and the real simulator ----------------------------------------------
# Time from animal n - 1 to animal n (balloon level included) for the simulator's default
# player: TARGET_GAP_2 minutes for the mouse, then TARGET_GROWTH times longer each level.
TARGET_GAP_2 = 1.15
TARGET_GROWTH = 1.12


def target_minutes(level):
    """Play minutes at which animal `level` should be unlocked (animal 1 at minute 1)."""
    return 1.0 + sum(TARGET_GAP_2 * TARGET_GROWTH ** (n - 2) for n in range(2, level + 1))


def run_sim(sim, assets, hours, extra):
    import subprocess
    out = subprocess.run([sim, "--csv", "--hours", str(hours), "--assets", assets] + extra,
                         check=True, capture_output=True, text=True).stdout
    times, summary = {}, []
    for line in out.splitlines():
        cells = line.split(",")
        if cells[0].isdigit():
            times[int(cells[0])] = float(cells[2]) / 60
        elif not line.startswith("animal_level"):
            summary.append(line)
    return times, summary


def report(times):
    """Prints reached vs target and returns the mean squared log error."""
    err, count = 0.0, 0
    print("animal  target     sim   ratio")
    for level in range(1, LEVELS + 1):
        want = target_minutes(level)
        got = times.get(level)
        if got is None:
            print(f"{level:6d} {want:7.1f}       -")
            continue
        ratio = got / want
        err += math.log(ratio) ** 2
        count += 1
        print(f"{level:6d} {want:7.1f} {got:7.1f}   {ratio:5.2f}")
    return err / max(count, 1)


def write_to(out_dir):
    """Writes the generated tables and copies the hand-edited ones into out_dir/CSV."""
    import shutil
    global CSV_DIR
    src = CSV_DIR
    os.makedirs(os.path.join(out_dir, "CSV"), exist_ok=True)
    for name in ("base.csv", "building.csv", "level_up.csv", "quiz.csv"):
        shutil.copy(os.path.join(src, name), os.path.join(out_dir, "CSV", name))
    CSV_DIR = os.path.join(out_dir, "CSV")
    try:
        write_tables()
    finally:
        CSV_DIR = src


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--write", action="store_true", help="rewrite the generated tables")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                    help="try another value of a curve constant (with --sim)")
    ap.add_argument("--sim", help="path of balloonzoo-sim: play the tables and compare")
    ap.add_argument("--hours", type=float, default=48)
    ap.add_argument("sim_args", nargs="*", help="more simulator options (after --)")
    args = ap.parse_args()
    for item in args.set:
        name, value = item.split("=", 1)
        assert name in globals() and name.isupper(), name
        globals()[name] = type(globals()[name])(float(value))
    if args.write:
        write_tables()
    if args.sim:
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            if args.write:
                assets = os.path.dirname(CSV_DIR)
            else:
                write_to(tmp)
                assets = tmp
            times, summary = run_sim(args.sim, assets, args.hours, args.sim_args)
        err = report(times)
        print("\n".join(summary))
        print(f"log error {err:.4f}")


if __name__ == "__main__":
    main()
