#!/usr/bin/env python3
"""Balance data of Balloon Zoo: builds the long tables from a few curves and plays a quick
greedy simulation to show how the first hours feel.

    python3 tools/balance/balance.py           # print the simulated timeline
    python3 tools/balance/balance.py --write   # also rewrite assets/CSV/animal.csv and player_lv.csv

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
PRICE_1 = 300         # coins for the first chick (two minutes of its income)
PRICE_GROWTH = 2.3    # each level's base price over the one below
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
    return PRICE_1 * PRICE_GROWTH ** (level - 1)


def cps(level):
    return CPS_1 * CPS_GROWTH ** (level - 1)


def cpc(level):
    return max(1.0, cps(level) * CPC_SHARE)


def price_coeff(level):
    return PRICE_COEFF_EARLY if level <= 10 else PRICE_COEFF_LATE


def reward0(level):
    # Enough to pay for a good part of the next merge chain: about three coin-mode animals.
    buy = 1 if level < 5 else level - 3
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


# --- simulation --------------------------------------------------------------------------
def read_base():
    with open(os.path.join(CSV_DIR, "base.csv"), newline="") as f:
        rows = list(csv.reader(f))[2:]
    return {r[0]: float(r[1]) for r in rows if r}


def simulate(hours, taps_per_sec=1.0, balloon_secs=40, quiz_right=0.7, videos=False):
    base = read_base()
    animals = animal_rows()
    a_price = {r["level"]: big_value(r["price"]) for r in animals}
    a_coeff = {r["level"]: float(r["price_coeff"]) for r in animals}
    a_cps = {r["level"]: big_value(r["coin_per_sec"]) for r in animals}
    a_cpc = {r["level"]: big_value(r["coin_per_click"]) for r in animals}
    grid_init, grid_int = int(base["grid_init_num"]), int(base["grid_unlock_lv_int"])
    box_int, box_lv = base["box_int"], base["box_unlock_lv"]
    bought = {}
    pits = [0] * grid_init
    coins, gems, unlock, plv, pexp, blevel = 0.0, 0, 0, 1, 0, 1
    free_claims, free_timer, box_timer, pause = 20, 0.0, 0.0, 0.0
    t, log, video_timer = 0.0, [], 0.0
    with open(os.path.join(CSV_DIR, "building.csv"), newline="") as f:
        petland = list(csv.DictReader(f))[1]
    stages = [int(x) for x in petland["level"].split("#")]
    points = [float(x) for x in petland["multiplier"].split("#")]
    max_level = int(petland["max_level"])

    def mult(level):  # the building's coin multiplier, as the rules compute it
        a = 100.0
        for i, top in enumerate(stages):
            a += points[i] * (min(level, top) - (stages[i - 1] if i else 0))
            if level < top:
                break
        return a / 100

    def unlock_next():
        nonlocal unlock, coins, gems, pause
        unlock += 1
        coins += big_value(animals[unlock - 1]["reward0"])
        gems += int(animals[unlock - 1]["reward1"])
        pause += balloon_secs
        log.append((t, unlock, plv, len(pits), gems, coins))

    def gain_exp(e):
        nonlocal pexp, plv, gems
        pexp += e
        need = player_exp(plv)
        if pexp >= need:
            pexp -= need
            gems += rewardnum(plv)
            plv += 1
            if len(pits) < 12 and len(pits) - grid_init < plv // grid_int:
                pits.append(0)

    def drop(level):
        for i, v in enumerate(pits):
            if v == 0:
                pits[i] = level
                return True
        return False

    unlock_next()  # the tutorial balloon gives the chick
    while t < hours * 3600 and unlock < LEVELS:
        t += 1
        if pause > 0:
            pause -= 1
            continue
        res = range(1, unlock + 1)
        idle = sum(a_cps[k] for k in res) * mult(blevel)
        coins += idle + taps_per_sec * (1 + sum(a_cpc[k] for k in res))
        # merges, lowest level first
        merged = True
        while merged:
            merged = False
            levels = sorted(v for v in pits if v > 0)
            for lv in set(levels):
                if levels.count(lv) >= 2:
                    if lv + 1 > unlock:
                        unlock_next()
                    i = pits.index(lv)
                    pits[i] = 0
                    pits[pits.index(lv)] = lv + 1
                    gain_exp(exp(lv + 1))
                    merged = True
                    break
        # buy the cheapest coin-mode animal per chick-equivalent
        top = 1 if unlock < 5 else unlock - 4
        if 0 not in pits:  # a full board without a pair: recycle the smallest animal
            pits[pits.index(min(pits))] = 0
        for _ in range(3):
            if 0 not in pits:
                break
            best = min(range(1, top + 1),
                       key=lambda lv: a_price[lv] * (a_coeff[lv] * bought.get(lv, 0) + 1) / 2 ** lv)
            p = a_price[best] * (a_coeff[best] * bought.get(best, 0) + 1)
            if coins < p:
                break
            coins -= p
            bought[best] = bought.get(best, 0) + 1
            drop(best)
        if unlock >= 5 and 0 in pits and gems >= base["animal_gem_cost"] + 40 and False:
            gems -= int(base["animal_gem_cost"])
            drop(unlock - 2)
        if gems >= blevel + 10 and blevel < max_level:
            gems -= blevel + 10
            blevel += 1
        if videos:
            video_timer += 1
            if video_timer >= 180 and unlock >= 5:
                video_timer = 0
                drop(unlock - 3)
        if unlock >= box_lv:
            box_timer += 1
            if box_timer >= box_int:
                box_timer = 0
                if len(log) % 2:
                    coins += idle * base["box_coin_mutiplier"] * 2 * quiz_right
                else:
                    drop(max(unlock - 4, 1) + (1 if quiz_right >= 0.5 else 0))
        free_timer += 1
        if free_timer >= base["free_coin_topup_int"]:
            free_timer = 0
            free_claims = min(free_claims + 1, int(base["free_coin_cache_count"]))
        if free_claims >= 10 and unlock >= 3:
            coins += idle * free_claims * base["free_coin_mutiplier"]
            free_claims = 0
    return log


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--write", action="store_true")
    ap.add_argument("--hours", type=float, default=30)
    ap.add_argument("--videos", action="store_true")
    args = ap.parse_args()
    if args.write:
        write_tables()
    prev = 0
    for t, lv, plv, npits, gems, coins in simulate(args.hours, videos=args.videos):
        print(f"{t/60:8.1f} min  (+{(t-prev)/60:6.1f})  animal {lv:2d}  player lv {plv:3d}  "
              f"pits {npits:2d}  gems {gems:5d}")
        prev = t


if __name__ == "__main__":
    main()
