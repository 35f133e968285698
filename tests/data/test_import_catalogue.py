#!/usr/bin/env python3
"""The importer data/tools/import_catalogue.py: its loss cells against the
Steinmetz formula of the public data, its handling of implausible figures,
and that it reruns to the shipped catalogue byte for byte.

Run by CTest; KOLVAR_CALC names kolvarqdv-calc of the same build, through
which the user's own series is read back.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "data")
TOOL = os.path.join(DATA, "tools", "import_catalogue.py")
SOURCE = os.path.join(DATA, "sources", "mas")


def run_tool(*args):
    r = subprocess.run([sys.executable, TOOL, *args], capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


def read_db(path):
    with open(path, "rb") as f:
        return f.read(100_000).decode("cp1251")


def section_value(text, section, key):
    """The value of `key` in the lines after the header [section], up to the
    next header: a plain reading, independent of the program's lookups."""
    lines = text.split("\r\n")
    start = lines.index(f"[{section}]")
    for line in lines[start + 1:]:
        if line.startswith("["):
            break
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    raise KeyError(f"{section}/{key}")


def top_value(text, key):
    for line in text.split("\r\n")[:3]:
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    raise KeyError(key)


def frequencies(text):
    out = []
    k = 1
    while True:
        try:
            out.append(int(section_value(text, "Frequencies", f"F{k}")))
        except KeyError:
            return out
        k += 1


def mas_material(name):
    with open(os.path.join(SOURCE, "power_ferrite_materials.ndjson"), encoding="utf-8") as f:
        for line in f:
            m = json.loads(line)
            if m["name"] == name:
                return m
    raise KeyError(name)


def ranges_of(m):
    return next(x for x in m["volumetricLosses"]["default"] if x.get("method") == "steinmetz")["ranges"]


class LossCellsEqualSteinmetz(unittest.TestCase):
    """A cell is Pv / density with Pv = k f^alpha B^beta (ct2 T^2 - ct1 T + ct0),
    f in Hz, B the peak flux density in T, of the range chosen by hand below
    (ranges hold [minimum, maximum); of two, the higher minimum). The file
    gives three significant digits, so a cell agrees within 0.5 % (half a unit
    of the third digit of a figure that begins with 1 is 0.5 %)."""

    # (series file, material, f kHz, B mT, index of the range that holds f, why);
    # ranges that are not refitted to the makers' figures.
    CASES = [
        ("TDK N87 rings", "N87", 100, 100, 1, "100 kHz opens the second range [100, 300) kHz"),
        ("TDK N97 rings", "N97", 50, 200, 0, "first range up to 200 kHz"),
        ("TDK N49 rings", "N49", 500, 50, 1, "second range [300, 600) kHz"),
        ("ferroxcube 3C95 rings", "3C95", 100, 100, 0, "first range up to 150 kHz"),
        ("ferroxcube 3C94 rings", "3C94", 200, 150, 1, "second range [150, 400) kHz"),
        ("fair-rite 78 rings", "78", 75, 250, 2, "75 kHz opens the third of five ranges"),
        ("fair-rite 95 rings", "95", 300, 25, 1, "[150, 350) kHz"),
    ]

    def test_cells_at_100_degC(self):
        t = 100.0
        for series, material, f_khz, b_mt, idx, why in self.CASES:
            with self.subTest(series=series, f=f_khz, B=b_mt, range=why):
                m = mas_material(material)
                r = ranges_of(m)[idx]
                f, b = f_khz * 1000.0, b_mt / 1000.0
                factor = r["ct2"] * t * t - r["ct1"] * t + r["ct0"]
                expected = r["k"] * f ** r["alpha"] * b ** r["beta"] * factor / m["density"]
                text = read_db(os.path.join(DATA, series + ".txt"))
                cell = float(section_value(text, f"F_{f_khz}", f"B_{b_mt}"))
                self.assertAlmostEqual(cell / expected, 1.0, delta=0.005)

    def test_cells_at_a_chosen_temperature(self):
        # N87 at 60 degC, 100 kHz, 100 mT: second range, its factor at 60 degC.
        t = 60.0
        with tempfile.TemporaryDirectory() as out:
            code, stdout, _ = run_tool("--out", out, "--temperature", "60")
            self.assertEqual(code, 0, stdout)
            m = mas_material("N87")
            r = ranges_of(m)[1]
            factor = r["ct2"] * t * t - r["ct1"] * t + r["ct0"]
            expected = r["k"] * 1e5 ** r["alpha"] * 0.1 ** r["beta"] * factor / m["density"]
            text = read_db(os.path.join(out, "TDK N87 rings.txt"))
            cell = float(section_value(text, "F_100", "B_100"))
            self.assertAlmostEqual(cell / expected, 1.0, delta=0.005)
            self.assertIn("60 °С", text)


def read_flux_densities(text):
    bs, k = [], 1
    while True:
        try:
            bs.append(float(section_value(text, "Flux density", f"B{k}")) / 1000.0)
        except KeyError:
            return bs
        k += 1


def table(text):
    """(frequencies kHz, flux densities T, cells W/kg) of a series, read
    plainly from its sections."""
    fs = frequencies(text)
    bs, k = [], 1
    while True:
        try:
            bs.append(section_value(text, "Flux density", f"B{k}"))
        except KeyError:
            break
        k += 1
    cells = [[float(section_value(text, f"F_{f}", f"B_{b}")) for b in bs] for f in fs]
    return fs, [float(b) / 1000.0 for b in bs], cells


def interpolated_loss(text, f, b):
    """The loss at f (kHz) and peak B (T) as the program reads its table:
    the straight line of ln P over ln f between the two neighbouring rows
    (the first or last pair extended), then over ln B between the two
    neighbouring columns."""
    fs, bs, cells = table(text)

    def pair(xs, x):
        i = 0
        while i < len(xs) - 2 and x >= xs[i + 1]:
            i += 1
        return i

    r, c = pair(fs, f), pair(bs, b)

    def on_column(k):
        p0, p1 = cells[r][k], cells[r + 1][k]
        return p0 * math.exp(math.log(p1 / p0) * math.log(f / fs[r]) / math.log(fs[r + 1] / fs[r]))

    p0, p1 = on_column(c), on_column(c + 1)
    return p0 * math.exp(math.log(p1 / p0) * math.log(b / bs[c]) / math.log(bs[c + 1] / bs[c]))


class LossAgainstTheMakers(unittest.TestCase):
    """The shipped loss at 100 degC against the makers' published figures
    (kW/m^3, sinusoidal, 100 degC; within 25 %) and against the loss fits of
    the open MagNet measurements at 90 degC (within 30 %), read from the
    shipped cells the way the program interpolates them."""

    # (series, f kHz, B mT, figure kW/m^3, tolerance, origin)
    MAKER = [("TDK N87 rings", 25, 200, 57), ("TDK N87 rings", 100, 200, 375),
             ("TDK N87 rings", 300, 100, 390), ("TDK N87 rings", 500, 50, 215),
             ("TDK N97 rings", 25, 200, 45), ("TDK N97 rings", 100, 200, 300),
             ("TDK N97 rings", 300, 100, 340), ("TDK N97 rings", 500, 50, 205),
             ("ferroxcube 3C90 rings", 100, 100, 80), ("ferroxcube 3C90 rings", 100, 200, 450),
             ("ferroxcube 3C94 rings", 100, 100, 50), ("ferroxcube 3C94 rings", 100, 200, 350),
             ("ferroxcube 3C95 rings", 100, 200, 290),
             ("ferroxcube 3C96 rings", 100, 100, 40), ("ferroxcube 3C96 rings", 100, 200, 300),
             ("ferroxcube 3f3 rings", 25, 200, 90), ("ferroxcube 3f3 rings", 75, 100, 51),
             ("ferroxcube 3f3 rings", 100, 100, 72), ("ferroxcube 3f3 rings", 100, 200, 460),
             ("ferroxcube 3f3 rings", 200, 100, 154), ("ferroxcube 3f3 rings", 400, 50, 149)]
    # MagNet fits at 90 degC: (series, k, alpha, beta), checked at 100 kHz, 100 mT.
    MAGNET = [("ferroxcube 3C90 rings", 0.0050544, 1.94886, 2.71594),
              ("ferroxcube 3C94 rings", 0.00097497, 2.03968, 2.54086),
              ("fair-rite 77 rings", 0.0018402, 2.02713, 2.62495),
              ("fair-rite 78 rings", 0.0023673, 2.01581, 2.66309),
              ("TDK N27 rings", 0.018243, 1.85801, 2.66945),
              ("TDK N49 rings", 300.166, 1.15025, 3.12292),
              ("TDK N87 rings", 0.0055433, 1.95234, 2.61726)]

    def shipped_kw_per_m3(self, series, f, b_mt):
        text = read_db(os.path.join(DATA, series + ".txt"))
        return interpolated_loss(text, f, b_mt / 1000.0) * float(top_value(text, "ro"))

    def test_makers_points_within_25_percent(self):
        for series, f, b, figure in self.MAKER:
            with self.subTest(series=series, f=f, B=b):
                ratio = self.shipped_kw_per_m3(series, f, b) / figure
                self.assertLessEqual(abs(ratio - 1.0), 0.25, f"shipped / maker = {ratio:.2f}")

    def test_magnet_fits_within_30_percent(self):
        for series, k, alpha, beta in self.MAGNET:
            with self.subTest(series=series):
                figure = k * 1e5 ** alpha * 0.1 ** beta / 1000.0
                ratio = self.shipped_kw_per_m3(series, 100, 100) / figure
                self.assertLessEqual(abs(ratio - 1.0), 0.30, f"shipped / MagNet = {ratio:.2f}")

    def test_the_importer_refuses_to_ship_a_miss(self):
        # A maker's figure the coefficients cannot meet (N97 at 25 kHz,
        # 200 mT halved, a range that is not refitted): the importer names
        # the point and writes nothing.
        with tempfile.TemporaryDirectory() as tmp:
            ref = os.path.join(tmp, "reference")
            shutil.copytree(os.path.join(DATA, "sources", "reference"), ref)
            path = os.path.join(ref, "maker-loss-points.tsv")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("TDK\tN97\t25\t200\t100\t45\t", "TDK\tN97\t25\t200\t100\t22\t"))
            out = os.path.join(tmp, "out")
            code, stdout, stderr = run_tool("--out", out, "--reference", ref)
            self.assertNotEqual(code, 0)
            self.assertIn("accuracy TDK N97: 25 kHz 200 mT, maker typical 22 kW/m^3, shipped 41, ratio 1.88 "
                          "OUTSIDE +-25%", stdout)
            self.assertIn("nothing written", stderr)
            self.assertFalse(os.path.exists(out) and os.listdir(out))


def core_section(text, name):
    lines = text.split("\r\n")
    start = lines.index(f"[{name}]")
    out = {}
    for line in lines[start + 1:]:
        if line.startswith("["):
            break
        if "=" in line:
            key, value = line.split("=", 1)
            out[key] = value
    return out


class PermeabilityAt25Degrees(unittest.TestCase):
    """mu of every row is the initial permeability at 25 degC of the data
    (the cold core's larger magnetising current), shaped over frequency by
    the complex permeability's real part relative to its first point."""

    def test_n87_and_fair_rite_78(self):
        n87 = mas_material("N87")
        # The data give 2208 at 20 degC and 2409 at 30 degC: 2308.5 at 25 degC.
        points = {e["temperature"]: e["value"] for e in n87["permeability"]["initial"]}
        initial = {25: (points[20] + points[30]) / 2}
        real = sorted((e["frequency"], e["value"]) for e in n87["permeability"]["complex"]["real"])

        def real_at(f):
            for (f0, v0), (f1, v1) in zip(real, real[1:]):
                if f0 <= f <= f1:
                    return v0 + (v1 - v0) * (f - f0) / (f1 - f0)
            raise ValueError(f)

        text = read_db(os.path.join(DATA, "TDK N87 rings.txt"))
        for f in (25, 100, 500):
            with self.subTest(material="N87", f=f):
                expected = initial[25] * real_at(f * 1000.0) / real[0][1]
                self.assertEqual(int(section_value(text, f"F_{f}", "mu")), round(expected))
        self.assertLess(initial[25], 2500)  # about 2300, not the 4000 of 100 degC

        # Fair-Rite 78: its complex data belong to another reading, so the
        # permeability is flat at the 25 degC figure.
        m78 = mas_material("78")
        mu25 = next(e["value"] for e in m78["permeability"]["initial"] if e["temperature"] == 25)
        text = read_db(os.path.join(DATA, "fair-rite 78 rings.txt"))
        for f in frequencies(text):
            self.assertEqual(int(section_value(text, f"F_{f}", "mu")), round(mu25))


class SwingFromTheKnee(unittest.TestCase):
    """dB = 0.95 * Bknee(tmax) - Br(tmax), rounded down to 0.01 T, computed
    here from the public data: the saturation over temperature extended to
    tmax = 130 degC, the knee 0.82 of a saturation figure taken at about
    1200 A/m (TDK N87: 320 mT at 250 A/m against 389.8 mT at 1210 A/m) or
    the figure itself where it is taken at no more than 400 A/m (Fair-Rite),
    the remanence at its hottest figure, bounded by 0.36 of the saturation."""

    def expected(self, name):
        m = mas_material(name)
        sat = sorted((e["temperature"], e["magneticFluxDensity"], e["magneticField"]) for e in m["saturation"])
        (t0, b0, _), (t1, b1, _) = sat[0], sat[-1]
        bsat = b1 + (b1 - b0) * (130 - t1) / (t1 - t0)
        knee = bsat * (1.0 if all(h <= 400 for _, _, h in sat) else 0.82)
        rem = sorted((e["temperature"], e["magneticFluxDensity"]) for e in m["remanence"])[-1][1]
        rem = min(rem, 0.36 * b1)
        return math.floor((0.95 * knee - rem) / 0.01 + 1e-9) * 0.01

    def test_n87_fair_rite_77_and_the_implausible_remanences(self):
        for series, name in (("TDK N87 rings", "N87"), ("fair-rite 77 rings", "77"),
                             ("TDK N27 rings", "N27"), ("fair-rite 95 rings", "95")):
            with self.subTest(material=name):
                text = read_db(os.path.join(DATA, series + ".txt"))
                self.assertEqual(top_value(text, "dB"), f"{self.expected(name):.2f}")
        # N87: 0.95 * 0.82 * 0.3476 - 0.0698 = 0.201; before 0.9 * 0.3898 - 0.0698 = 0.28.
        self.assertEqual(f"{self.expected('N87'):.2f}", "0.20")


def temperature_table(text):
    """{T: {f: [cells]}} of a companion file, read plainly."""
    temps, k = [], 1
    while True:
        try:
            temps.append(int(section_value(text, "Temperatures", f"T{k}")))
        except KeyError:
            break
        k += 1
    return {t: {f: [float(x) for x in section_value(text, f"T_{t}", f"F_{f}").split(" ")]
                for f in frequencies(text)} for t in temps}


class TemperatureData(unittest.TestCase):
    """Beside every series "<series>.temp.txt" gives the loss at 25 to 120
    degC on the series' grid; its 100 degC table is the series' own."""

    def test_every_series_has_its_companion_on_the_same_grid(self):
        with open(os.path.join(DATA, "Cores series.txt"), "rb") as f:
            names = [l.split("=", 1)[1] for l in f.read().decode("cp1251").split("\r\n") if "=" in l][2:]
        self.assertGreaterEqual(len(names), 10)
        for series in names:
            with self.subTest(series=series):
                text = read_db(os.path.join(DATA, series + ".txt"))
                temp = read_db(os.path.join(DATA, series + ".temp.txt"))
                self.assertNotIn("QDV", temp)
                self.assertEqual(frequencies(temp), frequencies(text))
                fs, bs, cells = table(text)
                self.assertEqual(read_flux_densities(temp), bs)
                tables = temperature_table(temp)
                self.assertEqual(sorted(tables), [25, 40, 60, 80, 100, 120])
                self.assertEqual([tables[100][f] for f in fs], cells)
                for t, rows in tables.items():
                    for f, row in rows.items():
                        self.assertEqual(len(row), len(bs))
                        self.assertTrue(all(x > 0 for x in row), (t, f))

    def fit(self, name):
        with open(os.path.join(DATA, "sources", "reference", "magnet-fits.tsv"), encoding="utf-8") as f:
            rows = [l.rstrip("\n").split("\t") for l in f if not l.startswith("#")]
        return {int(r[2]): tuple(float(x) for x in r[3:7]) for r in rows if r[1] == name}

    def test_n87_by_magnet_and_3c96_by_its_coefficients_at_60_degC(self):
        # N87 at 60 degC, 100 kHz, 100 mT: the 100 degC cell times the
        # range's factor ct(90)/ct(100) times the MagNet change from 90 degC
        # to 60 degC, ln P halfway between the 50 and 70 degC fits.
        text = read_db(os.path.join(DATA, "TDK N87 rings.txt"))
        temp = temperature_table(read_db(os.path.join(DATA, "TDK N87 rings.temp.txt")))
        r = ranges_of(mas_material("N87"))[1]

        def ct(t):
            return r["ct2"] * t * t - r["ct1"] * t + r["ct0"]

        fits = self.fit("N87")

        def ln_p(t):
            k, a, b, _ = fits[t]
            return math.log(k * 1e5 ** a * 0.1 ** b)

        change = math.exp((ln_p(50) + ln_p(70)) / 2 - ln_p(90))
        cell = float(section_value(text, "F_100", "B_100"))
        self.assertAlmostEqual(temp[60][100][3] / (cell * ct(90) / ct(100) * change), 1.0, delta=0.005)
        self.assertGreater(temp[60][100][3] / cell, 1.18)  # the cold core loses more

        # 3C96 has no MagNet fit: at 60 degC, 50 kHz, every cell is the
        # 100 degC cell times ct(60)/ct(100) of the first range.
        text = read_db(os.path.join(DATA, "ferroxcube 3C96 rings.txt"))
        temp = temperature_table(read_db(os.path.join(DATA, "ferroxcube 3C96 rings.temp.txt")))
        r = ranges_of(mas_material("3C96"))[0]
        factor = ct(60) / ct(100)
        for b, c in zip(table(text)[1], table(text)[2][frequencies(text).index(50)]):
            self.assertAlmostEqual(temp[60][50][table(text)[1].index(b)] / (c * factor), 1.0, delta=0.005)
        self.assertGreater(factor, 1.8)


class CoatedRings(unittest.TestCase):
    """A stocked coated ring is calculated on the sizes over its coating;
    its nominal sizes stay in the label's texts and give le and Ae."""

    def test_epoxy_coated_r16_against_the_drawing_limits(self):
        # TDK ring data sheet "Toroids R 16.0, R 17.0": the epoxy-coated
        # R16 x 9.6 x 6.3 is at most about 17.2 mm outside and 7.3 mm high,
        # at least about 8.5 mm inside. N87 stocks it coated; N97 has no
        # stocked rings and takes the size from TDK's stock, coated too.
        for series, core in (("TDK N87 rings", "QDV-R16x9.6x6.3-N87"), ("TDK N97 rings", "QDV-R16x9.6x6.3-N97")):
            with self.subTest(series=series):
                c = core_section(read_db(os.path.join(DATA, series + ".txt")), core)
                self.assertAlmostEqual(float(c["OD"]), 17.2, delta=0.05)
                self.assertAlmostEqual(float(c["ID"]), 8.5, delta=0.05)
                self.assertAlmostEqual(float(c["OH"]), 7.3, delta=0.05)
                self.assertEqual((c["OD0"], c["ID0"], c["H0"]), ("16", "9.6", "6.3"))
                self.assertEqual((c["le"], c["Ae"]), ("38.52", "19.73"))  # the maker's figures

    def test_r34_is_12_5_mm_high(self):
        text = read_db(os.path.join(DATA, "TDK N87 rings.txt"))
        self.assertNotIn("R34x20.5x12-", text)
        c = core_section(text, "QDV-R34x20.5x12.5-N87")
        self.assertEqual(c["H0"], "12.5")
        self.assertEqual(c["Ae"], "82.60")  # the maker's 82.6 mm^2
        self.assertGreater(float(c["OH"]), 12.5)


class Reruns(unittest.TestCase):
    def test_rerun_gives_the_shipped_bytes(self):
        """Two runs into fresh folders give the same files, and those are the
        shipped ones: the catalogue in data/ is what the importer makes."""
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.assertEqual(run_tool("--out", a)[0], 0)
            self.assertEqual(run_tool("--out", b)[0], 0)
            names = sorted(os.listdir(a))
            self.assertEqual(names, sorted(os.listdir(b)))
            self.assertGreaterEqual(len([n for n in names if n.endswith(" rings.txt")]), 10)
            for n in names:
                with self.subTest(file=n):
                    with open(os.path.join(a, n), "rb") as fa, open(os.path.join(b, n), "rb") as fb, \
                            open(os.path.join(DATA, n), "rb") as fd:
                        made = fa.read()
                        self.assertEqual(made, fb.read())
                        self.assertEqual(made, fd.read(), "data/ differs from a rerun of the importer")

    def test_series_list_keeps_the_defaults_first_and_lists_every_series_file(self):
        with open(os.path.join(DATA, "Cores series.txt"), "rb") as f:
            lines = f.read().decode("cp1251").split("\r\n")
        self.assertEqual(lines[-1], "")
        names = [l.split("=", 1)[1] for l in lines[:-1]]
        self.assertEqual(names[:2], ["QDVN-TH cores", "QDVB-TH cores"])
        # At least 25 real-material series, by maker, then material.
        real = names[2:]
        self.assertGreaterEqual(len(real), 25)
        self.assertEqual(real, sorted(real, key=lambda n: (n.split(" ")[0].lower(), n.lower())))
        self.assertEqual(sorted({n.split(" ")[0].lower() for n in real}), ["fair-rite", "ferroxcube", "tdk"])
        on_disk = sorted(n[:-4] for n in os.listdir(DATA)
                         if n.endswith(".txt") and not n.endswith(".temp.txt")
                         and n not in ("Cores series.txt", "ReadMe.txt", "ReadMe.en.txt"))
        self.assertEqual(sorted(names), on_disk)


def base_material():
    """A plausible material of the user's own, with two rings."""
    return {
        "manufacturerInfo": {"name": "Own"}, "name": "T1",
        "density": 4800, "curieTemperature": 220,
        "saturation": [{"temperature": 25, "magneticFluxDensity": 0.50},
                       {"temperature": 100, "magneticFluxDensity": 0.40}],
        "remanence": [{"temperature": 25, "magneticFluxDensity": 0.15},
                      {"temperature": 100, "magneticFluxDensity": 0.08}],
        "permeability": {"initial": [{"temperature": 25, "value": 2000},
                                     {"temperature": 100, "value": 3000}]},
        "steinmetz": [
            {"minimumFrequency": 20000, "maximumFrequency": 200000, "k": 3.0, "alpha": 1.4, "beta": 2.6},
            {"minimumFrequency": 200000, "maximumFrequency": 500001, "k": 0.0227, "alpha": 1.8, "beta": 2.6},
        ],
        "rings": [{"outerDiameter": 16, "innerDiameter": 9.6, "height": 6.3},
                  {"outerDiameter": 25, "innerDiameter": 15, "height": 10}],
    }


def with_(**changes):
    m = base_material()
    for key, value in changes.items():
        m[key] = value
    return m


def steinmetz(*ranges):
    base = base_material()["steinmetz"]
    return [dict(base[i], **change) for i, change in ranges]


class ImplausibleFigures(unittest.TestCase):
    """Each kind of implausible figure, with the message the importer prints
    and what it makes of the material: skipped (no file), or repaired with
    the stated rule (the check looks at the figure written)."""

    # (case, material, message part, check of the written file or None for skipped)
    CASES = [
        # dB at tmax = 130 degC: saturation 0.40 - 0.10 * 30/75 = 0.36 T there,
        # knee 0.82 * 0.36, 0.95 * 0.2952 - 0.08 = 0.2004 rounded down.
        ("plausible material: dB from the knee at tmax less the remanence, tmax capped at 130",
         base_material(), None,
         lambda t: (top_value(t, "dB"), top_value(t, "tmax")) == ("0.20", "130")),
        ("saturation higher at 100 degC than at 25 degC: capped at the 25 degC figure",
         with_(saturation=[{"temperature": 25, "magneticFluxDensity": 0.40},
                           {"temperature": 100, "magneticFluxDensity": 0.45}]),
         "saturation 0.45 T at 100 degC is higher than 0.4 T",
         lambda t: top_value(t, "dB") == "0.23"),  # 0.95 * 0.82 * 0.40 - 0.08
        ("hot remanence above 0.36 of the saturation: taken as that bound",
         with_(remanence=[{"temperature": 25, "magneticFluxDensity": 0.15},
                          {"temperature": 100, "magneticFluxDensity": 0.8}]),
         "remanence 0.8 T at 100 degC is above 0.36 of the saturation 0.4 T there, not plausible for a "
         "power ferrite; taken as 0.144 T",
         lambda t: top_value(t, "dB") == "0.13"),  # 0.2804 - 0.144
        ("cold remanence not below the saturation: taken as 0.36 of it",
         with_(remanence=[{"temperature": 25, "magneticFluxDensity": 0.6},
                          {"temperature": 100, "magneticFluxDensity": 0.08}]),
         "remanence 0.6 T at 25 degC is not below the saturation 0.5 T there",
         lambda t: top_value(t, "dB") == "0.20"),  # the 100 degC figure sets dB at 130 degC
        ("negative remanence", with_(remanence=[{"temperature": 100, "magneticFluxDensity": -0.1}]),
         "remanence -0.1 T at 100 degC is negative, material skipped", None),
        ("saturation missing", with_(saturation=[]), "saturation flux density missing, material skipped", None),
        ("no Steinmetz range", with_(steinmetz=[]), "no Steinmetz loss range, material skipped", None),
        ("loss falling with flux density: the range is not used, its frequencies left out",
         with_(steinmetz=steinmetz((0, {}), (1, {"beta": -1.0}))),
         "Steinmetz range 2: beta = -1 outside 1.5..3.5",
         lambda t: frequencies(t) == [25, 50, 75, 100, 150]),
        ("loss falling with frequency: the range is not used",
         with_(steinmetz=steinmetz((0, {"alpha": -0.5}), (1, {}))),
         "Steinmetz range 1: alpha = -0.5 outside 0.5..3.5",
         lambda t: frequencies(t) == [200, 300, 400, 500]),
        ("a missing range between two others: the grid frequencies in the gap left out",
         with_(steinmetz=steinmetz((0, {"maximumFrequency": 120000}), (1, {}))),
         "no Steinmetz range holds 150 kHz (a missing range)",
         lambda t: frequencies(t) == [25, 50, 75, 100, 200, 300, 400, 500]),
        ("ranges disagreeing at their border: the later row that does not rise is left out",
         with_(steinmetz=steinmetz((0, {}), (1, {"k": 0.0227 / 3}))),
         "loss at 200 kHz not above the loss at 150 kHz",
         lambda t: 200 not in frequencies(t) and 300 in frequencies(t)),
        ("temperature factor negative at 100 degC: the range is not used",
         with_(steinmetz=steinmetz((0, {"ct2": 0.0, "ct1": 0.02, "ct0": 1.0}), (1, {}))),
         "Steinmetz range 1: temperature factor -1 at 100 degC is not positive",
         lambda t: frequencies(t)[0] == 200),
        ("density implausible", with_(density=48000), "density 48000 kg/m^3 outside 4000..5500, material skipped", None),
        ("Curie temperature low: tmax 50 degC below it", with_(curieTemperature=150), None,
         lambda t: top_value(t, "tmax") == "100"),
        ("Curie temperature not plausible", with_(curieTemperature=90),
         "Curie temperature 90 degC outside 150..400, material skipped", None),
        ("permeability without temperature: taken at every temperature",
         with_(permeability={"initial": {"value": 2500}}),
         "initial permeability 2500 given without temperature",
         lambda t: section_value(t, "F_100", "mu") == "2500"),
        ("complex permeability of another material: flat permeability at 25 degC",
         with_(permeability={"initial": [{"temperature": 25, "value": 2000}, {"temperature": 100, "value": 3000}],
                             "complex": {"real": [{"frequency": 10000, "value": 400},
                                                  {"frequency": 500000, "value": 800}]}}),
         "complex permeability 400 at 10 kHz departs from the initial permeability 2000",
         lambda t: section_value(t, "F_500", "mu") == "2000"),
        ("complex permeability that fits: its frequency shape at the level of 25 degC",
         with_(permeability={"initial": [{"temperature": 25, "value": 2000}, {"temperature": 100, "value": 3000}],
                             "complex": {"real": [{"frequency": 10000, "value": 2000},
                                                  {"frequency": 510000, "value": 2500}]}}),
         None,
         # 500 kHz: ratio 1 + 0.25 * 490/500 = 1.245, times 2000 (25 degC).
         lambda t: section_value(t, "F_500", "mu") == "2490"),
        # Saturation 0.12 - 0.03 * 30/75 = 0.108 T at 130 degC: 0.95 * 0.82 * 0.108 - 0.043 = 0.041.
        ("usable swing too small",
         with_(saturation=[{"temperature": 25, "magneticFluxDensity": 0.15},
                           {"temperature": 100, "magneticFluxDensity": 0.12}],
               remanence=[{"temperature": 100, "magneticFluxDensity": 0.043}]),
         "usable swing 0.04 T below 0.05 T, material skipped", None),
        ("a ring whose inner diameter is not below the outer one: left out",
         with_(rings=base_material()["rings"] + [{"outerDiameter": 10, "innerDiameter": 12, "height": 4}]),
         "ring 3: sizes (10, 12, 4) not usable, ring left out",
         lambda t: "QDV-R10x" not in t and "QDV-R16x9.6x6.3-T1" in t),
    ]

    def test_table(self):
        with tempfile.TemporaryDirectory() as tmp:
            for number, (case, material, message, check) in enumerate(self.CASES):
                with self.subTest(case=case):
                    out = os.path.join(tmp, str(number))
                    os.makedirs(out)
                    path = os.path.join(out, "material.json")
                    with open(path, "w", encoding="utf-8") as f:
                        json.dump(material, f)
                    code, stdout, stderr = run_tool("--user", path, "--out", out)
                    if message is not None:
                        self.assertIn("Own T1: " + message, stdout)
                    written = os.path.join(out, "Own T1 rings.txt")
                    if check is None:
                        self.assertEqual(code, 1, stdout + stderr)
                        self.assertFalse(os.path.exists(written))
                    else:
                        self.assertEqual(code, 0, stdout + stderr)
                        self.assertTrue(check(read_db(written)), stdout)

    def test_a_name_holding_a_key_of_the_saved_design_is_refused(self):
        # "ki" is the key of the duty cycle: a series "Own ki1 rings" stored in
        # a saved design would make it read the wrong line.
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "material.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(with_(name="ki1"), f)
            code, _, stderr = run_tool("--user", path, "--out", out)
            self.assertNotEqual(code, 0)
            self.assertIn("contains 'ki', a key of the saved design", stderr)
            self.assertEqual(os.listdir(out), ["material.json"])


def run_user(material, out, raw=None):
    """Runs --user on a material written as JSON (or on raw bytes) in out."""
    path = os.path.join(out, "material.json")
    with open(path, "wb") as f:
        f.write(raw if raw is not None else json.dumps(material).encode("utf-8"))
    return run_tool("--user", path, "--out", out)


class FaultyUserFiles(unittest.TestCase):
    """A --user file with a value the script cannot use ends in one line on
    stderr that names the field, never in a Python traceback, and writes
    nothing."""

    # (case, material or raw bytes, text the one line must hold)
    CASES = [
        ("maker name with a TAB", with_(manufacturerInfo={"name": "Own\tX"}), "manufacturerInfo.name"),
        ("material name with a NUL", with_(name="T\u00001"), "name: 'T\\x001' holds a TAB"),
        ("material name with a line break", with_(name="T\n1"), "name:"),
        ("name outside Windows-1251", with_(name="\u4e2d1"), "outside Windows-1251"),
        ("name not a text", with_(name=17), "name: must be a non-empty text"),
        ("density as a text", with_(density="4800"), "density: '4800' is not a finite number"),
        ("integer too large for a double", with_(curieTemperature=10 ** 400), "curieTemperature:"),
        ("permeability as a list", with_(permeability=[2000]), "permeability: must be an object"),
        ("rings as a number", with_(rings=5), "rings: must be a list"),
        ("ring size as a text", with_(rings=[{"outerDiameter": "16", "innerDiameter": 9.6, "height": 6.3}]),
         "rings[1].outerDiameter"),
        ("ring reference with a TAB",
         with_(rings=[{"outerDiameter": 16, "innerDiameter": 9.6, "height": 6.3, "reference": "R\t16"}]),
         "rings[1].reference"),
        ("Steinmetz k as null", with_(steinmetz=steinmetz((0, {"k": None}), (1, {}))), "steinmetz[1].k"),
        ("saturation entry not an object", with_(saturation=[0.4]), "saturation[1]: must be an object"),
        ("not UTF-8", b'{"name": "\xff"}', "not a JSON file in UTF-8"),
        ("nested too deep", b"[" * 100000 + b"]" * 100000, "not a JSON file in UTF-8"),
        ("same as a shipped series apart from letter case",
         with_(manufacturerInfo={"name": "tdk"}, name="n87"), "is that of the shipped series 'TDK N87 rings'"),
    ]

    def test_one_line_naming_the_field(self):
        with tempfile.TemporaryDirectory() as tmp:
            for number, (case, material, field) in enumerate(self.CASES):
                with self.subTest(case=case):
                    out = os.path.join(tmp, str(number))
                    os.makedirs(out)
                    raw = material if isinstance(material, bytes) else None
                    code, stdout, stderr = run_user(material, out, raw)
                    self.assertNotEqual(code, 0, stdout)
                    self.assertNotIn("Traceback", stderr)
                    self.assertEqual(len(stderr.strip().splitlines()), 1, stderr[:2000])
                    self.assertIn(field, stderr)
                    self.assertEqual(os.listdir(out), ["material.json"])

    def test_no_value_in_any_field_gives_a_traceback(self):
        # Every field of a plausible material, in turn, holds each kind of
        # value a hand-written file gets wrong; the script either makes a
        # series or ends in one line, and a series it makes holds no
        # non-finite or zero figure.
        bad_values = [None, True, "x", "", [], {}, -1, 0, 1e-300, 1e308, 10 ** 400, "a\tb", "\u0000",
                      [None], [{}], {"value": "x"}]
        paths = [("manufacturerInfo",), ("manufacturerInfo", "name"), ("name",), ("density",),
                 ("curieTemperature",), ("saturation",), ("saturation", 0), ("saturation", 0, "magneticFluxDensity"),
                 ("saturation", 1, "temperature"), ("remanence",), ("remanence", 1, "magneticFluxDensity"),
                 ("permeability",), ("permeability", "initial"), ("permeability", "initial", 0, "value"),
                 ("permeability", "initial", 1, "temperature"), ("permeability", "complex"),
                 ("steinmetz",), ("steinmetz", 0), ("steinmetz", 0, "k"), ("steinmetz", 0, "alpha"),
                 ("steinmetz", 1, "beta"), ("steinmetz", 1, "minimumFrequency"), ("steinmetz", 0, "ct0"),
                 ("rings",), ("rings", 0), ("rings", 0, "outerDiameter"), ("rings", 1, "height"),
                 ("rings", 1, "innerDiameter"), ("rings", 0, "reference")]
        with tempfile.TemporaryDirectory() as tmp:
            number = 0
            for path in paths:
                for value in bad_values:
                    material = base_material()
                    node = material
                    for key in path[:-1]:
                        node = node[key]
                    node[path[-1]] = value
                    number += 1
                    out = os.path.join(tmp, str(number))
                    os.makedirs(out)
                    with self.subTest(path=path, value=value):
                        code, stdout, stderr = run_user(material, out)
                        self.assertNotIn("Traceback", stderr)
                        self.assertLessEqual(len(stderr.strip().splitlines()), 1, stderr[:2000])
                        made = [n for n in os.listdir(out) if n.endswith(" rings.txt")]
                        if code == 0:
                            self.assertEqual(len(made), 1)
                            text = read_db(os.path.join(out, made[0]))
                            for bad in ("inf", "nan", "=0\r\n", "=-"):
                                self.assertNotIn(bad, text)
                        else:
                            self.assertEqual(made, [])

    def test_sizes_checked_after_rounding(self):
        # A 0.001 mm height rounds to 0 and a ring of 1e150 mm has an
        # infinite cross-section: both are left out, the others written.
        rings = base_material()["rings"] + [
            {"outerDiameter": 12, "innerDiameter": 6, "height": 0.001},
            {"outerDiameter": 1e150, "innerDiameter": 1e149, "height": 1e150},
            {"outerDiameter": 10.001, "innerDiameter": 10.004, "height": 3}]
        with tempfile.TemporaryDirectory() as out:
            code, stdout, stderr = run_user(with_(rings=rings), out)
            self.assertEqual(code, 0, stdout + stderr)
            text = read_db(os.path.join(out, "Own T1 rings.txt"))
            self.assertEqual(text.count("[QDV"), 2)
            for bad in ("OH=0\r", "inf", "QDV-R12x6x"):
                self.assertNotIn(bad, text)
            self.assertIn("ring 3: sizes (12, 6, 0.001) not usable", stdout)


class WritesThroughATemporaryFile(unittest.TestCase):
    def test_a_failed_write_keeps_the_old_file(self):
        # A file-size limit of 600 bytes makes the write of the series fail
        # part way (EFBIG), as a full disk would: the old file stays whole,
        # no temporary file is left, and the script says so on one line.
        import resource

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (600, 600))

        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "material.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(base_material(), f)
            old = os.path.join(out, "Own T1 rings.txt")
            with open(old, "wb") as f:
                f.write(b"old\r\n")
            r = subprocess.run([sys.executable, TOOL, "--user", path, "--out", out], capture_output=True,
                               timeout=120, preexec_fn=small_files)
            stderr = r.stderr.decode("utf-8")
            self.assertNotEqual(r.returncode, 0)
            self.assertNotIn("Traceback", stderr)
            self.assertIn("not written", stderr)
            self.assertIn("the old file is kept", stderr)
            with open(old, "rb") as f:
                self.assertEqual(f.read(), b"old\r\n")
            self.assertEqual(sorted(os.listdir(out)), ["Own T1 rings.txt", "material.json"])


def stock_item(maker, material, shape, reference):
    return {"name": f"{shape} - {material}", "manufacturerInfo": {"name": maker, "reference": reference},
            "functionalDescription": {"type": "toroidal", "material": material, "shape": shape,
                                      "gapping": [], "numberStacks": 1}}


class RingsFromStock(unittest.TestCase):
    """A small source cut: TDK N87 with six stocked sizes (one stocked twice,
    one under a shape name that is not among the standard shapes) and TDK
    N97 with one, which gets the other TDK sizes from 9.5 to 65 mm."""

    N87_STOCK = [("T 6.3/3.8/2.5", "P0037"), ("T 12.5/7.5/5", "L0044"), ("T 12.5/7.5/5", "A0044"),
                 ("T 16/9.6/6.3", "L0045"), ("T 20/10/7", "L0632"), ("T 102/65.8/15", "L0084"),
                 ("T 33/21/11", "X0001")]

    def test_stocked_rings_and_fill_up(self):
        with tempfile.TemporaryDirectory() as src, tempfile.TemporaryDirectory() as out:
            with open(os.path.join(src, "power_ferrite_materials.ndjson"), "w", encoding="utf-8") as f:
                for name in ("N87", "N97"):
                    f.write(json.dumps(mas_material(name)) + "\n")
            with open(os.path.join(SOURCE, "toroid_shapes.ndjson"), encoding="utf-8") as fi, \
                    open(os.path.join(src, "toroid_shapes.ndjson"), "w", encoding="utf-8") as fo:
                fo.write(fi.read())
            stock = [stock_item("TDK", "N87", shape, ref) for shape, ref in self.N87_STOCK]
            stock.append(stock_item("TDK", "N97", "T 25.3/14.8/10", "N97-1"))
            stock.append(stock_item("Ferroxcube", "3C94", "T 40/24/16", "TX40"))  # another maker
            with open(os.path.join(src, "toroid_stock.ndjson"), "w", encoding="utf-8") as f:
                f.write("".join(json.dumps(x) + "\n" for x in stock))
            code, stdout, stderr = run_tool("--source", src, "--out", out)
            self.assertEqual(code, 0, stdout + stderr)

            n87 = read_db(os.path.join(out, "TDK N87 rings.txt"))
            self.assertIn("TDK N87: shape T 33/21/11 not among the standard shapes; sizes read from its name",
                          stdout)
            names = [l[1:-1] for l in n87.split("\r\n") if l.startswith("[QDV")]
            # Six sizes, every stocked one whatever its size, in ascending area product.
            self.assertEqual(names, ["QDV-R6.3x3.8x2.5-N87", "QDV-R12.5x7.5x5-N87", "QDV-R16x9.6x6.3-N87",
                                     "QDV-R20x10x7-N87", "QDV-R33x21x11-N87", "QDV-R102x65.8x15-N87"])
            self.assertIn("[QDV-R12.5x7.5x5-N87]\r\nOD=12.5\r\nID=7.5\r\nOH=5\r\nle=30.09\r\nAe=12.23\r\n"
                          "OD0=12.5\r\nID0=7.5\r\nH0=5\r\n; Заказной номер TDK: L0044, A0044\r\n", n87)
            self.assertNotIn("N87: stocked ring sizes", stdout)

            n97 = read_db(os.path.join(out, "TDK N97 rings.txt"))
            self.assertIn("TDK N97: stocked ring sizes: 1; 4 standard ring sizes of TDK (9.5 to 65 mm) added",
                          stdout)
            names = [l[1:-1] for l in n97.split("\r\n") if l.startswith("[QDV")]
            self.assertEqual(names, ["QDV-R12.5x7.5x5-N97", "QDV-R16x9.6x6.3-N97", "QDV-R20x10x7-N97",
                                     "QDV-R25.3x14.8x10-N97", "QDV-R33x21x11-N97"])
            self.assertIn("[QDV-R25.3x14.8x10-N97]", n97)
            self.assertIn("H0=10\r\n; Заказной номер TDK: N97-1\r\n", n97)
            self.assertEqual(n97.count("; Типоразмер из ряда колец TDK; заказной номер в этом материале не указан."), 4)

            with open(os.path.join(out, "Cores series.txt"), "rb") as f:
                self.assertEqual(f.read(), b"series1=QDVN-TH cores\r\nseries2=QDVB-TH cores\r\n"
                                           b"series3=TDK N87 rings\r\nseries4=TDK N97 rings\r\n")


class UsersOwnMaterial(unittest.TestCase):
    def test_example_reads_back_through_the_program(self):
        calc = os.environ.get("KOLVAR_CALC")
        if not calc:
            self.skipTest("KOLVAR_CALC not set")
        with tempfile.TemporaryDirectory() as out:
            code, stdout, stderr = run_tool("--user", os.path.join(DATA, "tools", "example_material.json"),
                                            "--out", out, "--calc", calc)
            self.assertEqual(code, 0, stdout + stderr)
            self.assertIn("check Own M1 rings: status 0 on QDV-R", stdout)
            self.assertNotIn("message", stdout)
            with open(os.path.join(out, "Own M1 rings.txt"), "rb") as f:
                data = f.read()
            self.assertLess(len(data), 100_000)
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
            self.assertIn("; Заказной номер Own: R16-M1", data.decode("cp1251"))


if __name__ == "__main__":
    unittest.main(verbosity=1)
