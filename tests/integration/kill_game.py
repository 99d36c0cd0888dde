#!/usr/bin/env python3
"""Kills the real game at random moments while it plays, restarts it and checks the save.

Each round starts `balloonzoo --headless` on one data folder, plays through the driver
(purchases, merges, island taps, waits), reads the saved state after every action, and sends
SIGKILL at a random moment (also during start-up and its backup). The next round's first
`state` must show:
  - a save that loaded: the seeded player is still there, nothing back at zero;
  - nothing lost that a completed command had saved: no fewer purchases, no smaller board,
    no fewer coins unless the purchases that spent them are there too;
  - every purchase whole: the board holds exactly the animals the purchase counts paid for;
  - every merge whole: the player's experience is exactly what the merges behind the board
    earned (a merge saved without its experience, or twice, shows here).
The last round quits cleanly and `balloonzoo-save check` must call the save healthy.

Rounds: --rounds, or BZ_KILL_ROUNDS in the environment (CI runs 100).
"""

import argparse
import csv
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SUFFIXES = {"": 1, "K": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}

SEED = [
    ("GuideStep", "16"),
    ("IsNewUser", "false"),
    ("Coins", "60000"),
    ("GameLv", "4"),
    ("GameUnlockLv", "4"),
    ("GridsCount", "12"),
]
# Values the game itself may raise while it plays; a reset shows as a smaller one.
RISING = ("GameLv", "GameUnlockLv", "GridsCount")


def read_table(assets, name):
    """Rows of a balance table by its first column (the second line holds descriptions)."""
    with open(os.path.join(assets, "CSV", name + ".csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    head = rows[0]
    return {int(r[0]): dict(zip(head, r)) for r in rows[2:] if r and r[0].strip().isdigit()}


class Tables:
    def __init__(self, assets):
        animals = read_table(assets, "animal")
        # Experience made on the way to an animal of level L from level-1 animals: a merge into
        # level k earns exp(k), and two animals of k-1 make one of k.
        self.made = {1: 0}
        for level in sorted(animals)[1:]:
            self.made[level] = 2 * self.made[level - 1] + int(animals[level]["exp"])
        self.need = {lv: int(r["exp"]) for lv, r in read_table(assets, "player_lv").items()}
        self.price = {lv: (r["price"], float(r["price_coeff"])) for lv, r in animals.items()}

    def price_of_purchases(self, before, after):
        """What the purchases made between two states cost: the n-th purchase of an animal
        costs its price times (1 + coeff * n)."""
        total = 0.0
        for level, count in after.items():
            text, coeff = self.price[level]
            try:
                base = coins_value(text)
            except KeyError:
                return float("inf")  # a unit this script does not read: no coin check
            for n in range(before.get(level, 0), count):
                total += base * (1 + coeff * n)
        return total

    def total_exp(self, common):
        """All experience the player holds: the levels passed plus the experience within."""
        level = int(common.get("PlayerLv", 1))
        return sum(self.need[lv] for lv in range(1, level)) + int(common.get("PlayerExp", 0))


def coins_value(text):
    text = str(text)
    unit = text[-1] if text and text[-1].isalpha() else ""
    return float(text[: len(text) - len(unit)] or 0) * SUFFIXES[unit]


def coins_step(text):
    """The rounding of the stored coin text: one unit in its last digit."""
    text = str(text)
    unit = text[-1] if text and text[-1].isalpha() else ""
    digits = text[: len(text) - len(unit)]
    decimals = len(digits.split(".")[1]) if "." in digits else 0
    return SUFFIXES[unit] / (10**decimals)


class Snapshot:
    def __init__(self, state):
        common = state.get("common") or {}
        self.common = common
        self.coins_text = common.get("Coins", "0")
        self.coins = coins_value(self.coins_text)
        counts = state.get("MergeCountDataCollection") or {}
        pits = state.get("MergeDataCollection") or []
        # Merges keep the board's worth in level-1 animals; a purchase of level L adds 2^(L-1).
        self.paid = sum(int(n) * 2 ** (int(lv) - 1) for lv, n in counts.items())
        self.purchases = sum(int(n) for n in counts.values())
        self.free = sum(
            1 for p in pits if p.get("unlock") and p.get("dataType", 0) == 0 and p.get("level", 0) == 0
        )
        self.board = sum(
            2 ** (p["level"] - 1) for p in pits if p.get("dataType", 0) == 0 and p.get("level", 0) > 0
        )
        self.levels = [p["level"] for p in pits if p.get("dataType", 0) == 0 and p.get("level", 0) > 0]
        self.bought = {int(lv): int(n) for lv, n in counts.items()}
        # Pit index -> level of the animal in it.
        self.at = {
            p.get("index", i): p["level"]
            for i, p in enumerate(pits)
            if p.get("dataType", 0) == 0 and p.get("level", 0) > 0
        }
        self.unlocked = int(common.get("GameUnlockLv", 1))

    def merge_allowed(self, a, b):
        """A merge into a level not yet unlocked would open the balloon level instead."""
        la, lb = self.at.get(a), self.at.get(b)
        return not (la and la == lb and la + 1 > self.unlocked)

    def stuck(self):
        """No pit to buy into and no merge left: this save has nothing more to test."""
        levels = [lv for lv in self.at.values() if lv + 1 <= self.unlocked]
        return self.free == 0 and len(levels) == len(set(levels))

    def __repr__(self):
        return f"coins={self.coins_text} purchases={self.purchases} board={self.board} paid={self.paid}"


class Game:
    def __init__(self, exe, data_dir, seed):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        self.proc = subprocess.Popen(
            [exe, "--headless", "--data-dir", data_dir, "--seed", str(seed)],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            env=env,
            text=True,
            bufsize=1,
        )

    def run(self, line):
        """Sends one command; returns its answer line, or None once the game is gone."""
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            while True:
                answer = self.proc.stdout.readline()
                if not answer:
                    return None
                answer = answer.rstrip("\n")
                # Log lines may share standard output; answers never start with "[".
                if not answer.startswith("["):
                    return answer
        except (BrokenPipeError, OSError, ValueError):
            return None

    def state(self):
        answer = self.run("state")
        if answer is None or not answer.startswith("{"):
            return None
        try:
            return Snapshot(json.loads(answer))
        except ValueError:
            return None  # cut off by the kill

    def kill(self):
        try:
            self.proc.send_signal(signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()

    def quit(self):
        self.run("quit")
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        return self.proc.wait(timeout=60)


def random_action(rng, last):
    roll = rng.random()
    # A purchase on a full board is paid and places nothing (the board's own rule), so the
    # player here only buys with a pit free; that rule would hide what a kill loses.
    if roll < 0.35 and last.free > 0:
        return "press MergeView/_CurrBtn"
    if roll < 0.65:
        for _ in range(8):
            a, b = rng.sample(range(12), 2)
            if last.merge_allowed(a, b):
                return f"drag-node MergeView/_PitsTranform/{a} MergeView/_PitsTranform/{b} 0.2"
    if roll < 0.85:
        return f"tap {rng.randint(200, 880)} {rng.randint(500, 900)}"
    return f"wait {rng.choice([0.1, 0.3, 0.6])}"


def merge_exp_problem(snap, tables):
    """The experience the merges behind this board earned against what the player holds."""
    earned = sum(tables.made[lv] for lv in snap.levels) - sum(
        tables.made[lv] * n for lv, n in snap.bought.items())
    held = tables.total_exp(snap.common)
    if held != earned:
        return f"experience {held} but the merges behind the board earned {earned}"
    return None


def check(before, after, failures, round_no, tables):
    """Compares the state after a restart with the last one a completed command saved."""
    problems = []
    exp_problem = merge_exp_problem(after, tables)
    if exp_problem:
        problems.append(exp_problem)
    for key, value in SEED:
        if key in ("Coins",):
            continue
        got = after.common.get(key)
        if key in RISING:
            if not isinstance(got, int) or got < int(value):
                problems.append(f"{key} is {got!r}, the save was reset")
        elif json.dumps(got) != value and str(got) != value:
            problems.append(f"{key} is {got!r}, the save was reset")
    if after.board != after.paid:
        problems.append(f"board worth {after.board} but purchases paid for {after.paid}")
    if after.purchases < before.purchases:
        problems.append(f"purchases went back from {before.purchases} to {after.purchases}")
    if after.board < before.board and after.purchases <= before.purchases:
        problems.append(f"board went back from {before.board} to {after.board}")
    tolerance = coins_step(before.coins_text) + coins_step(after.coins_text)
    allowed = tables.price_of_purchases(before.bought, after.bought) + tolerance
    coin_loss = before.coins - after.coins
    if coin_loss > allowed:
        problems.append(f"coins went from {before.coins_text} to {after.coins_text}")
    for p in problems:
        failures.append(f"round {round_no}: {p} (before: {before}; after: {after})")
    lost_purchases = max(0, before.purchases - after.purchases)
    lost_coins = max(0.0, coin_loss - allowed) if coin_loss > allowed else 0.0
    return lost_purchases, lost_coins


def seed_save(tool, data_dir):
    for key, value in SEED:
        subprocess.run([tool, "--data-dir", data_dir, "set", key, value], check=True,
                       stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--save-tool", required=True)
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("BZ_KILL_ROUNDS", "100")))
    parser.add_argument("--seed", type=int, default=int(os.environ.get("BZ_KILL_SEED", "20")))
    parser.add_argument("--max-kill-seconds", type=float, default=1.5)
    parser.add_argument("--keep", action="store_true", help="keep the data folder")
    parser.add_argument("--assets", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                         "assets"))
    args = parser.parse_args()
    tables = Tables(args.assets)

    rng = random.Random(args.seed)
    data_dir = tempfile.mkdtemp(prefix="bz-kill-")
    seed_save(args.save_tool, data_dir)
    failures = []
    last = None  # the last state a completed command saved
    largest_lost_purchases = 0
    largest_lost_coins = 0.0
    kills_during_start = 0
    actions = 0
    purchases = 0  # over every save played
    saves = 1
    started = time.monotonic()

    def end_save(game):
        """A clean quit, then the save tool must call the save healthy."""
        code = game.quit()
        if code != 0:
            failures.append(f"save {saves}: the clean run exited {code}")
        check_run = subprocess.run([args.save_tool, "--data-dir", data_dir, "check"],
                                   capture_output=True, text=True)
        if check_run.returncode != 0:
            failures.append(f"save {saves}: check after the rounds: exit "
                            f"{check_run.returncode}: {check_run.stdout}{check_run.stderr}")

    for round_no in range(args.rounds + 1):
        game = Game(args.game, data_dir, rng.randrange(1 << 30))
        # A board with no pit and no merge left tests nothing more: this save ends cleanly and
        # a fresh one starts.
        final = round_no == args.rounds or (last is not None and last.stuck())
        deadline = time.monotonic() + rng.uniform(0.02, args.max_kill_seconds)
        killer = None
        if not final:
            killer = threading.Timer(max(0.0, deadline - time.monotonic()), game.kill)
            killer.start()
        first = game.state()
        if first is None:
            if final:
                failures.append(f"round {round_no}: the clean run gave no state")
                game.kill()
                break
            # Killed before the first answer: the save must still hold what it held.
            kills_during_start += 1
            killer.join()
            game.kill()
            continue
        if last is not None:
            lp, lc = check(last, first, failures, round_no, tables)
            largest_lost_purchases = max(largest_lost_purchases, lp)
            largest_lost_coins = max(largest_lost_coins, lc)
        elif first.board != first.paid:
            failures.append(f"round {round_no}: a fresh save with board {first} does not add up")
        last = first
        if final:
            end_save(game)
            purchases += last.purchases
            if round_no == args.rounds or len(failures) > 20:
                break
            shutil.rmtree(data_dir, ignore_errors=True)
            os.makedirs(data_dir)
            seed_save(args.save_tool, data_dir)
            saves += 1
            last = None
            continue
        # The board opens after the loading screen.
        if game.run("wait 3") is None:
            killer.join()
            game.kill()
            continue
        while True:
            answer = game.run(random_action(rng, last))
            if answer is None:
                break
            now = game.state()
            if now is None:
                break
            actions += 1
            last = now
        killer.join()
        game.kill()
        if len(failures) > 20:
            break

    if purchases == 0:
        failures.append("no purchase was ever saved: the scenario does not play")

    elapsed = time.monotonic() - started
    print(f"kill rounds: {args.rounds}, saves played: {saves}, actions saved: {actions}, "
          f"kills before the first answer: {kills_during_start}, purchases: {purchases}, "
          f"largest loss: {largest_lost_purchases} purchases, {largest_lost_coins:.0f} coins, "
          f"{elapsed:.1f} s")
    if args.keep:
        print(f"data folder: {data_dir}")
    else:
        shutil.rmtree(data_dir, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
