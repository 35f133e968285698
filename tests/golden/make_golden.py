#!/usr/bin/env python3
"""Writes the golden outputs of kolvarqdv-calc for the regression test.

Two catalogues: the shipped one (data/) and a generated edge catalogue
(edge/, written by this script) whose series provoke the failures of the
runs: cores too small to wind, a loss table that ends low, a hot material, a
series listed without its database. On each catalogue a fixed set of
designs (seeded, so every run writes the same files) is computed with
`kolvarqdv-calc evaluate|design|autoselect --format tsv`; every output,
with the exit code and the diagnostics, goes into <catalogue>.<command>.tsv.

  python3 tests/golden/make_golden.py PATH/TO/kolvarqdv-calc

rewrites designs and goldens. Only rerun it when a change of the output is
intended, and read the diff.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "data"))
COMMANDS = ["evaluate", "design", "autoselect"]
KEYS = ["series", "core", "F", "ki", "Rds", "Unas", "rds", "ko", "j", "Umin", "Unom", "Umax",
        "setevoe", "stab", "U2_1", "U2_2", "U2_3", "I2_1", "I2_2", "I2_3", "Ud1", "Ud2", "Ud3",
        "pri_sec", "stek", "tamax", "tdmax", "Racdc0", "w11", "d11", "d21", "d22", "d23", "d31",
        "n11", "n21", "n22", "n23"]
DEFAULTS = {
    "series": "QDVN-TH cores", "core": "QDVN-16A-TH", "F": "100", "ki": "0,5", "Rds": "3",
    "Unas": "1", "rds": "1", "ko": "0,35", "j": "7", "Umin": "260", "Unom": "290", "Umax": "330",
    "setevoe": "0", "stab": "1", "U2_1": "25", "U2_2": "15", "U2_3": "10", "I2_1": "2",
    "I2_2": "0,1", "I2_3": "0,2", "Ud1": "0,6", "Ud2": "0,6", "Ud3": "0,6", "pri_sec": "0",
    "stek": "1", "tamax": "55", "tdmax": "120", "Racdc0": "1,1", "w11": "185", "d11": "0,25",
    "d21": "0,5", "d22": "0,112", "d23": "0,16", "d31": "0,1", "n11": "1", "n21": "1",
    "n22": "1", "n23": "1",
}


def write_cp1251(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("cp1251"))


def core_section(name, od, id_, oh):
    import math
    r1, r2 = id_ / 2.0, od / 2.0
    ln = math.log(r2 / r1)
    c1 = 1.0 / r1 - 1.0 / r2
    le, ae = 2.0 * math.pi * ln / c1, oh * ln * ln / c1
    return (f"[{name}]\r\nOD={od:g}\r\nID={id_:g}\r\nOH={oh:g}\r\nle={le:.2f}\r\nAe={ae:.2f}\r\n"
            f"OD0={od:g}\r\nID0={id_:g}\r\nH0={oh:g}\r\n\r\n")


def database(ro, dB, tmax, flux, freqs, loss, mu, cores):
    """`loss(f, b)` as the shipped tables, `mu(f)`; `cores` as (name, OD, ID, OH), the
    names beginning with "QDV" as the loader wants."""
    t = f"ro={ro}\r\ndB={dB}\r\ntmax={tmax}\r\n\r\n[Flux density]\r\n"
    t += "".join(f"B{i + 1}={b}\r\n" for i, b in enumerate(flux))
    t += "\r\n[Frequencies]\r\n" + "".join(f"F{i + 1}={f}\r\n" for i, f in enumerate(freqs))
    for f in freqs:
        t += f"\r\n[F_{f}]\r\n" + "".join(f"B_{b}={loss(f, b):.4g}\r\n" for b in flux)
        t += f"mu={mu(f)}\r\n"
    t += "\r\n" + "".join(core_section(*c) for c in cores)
    return t


EDGE_SERIES = {
    # Tiny rings: windings that do not fit, windows overfilled.
    "Edge tiny cores": database(
        "4.8", "0.3", "130", [50, 100, 200, 300], [25, 50, 100, 200, 400],
        lambda f, b: 9 * (f / 100) ** 1.4 * (b / 100) ** 2.5, lambda f: 2000 + f,
        [("QDVET-2", 2.0, 1.0, 0.8), ("QDVET-3", 3.0, 1.6, 1.2), ("QDVET-4", 4.0, 2.2, 1.6),
         ("QDVET-5", 5.0, 3.0, 2.0), ("QDVET-8", 8.0, 4.0, 3.0)]),
    # A loss table that starts high in flux: the core loss is often not
    # available, and the turns added for it restart the passes.
    "Edge short cores": database(
        "4.9", "0.25", "120", [150, 200, 250], [50, 100, 150],
        lambda f, b: 10 * (f / 100) ** 1.3 * (b / 100) ** 2.4, lambda f: 1800,
        [("QDVES-10", 10.0, 6.0, 4.0), ("QDVES-16", 16.0, 9.6, 6.3), ("QDVES-25", 25.0, 15.0, 10.0),
         ("QDVES-40", 40.0, 24.0, 16.0)]),
    # A lossy hot material: too hot, the too-hot retry.
    "Edge hot cores": database(
        "5.0", "0.35", "100", [25, 50, 100, 200, 300, 400], [20, 50, 100, 200, 500],
        lambda f, b: 60 * (f / 100) ** 1.6 * (b / 100) ** 2.7, lambda f: 3000 - f,
        [("QDVEH-12", 12.5, 7.5, 5.0), ("QDVEH-20", 20.0, 12.0, 8.0), ("QDVEH-32", 32.0, 19.0, 12.0),
         ("QDVEH-50", 50.0, 30.0, 20.0), ("QDVEH-80", 80.0, 50.0, 30.0)]),
    # Holes at high flux and frequency: the automatic run adds primary turns
    # until the flux leaves the hole (the restart of the passes).
    "Edge holey cores": database(
        "4.85", "0.3", "130", [50, 100, 150, 200, 250, 300], [25, 50, 100, 200, 300],
        lambda f, b: 0 if (f >= 100 and b >= 150) else 10 * (f / 100) ** 1.4 * (b / 100) ** 2.5,
        lambda f: 2100,
        [("QDVEY-10", 10.0, 6.0, 4.0), ("QDVEY-16", 16.0, 9.6, 6.3),
         ("QDVEY-25", 25.0, 15.0, 10.0), ("QDVEY-40", 40.0, 24.0, 16.0)]),
    # No data at low flux for the upper frequencies: the core loss is not
    # available at all.
    "Edge gap cores": database(
        "4.85", "0.3", "130", [50, 100, 200, 300], [25, 50, 100, 200, 300],
        lambda f, b: 0 if (f >= 100 and b <= 100) else 10 * (f / 100) ** 1.4 * (b / 100) ** 2.5,
        lambda f: 2100,
        [("QDVEG-10", 10.0, 6.0, 4.0), ("QDVEG-16", 16.0, 9.6, 6.3),
         ("QDVEG-25", 25.0, 15.0, 10.0)]),
}


def make_edge_catalogue(folder):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(DATA, "QDVN-TH cores.txt"), folder)
    names = ["QDVN-TH cores"] + list(EDGE_SERIES)
    write_cp1251(os.path.join(folder, "Cores series.txt"),
                 "".join(f"series{i + 1}={n}\r\n" for i, n in enumerate(names)))
    for name, text in EDGE_SERIES.items():
        write_cp1251(os.path.join(folder, name + ".txt"), text)
    return names


def core_names(folder, series):
    path = os.path.join(folder, series + ".txt")
    if not os.path.exists(path):
        return ["NO-SUCH-CORE"]
    with open(path, "rb") as f:
        text = f.read().decode("cp1251")
    out = []
    for line in text.split("\r\n"):
        if line.startswith("[") and line.endswith("]"):
            n = line[1:-1]
            if n not in ("Flux density", "Frequencies") and not n.startswith("F_"):
                out.append(n)
    return out


def num(rng, lo, hi, digits=2, comma=None):
    x = round(rng.uniform(lo, hi), digits)
    s = f"{x:.{digits}f}".rstrip("0").rstrip(".") if digits else f"{x:.0f}"
    if comma if comma is not None else rng.random() < 0.5:
        s = s.replace(".", ",")
    return s


# Values that are refused or that need a correction, with the fields they
# go into.
ODD_VALUES = {
    "F": ["abc", "0", "", "-50", "700", "1e9", "100,5"],
    "ki": ["0", "0,7", "-0,3", "x"],
    "ko": ["0", "-0,1", "0,6", "0,05"],
    "j": ["0", "-3", "50"],
    "Umin": ["0", "-5", "2", "1e7"],
    "Umax": ["20", "2000"],
    "U2_1": ["0", "-12", "400"],
    "I2_1": ["0", "-5", "200", "nan"],
    "Ud1": ["-30", "5"],
    "stek": ["0", "", "-1", "40"],
    "tamax": ["-300", "150", "120"],
    "tdmax": ["50", "200", "60"],
    "Racdc0": ["0,5", "3", ""],
    "Rds": ["100", "0", "-1"],
    "Unas": ["50", "-2", "0"],
    "w11": ["0", "1", "5000", "2e6", "abc"],
    "d11": ["0,33", "3", "0", "-1"],
    "d21": ["0,07", "2"],
    "d31": ["0,11", "0", "5"],
    "n11": ["0", "5", "-1"],
    "n21": ["0", "7"],
    "rds": ["2"],
    "stab": ["3"],
}


def random_design(rng, series, cores, index):
    d = dict(DEFAULTS)
    d["series"] = series
    d["core"] = rng.choice(cores) if rng.random() < 0.9 else "NO-SUCH-CORE"
    d["F"] = num(rng, 20, 500, rng.choice([0, 1]))
    d["ki"] = num(rng, 0.2, 0.5, 2)
    d["rds"] = rng.choice(["0", "1", "1"])
    d["Rds"] = num(rng, 0.02, 1.5, 2)
    d["Unas"] = num(rng, 0.2, 3, 2)
    d["ko"] = num(rng, 0.15, 0.4, 2)
    d["j"] = num(rng, 2, 10, 1)
    d["setevoe"] = rng.choice(["0", "0", "1"])
    umin = rng.uniform(10, 400) if d["setevoe"] == "0" else rng.uniform(90, 260)
    d["Umin"] = num(rng, umin, umin, 0)
    d["Unom"] = num(rng, umin * 1.05, umin * 1.2, 0)
    d["Umax"] = num(rng, umin * 1.25, umin * 1.5, 0)
    d["stab"] = rng.choice(["0", "1"])
    for k in "123":
        present = k == "1" or rng.random() < 0.6
        d["U2_" + k] = num(rng, 3, 48, 1) if present else rng.choice(["0", ""])
        d["I2_" + k] = num(rng, 0.05, 10, 2)
        d["Ud" + k] = num(rng, 0.3, 1.2, 1)
    d["pri_sec"] = rng.choice(["0", "1"])
    d["stek"] = str(rng.choice([1, 1, 1, 2, 3, 4]))
    d["tamax"] = num(rng, 20, 70, 0)
    d["tdmax"] = num(rng, 80, 130, 0)
    d["Racdc0"] = num(rng, 1.0, 1.6, 2)
    d["w11"] = str(rng.randint(5, 400))
    wires = ["0,05", "0,1", "0,16", "0,25", "0,315", "0,4", "0,5", "0,63", "0,8", "1", "1,25"]
    for k in ["d11", "d21", "d22", "d23"]:
        d[k] = rng.choice(wires)
    d["d31"] = rng.choice(["0", "0,1", "0,2", "0,125", "0,11", "0,13"])
    for k in ["n11", "n21", "n22", "n23"]:
        d[k] = str(rng.choice([1, 1, 2, 3]))
    # One design in three gets one or two odd values.
    if index % 3 == 0:
        for _ in range(rng.choice([1, 1, 2])):
            key = rng.choice(sorted(ODD_VALUES))
            d[key] = rng.choice(ODD_VALUES[key])
    return d


def design_text(d):
    return "[INI_DATA]\r\n" + "".join(f"{k}\t= {d[k]}\r\n" for k in KEYS)


def make_designs(folder, series_list, count, seed):
    rng = random.Random(seed)
    names = []
    # The default design first, then the random ones spread over the series.
    designs = [dict(DEFAULTS)]
    for i in range(count - 1):
        series = series_list[i % len(series_list)]
        designs.append(random_design(rng, series, core_names(folder, series), i))
    for i, d in enumerate(designs):
        name = f"d{i:03d}.sav"
        write_cp1251(os.path.join(folder, name), design_text(d))
        names.append(name)
    return names


def run_all(calc, catalogue, designs, out_prefix):
    for command in COMMANDS:
        out = []
        for name in designs:
            p = subprocess.run([calc, command, name, "--format", "tsv"], cwd=catalogue,
                               capture_output=True, env=dict(os.environ, LC_ALL="C"))
            out.append(f"### {name} {command}\n")
            out.append(p.stdout.decode("utf-8"))
            out.append(f"### exit {p.returncode}\n")
            out.append(p.stderr.decode("utf-8"))
        with open(f"{out_prefix}.{command}.tsv", "w", encoding="utf-8", newline="\n") as f:
            f.write("".join(out))


def main():
    calc = os.path.abspath(sys.argv[1])
    shipped = os.path.join(HERE, "shipped")
    edge = os.path.join(HERE, "edge")
    shutil.rmtree(edge, ignore_errors=True)
    # A copy of the two first shipped series, as they were when the goldens
    # were first recorded, is kept with the designs (taken from data/ only
    # when missing), so that the goldens stay the program's behaviour on it
    # when data/ grows.
    os.makedirs(shipped, exist_ok=True)
    for f in os.listdir(shipped):
        if f.endswith(".sav"):
            os.remove(os.path.join(shipped, f))
    work = tempfile.mkdtemp()
    try:
        for f in ["Cores series.txt", "QDVN-TH cores.txt", "QDVB-TH cores.txt"]:
            if not os.path.exists(os.path.join(shipped, f)):
                shutil.copy(os.path.join(DATA, f), shipped)
            shutil.copy(os.path.join(shipped, f), work)
        names = make_designs(work, ["QDVN-TH cores", "QDVB-TH cores"], 130, 10)
        for n in names:
            shutil.copy(os.path.join(work, n), shipped)
        run_all(calc, work, names, os.path.join(HERE, "shipped"))
    finally:
        shutil.rmtree(work)
    series = make_edge_catalogue(edge)
    names = make_designs(edge, series, 130, 20)
    run_all(calc, edge, names, os.path.join(HERE, "edge"))
    # A listed series without its database ends the start-up.
    missing = os.path.join(HERE, "missing")
    shutil.rmtree(missing, ignore_errors=True)
    os.makedirs(missing)
    shutil.copy(os.path.join(DATA, "QDVN-TH cores.txt"), missing)
    write_cp1251(os.path.join(missing, "Cores series.txt"),
                 "series1=QDVN-TH cores\r\nseries2=Edge missing cores\r\n")
    names = make_designs(missing, ["QDVN-TH cores"], 2, 30)
    run_all(calc, missing, names, os.path.join(HERE, "missing"))


if __name__ == "__main__":
    main()
