#!/usr/bin/env python3
"""Makes core series databases of KolvarQDV from public magnetic-material data.

    python3 data/tools/import_catalogue.py                 the shipped series
    python3 data/tools/import_catalogue.py --temperature 80
    python3 data/tools/import_catalogue.py --user my_material.json --out DIR

Without --user the script reads the MAS cut in data/sources/mas/ (one series
per power ferrite, its stocked rings filled up with standard sizes where the
stock is short) and writes the series databases and "Cores series.txt" into
data/ (or --out). With --user it reads one material of the user's own with
its ring sizes and writes that one series database. Every file is written in
Windows-1251 with CR LF line ends; a rerun on the same input gives the same
bytes. Each figure is checked for plausibility first; a faulty figure is
repaired by a stated rule or its material skipped, and the script prints
what it did. data/README.md explains every rule.
"""
import argparse
import json
import math
import os
import sys
import tempfile
import unicodedata

TOOLS = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(TOOLS, ".."))
SOURCE = os.path.join(DATA, "sources", "mas")

MAX_INPUT_BYTES = 4_000_000   # no input file is read beyond this size
MAX_DATABASE_BYTES = 100_000  # the program reads a series database below this size
MAX_CORES = 100
MAX_GRID = 19
CELL_RANGE = (0.001, 1e6)  # W/kg: a loss cell of a ferrite, above 0 when printed to three digits

# Grid of the loss table: the frequencies (kHz) and peak flux densities (mT)
# kept where the material's data hold them.
GRID_F_KHZ = [25, 50, 75, 100, 150, 200, 300, 400, 500]
GRID_B_MT = [25, 50, 75, 100, 150, 200, 250, 300]

# Usable unipolar swing at the series' highest temperature tmax:
# dB = (1 - DB_MARGIN) * Bknee(tmax) - Br(tmax), rounded down to DB_STEP tesla.
# Bknee is the flux density at the knee of the loop: the data's saturation
# figure where it is measured at no more than KNEE_FIELD_MAX, else the
# saturation (measured at about 1200 A/m) times KNEE_RATIO, the ratio of
# TDK N87's 320 mT at 250 A/m to its 389.8 mT at 1210 A/m, both at 100 degC.
KNEE_FIELD_MAX = 400.0  # A/m
KNEE_RATIO = 0.82
# A remanence above this share of the saturation at its temperature is not
# plausible for a MnZn power ferrite (their loops give 0.15 to 0.35 at
# 100 degC); it is taken as this bound, the upper end, the safe side.
REMANENCE_RATIO = 0.36
REMANENCE_HOT = 80.0  # degC: the cold loop is squarer, its remanence checked only against saturation
# to DB_STEP tesla.
DB_MARGIN = 0.05
DB_STEP = 0.01
DB_MIN = 0.05  # a material with a smaller usable swing is skipped

# Highest temperature: the Curie temperature less TMAX_MARGIN, at most TMAX_CAP.
TMAX_MARGIN = 50
TMAX_CAP = 130

# Plausibility bounds of the figures used.
DENSITY_RANGE = (4000, 5500)       # kg/m^3, MnZn ferrite
CURIE_RANGE = (150, 400)           # degC: a power ferrite, tmax (Curie - 50) at least 100 degC
ALPHA_RANGE = (0.5, 3.5)           # Steinmetz frequency exponent
BETA_RANGE = (1.5, 3.5)            # Steinmetz flux-density exponent
MU_RANGE = (100, 20000)            # initial permeability
COMPLEX_MU_AGREEMENT = 0.30        # complex real part vs initial at 25 degC

# Rings: fill-up when a material has fewer stocked rings than this, with the
# maker's standard sizes of this outer-diameter span (mm).
MIN_STOCKED = 6
FILL_OD_MM = (9.5, 65.0)

# Texts a core name must not contain: a core starts at "QDV" and ends at
# "]"; the core's keys are searched from its name on, so no key text of the
# database may be found inside the name itself.
NAME_FORBIDDEN = ["/", "\\", "]", "[", "=", ";", "OD", "ID", "OH", "le", "Ae", "H0",
                  "mu", "B_", "F_", "ro", "dB", "tmax"]

# Keys of a saved design and of the state file, in file order. Both store the
# series name on the line before "core" and the core name on the line before
# "F", and every key is found at its first occurrence after the section's
# name, inside values too. A key text inside the series name would be found
# there and read the next line's value; so the series name holds none of the
# keys after "series", and the core name none of the keys after "F" ("F"
# itself may stand in a core name: the next "=" after it is that of the F
# line, so F still reads its own value).
DESIGN_KEYS = ["series", "core", "F", "ki", "Rds", "Unas", "rds", "ko", "j", "Umin", "Unom",
               "Umax", "setevoe", "stab", "U2_1", "U2_2", "U2_3", "I2_1", "I2_2", "I2_3",
               "Ud1", "Ud2", "Ud3", "pri_sec", "stek", "tamax", "tdmax", "Racdc0", "w11",
               "d11", "d21", "d22", "d23", "d31", "n11", "n21", "n22", "n23"]
SERIES_NAME_FORBIDDEN = DESIGN_KEYS[1:]
CORE_NAME_FORBIDDEN_IN_DESIGN = DESIGN_KEYS[3:]


class Report:
    """Collects what the script did with each implausible figure."""

    def __init__(self):
        self.lines = []

    def say(self, material, text):
        self.lines.append(f"{material}: {text}")


def read_bounded(path):
    if not os.path.isfile(path):
        raise SystemExit(f"{path}: not a regular file, not read")
    with open(path, "rb") as f:
        data = f.read(MAX_INPUT_BYTES + 1)
    if len(data) > MAX_INPUT_BYTES:
        raise SystemExit(f"{path}: larger than {MAX_INPUT_BYTES} bytes, not read")
    return data.decode("utf-8")


def read_ndjson(path):
    return [json.loads(line) for line in read_bounded(path).splitlines() if line.strip()]


# ---------------------------------------------------------------- numbers

def sig3(x):
    """Rounds to three significant digits and prints without exponent."""
    digits = 2 - int(math.floor(math.log10(abs(x))))
    v = round(x, digits)
    return f"{v:.{max(digits, 0)}f}"


def mm(x):
    """A length in mm printed with at most two decimals, no trailing zeros."""
    return f"{x:.2f}".rstrip("0").rstrip(".")


def iec_toroid(od, id_, h):
    """IEC 60205 effective path length and cross-section of a rectangular ring."""
    r1, r2 = id_ / 2.0, od / 2.0
    ln = math.log(r2 / r1)
    c1 = 1.0 / r1 - 1.0 / r2
    return 2.0 * math.pi * ln / c1, h * ln * ln / c1


def linear_over(points, x, extrapolate):
    """Value at x of the broken line through (x, y) points sorted by x.
    Outside the points: the end value, or the end segment extended when
    `extrapolate` (and there are two points)."""
    if len(points) == 1:
        return points[0][1]
    if x <= points[0][0] or x >= points[-1][0]:
        (x0, y0), (x1, y1) = (points[0], points[1]) if x <= points[0][0] else (points[-2], points[-1])
        if not extrapolate:
            return y0 if x <= points[0][0] else y1
        return y0 + (x - x0) * (y1 - y0) / (x1 - x0)
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 <= x <= x1:
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0)
    raise AssertionError(x)


# ---------------------------------------------------------------- material

def is_number(x):
    """A finite JSON number (an integer too large for a double is not one)."""
    if isinstance(x, bool) or not isinstance(x, (int, float)):
        return False
    try:
        return math.isfinite(float(x))
    except OverflowError:
        return False


def has_control(text):
    """True when the text holds a TAB, a line break, a NUL or another control
    character: in a series or core name or a comment it would split the
    line or the name in the program's files."""
    return any(unicodedata.category(ch).startswith("C") for ch in text)


def steinmetz_ranges(m):
    for method in (m.get("volumetricLosses") or {}).get("default") or []:
        if isinstance(method, dict) and method.get("method") == "steinmetz":
            ranges = method.get("ranges")
            return ranges if isinstance(ranges, list) else []
    return []


def temperature_factor(r, t):
    """The Steinmetz range's temperature factor ct2*T^2 - ct1*T + ct0 (1 without it)."""
    if not any(k in r for k in ("ct0", "ct1", "ct2")):
        return 1.0
    return r.get("ct2", 0.0) * t * t - r.get("ct1", 0.0) * t + r.get("ct0", 0.0)


def plausible_ranges(name, m, t, rep):
    """The Steinmetz ranges whose figures are plausible at temperature t."""
    kept = []
    for i, r in enumerate(steinmetz_ranges(m), 1):
        where = f"Steinmetz range {i}"
        if not isinstance(r, dict):
            rep.say(name, f"{where}: not an object, range not used")
            continue
        fields = [r.get(k) for k in ("k", "alpha", "beta", "minimumFrequency", "maximumFrequency")]
        if not all(is_number(x) for x in fields) or not all(
                is_number(r.get(k, 0.0)) for k in ("ct0", "ct1", "ct2")):
            rep.say(name, f"{where}: a coefficient or frequency limit is missing, range not used")
            continue
        if r["minimumFrequency"] >= r["maximumFrequency"]:
            rep.say(name, f"{where}: minimum frequency not below maximum, range not used")
            continue
        if r["k"] <= 0:
            rep.say(name, f"{where}: k = {r['k']:g} is not positive, range not used")
            continue
        if not BETA_RANGE[0] <= r["beta"] <= BETA_RANGE[1]:
            rep.say(name, f"{where}: beta = {r['beta']:g} outside {BETA_RANGE[0]:g}..{BETA_RANGE[1]:g}, "
                          "the loss would not rise with flux density as a ferrite's does; range not used")
            continue
        if not ALPHA_RANGE[0] <= r["alpha"] <= ALPHA_RANGE[1]:
            rep.say(name, f"{where}: alpha = {r['alpha']:g} outside {ALPHA_RANGE[0]:g}..{ALPHA_RANGE[1]:g}, "
                          "the loss would not rise with frequency as a ferrite's does; range not used")
            continue
        if temperature_factor(r, t) <= 0:
            rep.say(name, f"{where}: temperature factor {temperature_factor(r, t):g} at {t:g} degC "
                          "is not positive, range not used")
            continue
        kept.append(r)
    return kept


def range_for(ranges, f_hz):
    """The range that holds f ([minimum, maximum)); of two, the higher minimum."""
    holding = [r for r in ranges if r["minimumFrequency"] <= f_hz < r["maximumFrequency"]]
    return max(holding, key=lambda r: r["minimumFrequency"]) if holding else None


def pv(r, f_hz, b_t, t):
    """Volume loss in W/m^3 of Steinmetz range r at f (Hz), peak B (T), T (degC)."""
    return r["k"] * f_hz ** r["alpha"] * b_t ** r["beta"] * temperature_factor(r, t)


def pv_safe(r, f_hz, b_t, t):
    """pv, or infinity where the figures overflow a double."""
    try:
        return float(pv(r, f_hz, b_t, t))
    except (OverflowError, ZeroDivisionError):
        return math.inf


def points_over_temperature(entries, field):
    pts = {}
    for e in entries or []:
        if isinstance(e, dict) and is_number(e.get("temperature")) and is_number(e.get(field)):
            pts.setdefault(e["temperature"], e[field])
    return sorted(pts.items())


def saturation_points(name, m, rep):
    """The saturation figures over temperature, each capped at the figures of
    lower temperatures; None when there are none."""
    pts = points_over_temperature(m.get("saturation"), "magneticFluxDensity")
    if not pts:
        rep.say(name, "saturation flux density missing, material skipped")
        return None
    capped = []
    low = None
    for temp, b in pts:
        if low is not None and b > low:
            rep.say(name, f"saturation {b:g} T at {temp:g} degC is higher than {low:g} T at a lower "
                          f"temperature; taken as {low:g} T (saturation never rises with temperature)")
            b = low
        capped.append((temp, b))
        low = b if low is None else min(low, b)
    return capped


def remanence_at(name, m, t, saturation, rep):
    """Remanence at t (the end value outside the data's temperatures; it
    falls with temperature, so the end value is the safe side). A figure at
    REMANENCE_HOT or hotter above REMANENCE_RATIO of the saturation at its
    own temperature, or a colder one not below the saturation, is not that
    of a power ferrite's loop and is taken as REMANENCE_RATIO of the
    saturation."""
    pts = points_over_temperature(m.get("remanence"), "magneticFluxDensity")
    if not pts:
        rep.say(name, "remanence missing, material skipped")
        return None
    fixed = []
    for temp, b in pts:
        sat = linear_over(saturation, temp, extrapolate=True)
        if b < 0:
            rep.say(name, f"remanence {b:g} T at {temp:g} degC is negative, material skipped")
            return None
        limit = REMANENCE_RATIO if temp >= REMANENCE_HOT else 1.0
        if b >= limit * sat:
            bound = round(REMANENCE_RATIO * sat, 4)
            rep.say(name, f"remanence {b:g} T at {temp:g} degC is " +
                          (f"above {REMANENCE_RATIO:g} of" if limit < 1 else "not below") +
                          f" the saturation {sat:g} T there, not plausible for a power ferrite; taken as {bound:g} T")
            b = bound
        fixed.append((temp, b))
    return linear_over(fixed, t, extrapolate=False)


def knee_ratio(m):
    """1 where every saturation figure of the data is measured at a field
    of at most KNEE_FIELD_MAX (a point near the knee of the loop), else
    KNEE_RATIO (a figure taken deep in the knee, about 1200 A/m)."""
    fields = [e.get("magneticField") for e in m.get("saturation") or [] if isinstance(e, dict)]
    if fields and all(is_number(h) and h <= KNEE_FIELD_MAX for h in fields):
        return 1.0
    return KNEE_RATIO


def initial_mu_at(name, m, t, rep):
    initial = (m.get("permeability") or {}).get("initial")
    if isinstance(initial, dict):
        initial = [initial]
    if not isinstance(initial, list):
        initial = []
    freqs = sorted({e.get("frequency", 0) for e in initial if isinstance(e, dict) and is_number(e.get("value"))
                    and is_number(e.get("frequency", 0))})
    if not freqs:
        rep.say(name, "initial permeability missing, material skipped")
        return None, None
    lowest = [e for e in initial if isinstance(e, dict) and e.get("frequency", 0) == freqs[0]]
    pts = points_over_temperature(lowest, "value")
    if not pts:
        value = next(e["value"] for e in lowest if is_number(e.get("value")))
        rep.say(name, f"initial permeability {value:g} given without temperature; taken at every temperature")
        pts = [(t, value)]
    mu_t = linear_over(pts, t, extrapolate=False)
    mu_25 = linear_over(pts, 25, extrapolate=False)
    if not (MU_RANGE[0] <= mu_t <= MU_RANGE[1] and MU_RANGE[0] <= mu_25 <= MU_RANGE[1]):
        rep.say(name, f"initial permeability {mu_t:g} outside {MU_RANGE[0]}..{MU_RANGE[1]}, material skipped")
        return None, None
    return mu_t, mu_25


def mu_shape(name, m, mu_25, rep):
    """Frequency dependence of the permeability: mu'(f) / mu'(f0) of the complex
    real part (f0 its lowest frequency), or None for a flat permeability."""
    cplx = (m.get("permeability") or {}).get("complex")
    real = cplx.get("real") if isinstance(cplx, dict) else None
    real = sorted((e["frequency"], e["value"]) for e in (real if isinstance(real, list) else [])
                  if isinstance(e, dict) and is_number(e.get("frequency")) and is_number(e.get("value"))
                  and e["value"] > 0)
    if not real:
        return None
    f0, v0 = real[0]
    if abs(v0 - mu_25) > COMPLEX_MU_AGREEMENT * mu_25:
        rep.say(name, f"complex permeability {v0:g} at {f0 / 1000:g} kHz departs from the initial "
                      f"permeability {mu_25:g} at 25 degC by more than {COMPLEX_MU_AGREEMENT:.0%}; "
                      "not used, permeability taken flat over frequency")
        return None
    return [(f, v / v0) for f, v in real]


# ---------------------------------------------------------------- makers' figures

REFERENCE = os.path.join(DATA, "sources", "reference")
MAKER_TOLERANCE = 0.25   # a shipped cell within 25 % of the maker's published figure
MAGNET_TOLERANCE = 0.30  # and within 30 % of a loss fit of the MagNet measurements
# The MagNet fits are checked at their hottest temperature (90 degC) against
# the cells at 100 degC, at 100 kHz and 100 mT: the middle of the measured
# frequencies and within every fit's largest flux density.
MAGNET_CHECK = [(100, 100)]
# Where a material has no maker's figures, a refit to MagNet takes the fit at
# these grid points (kHz x mT), within the measured frequencies and flux densities.
MAGNET_REFIT_GRID = ([50, 75, 100, 150, 200, 300], [50, 100])

# The public coefficient sets that miss the makers' figures, refitted: the
# Steinmetz ranges (by their minimum frequency in Hz; None: every range that
# holds a target) whose k, alpha, beta are fitted to the targets they hold,
# and the targets ("reference": the maker's points and the MagNet check
# points; "magnet": the MagNet fit over MAGNET_REFIT_GRID). data/README.md
# gives the figures before and after.
REFITS = {
    ("TDK", "N87"): ([1, 300000], "reference"),
    ("Ferroxcube", "3C90"): (None, "reference"),
    ("Ferroxcube", "3C94"): ([1], "reference"),
    ("Ferroxcube", "3C96"): ([100000], "reference"),
    ("Ferroxcube", "3F3"): ([1, 100000], "reference"),
    ("Fair-Rite", "77"): (None, "magnet"),
}


def read_tsv(path):
    rows = []
    for line in read_bounded(path).splitlines():
        if line.strip() and not line.startswith("#"):
            rows.append(line.split("\t"))
    return rows


def read_references(folder):
    """The makers' points {(maker, material): [(f kHz, B mT, T, kW/m^3, kind)]}
    and the MagNet fits {(maker, material): [(T, k, alpha, beta, Bmax)]}."""
    points, fits = {}, {}
    for mk, mat, f, b, t, p, kind, *_ in read_tsv(os.path.join(folder, "maker-loss-points.tsv")):
        points.setdefault((mk, mat), []).append((float(f), float(b), float(t), float(p), kind))
    for mk, mat, t, k, a, b, bmax in read_tsv(os.path.join(folder, "magnet-fits.tsv")):
        fits.setdefault((mk, mat), []).append((float(t), float(k), float(a), float(b), float(bmax)))
    for v in fits.values():
        v.sort()
    return points, fits


def magnet_pv(fit, f_khz, b_mt):
    _, k, a, b, _ = fit
    return k * (f_khz * 1000.0) ** a * (b_mt / 1000.0) ** b / 1000.0  # kW/m^3


def check_points(key, references):
    """(what, f kHz, B mT, figure kW/m^3, tolerance) of a material."""
    points, fits = references
    out = [(f"maker {kind}", f, b, p, MAKER_TOLERANCE) for f, b, t, p, kind in points.get(key, [])]
    if key in fits:
        hottest = fits[key][-1]
        out += [(f"MagNet {hottest[0]:g} degC", f, b, magnet_pv(hottest, f, b), MAGNET_TOLERANCE)
                for f, b in MAGNET_CHECK if b / 1000.0 <= hottest[4]]
    return out


def solve(a, y):
    """Least squares of a (rows of coefficients) x = y by the normal equations."""
    n = len(a[0])
    m = [[sum(r[i] * r[j] for r in a) for j in range(n)] + [sum(r[i] * v for r, v in zip(a, y))]
         for i in range(n)]
    for i in range(n):
        piv = max(range(i, n), key=lambda k: abs(m[k][i]))
        m[i], m[piv] = m[piv], m[i]
        if abs(m[i][i]) < 1e-12:
            raise SystemExit("refit: the targets do not determine the coefficients")
        for k in range(n):
            if k != i:
                q = m[k][i] / m[i][i]
                m[k] = [x - q * z for x, z in zip(m[k], m[i])]
    return [m[i][n] / m[i][i] for i in range(n)]


def refit_ranges(m, ranges, refits, t, rep):
    """The ranges with those named in REFITS fitted to their targets: ln Pv =
    ln k + alpha ln f + beta ln B + ln(temperature factor at 100 degC) in the
    least-squares sense over the targets the range holds. k is always fitted;
    alpha where the targets hold two frequencies; beta where they hold two
    flux densities and one more point than the other coefficients need (the
    flux-density exponent of a ferrite changes less over frequency than the
    frequency exponent does, so two points fit k and alpha).
    The temperature factor of the range is kept."""
    name = material_label(m)
    key = ((m.get("manufacturerInfo") or {}).get("name"), m.get("name"))
    if key not in REFITS:
        return ranges
    which, kind = REFITS[key]
    if kind == "reference":
        targets = [(f, b, p) for _, f, b, p, _ in check_points(key, refits)]
    else:
        hottest = refits[1][key][-1]
        targets = [(f, b, magnet_pv(hottest, f, b)) for f in MAGNET_REFIT_GRID[0] for b in MAGNET_REFIT_GRID[1]]
    out = []
    for r in ranges:
        mine = [(f, b, p) for f, b, p in targets if range_for(ranges, f * 1000.0) is r]
        if not mine or (which is not None and r["minimumFrequency"] not in which):
            out.append(r)
            continue
        fs = {f for f, _, _ in mine}
        bs = {b for _, b, _ in mine}
        points = {(f, b) for f, b, _ in mine}
        free = ["k"] + (["alpha"] if len(fs) > 1 else [])
        if len(bs) > 1 and len(points) > len(free):
            free.append("beta")
        factor = temperature_factor(r, 100.0)
        a, y = [], []
        for f, b, p in mine:
            lf, lb = math.log(f * 1000.0), math.log(b / 1000.0)
            row = [1.0] + ([lf] if "alpha" in free else []) + ([lb] if "beta" in free else [])
            rest = math.log(p * 1000.0 / factor)
            if "alpha" not in free:
                rest -= r["alpha"] * lf
            if "beta" not in free:
                rest -= r["beta"] * lb
            a.append(row)
            y.append(rest)
        x = solve(a, y)
        fitted = dict(r)
        fitted["k"] = math.exp(x[0])
        if "alpha" in free:
            fitted["alpha"] = x[1]
        if "beta" in free:
            fitted["beta"] = x[-1]
        rep.say(name, f"Steinmetz range from {r['minimumFrequency'] / 1000:g} kHz refitted to {len(mine)} "
                      f"point{'s' if len(mine) > 1 else ''} "
                      f"{'of the maker and MagNet' if kind == 'reference' else 'of the MagNet fit'}: "
                      f"k {r['k']:.6g} -> {fitted['k']:.6g}, alpha {r['alpha']:.4f} -> {fitted['alpha']:.4f}, "
                      f"beta {r['beta']:.4f} -> {fitted['beta']:.4f}")
        out.append(fitted)
    return out


def table_loss(mat, f, b):
    """The loss in W/kg at f (kHz) and peak B (T) read from the table as the
    program reads it: log-log between the neighbouring rows and columns,
    the end intervals extended."""
    fs = [x for x, _ in mat["rows"]]
    bs = [x / 1000.0 for x in mat["bs"]]
    cells = [[float(c) for c in row] for _, row in mat["rows"]]

    def interval(xs, x):
        for v in range(1, len(xs)):
            if x < xs[v]:
                return max(v - 1, 0)
        return len(xs) - 2

    r = 0 if f < fs[0] else interval(fs, f)
    c = 0 if b < bs[0] else interval(bs, b)

    def at_column(k):
        a = math.log(cells[r + 1][k] / cells[r][k]) / math.log(fs[r + 1] / fs[r])
        return cells[r][k] * (f / fs[r]) ** a

    p0, p1 = at_column(c), at_column(c + 1)
    slope = math.log(p1 / p0) / math.log(bs[c + 1] / bs[c])
    return p0 * (b / bs[c]) ** slope


def accuracy(mat, density, key, references):
    """(what, f, B, figure, shipped, ratio, tolerance, within) of every check
    point of the material, the shipped figure in kW/m^3."""
    out = []
    for what, f, b, figure, tol in check_points(key, references):
        shipped = table_loss(mat, f, b / 1000.0) * density / 1000.0
        ratio = shipped / figure
        out.append((what, f, b, figure, shipped, ratio, tol, abs(ratio - 1.0) <= tol))
    return out


# ---------------------------------------------------------------- temperature

# The companion file "<series>.temp.txt": the loss table at these core
# temperatures (degC), on the grid of the series file.
TEMP_GRID = [25, 40, 60, 80, 100, 120]
# The MagNet fits are measured over these frequencies (kHz); their
# temperature behaviour is taken at the nearest of them outside, and at
# flux densities up to the fit's largest (at least 10 mT).
MAGNET_F_KHZ = (50.0, 500.0)


def magnet_ratio(fits, f_khz, b_mt, t):
    """P(T) / P(90 degC) of the MagNet fits at f, B, ln P linear over T
    between the fits' temperatures (the ends extended to 25 degC and
    held above the hottest, where the fits stop)."""
    f = min(max(f_khz, MAGNET_F_KHZ[0]), MAGNET_F_KHZ[1])
    hottest = fits[-1]
    b = min(max(b_mt, 10.0), hottest[4] * 1000.0)
    pts = [(fit[0], math.log(magnet_pv(fit, f, b))) for fit in fits]
    return math.exp(linear_over(pts, min(t, hottest[0]), extrapolate=False) - pts[-1][1])


def temperature_tables(mat, key, references, rep, name):
    """{T: rows of cells (W/kg)} over TEMP_GRID, and the lines that say how
    each temperature's behaviour was found. The 100 degC table is the
    series' own (written at 100 degC); another temperature scales each cell
    by the range's temperature factor ct(T) / ct(100); where MagNet fits of
    the material exist, at and below their hottest temperature (90 degC) by
    ct(90) / ct(100) times the fits' P(T) / P(90) at that frequency and flux
    density, which the coefficients' single factor cannot give (the loss
    of a power ferrite rises toward room temperature the more, the lower
    the frequency)."""
    fits = references[1].get(key)
    tables = {}
    for t in TEMP_GRID:
        rows = []
        for (f, cells), r in zip(mat["rows"], mat["row_range"]):
            base = temperature_factor(r, mat["t"])
            row = []
            for b, c in zip(mat["bs"], cells):
                if fits and t < fits[-1][0]:
                    factor = temperature_factor(r, fits[-1][0]) / base * magnet_ratio(fits, f, b, t)
                else:
                    factor = temperature_factor(r, t) / base
                if not (factor > 0 and math.isfinite(factor)):
                    break
                row.append(sig3(float(c) * factor))
            else:
                rows.append(row)
                continue
            break
        if len(rows) != len(mat["rows"]):
            rep.say(name, f"temperature factor not positive at {t} degC; that temperature left out of "
                          "the temperature data")
            continue
        tables[t] = rows
    return tables


def check_temperature(mat, key, references, rep, name):
    """Prints the coefficients' temperature factor against the MagNet fits'
    change at 100 kHz and 100 mT, P(T) / P(90 degC), for each fit."""
    fits = references[1].get(key)
    if not fits:
        return
    r = next(rr for (f, _), rr in zip(mat["rows"], mat["row_range"]) if f >= 100)
    for fit in fits[:-1]:
        coef = temperature_factor(r, fit[0]) / temperature_factor(r, fits[-1][0])
        rep.say(name, f"temperature {fit[0]:g} degC against 90 degC at 100 kHz, 100 mT: coefficients "
                      f"{coef:.2f}, MagNet {magnet_ratio(fits, 100, 100, fit[0]):.2f} (MagNet taken)")


def temperature_lines(mat, tables, material_name, maker):
    lines = [safe_comment(c) for c in [
        f"Потери феррита {material_name} ({maker}) при разных температурах сердечника, Вт/кг.",
        "Сетка частот и индукций та же, что в файле серии; строка частоты: потери при индукциях",
        "в порядке списка индукций, через пробел.",
    ]] + ["", "[Temperatures]"]
    lines += [f"T{i}={t}" for i, t in enumerate(sorted(tables), 1)]
    lines += ["", "[Flux density]"]
    lines += [f"B{k}={b}" for k, b in enumerate(mat["bs"], 1)]
    lines += ["", "[Frequencies]"]
    lines += [f"F{v}={f}" for v, (f, _) in enumerate(mat["rows"], 1)]
    for t in sorted(tables):
        lines += ["", f"[T_{t}]"]
        lines += [f"F_{f}=" + " ".join(row) for (f, _), row in zip(mat["rows"], tables[t])]
    return lines


def material_label(m):
    maker = (m.get("manufacturerInfo") or {}).get("name") or ""
    return f"{maker} {m.get('name', '')}".strip()


def build_material(m, t, rep, refits=None):
    """Checks and converts a material. Returns None when it is skipped, else a
    dict with ro, dB, tmax, the grid and its loss cells (W/kg) and mu per row."""
    name = material_label(m)
    density = m.get("density")
    if not is_number(density) or not DENSITY_RANGE[0] <= density <= DENSITY_RANGE[1]:
        rep.say(name, f"density {density} kg/m^3 outside {DENSITY_RANGE[0]}..{DENSITY_RANGE[1]}, material skipped")
        return None
    curie = m.get("curieTemperature")
    if not is_number(curie) or not CURIE_RANGE[0] <= curie <= CURIE_RANGE[1]:
        rep.say(name, f"Curie temperature {curie} degC outside {CURIE_RANGE[0]}..{CURIE_RANGE[1]}, material skipped")
        return None
    if t >= curie:
        rep.say(name, f"temperature {t:g} degC not below the Curie temperature {curie:g} degC, material skipped")
        return None
    if not steinmetz_ranges(m):
        rep.say(name, "no Steinmetz loss range, material skipped")
        return None
    ranges = plausible_ranges(name, m, t, rep)
    if refits is not None:
        ranges = refit_ranges(m, ranges, refits, t, rep)
    saturation = saturation_points(name, m, rep)
    if saturation is None:
        return None
    bsat = linear_over(saturation, t, extrapolate=True)
    if not (math.isfinite(bsat) and 0 < bsat < 2):
        rep.say(name, f"saturation {bsat:g} T at {t:g} degC not plausible, material skipped")
        return None
    tmax = min(TMAX_CAP, curie - TMAX_MARGIN)
    br = remanence_at(name, m, tmax, saturation, rep)
    if br is None:
        return None
    bknee = knee_ratio(m) * linear_over(saturation, tmax, extrapolate=True)
    if not (math.isfinite(br) and math.isfinite(bknee)):
        rep.say(name, f"remanence or knee at {tmax:g} degC not plausible, material skipped")
        return None
    mu_t, mu_25 = initial_mu_at(name, m, t, rep)
    if mu_t is None:
        return None
    shape = mu_shape(name, m, mu_25, rep)

    d_b = math.floor(((1 - DB_MARGIN) * bknee - br) / DB_STEP + 1e-9) * DB_STEP
    if d_b < DB_MIN:
        rep.say(name, f"usable swing {d_b:.2f} T below {DB_MIN} T, material skipped")
        return None

    # Frequencies: the grid points a range holds; a gap is a missing range.
    freqs = []
    lo = min((r["minimumFrequency"] for r in ranges), default=0)
    hi = max((r["maximumFrequency"] for r in ranges), default=0)
    for f in GRID_F_KHZ:
        if range_for(ranges, f * 1000.0) is not None:
            freqs.append(f)
        elif lo <= f * 1000.0 < hi:
            rep.say(name, f"no Steinmetz range holds {f} kHz (a missing range); grid frequency left out")
    bs = [b for b in GRID_B_MT if b / 1000.0 <= bsat]
    rows = []
    row_range = []
    for f in freqs:
        r = range_for(ranges, f * 1000.0)
        values = [pv_safe(r, f * 1000.0, b / 1000.0, t) / density for b in bs]
        if not all(CELL_RANGE[0] <= v <= CELL_RANGE[1] for v in values):
            rep.say(name, f"loss at {f} kHz outside {CELL_RANGE[0]:g} to {CELL_RANGE[1]:g} W/kg; "
                          "grid frequency left out")
            continue
        cells = [sig3(v) for v in values]
        if any(float(c) <= float(p) for c, p in zip(cells[1:], cells)):
            rep.say(name, f"loss at {f} kHz does not rise with flux density; grid frequency left out")
            continue
        def above(a, b):
            return all(float(x) > float(y) for x, y in zip(a, b))

        if rows and not above(cells, rows[-1][1]):
            # The ranges disagree at their border. A range is fitted over its
            # own span and the lower one's top row is its extrapolation toward
            # its limit: where the new range's first row rises above the row
            # before that, the lower range's top row is the one left out.
            if row_range[-1] is not r and (len(rows) < 2 or above(cells, rows[-2][1])):
                rep.say(name, f"loss at {rows[-1][0]} kHz (top of a range) not below the loss at {f} kHz "
                              "where the next range starts (the ranges disagree at their border); "
                              f"grid frequency {rows[-1][0]} kHz left out")
                rows.pop()
                row_range.pop()
            else:
                rep.say(name, f"loss at {f} kHz not above the loss at {rows[-1][0]} kHz at every flux density "
                              "(the ranges disagree at their border); grid frequency left out")
                continue
        rows.append((f, cells))
        row_range.append(r)
    if len(rows) < 2 or len(bs) < 2:
        rep.say(name, "fewer than two frequencies or flux densities with data, material skipped")
        return None
    mus = []
    for f, _ in rows:
        # The magnetising current of a cold core: the permeability at 25 degC
        # (lower than near 100 degC, where a power ferrite has its maximum),
        # so the primary inductance is not overstated.
        ratio = 1.0 if shape is None else linear_over(shape, f * 1000.0, extrapolate=False)
        mu = mu_25 * ratio
        if not (math.isfinite(mu) and MU_RANGE[0] <= round(mu) <= MU_RANGE[1]):
            rep.say(name, f"permeability {mu:g} at {f} kHz outside {MU_RANGE[0]}..{MU_RANGE[1]}, material skipped")
            return None
        mus.append(round(mu))
    return {
        "name": name, "ro": f"{density / 1000:g}", "dB": f"{d_b:.2f}", "tmax": f"{tmax:g}",
        "bsat": bsat, "br": br, "curie": curie, "bs": bs, "rows": rows, "mu": mus,
        "row_range": row_range, "t": t,
    }


# ---------------------------------------------------------------- rings

def read_corrections(folder):
    """{shape name: {dimension: metres}} of shape-corrections.tsv."""
    out = {}
    for shape, dim, value, *_ in read_tsv(os.path.join(folder, "shape-corrections.tsv")):
        out.setdefault(shape, {})[dim] = float(value) / 1000.0
    return out


def read_coatings(folder):
    """{(maker, coating kind): (tolerance, coating mm)} of coating.tsv."""
    return {(mk, kind): (float(tol), float(c))
            for mk, kind, tol, c, *_ in read_tsv(os.path.join(folder, "coating.tsv"))}


def coating_kind(item):
    """The coating of a stocked ring as its name states it ("T 16/9.6/6.3 -
    epoxy coated - N87 - Ungapped"), or None when uncoated."""
    parts = (item.get("name") or "").split(" - ")
    return parts[1] if len(parts) >= 4 and parts[1].endswith("coated") else None


def coated(sizes, allowance):
    """The sizes over the coating: the drawing limits, nominal widened by
    the tolerance and the coating on each face (outer diameter and height
    the largest, inner diameter the smallest), to 0.01 mm."""
    if allowance is None:
        return sizes
    tol, c = allowance
    od, id_, h = sizes
    return (round(od * (1 + tol) + 2 * c, 2), round(id_ * (1 - tol) - 2 * c, 2), round(h * (1 + tol) + 2 * c, 2))


NAME_SIZE_AGREEMENT = 0.025  # a shape record within 2.5 % of the sizes its name states


def shape_index(shapes, corrections=None, rep=None):
    index = {}
    for s in shapes:
        fix = (corrections or {}).get(s.get("name"))
        if fix:
            s = json.loads(json.dumps(s))
            for dim, value in fix.items():
                if rep is not None:
                    rep.say("shapes", f"{s['name']}: {dim} {s['dimensions'][dim]['nominal'] * 1000:g} mm "
                                      f"corrected to {value * 1000:g} mm (shape-corrections.tsv)")
                s["dimensions"][dim]["nominal"] = value
        for n in [s.get("name")] + list(s.get("aliases") or []):
            if n:
                index.setdefault(n, s)
    return index


def shape_mm(shape):
    d = shape.get("dimensions") or {}
    try:
        return tuple(round(d[k]["nominal"] * 1000.0, 2) for k in ("A", "B", "C"))
    except (KeyError, TypeError):
        return None


def sizes_from_shape_name(shape_name):
    """'T 22.1/13.7/6.35' -> (22.1, 13.7, 6.35) mm, or None."""
    try:
        parts = shape_name.split(" ", 1)[1].split("/")
        sizes = tuple(round(float(p), 2) for p in parts)
        return sizes if len(sizes) == 3 else None
    except (IndexError, ValueError):
        return None


RING_MM_RANGE = (0.5, 1000.0)  # no ferrite ring is smaller or larger


def ring_ok(sizes):
    """Sizes of a usable ring: numbers from 0.5 to 1000 mm, the outer
    diameter above the inner, and effective parameters that stay positive
    when written to 0.01."""
    if sizes is None or len(sizes) != 3 or not all(is_number(x) for x in sizes):
        return False
    if not all(RING_MM_RANGE[0] <= x <= RING_MM_RANGE[1] for x in sizes) or not sizes[0] > sizes[1]:
        return False
    le, ae = iec_toroid(*(float(x) for x in sizes))
    return math.isfinite(le) and math.isfinite(ae) and round(le, 2) > 0 and round(ae, 2) > 0


def material_rings(m, stock, index, coatings, rep):
    """The rings of a material: its stocked rings (with their part references),
    filled up with the maker's other stocked sizes when fewer than MIN_STOCKED."""
    name = material_label(m)
    maker = (m.get("manufacturerInfo") or {}).get("name")

    def sizes_of(item):
        fd = item["functionalDescription"]
        shape = index.get(fd.get("shape"))
        sizes = shape_mm(shape) if shape else None
        if sizes is None:
            sizes = sizes_from_shape_name(fd.get("shape") or "")
            rep.say(name, f"shape {fd.get('shape')} not among the standard shapes; sizes read from its name")
        if not ring_ok(sizes):
            rep.say(name, f"shape {fd.get('shape')} has no usable sizes, ring left out")
            return None
        return sizes

    def coat(sizes, item):
        kind = coating_kind(item)
        allowance = coatings.get((maker, kind)) if kind else None
        if kind and allowance is None:
            rep.say(name, f"no coating allowance for {maker} {kind}; nominal sizes taken")
        old = coats.get(sizes)
        if old is None or (allowance is not None and allowance[1] > old[1]):
            coats[sizes] = allowance

    def check_name(item, sizes):
        named = sizes_from_shape_name(item["functionalDescription"].get("shape") or "")
        if named and any(abs(a - b) > NAME_SIZE_AGREEMENT * b for a, b in zip(sizes, named)):
            rep.say(name, f"shape {item['functionalDescription'].get('shape')}: record {sizes} mm departs "
                          f"from the sizes of its name by more than {NAME_SIZE_AGREEMENT:.1%}; record taken")

    rings = {}
    coats = {}
    for item in stock:
        fd = item.get("functionalDescription") or {}
        if (item.get("manufacturerInfo") or {}).get("name") != maker or fd.get("material") != m.get("name"):
            continue
        if fd.get("gapping"):
            continue
        sizes = sizes_of(item)
        if sizes is None:
            continue
        check_name(item, sizes)
        coat(sizes, item)
        ref = (item.get("manufacturerInfo") or {}).get("reference") or ""
        rings.setdefault(sizes, [])
        if ref and ref not in rings[sizes]:
            rings[sizes].append(ref)
    if len(rings) < MIN_STOCKED:
        added = 0
        for item in stock:
            fd = item.get("functionalDescription") or {}
            if (item.get("manufacturerInfo") or {}).get("name") != maker or fd.get("gapping"):
                continue
            shape = index.get(fd.get("shape"))
            sizes = shape_mm(shape) if shape else sizes_from_shape_name(fd.get("shape") or "")
            if not ring_ok(sizes) or not FILL_OD_MM[0] <= sizes[0] <= FILL_OD_MM[1]:
                continue
            if sizes in rings:
                if rings[sizes] is None:
                    coat(sizes, item)
                continue
            rings[sizes] = None  # a standard size, no part reference in this material
            check_name(item, sizes)
            coat(sizes, item)
            added += 1
        rep.say(name, f"stocked ring sizes: {len(rings) - added}; {added} standard ring sizes of {maker} "
                      f"({FILL_OD_MM[0]:g} to {FILL_OD_MM[1]:g} mm) added")
    return rings, coats


def core_name(sizes, material):
    od, id_, h = sizes
    return f"QDV-R{mm(od)}x{mm(id_)}x{mm(h)}-{material}"


def check_core_names(names):
    for n in names:
        for bad in NAME_FORBIDDEN + CORE_NAME_FORBIDDEN_IN_DESIGN:
            if bad in n[3:]:
                raise SystemExit(f"core name {n} contains {bad!r}")
        if "QDV" in n[3:]:
            raise SystemExit(f"core name {n} contains QDV twice")
    for a in names:
        for b in names:
            if a != b and b.startswith(a):
                raise SystemExit(f"core name {a} is a prefix of {b}")


def safe_comment(text):
    """A comment line the lookups cannot mistake for a core, a section or a key:
    no core start, bracket or "=", and no name of a section that a lookup
    would start from (the header comments stand before the loss tables)."""
    for bad in ("QDV", "[", "]", "=", "\r", "\n", "Flux density", "Frequencies", "F_"):
        if bad in text:
            raise SystemExit(f"comment {text!r} contains {bad!r}")
    return "; " + text


# ---------------------------------------------------------------- database

def database_lines(mat, rings, coats, material_name, maker, temperature, source, rep):
    lines = [f"ro={mat['ro']}", f"dB={mat['dB']}", f"tmax={mat['tmax']}", ""]
    lines += [safe_comment(c) for c in [
        f"Кольцевые сердечники {maker} из феррита {material_name}.",
        f"Потери в Вт/кг при {temperature:g} °С по формуле Штейнмеца {source};",
        "индукция (амплитуда) в мТл, частота в кГц; проницаемость при той же температуре.",
        "Размеры в мм, эффективные длина и сечение рассчитаны по МЭК 60205.",
    ]] + [""]
    lines.append("[Flux density]")
    lines += [f"B{k}={b}" for k, b in enumerate(mat["bs"], 1)]
    lines += ["", "[Frequencies]"]
    lines += [f"F{v}={f}" for v, (f, _) in enumerate(mat["rows"], 1)]
    for (f, cells), mu in zip(mat["rows"], mat["mu"]):
        lines += ["", f"[F_{f}]"]
        lines += [f"B_{b}={c}" for b, c in zip(mat["bs"], cells)]
        lines.append(f"mu={mu}")

    cores = []
    for sizes, refs in rings.items():
        le, ae = iec_toroid(*sizes)
        outline = coated(sizes, coats.get(sizes))
        wa = outline[1] * outline[1] * math.pi * 0.25
        cores.append((round(ae, 2) * wa, sizes, refs, le, ae, outline, coats.get(sizes)))
    cores.sort(key=lambda c: (c[0], c[1]))
    if len(cores) > MAX_CORES:
        rep.say(f"{maker} {material_name}", f"{len(cores)} rings, the {MAX_CORES} smallest kept")
        cores = cores[:MAX_CORES]
    check_core_names([core_name(c[1], material_name) for c in cores])
    for _, sizes, refs, le, ae, outline, allowance in cores:
        od, id_, h = sizes
        if not ring_ok(outline):
            raise SystemExit(f"{maker} {material_name}: ring {sizes} mm over its coating {outline} mm not usable")
        lines += ["", f"[{core_name(sizes, material_name)}]",
                  f"OD={mm(outline[0])}", f"ID={mm(outline[1])}", f"OH={mm(outline[2])}",
                  f"le={le:.2f}", f"Ae={ae:.2f}",
                  f"OD0={mm(od)}", f"ID0={mm(id_)}", f"H0={mm(h)}"]
        if allowance is not None:
            lines.append(safe_comment(f"С покрытием: наружный диаметр, отверстие и высота по пределам чертежа "
                                      f"(допуск {allowance[0] * 100:g} %, покрытие {allowance[1]:g} мм на сторону); "
                                      "номинальные размеры в названии."))
        if refs:
            lines.append(safe_comment(f"Заказной номер {maker}: " + ", ".join(refs)))
        elif refs is None:
            lines.append(safe_comment(f"Типоразмер из ряда колец {maker}; заказной номер в этом материале не указан."))
    return lines, len(cores)


def encode(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp1251", errors="strict")


def write_file(out, name, data):
    """Writes a file through a temporary file in the same folder, flushed to
    the disk and renamed over the old one: a full disk or a failed write
    leaves the old file as it was and ends the script with the reason."""
    if len(data) >= MAX_DATABASE_BYTES:
        raise SystemExit(f"{name}: {len(data)} bytes, the program reads below {MAX_DATABASE_BYTES}")
    path = os.path.join(out, name)
    if os.path.lexists(path) and not os.path.isfile(path):
        raise SystemExit(f"{path}: not a regular file, not replaced")
    tmp = None
    try:
        fd, tmp = tempfile.mkstemp(prefix="." + name + ".", dir=out)
        umask = os.umask(0)
        os.umask(umask)
        os.fchmod(fd, 0o666 & ~umask)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
        tmp = None
    except OSError as e:
        raise SystemExit(f"{path}: not written ({e.strerror or e}); the old file is kept")
    finally:
        if tmp is not None:
            try:
                os.unlink(tmp)
            except OSError:
                pass


def series_name(m):
    """The series name "<maker> <material> rings". "F" is a key of the saved
    design: a maker's name that holds it is written in small letters
    (ferroxcube, fair-rite), a material's F as a small f (3f3)."""
    maker = (m.get("manufacturerInfo") or {}).get("name") or ""
    if "F" in maker:
        maker = maker.lower()
    name = f"{maker} {m.get('name', '')}".strip().replace("F", "f") + " rings"
    if has_control(name):
        raise SystemExit(f"series name {name!r} holds a TAB, a line break or another control character")
    if "/" in name or "\\" in name or ".." in name or "QDV" in name:
        raise SystemExit(f"series name {name!r} cannot name a file")
    for bad in SERIES_NAME_FORBIDDEN:
        if bad in name:
            raise SystemExit(f"series name {name!r} contains {bad!r}, a key of the saved design; "
                             "rename the maker or the material")
    return name


def make_series(m, rings_of, t, source, rep, refits=None, checks=None):
    """(series name, file bytes, core count, temperature file bytes or None)
    of a material, or None when skipped. With `checks` (references, list),
    the accuracy against the makers' figures is appended to the list at
    100 degC."""
    name = series_name(m)
    mat = build_material(m, t, rep, refits)
    if mat is None:
        return None
    got = rings_of(m)
    rings, coats = got if isinstance(got, tuple) else (got, {})
    if len(rings) < 2:
        rep.say(material_label(m), f"{len(rings)} rings, material skipped")
        return None
    maker = (m.get("manufacturerInfo") or {}).get("name") or ""
    if checks is not None and t == 100.0:
        for row in accuracy(mat, m["density"], (maker, m.get("name")), checks[0]):
            checks[1].append((material_label(m),) + row)
    lines, count = database_lines(mat, rings, coats, m.get("name", ""), maker, t, source, rep)
    temp = None
    if t == 100.0:
        references = checks[0] if checks is not None else ({}, {})
        key = (maker, m.get("name"))
        check_temperature(mat, key, references, rep, material_label(m))
        tables = temperature_tables(mat, key, references, rep, material_label(m))
        temp = encode(temperature_lines(mat, tables, m.get("name", ""), maker))
    return name, encode(lines), count, temp


TEMP_SUFFIX = ".temp.txt"  # the companion file of a series: its loss over temperature

# Series that stay first in "Cores series.txt" (the program's default series).
FIXED_SERIES = ["QDVN-TH cores", "QDVB-TH cores"]


def print_accuracy(results):
    """Prints the shipped loss against every maker's figure; True when all
    lie within their tolerance."""
    ok = True
    for label, what, f, b, figure, shipped, ratio, tol, within in results:
        print(f"accuracy {label}: {f:g} kHz {b:g} mT, {what} {figure:.0f} kW/m^3, shipped {shipped:.0f}, "
              f"ratio {ratio:.2f}" + ("" if within else f" OUTSIDE +-{tol:.0%}"))
        ok = ok and within
    return ok


def import_mas(source, out, t, rep, refit=True, reference=REFERENCE):
    materials = read_ndjson(os.path.join(source, "power_ferrite_materials.ndjson"))
    shapes = read_ndjson(os.path.join(source, "toroid_shapes.ndjson"))
    stock = read_ndjson(os.path.join(source, "toroid_stock.ndjson"))
    references = read_references(reference)
    index = shape_index(shapes, read_corrections(reference), rep)
    coatings = read_coatings(reference)
    results = []
    made_all = []
    for m in materials:
        made = make_series(m, lambda mm_: material_rings(mm_, stock, index, coatings, rep), t,
                           "из открытых данных MAS", rep, references if refit else None, (references, results))
        if made is not None:
            made_all.append(made)
    if not print_accuracy(results) and refit:
        for line in rep.lines:
            print(line)
        raise SystemExit("the shipped loss misses a maker's figure beyond its tolerance (above); nothing written")
    written = []
    for name, data, count, temp in made_all:
        write_file(out, name + ".txt", data)
        if temp is not None:
            write_file(out, name + TEMP_SUFFIX, temp)
        written.append((name, count))
    written.sort(key=lambda w: (w[0].lower(), w[0]))
    names = FIXED_SERIES + [n for n, _ in written]
    # The window selects a series in its list by a case-insensitive prefix
    # search for the stored name: no name may begin another.
    for a in names:
        for b in names:
            if a != b and b.lower().startswith(a.lower()):
                raise SystemExit(f"series name {a!r} begins {b!r}; the program could pick the wrong one")
    write_file(out, "Cores series.txt",
               encode([f"series{i}={n}" for i, n in enumerate(names, 1)]))
    return written


def user_rings(u, rep):
    """The user's rings, sizes in mm rounded to 0.01 mm as the file gives them."""
    rings = {}
    for i, ring in enumerate(u.get("rings") or [], 1):
        if not isinstance(ring, dict):
            rep.say(material_label(u), f"ring {i}: not an object, ring left out")
            continue
        sizes = tuple(ring.get(k) for k in ("outerDiameter", "innerDiameter", "height"))
        if not ring_ok(sizes):
            rep.say(material_label(u), f"ring {i}: sizes {sizes} not usable, ring left out")
            continue
        sizes = tuple(round(float(x), 2) for x in sizes)
        if not ring_ok(sizes):
            rep.say(material_label(u), f"ring {i}: sizes {sizes} mm after rounding to 0.01 mm not usable, "
                                       "ring left out")
            continue
        ref = str(ring.get("reference") or "")
        if any(bad in ref for bad in ("QDV", "[", "]", "=", "\r", "\n")):
            rep.say(material_label(u), f"ring {i}: reference {ref!r} holds QDV, a bracket, = or a line "
                                       "break, which the program would read as a core or a key; not written")
            ref = ""
        rings.setdefault(sizes, [])
        if ref and ref not in rings[sizes]:
            rings[sizes].append(ref)
    return rings


class FieldError(Exception):
    """A field of the user's material that cannot be used, with the reason."""

    def __init__(self, field, reason):
        super().__init__(f"{field}: {reason}")


def user_text(u, field, value):
    if not isinstance(value, str) or not value.strip():
        raise FieldError(field, "must be a non-empty text")
    if has_control(value):
        raise FieldError(field, f"{value!r} holds a TAB, a line break or another control character")
    try:
        value.encode("cp1251")
    except UnicodeEncodeError:
        raise FieldError(field, f"{value!r} holds a character outside Windows-1251, the code page "
                                "of the program's files")


def user_list(u, field, item_fields):
    """A list of objects whose named fields, where present, are numbers."""
    value = u.get(field)
    if value is None:
        return
    if not isinstance(value, list):
        raise FieldError(field, "must be a list")
    for i, item in enumerate(value, 1):
        if not isinstance(item, dict):
            raise FieldError(f"{field}[{i}]", "must be an object")
        for key in item_fields:
            if key in item and not is_number(item[key]):
                raise FieldError(f"{field}[{i}].{key}", f"{item[key]!r} is not a finite number")


def check_user_fields(u):
    """Checks the types of every field the script uses, so that a faulty
    value ends in one line naming the field (the plausibility of the
    figures is checked afterwards, as for the public data)."""
    info = u.get("manufacturerInfo")
    if not isinstance(info, dict):
        raise FieldError("manufacturerInfo", "must be an object with the maker's name")
    user_text(u, "manufacturerInfo.name", info.get("name"))
    user_text(u, "name", u.get("name"))
    for key in ("density", "curieTemperature"):
        if not is_number(u.get(key)):
            raise FieldError(key, f"{u.get(key)!r} is not a finite number")
    user_list(u, "saturation", ("temperature", "magneticFluxDensity"))
    user_list(u, "remanence", ("temperature", "magneticFluxDensity"))
    user_list(u, "steinmetz", ("minimumFrequency", "maximumFrequency", "k", "alpha", "beta",
                               "ct0", "ct1", "ct2"))
    user_list(u, "rings", ("outerDiameter", "innerDiameter", "height"))
    for i, ring in enumerate(u.get("rings") or [], 1):
        if "reference" in ring and ring["reference"] is not None:
            user_text(u, f"rings[{i}].reference", ring["reference"])
    perm = u.get("permeability")
    if not isinstance(perm, dict):
        raise FieldError("permeability", "must be an object with the initial permeability")
    initial = perm.get("initial")
    if isinstance(initial, dict):
        initial = [initial]
    if not isinstance(initial, list):
        raise FieldError("permeability.initial", "must be an object or a list of objects")
    user_list({"permeability.initial": initial}, "permeability.initial", ("temperature", "frequency", "value"))
    cplx = perm.get("complex")
    if cplx is not None:
        if not isinstance(cplx, dict):
            raise FieldError("permeability.complex", "must be an object")
        user_list({"permeability.complex.real": cplx.get("real")}, "permeability.complex.real",
                  ("frequency", "value"))
    losses = u.get("volumetricLosses")
    if losses is not None:
        if not isinstance(losses, dict) or not isinstance(losses.get("default"), list):
            raise FieldError("volumetricLosses", "must be an object with a list \"default\"")
        for i, method in enumerate(losses["default"], 1):
            if not isinstance(method, dict):
                raise FieldError(f"volumetricLosses.default[{i}]", "must be an object")
            if method.get("method") == "steinmetz":
                user_list({"ranges": method.get("ranges")}, "ranges",
                          ("minimumFrequency", "maximumFrequency", "k", "alpha", "beta", "ct0", "ct1", "ct2"))


def shipped_series_names():
    """The names of "Cores series.txt" in data/: the shipped series."""
    try:
        with open(os.path.join(DATA, "Cores series.txt"), "rb") as f:
            text = f.read(10_000).decode("cp1251")
    except (OSError, UnicodeDecodeError):
        return list(FIXED_SERIES)
    return [l.split("=", 1)[1].strip() for l in text.split("\r\n") if "=" in l]


def import_user(path, out, t, rep):
    try:
        u = json.loads(read_bounded(path))
    except (ValueError, UnicodeDecodeError, RecursionError) as e:
        raise SystemExit(f"{path}: not a JSON file in UTF-8: {str(e).splitlines()[0] if str(e) else e!r}")
    if not isinstance(u, dict):
        raise SystemExit(f"{path}: the material must be one JSON object")
    try:
        check_user_fields(u)
    except FieldError as e:
        raise SystemExit(f"{path}: {e}")
    if "steinmetz" in u and "volumetricLosses" not in u:
        u["volumetricLosses"] = {"default": [{"method": "steinmetz", "ranges": u["steinmetz"]}]}
    name = series_name(u)
    for shipped in shipped_series_names():
        if shipped.lower() == name.lower():
            raise SystemExit(f"{path}: the series name {name!r} is that of the shipped series {shipped!r} "
                             "(the program finds a series by its name in any letter case); "
                             "rename the maker or the material")
    made = make_series(u, lambda m: user_rings(m, rep), t, "из данных пользователя", rep)
    if made is None:
        return []
    name, data, count, temp = made
    write_file(out, name + ".txt", data)
    if temp is not None:
        write_file(out, name + TEMP_SUFFIX, temp)
    return [(name, count)]


# The check design of --calc: the program's default design, a 53.5 W forward
# converter at 100 kHz (25 V 2 A, 15 V 0.1 A, 10 V 0.2 A from 260 to 330 V).
CHECK_DESIGN = [
    ("F", "100"), ("ki", "0,5"), ("Rds", "3"), ("Unas", "1"), ("rds", "1"), ("ko", "0,35"),
    ("j", "7"), ("Umin", "260"), ("Unom", "290"), ("Umax", "330"), ("setevoe", "0"),
    ("stab", "1"), ("U2_1", "25"), ("U2_2", "15"), ("U2_3", "10"), ("I2_1", "2"),
    ("I2_2", "0,1"), ("I2_3", "0,2"), ("Ud1", "0,6"), ("Ud2", "0,6"), ("Ud3", "0,6"),
    ("pri_sec", "0"), ("stek", "1"), ("tamax", "55"), ("tdmax", "120"), ("Racdc0", "1,1"),
    ("w11", "185"), ("d11", "0,25"), ("d21", "0,5"), ("d22", "0,112"), ("d23", "0,16"),
    ("d31", "0,1"), ("n11", "1"), ("n21", "1"), ("n22", "1"), ("n23", "1"),
]


def check_with_calc(exe, out, names):
    """Reads every written series back through the program (kolvarqdv-calc
    autoselect on the check design, in a folder holding that series and the
    program's default series, which the program loads when it starts).
    Prints the program's messages and the status; returns False when the
    program showed a message for any series."""
    import subprocess
    ok = True
    for name in names:
        with open(os.path.join(out, name + ".txt"), "rb") as f:
            data = f.read(MAX_DATABASE_BYTES)
        first_core = data[data.index(b"[QDV") + 1:data.index(b"]", data.index(b"[QDV"))].decode("cp1251")
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, name + ".txt"), "wb") as f:
                f.write(data)
            default = FIXED_SERIES[0] + ".txt"
            with open(os.path.join(DATA, default), "rb") as src, open(os.path.join(tmp, default), "wb") as f:
                f.write(src.read(MAX_DATABASE_BYTES))
            with open(os.path.join(tmp, "Cores series.txt"), "wb") as f:
                f.write(encode([f"series1={FIXED_SERIES[0]}", f"series2={name}"]))
            entries = [("series", name), ("core", first_core)] + CHECK_DESIGN
            with open(os.path.join(tmp, "check.sav"), "wb") as f:
                f.write(encode(["[INI_DATA]"] + [f"{k}\t= {v}" for k, v in entries]))
            run = subprocess.run([os.path.abspath(exe), "autoselect", "check.sav", "--format", "tsv"], cwd=tmp,
                                 capture_output=True, timeout=60)
        lines = run.stdout.decode("utf-8", errors="replace").splitlines()
        messages = [l.split("\t", 2)[-1] for l in lines if l.startswith("message\t")]
        status = next((l.split("\t")[1] for l in lines if l.startswith("status\t")), "?")
        core = next((l.split("\t")[2] for l in lines if l.startswith("core\t")), "?")
        print(f"check {name}: status {status} on {core}" + (f", exit code {run.returncode}" if run.returncode else ""))
        for m in messages:
            print(f"check {name}: message: {m}")
        ok = ok and run.returncode == 0 and not messages
    return ok


def main(argv=None):
    p = argparse.ArgumentParser(description="Makes KolvarQDV core series from public material data.")
    p.add_argument("--source", default=SOURCE, help="folder of the MAS cut (default data/sources/mas)")
    p.add_argument("--out", default=DATA, help="folder the series are written to (default data/)")
    p.add_argument("--temperature", type=float, default=100.0, help="core temperature in degC (default 100)")
    p.add_argument("--user", help="JSON file of one material of your own with its ring sizes")
    p.add_argument("--reference", default=REFERENCE,
                   help="folder of the makers' loss points and the MagNet fits (default data/sources/reference)")
    p.add_argument("--unfitted", action="store_true",
                   help="the public coefficients as they are, without the refits (to compare; not for shipping)")
    p.add_argument("--calc", help="kolvarqdv-calc of a build: read every written series back through it")
    a = p.parse_args(argv)
    if not -40 <= a.temperature <= 200:
        p.error("--temperature must lie between -40 and 200 degC")
    try:
        os.makedirs(a.out, exist_ok=True)
    except OSError as e:
        raise SystemExit(f"{a.out}: the folder cannot be made ({e.strerror or e})")
    rep = Report()
    if a.user:
        try:
            written = import_user(a.user, a.out, a.temperature, rep)
        except SystemExit:
            raise
        except OSError as e:
            raise SystemExit(f"{a.user}: {e.strerror or e}")
        except Exception as e:  # any figure the checks above let through: one line, never a traceback
            raise SystemExit(f"{a.user}: a figure cannot be converted ({type(e).__name__}: "
                             f"{' '.join(str(e).split())[:200]})")
    else:
        if a.unfitted and os.path.abspath(a.out) == DATA:
            p.error("--unfitted writes only into another folder (--out)")
        written = import_mas(a.source, a.out, a.temperature, rep, refit=not a.unfitted, reference=a.reference)
    for line in rep.lines:
        print(line)
    for name, count in written:
        print(f"wrote {name}.txt: {count} cores")
    if a.user and written:
        print(f'add "seriesN={written[0][0]}" to "Cores series.txt" to list it')
    if not written:
        return 1
    if a.calc and not check_with_calc(a.calc, a.out, [n for n, _ in written]):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
