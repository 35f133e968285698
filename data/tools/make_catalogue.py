#!/usr/bin/env python3
"""Writes the shipped core catalogue of KolvarQDV into data/.

Run from anywhere: python3 data/tools/make_catalogue.py
Every file is written in Windows-1251 with CR LF line ends. "Cores series.txt"
is written by import_catalogue.py, which lists these two series first. The figures and
their derivation are described in data/README.md.
"""
import math
import os

DATA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def iec_toroid(od, id_, h):
    """IEC 60205 effective path length and cross-section of a rectangular ring."""
    r1, r2 = id_ / 2.0, od / 2.0
    ln = math.log(r2 / r1)
    c1 = 1.0 / r1 - 1.0 / r2
    return 2.0 * math.pi * ln / c1, h * ln * ln / c1


def sig3(x):
    """Rounds to three significant digits and prints without exponent."""
    digits = 2 - int(math.floor(math.log10(abs(x))))
    v = round(x, digits)
    return f"{v:.{max(digits, 0)}f}"


def mm(x):
    s = f"{x:.2f}".rstrip("0").rstrip(".")
    return s


# Measured grid at 100 degC, W/kg: rows kHz, columns mT (catalogue-facts).
GRID_F = [25, 50, 100, 200, 300, 500]
GRID_B = [50, 100, 200, 300]
MATERIAL_A = {
    "ro": "4.85", "dB": "0.3", "tmax": "130",
    "loss": [[0.144, 1.30, 12.5, 34.9], [0.495, 3.61, 29.1, 87.8], [1.61, 10.5, 81.0, 244],
             [6.19, 36.1, 247, 747], [14.2, 77.3, 546, 1650], [45.2, 226, 1600, 4830]],
    "mu": [(10, 2150), (100, 2157), (200, 2173), (300, 2208), (500, 2311)],
}
MATERIAL_B = {
    "ro": "4.92", "dB": "0.32", "tmax": "130",
    "loss": [[0.224, 1.32, 8.96, 28.2], [0.528, 3.23, 22.6, 69.3], [1.46, 9.04, 62.9, 193],
             [5.41, 30.6, 194, 595], [13.3, 70.3, 419, 1290], [43.0, 209, 1240, 3810]],
    "mu": [(10, 2358), (100, 2365), (200, 2392), (300, 2450), (500, 2617)],
}
# Rows and columns added between grid lines by the local Steinmetz law.
ADDED_F = [150, 400]
ADDED_B = [150, 250]


def log_between(x, x0, x1, y0, y1):
    """Straight line of ln y over ln x through two points (local Steinmetz law)."""
    t = math.log(x / x0) / math.log(x1 / x0)
    return math.exp((1 - t) * math.log(y0) + t * math.log(y1))


def neighbours(x, grid):
    for a, b in zip(grid, grid[1:]):
        if a < x < b:
            return a, b
    raise ValueError(x)


def full_table(loss):
    fs = sorted(GRID_F + ADDED_F)
    bs = sorted(GRID_B + ADDED_B)
    measured = {(f, b): loss[i][k] for i, f in enumerate(GRID_F) for k, b in enumerate(GRID_B)}

    def on_grid_b(f, b):  # any frequency, a measured flux density
        if f in GRID_F:
            return measured[(f, b)]
        f0, f1 = neighbours(f, GRID_F)
        return log_between(f, f0, f1, measured[(f0, b)], measured[(f1, b)])

    def cell(f, b):
        if b in GRID_B:
            return on_grid_b(f, b)
        b0, b1 = neighbours(b, GRID_B)
        return log_between(b, b0, b1, on_grid_b(f, b0), on_grid_b(f, b1))

    return fs, bs, [[cell(f, b) for b in bs] for f in fs]


def mu_at(f, points):
    """Permeability linear over ln f between the published points."""
    for (f0, m0), (f1, m1) in zip(points, points[1:]):
        if f0 <= f <= f1:
            t = math.log(f / f0) / math.log(f1 / f0)
            return m0 + t * (m1 - m0)
    raise ValueError(f)


# Cores: name suffix, OD, ID, h (single rings; the program stacks them).
CORES_N = [
    ("6.3", 6.3, 3.8, 2.5), ("9.5", 9.53, 4.75, 3.17), ("10", 10, 6, 4),
    ("12.5", 12.5, 7.5, 5), ("16", 16, 9.6, 6.3), ("16A", 16, 9.6, 8), ("20", 20, 10, 7),
    ("22", 22.1, 13.7, 6.35), ("25", 25, 15, 10), ("29.5", 29.5, 19, 14.9),
    ("34", 34, 20.5, 12.5), ("36", 36, 23, 15), ("40", 40, 24, 16), ("50", 50, 30, 20),
    ("63", 63, 38, 25),
]
CORES_B = [
    ("9.5", 9.53, 4.75, 3.17), ("12.5", 12.5, 7.5, 5), ("13.3", 13.3, 8.3, 5),
    ("16", 16, 9.6, 6.3), ("16A", 16, 9.6, 8), ("20", 20, 10, 7), ("25", 25.3, 14.8, 10),
    ("29.5", 29.5, 19, 14.9), ("34", 34, 20.5, 12.5), ("40", 40, 24, 16),
    ("58", 58.3, 40.8, 17.6), ("80", 80, 40, 15), ("87", 87, 54.3, 13.5),
    ("102", 102, 65.8, 15),
]


def database(prefix, material, comment):
    fs, bs, table = full_table(material["loss"])
    lines = [f"ro={material['ro']}", f"dB={material['dB']}", f"tmax={material['tmax']}", ""]
    lines += ["; " + c for c in comment] + [""]
    lines.append("[Flux density]")
    lines += [f"B{k}={b}" for k, b in enumerate(bs, 1)]
    lines += ["", "[Frequencies]"]
    lines += [f"F{v}={f}" for v, f in enumerate(fs, 1)]
    for f, row in zip(fs, table):
        lines += ["", f"[F_{f}]"]
        lines += [f"B_{b}={sig3(p)}" for b, p in zip(bs, row)]
        lines.append(f"mu={round(mu_at(f, material['mu']))}")
    for suffix, od, id_, h in (CORES_N if prefix == "QDVN" else CORES_B):
        le, ae = iec_toroid(od, id_, h)
        lines += ["", f"[{prefix}-{suffix}-TH]",
                  f"OD={mm(od)}", f"ID={mm(id_)}", f"OH={mm(h)}",
                  f"le={le:.2f}", f"Ae={ae:.2f}",
                  f"OD0={mm(od)}", f"ID0={mm(id_)}", f"H0={mm(h)}"]
    return lines


def write(name, lines):
    path = os.path.join(DATA, name)
    with open(path, "w", encoding="cp1251", errors="strict", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


# Comments of the database files: Cyrillic only, no "=", so that no key,
# section or core name can be found inside them.
COMMENT_N = [
    "Кольцевые сердечники из марганец-цинкового силового феррита общего назначения.",
    "Потери в Вт/кг при 100 °С, синусоидальная индукция; индукция в мТл, частота в кГц.",
    "Размеры в мм, эффективные длина и сечение рассчитаны по МЭК 60205.",
]
COMMENT_B = [
    "Кольцевые сердечники из марганец-цинкового феррита с малыми потерями.",
    "Потери в Вт/кг при 100 °С, синусоидальная индукция; индукция в мТл, частота в кГц.",
    "Размеры в мм, эффективные длина и сечение рассчитаны по МЭК 60205.",
]

SERIES_N = "QDVN-TH cores"
SERIES_B = "QDVB-TH cores"


def main():
    write(SERIES_N + ".txt", database("QDVN", MATERIAL_A, COMMENT_N))
    write(SERIES_B + ".txt", database("QDVB", MATERIAL_B, COMMENT_B))
    # The help files: Russian, and English in plain ASCII (every encoding
    # the file may be read in holds it).
    here = os.path.dirname(os.path.abspath(__file__))
    for source, target in (("ReadMe.source.txt", "ReadMe.txt"),
                           ("ReadMe.source.en.txt", "ReadMe.en.txt")):
        with open(os.path.join(here, source), encoding="utf-8") as f:
            readme = f.read().rstrip("\n").split("\n")
        if target.endswith(".en.txt"):
            "\n".join(readme).encode("ascii")  # raises on any other letter
        write(target, readme)


if __name__ == "__main__":
    main()
