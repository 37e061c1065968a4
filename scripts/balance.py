#!/usr/bin/env python3
"""Plays the campaign and writes the balance table to docs/balance.md.

Every level is played headless over five seeds twice: by the built-in player (--autoplay) and with no input
(START and CONTINUE are pressed, nothing else). Before a level, the weapon and upgrades are those a player who
banked the autoplayer's mean loot of every earlier level could own, buying in the shop as this script's
shopper does (the shop's guns in the order they go on sale: the next one as soon as it is paid for; once it is
on sale, the money is saved for it; before that, one upgrade of the gun in hand when the money covers it).
Each run gets a fresh save set through `undead-trail prefs set`.

    python3 scripts/balance.py                       # all levels, build/release if built, else build/test
    python3 scripts/balance.py --binary build/test/undead-trail --jobs 4 --out docs/balance.md
    python3 scripts/balance.py --from 10 --levels 15    # levels 10-15 only; prints, writes no table

With --from, the levels before it are not played: the shopper banks the loot that the table in --out (by
default docs/balance.md) lists for them, and the table is written only when --out is given.
"""
import argparse
import concurrent.futures
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVEL_COMPLETED, LEVEL_FAILED = 6, 8
TIME_LIMIT = 300.0  # seconds of a run before it counts as unfinished


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def gun_order(shop):
    """The guns a player buys, in the order they go on sale (then by price)."""
    items = [i for i in shop["items"] if not i.get("defaultItem")]
    return [i["itemName"] for i in sorted(items, key=lambda i: (i["gameLevelNeeded"], i["itemPrice"]))]


def upgrade_cost(item, level):
    price = max(item["itemPrice"], 1000)
    factor = max(item.get("upgradeCostMultiplier", 1), 1)
    return factor * (level * (price // 2) + price // 4)


class Shopper:
    """A player who banks what the autoplayer banks and spends it in the shop between levels."""

    def __init__(self, shop, weapons):
        self.items = {i["itemName"]: i for i in shop["items"]}
        self.levels = {w["weaponID"]: len(w["upgrades"]["damage"]) for w in weapons["weapons"]}
        self.money = 0
        self.owned = [n for n, i in self.items.items() if i.get("defaultItem")]
        self.equipped = self.owned[0]
        self.upgrades = {}  # item name -> upgrade level
        self.order = gun_order(shop)

    def shop(self, level):
        """Spends before `level`; returns what was bought. The shop opens from level 3 on."""
        bought = []
        if level < 3:
            return bought
        saving = False
        for name in self.order:
            if name in self.owned:
                continue
            item = self.items[name]
            if item["gameLevelNeeded"] <= level:
                saving = True
                if self.money >= item["itemPrice"]:
                    self.money -= item["itemPrice"]
                    self.owned.append(name)
                    self.equipped = name
                    bought.append(name)
            break
        if not saving:
            item = self.items[self.equipped]
            lvl = self.upgrades.get(self.equipped, 0)
            if lvl < self.levels[item["itemID"]] and self.money >= upgrade_cost(item, lvl):
                self.money -= upgrade_cost(item, lvl)
                self.upgrades[self.equipped] = lvl + 1
                bought.append("%s upgrade %d" % (self.equipped, lvl + 1))
        return bought

    def prefs(self, level):
        out = {"CurrentLevel": level, "Money": self.money, "UpgradeMessageShown": 2,
               "WeaponIndex": self.items[self.equipped]["itemID"]}
        for name in self.owned:
            item = self.items[name]
            out["ItemOwned_%s_%d" % (name, item["itemID"])] = 1
            out["ItemEquipped_%s_%d" % (name, item["itemID"])] = 1 if name == self.equipped else 0
            if name == self.equipped and not item.get("defaultItem"):
                out["DefaultItemChanged_%s" % item["categoryName"]] = 1
            if self.upgrades.get(name):
                out["WeaponUpgrade_%d" % item["itemID"]] = self.upgrades[name]
        return out

    def loadout(self):
        lvl = self.upgrades.get(self.equipped, 0)
        return self.equipped + (" +%d" % lvl if lvl else "")


def run_level(binary, content, level, has_cutscene, prefs, seed, autoplay, workdir):
    tag = "%02d_%s_%d" % (level, "auto" if autoplay else "idle", seed)
    db = os.path.join(workdir, tag + ".db")
    for key, value in prefs.items():
        subprocess.run([binary, "prefs", "set", key, str(value), "--prefs", db], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cmd = [binary, "--headless", "--scene", "Game", "--seed", str(seed), "--prefs", db, "--content", content,
           "--until-level-end", "--seconds", str(TIME_LIMIT), "--dump-state"]
    if autoplay:
        cmd.append("--autoplay")
    else:
        events = []
        if level >= 3:
            events.append({"at": 1.0, "press": "LevelProgressWindow/StartButton"})
        if has_cutscene:
            events.append({"at": 2.5, "press": "CutsceneWindow/CutscenePanel/ContinueButton"})
        script = os.path.join(workdir, tag + ".json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump(events, f)
        cmd += ["--script", script]
    out = subprocess.run(cmd, capture_output=True, text=True)
    line = next((l for l in out.stdout.splitlines() if l.startswith("STATE ")), None)
    if out.returncode != 0 or line is None:
        sys.exit("balance: level %d seed %d failed: %s" % (level, seed, out.stderr.strip()[-400:]))
    s = json.loads(line[6:])
    st = s.get("stats", {})
    return {"won": s["gameState"] == LEVEL_COMPLETED, "ended": s["gameState"] in (LEVEL_COMPLETED, LEVEL_FAILED),
            "health": max(s["player"]["health"], 0), "loot": st.get("lootBanked", 0),
            "seconds": st.get("runningSeconds", 0.0), "lull": st.get("longestLull", 0.0),
            "bullets": st.get("killsByBullets", 0), "kills": s["zombiesKilled"], "total": s["totalZombies"]}


def describe(level):
    kind = "stand" if level.get("cutscene") else "walk"
    when = "night" if level.get("isNight") else "day"
    sp = level.get("zombieSpawner")
    spawner = ""
    if sp and sp.get("totalZombies"):
        spawner = " + %d %s" % (sp["totalZombies"], "single" if sp.get("autoSpawn") else "waves")
    placed = len(level.get("zombies", {}).get("list", []))
    return "%s, %s" % (kind, when), "%d%s" % (placed, spawner)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    release = os.path.join(ROOT, "build/release/undead-trail")
    ap.add_argument("--binary", default=release if os.path.exists(release) else os.path.join(ROOT, "build/test/undead-trail"))
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--seeds", type=int, default=5)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--levels", type=int, default=0, help="play only the first N levels")
    ap.add_argument("--from", dest="first", type=int, default=1,
                    help="start at level N, banking the loot the existing table lists for the levels before it")
    ap.add_argument("--out", default=None, help="the table to write (default docs/balance.md)")
    a = ap.parse_args()
    if a.first < 1:
        sys.exit("balance: --from must be 1 or more")
    table = a.out or os.path.join(ROOT, "docs/balance.md")
    if a.first > 1:
        banked = banked_loot(table, a.first - 1)
    if a.out is None and a.first == 1:
        a.out = table

    names = sorted(f for f in os.listdir(os.path.join(a.content, "levels")) if f.startswith("level_"))
    levels = [load_json(os.path.join(a.content, "levels", f)) for f in names]
    if a.levels:
        levels = levels[:a.levels]
    shop = load_json(os.path.join(a.content, "shop.json"))
    shopper = Shopper(shop, load_json(os.path.join(a.content, "weapons.json")))
    seeds = list(range(1, a.seeds + 1))
    rows, economy = [], []
    with tempfile.TemporaryDirectory(prefix="ut-balance-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for n, level in enumerate(levels, start=1):
            money_before = shopper.money
            bought = shopper.shop(n)
            if n < a.first:
                shopper.money += banked[n]
                continue
            prefs = shopper.prefs(n)
            cut = bool(level.get("cutscene"))
            jobs = {(auto, seed): pool.submit(run_level, a.binary, a.content, n, cut, prefs, seed, auto, work)
                    for auto in (True, False) for seed in seeds}
            auto = [jobs[(True, s)].result() for s in seeds]
            idle = [jobs[(False, s)].result() for s in seeds]
            loot = int(statistics.mean(r["loot"] for r in auto))
            shopper.money += loot
            kind, zombies = describe(level)
            rows.append((n, kind, zombies, shopper.loadout(), auto, idle))
            economy.append((n, money_before, bought, loot, shopper.money))
            print("level %2d  %-16s autoplay %d/%d won, health %s, %.0f s, lull %.0f s, bullet kills %.1f of %.1f; "
                  "no input %d/%d won, health %s" % (
                      n, shopper.loadout(), sum(r["won"] for r in auto), len(auto),
                      [r["health"] for r in auto], max(r["seconds"] for r in auto), max(r["lull"] for r in auto),
                      statistics.mean(r["bullets"] for r in auto), statistics.mean(r["kills"] for r in auto),
                      sum(r["won"] for r in idle), len(idle), [r["health"] for r in idle]), flush=True)
    if a.out:
        write_table(a, rows, economy, shop)


def banked_loot(path, last):
    """The loot banked per level, levels 1 to `last`, from the economy section of an existing table."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        sys.exit("balance: --from needs the table of a full run: %s" % e)
    loot = {}
    for m in re.finditer(r"^\| (\d+) \| [\d,]+ \| [^|]* \| ([\d,]+) \| [\d,]+ \|$", text, re.M):
        loot[int(m.group(1))] = int(m.group(2).replace(",", ""))
    missing = [n for n in range(1, last + 1) if n not in loot]
    if missing:
        sys.exit("balance: %s lists no loot for level %d" % (path, missing[0]))
    return loot


def write_table(a, rows, economy, shop):
    def mean(rs, k):
        return statistics.mean(r[k] for r in rs)

    out = ["# Balance of the campaign", "",
           "Made by `python3 scripts/balance.py` (%d seeds a level, seeds 1 to %d). Health starts at 100. Autoplay: the built-in player with the loadout in the table; no input: "
           "START and CONTINUE are pressed, nothing else. Time is seconds of play from the start of riding to the "
           "level's end; the longest lull is the longest stretch with no live zombie within 60 units." % (a.seeds, a.seeds), "",
           "| Level | Kind | Zombies | Loadout | Autoplay won | Health left (min / mean) | Loot banked (mean) "
           "| Time s (mean / max) | Longest lull s | Kills by bullets (mean of kills) | No input won | No input health (mean) |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for n, kind, zombies, loadout, auto, idle in rows:
        out.append("| %d | %s | %s | %s | %d/%d | %d / %.0f | %.0f | %.0f / %.0f | %.0f | %.1f of %.1f | %d/%d | %.0f |" % (
            n, kind, zombies, loadout, sum(r["won"] for r in auto), len(auto), min(r["health"] for r in auto),
            mean(auto, "health"), mean(auto, "loot"), mean(auto, "seconds"), max(r["seconds"] for r in auto),
            max(r["lull"] for r in auto), mean(auto, "bullets"), mean(auto, "kills"),
            sum(r["won"] for r in idle), len(idle), mean(idle, "health")))
    out += ["", "## Economy", "",
            "The shopper banks the autoplayer's mean loot of each level and, before each level from 3 on, buys the "
            "shop's next gun (in the order they go on sale) once it is paid for; while that gun is on sale but not "
            "yet paid for it saves, and before it is on sale it buys one upgrade of the gun in hand.", "",
            "| Gun | Price | On sale from level | First upgrade |", "|---|---|---|---|"]
    for name in gun_order(shop):
        item = next(i for i in shop["items"] if i["itemName"] == name)
        out.append("| %s | %s | %d | %d |" % (name, format(item["itemPrice"], ","), item["gameLevelNeeded"],
                                               upgrade_cost(item, 0)))
    out += ["", "| Level | Money before | Bought before the level | Loot banked | Money after |", "|---|---|---|---|---|"]
    for n, before, bought, loot, after in economy:
        out.append("| %d | %s | %s | %s | %s |" % (n, format(before, ","), ", ".join(bought) or "-", format(loot, ","),
                                                  format(after, ",")))
    guns = [n for n, _, bought, _, _ in economy for b in bought if "upgrade" not in b]
    ups = sum(1 for _, _, bought, _, _ in economy for b in bought if "upgrade" in b)
    out += ["", "Guns bought before levels %s; %d upgrades in all." % (", ".join(map(str, guns)) or "-", ups), ""]
    os.makedirs(os.path.dirname(a.out), exist_ok=True)
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print("wrote", a.out)


if __name__ == "__main__":
    main()
