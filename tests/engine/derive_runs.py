#!/usr/bin/env python3
"""Independent derivation of the expected figures of test_runs.

A second, plain model of the transformer calculation, written from the
physics of the design rules (standard wires, Steinmetz-type loss grid,
layer-by-layer toroid winding, automatic and optimisation runs) and not from
the C++ engine. It runs the cases of tests/presentation/RunReplayTest.cpp on the same fixture series
and writes what every case must show to
tests/fixtures/engine/runs_expected.inc:

  {"case", kind, id, "field", "text", value, tolerance},

kinds: 'R' result text of control id, 'T' tooltip of tool id, 'I' input
text of field, 'S' status of the automatic run, 'M' message number id
(text), 'N' number of messages, 'P' spin id at position value, 'V' value of
a result (field) with a tolerance, 'W' number of WriteControls calls, 'D'
whether the limit warnings were drawn (value 1/0) and, 'E' the value of
tdmax that they compare with.

Printed texts use the same printf formats as the window, so they are
compared exactly; values are checked to a relative 1e-9, which covers the
order of floating-point operations while catching any wrong formula.

Run: python3 tests/engine/derive_runs.py  (from the project root).
"""

import math
import os

PI = 3.141592653589793
MU0 = 1.2566370614359173e-06

# ---------------------------------------------------------------- wires
BARE = [0.063, 0.071, 0.08, 0.09, 0.1, 0.112, 0.125, 0.14, 0.15, 0.16, 0.17, 0.18, 0.19, 0.2,
        0.21, 0.224, 0.236, 0.25, 0.265, 0.28, 0.3, 0.315, 0.335, 0.355, 0.38, 0.4, 0.425, 0.45,
        0.475, 0.5, 0.53, 0.56, 0.6, 0.63, 0.67, 0.71, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0, 1.06,
        1.12, 1.18, 1.25, 1.32, 1.4, 1.5]
INS = [0.085, 0.095, 0.105, 0.117, 0.129, 0.143, 0.159, 0.176, 0.19, 0.199, 0.21, 0.222, 0.234,
       0.245, 0.258, 0.272, 0.285, 0.301, 0.319, 0.334, 0.355, 0.371, 0.393, 0.414, 0.441,
       0.462, 0.489, 0.516, 0.543, 0.569, 0.601, 0.632, 0.676, 0.706, 0.749, 0.79, 0.832, 0.885,
       0.937, 0.99, 1.041, 1.093, 1.155, 1.217, 1.279, 1.351, 1.423, 1.506, 1.608]
AREA = [PI / 4 * d * d for d in BARE]


def snap(d):
    i = 0
    if d > 0.063:
        while BARE[i] < d:
            i += 1
    return i


def skin(F):
    return 2.0871 / math.sqrt(F)


def kac_of(d, delta):
    if 2 * delta < d:
        return d * d / (4 * (delta * d - delta * delta))
    return 1.0


def eff_area(d, delta):
    if 2 * delta < d:
        return PI * (delta * d - delta * delta)
    return PI * d * d / 4


def max_diam(R, delta):
    return 2 * R * delta * (1 + math.sqrt(1 - 1 / R))


def parallel(A, Aeff):
    return int(A / Aeff + 1) if A > Aeff else 1


def choose(a, delta):
    for i in range(49):
        if AREA[i] / kac_of(BARE[i], delta) >= a:
            return i
    return 48


def fmt_d(d):
    return ('%.3f' % d).rstrip('0').rstrip('.')


# ---------------------------------------------------------------- fixture series
# Loss grid (W/kg) over F = 50, 100, 200 kHz and B = 0.05..0.2 T.
FREQ = [50.0, 100.0, 200.0]
FLUX = [0.05, 0.1, 0.15, 0.2]
LOSS = [[6.0, 30.0, 80.0, 160.0],
        [15.0, 75.0, 200.0, 400.0],
        [40.0, 200.0, 530.0, 1060.0]]
MU = [2000.0, 1900.0, 1700.0]
RO, DB, TMAX = 4.8, 0.25, 125.0

CORES = [
    # name, OD0, ID0, H0, OD, ID, OH, le, Ae
    ("QDV-16-T", "16", "9.6", "8", 16.0, 9.6, 8.0, 38.5, 24.5),
    ("QDV-10-T", "10", "4", "4", 10.0, 4.0, 4.0, 20.0, 11.5),
    ("QDV-20-T", "20", "12", "10", 20.0, 12.0, 10.0, 60.0, 40.0),
]


class Series:
    def __init__(self, loss=None):
        self.F = FREQ
        self.B = FLUX
        self.loss = [row[:] for row in (loss or LOSS)]  # loss[v][k], 0-based rows/cols
        self.mu = MU

    def rows(self, F):
        # interval index r (0-based lower row)
        if F < self.F[0]:
            return 0
        n = len(self.F)
        for v in range(1, n):
            if F < self.F[v]:
                return v - 1
        return n - 2

    def cols(self, B):
        if B < self.B[0]:
            return 0
        n = len(self.B)
        for k in range(1, n):
            if B < self.B[k]:
                return k - 1
        return n - 2

    def P(self, r, k, F):
        a = math.log(self.loss[r + 1][k] / self.loss[r][k]) / math.log(self.F[r + 1] / self.F[r])
        return self.loss[r][k] * (F / self.F[r]) ** a

    def mu_at(self, F):
        r = self.rows(F)
        s = (self.mu[r] - self.mu[r + 1]) / math.log(self.F[r] / self.F[r + 1])
        return self.mu[r] + s * (math.log(F) - math.log(self.F[r]))

    def core_loss(self, F, B, Ve):
        r, c = self.rows(F), self.cols(B)
        for v in (r, r + 1):
            for k in (c, c + 1):
                if self.loss[v][k] == 0:
                    return None
        Pc, Pc1 = self.P(r, c, F), self.P(r, c + 1, F)
        b = math.log(Pc1 / Pc) / math.log(self.B[c + 1] / self.B[c])
        pFe = Pc * (B / self.B[c]) ** b
        return pFe, pFe * Ve * RO / 1000000

    def swing_for_loss(self, F, p):
        r = self.rows(F)
        n = len(self.B)
        # k, 1-based column as in the grid description
        if p < self.loss[r][0]:
            k = 1
        else:
            k = n
            for kk in range(2, n + 1):
                if p < self.loss[r][kk - 1]:
                    k = kk
                    break
        while k > 1 and self.loss[r + 1][k - 1] == 0:
            k -= 1
        c = k - 1
        if c == 0:
            c = 1
        try:
            while True:
                ci = c - 1
                Pc, Pc1 = self.P(r, ci, F), self.P(r, ci + 1, F)
                b = math.log(Pc1 / Pc) / math.log(self.B[ci + 1] / self.B[ci])
                B = self.B[ci] * (p / Pc) ** (1 / b)
                if B < self.B[ci] and c > 1:
                    c -= 1
                    continue
                break
            sw = 2 * B
        except (ValueError, ZeroDivisionError):
            sw = DB  # cells without data: the material's swing
        return DB if sw > DB else sw


# ---------------------------------------------------------------- window model
RESULT_IDS = list(range(1041, 1113))
PASS_EMPTY = (list(range(1043, 1061)) + list(range(1062, 1068)) + list(range(1069, 1082)) +
              list(range(1083, 1090)) + list(range(1091, 1098)) + [1108, 1111, 1112])


class Stop(Exception):
    pass


class Model:
    def __init__(self, inputs, series, core):
        self.i = dict(inputs)       # texts
        self.s = series
        self.core = CORES[core]
        self.text = {k: "" for k in RESULT_IDS}
        self.tip = {}
        self.msgs = []
        self.spins = {}
        self.writes = 0
        self.drawn = None
        self.status = None

    # conversion by the comma rule
    def real(self, key, comma=True):
        t = self.i[key]
        if comma:
            t = t.replace(',', '.')
            self.i[key] = t
        return atof(t)

    def convert(self, opt):
        g = {}
        for k in ["F", "ki", "Rds", "Unas", "ko", "j", "Ud1", "Ud2", "Ud3", "Umin", "Unom", "Umax",
                  "U2_1", "U2_2", "U2_3", "I2_1", "I2_2", "I2_3", "d31", "tamax", "tdmax",
                  "Racdc0"]:
            g[k] = self.real(k)
        if g["Racdc0"] < 1:
            g["Racdc0"] = 1.0
            self.i["Racdc0"] = "1"
        if self.i["stek"] == "":
            self.i["stek"] = "1"
        g["stek"] = atoi(self.i["stek"])
        if opt:
            for k in ["d11", "d21", "d22", "d23"]:
                g[k] = self.real(k)
            g["w11"] = self.real("w11", comma=False)
            for k in ["n11", "n21", "n22", "n23"]:
                g[k] = atoi(self.i[k])
        self.v = g

    def msg(self, t):
        self.msgs.append(t)

    # -------------------------------------------------- shared steps
    def stack(self):
        name, OD0, ID0, H0, OD, ID, OH, le, Ae = self.core
        st = self.v["stek"]
        self.i["core"] = name
        self.OD, self.ID, self.H = OD, ID, OH * st
        self.Aest, self.Wa, self.le = Ae * st, ID * ID * PI / 4, le
        self.Ve = le * Ae * st
        self.text[1041] = "%d шт. %s (%s-%s-%s)" % (st, name, OD0, ID0, H0)
        self.text[1042] = "%.1f x %.1f x %.1f" % (self.OD, self.ID, self.H)

    def demag_snap(self):
        v = self.v
        self.text[1052] = ""
        self.iw31 = 0
        if v["d31"] == 0:
            self.Aw31 = 0.0
            return
        if v["d31"] > 1.5:
            v["d31"] = 1.5
        self.iw31 = snap(v["d31"])
        if BARE[self.iw31] != v["d31"]:
            self.msg("Указанный диаметр обмотки размагничивания %.3f заменен на ближайший "
                     "стандартный диаметр %.3f" % (v["d31"], BARE[self.iw31]))
        v["d31"] = BARE[self.iw31]
        self.Aw31 = AREA[self.iw31]
        self.i["d31"] = fmt_d(v["d31"])

    def demag_check(self, w1):
        v = self.v
        if v["d31"] == 0:
            return
        d = math.sqrt(4 * self.Imag * math.sqrt(self.kiUnom / 3) / (PI * v["j"]))
        if d > v["d31"]:
            d = min(d, 1.5)
            self.iw31 = snap(d)
            v["d31"] = BARE[self.iw31]
            self.Aw31 = AREA[self.iw31]
            self.i["d31"] = fmt_d(v["d31"])
        self.text[1052] = self.i["d31"]
        self.Acu[4] = self.Aw31 * w1

    def amp_tips(self, amps):
        for lvl, (tool, stem) in enumerate([(1057, "Минимальная"), (1092, "Номинальная"),
                                            (1062, "Максимальная")]):
            self.tip[tool] = (stem + " амплитуда вторичных обмоток, Вольт\n1. " + amps[0][lvl] +
                              "    2. " + amps[1][lvl] + "    3. " + amps[2][lvl])

    def duty_tip(self):
        self.tip[1051] = ("Коэффициент заполнения импульса\nПитание    мин.        ном.       "
                          "макс.\n               " + "%.5f" % self.kiUmin + "  " +
                          "%.5f" % self.kiUnom + "  " + "%.5f" % self.kiUmax)

    # -------------------------------------------------- winding layout
    def layout(self, w1, n1, w2, n2, iw1, iw2, kac1, kac2, irms1, irms2, Pfe):
        v = self.v
        present = [v["U2_1"] != 0, v["U2_2"] != 0, v["U2_3"] != 0]
        # windings: ('p', None) primary, ('o', k) output, ('d', None) demag
        order = ([('p', 0)] + [('o', k) for k in range(3)] if self.i_pri_sec == 0
                 else [('o', k) for k in range(3)] + [('p', 0)]) + [('d', 0)]
        R = [0.0, 0.0, 0.0, 0.0]   # primary, outputs 1..3
        nl = {}
        Dt, Ht = self.OD, self.H
        x, L0 = self.ID, self.OD + 2 * self.H - self.ID
        Dw = Hw = Sw = None
        for kind, k in order:
            if kind == 'o' and not present[k]:
                continue
            if kind == 'd' and v["d31"] == 0:
                continue
            if kind == 'p':
                wire, P, code, n = iw1, int(w1) * n1, 1, n1
            elif kind == 'o':
                wire, P, code, n = iw2[k], int(w2[k]) * n2[k], 2 + k, n2[k]
            else:
                wire, P, code, n = self.iw31, int(w1), 5, 1
            pitch, spacing = 1.05 * INS[wire], 1.15 * INS[wire]
            tl, tin = [L0], [0]
            xx, cap, kk = x, 0, 1
            while xx >= pitch:
                s = spacing / (xx - spacing)
                if 0 < s <= 1:
                    t = int(2 * PI / (2 * math.asin(s)))
                    tl.append(tl[kk - 1] + (4 * pitch if kk % 2 == 1 else 2 * pitch))
                elif xx > pitch:
                    t = 1
                    tl.append(tl[kk - 1] + 2 * pitch)
                else:
                    t = 0
                    tl.append(0.0)
                tin.append(t)
                cap += t
                kk += 1
                xx -= 2 * pitch
                if kk == 100:
                    break
            tin.append(0)
            tl.append(0.0)
            if P > cap:
                self.R_layout = R
                return code
            length, Pleft, layer, xa = 0.0, P, 1, x
            while Pleft > tin[layer]:
                length += tin[layer] * tl[layer]
                Pleft -= tin[layer]
                layer += 1
                xa -= 2 * pitch
            length += Pleft * tl[layer]
            last = Pleft
            nlw = last / tin[layer] + (layer - 1)
            nl[(kind, k)] = nlw
            if kind in ('p', 'o'):
                l = length / 1000 / n
                Rw = l * 0.0175 / AREA[wire] / n
                idx = 0 if kind == 'p' else k + 1
                R[idx] = Rw
                if kind == 'p':
                    self.text[1063] = "%.3f" % l
                    self.text[1067] = "%.3f" % (Rw * 1000)
                else:
                    self.text[[1064, 1065, 1066][k]] = "%.3f" % l
                    self.text[[1069, 1070, 1072][k]] = "%.3f" % (Rw * 1000)
                xnext = x - 2 * nlw * pitch
            else:
                xnext = x  # nothing follows the demagnetising winding
            a = xa
            if last >= 2:
                K = PI / 4 * (self.ID ** 2 - a ** 2 + last * (a ** 2 - (a - 2 * pitch) ** 2) / tin[layer])
            else:
                K = PI / 4 * (self.ID ** 2 - a ** 2 + pitch ** 2)
            Dw = math.sqrt(self.OD ** 2 + 4 * K / PI)
            Hw = self.H + 2 * K / (PI * self.ID)
            Sw = PI * (Dw * Hw + Dw ** 2 / 2) / 100
            Dt += 2 * pitch * math.ceil(layer / 2)
            Ht += 2 * pitch * layer
            x, L0 = xnext, tl[layer] + 4 * pitch
        # losses and temperature
        kacs = [kac1] + kac2
        irms = [irms1] + irms2
        dT = 0.0
        for _ in range(5):
            kT = 1 + 0.00428 * (dT + v["tamax"] - 20)
            Pw = [kacs[q] * R[q] * kT * irms[q] ** 2 for q in range(4)]
            Pcu = ((Pw[0] + Pw[1]) + Pw[2]) + Pw[3]
            Ptot = Pcu + Pfe
            dT = (1000 * Ptot / Sw) ** 0.9
            Tt = dT + v["tamax"]
        self.Pcu, self.Ptot, self.dT, self.Tt, self.Sw = Pcu, Ptot, dT, Tt, Sw
        self.text[1091] = "%.3f" % Pcu
        self.text[1073] = "%.3f" % Pw[0]
        for k in range(3):
            if present[k]:
                self.text[[1078, 1079, 1080][k]] = "%.4f" % kacs[k + 1]
                self.text[[1074, 1075, 1076][k]] = "%.3f" % Pw[k + 1]
        self.text[1087] = "%.3f" % Ptot
        self.text[1095] = "%.1f" % dT
        self.text[1083] = "%.1f" % Tt
        self.text[1081] = "%.1f x %.1f" % (Dt, Ht)
        self.tip[1047] = "Число слоев %.3f" % nl[('p', 0)]
        if v["d31"] != 0:
            self.tip[1052] = "Число слоев %.3f" % nl[('d', 0)]
        for k in range(3):
            if present[k]:
                self.tip[[1050, 1053, 1055][k]] = "Число слоев %.3f" % nl[('o', k)]
        return 0


def atof(t):
    # leading number as the C library reads it (enough for the fixture texts)
    t = t.lstrip()
    n, seen_dot, j = "", False, 0
    if j < len(t) and t[j] in "+-":
        n += t[j]
        j += 1
    while j < len(t) and (t[j].isdigit() or (t[j] == '.' and not seen_dot)):
        seen_dot |= t[j] == '.'
        n += t[j]
        j += 1
    try:
        return float(n)
    except ValueError:
        return 0.0


def atoi(t):
    t = t.lstrip()
    n = ""
    for ch in t:
        if ch.isdigit() or (not n and ch in "+-"):
            n += ch
        else:
            break
    try:
        return int(n)
    except ValueError:
        return 0


DEFAULTS = dict(series="QDVN-TH cores", core="QDVN-16A-TH", F="100", ki="0,5", Rds="3", Unas="1",
                ko="0,35", j="7", Umin="260", Unom="290", Umax="330", U2_1="25", U2_2="15",
                U2_3="10", I2_1="2", I2_2="0,1", I2_3="0,2", Ud1="0,6", Ud2="0,6", Ud3="0,6",
                stek="1", tamax="55", tdmax="120", Racdc0="1,1", w11="185", d11="0,25",
                d21="0,5", d22="0,112", d23="0,16", d31="0,1", n11="1", n21="1", n22="1",
                n23="1")
RADIO = dict(rds=1, setevoe=0, stab=1, pri_sec=0)


# ---------------------------------------------------------------- automatic run
def automatic(m, radio):
    rds, setevoe, stab = radio["rds"], radio["setevoe"], radio["stab"]
    m.i_pri_sec = radio["pri_sec"]
    m.convert(False)
    v = m.v
    m.stack()
    m.demag_snap()
    m.writes += 1
    delta = skin(v["F"])
    m.tip[1049] = "Диаметр провода по скин-эффекту " + "%.3f мм" % (2 * delta)
    dmax = min(max_diam(v["Racdc0"], delta), 1.5)
    dmax = BARE[snap(dmax)]
    Aeff = eff_area(dmax, delta)
    Umin, Unom, Umax = v["Umin"], v["Unom"], v["Umax"]
    if setevoe == 1:
        Umin, Unom, Umax = Umin * 1.348, Unom * 1.348, Umax * 1.348
    ko, Wa = v["ko"], m.Wa
    Dw = math.sqrt(m.OD ** 2 + 4 * ko * Wa / PI)
    Hw = m.H + 2 * ko * Wa / (PI * m.ID)
    Sw = PI * (Dw ** 2 / 2 + Dw * Hw) / 100
    rise = (v["tdmax"] - v["tamax"]) ** 1.1111111111111112
    Ptot = rise * Sw / 1000
    pFeMax = 0.5 * rise * Sw * 1000 / (m.Ve * RO)
    muF = m.s.mu_at(v["F"])
    dBd = m.s.swing_for_loss(v["F"], pFeMax)
    ki, F, j = v["ki"], v["F"], v["j"]
    Pout = v["U2_1"] * v["I2_1"] + v["U2_2"] * v["I2_2"] + v["U2_3"] * v["I2_3"]
    I1load = Pout / 0.9 / Unom / ki

    def drop():
        if rds == 1:
            v["Unas"] = v["Rds"] * I1load
            m.i["Unas"] = "%.3f" % v["Unas"]
            if 0.05 * Umin < v["Unas"]:
                m.writes += 1
                raise Stop(10)
        return v["Unas"]

    try:
        Usw = drop()
        U = (Umin if stab == 1 else Umax) - Usw
        xw = U * ki * 1000 / (F * dBd * m.Aest)
        w1 = float(int(xw) + 1)
        added = 0
        while True:
            restart = False
            for _ in range(5):
                n = [1, 1, 1, 1]
                w2 = [0.0, 0.0, 0.0]
                U2r = [0.0, 0.0, 0.0]
                irms2 = [0.0, 0.0, 0.0]
                m.Acu = [0.0] * 5
                kac = [1.0, 1.0, 1.0, 1.0]
                iw2 = [0, 0, 0]
                for k in PASS_EMPTY:
                    m.text[k] = ""
                for k in ("d21", "d22", "d23", "n21", "n22", "n23"):
                    m.i[k] = ""
                dens = ["", "", "", ""]
                amps = [["", "", ""] for _ in range(3)]
                if v["d31"] != 0:
                    m.text[1052] = m.i["d31"]
                kiUmin = kiUnom = kiUmax = ki
                Usw = drop()
                U1min, U1nom, U1max = Umin - Usw, Unom - Usw, Umax - Usw
                m.tip[1092] = m.tip[1093] = m.tip[1094] = ""
                for k in range(3):
                    U2, I2, Ud = v["U2_%d" % (k + 1)], v["I2_%d" % (k + 1)], v["Ud%d" % (k + 1)]
                    if U2 == 0:
                        continue
                    x = U2 + Ud
                    if k == 0:
                        if stab == 1:
                            raw = x * w1 / (ki * U1min)
                            w = math.ceil(raw)
                            w1 = float(int(w * ki * U1min / x))
                            kiUmin = x * w1 / (U1min * w)
                            kiUnom = x * w1 / (U1nom * w)
                            kiUmax = x * w1 / (U1max * w)
                        else:
                            raw = x * w1 / (ki * U1nom)
                            w = math.ceil(raw)
                            w1 = float(int(w * ki * U1nom / x))
                    else:
                        raw = (x * w1 / (kiUmin * U1min) if stab == 1
                               else x * w1 / (kiUnom * U1nom))
                        nn = int(raw)
                        w = nn + 1 if raw > nn + 0.01 else nn
                    w = float(w)
                    w2[k] = w
                    if stab == 0:
                        m.text[[1057, 1058, 1060][k]] = "%.1f" % (w * U1min / w1 * kiUnom - Ud)
                        m.text[[1062, 1111, 1112][k]] = "%.1f" % (w * U1max / w1 * kiUnom - Ud)
                    m.text[[1050, 1053, 1055][k]] = "%.0f" % w
                    U2r[k] = w * U1nom / w1 * kiUnom - Ud
                    m.text[[1092, 1093, 1094][k]] = "%.1f" % U2r[k]
                    af = "%.2f В" if k == 1 else "%.1f"
                    amps[k] = [af % (U1min * w / w1), af % (U1nom * w / w1), af % (U1max * w / w1)]
                    irms2[k] = math.sqrt(kiUnom) * I2
                    A = irms2[k] / j
                    n[k + 1] = parallel(A, Aeff)
                    iw2[k] = choose(A / n[k + 1], delta)
                    d = BARE[iw2[k]]
                    kac[k + 1] = kac_of(d, delta)
                    m.spins[[1100, 1101, 1102][k]] = iw2[k]
                    m.Acu[k + 1] = n[k + 1] * AREA[iw2[k]] * w
                    m.i["d2%d" % (k + 1)] = fmt_d(d)
                    m.i["n2%d" % (k + 1)] = "%d" % n[k + 1]
                    J = irms2[k] / AREA[iw2[k]] / n[k + 1] * kac[k + 1]
                    dens[k + 1] = "Плотность тока %.3f" % J
                    m.text[[1051, 1054, 1056][k]] = m.i["d2%d" % (k + 1)]
                    m.text[[1084, 1085, 1086][k]] = m.i["n2%d" % (k + 1)]
                m.text[1047] = "%.0f" % w1
                m.i["w11"] = m.text[1047]
                L1 = muF * MU0 * w1 ** 2 * m.Aest / m.le
                if L1 >= 1:
                    m.text[1048], m.text[1082] = "%.3f" % L1, "мГн"
                else:
                    m.text[1048], m.text[1082] = "%.1f" % (1000 * L1), "мкГн"
                m.amp_tips(amps)
                dBw = U1max * kiUmax * 1000 / (F * w1 * m.Aest)
                m.text[1071] = "%.3f" % dBw
                cl = m.s.core_loss(F, dBw / 2, m.Ve)
                if cl is None:
                    if dBw / 2 < m.s.B[0] or added >= 10000:
                        raise Stop(32)
                    w1 += 1
                    added += 1
                    m.loss_retries = getattr(m, "loss_retries", 0) + 1
                    restart = True
                    break
                pFe, Pfe = cl
                m.text[1089] = "%.3f" % Pfe
                m.kiUmin, m.kiUnom, m.kiUmax = kiUmin, kiUnom, kiUmax
                m.duty_tip()
                Pout = v["I2_1"] * U2r[0] + v["I2_2"] * U2r[1] + v["I2_3"] * U2r[2]
                m.text[1044] = "%.1f" % Pout
                I1load = (v["I2_1"] * w2[0] + v["I2_2"] * w2[1] + v["I2_3"] * w2[2]) / w1
                I1dc = I1load * kiUnom + Ptot / U1nom
                m.text[1096] = "%.3f" % I1dc
                m.Imag = U1nom * kiUnom / (L1 * F)
                m.kiUnom = kiUnom
                m.text[1045] = "%.3f" % m.Imag
                m.text[1046] = "%.3f" % (I1load + m.Imag)
                irms1 = math.sqrt(kiUnom) * math.sqrt(I1load ** 2 + I1load * m.Imag + m.Imag ** 2 / 3)
                A = irms1 / j
                n[0] = parallel(A, Aeff)
                iw1 = choose(A / n[0], delta)
                kac[0] = kac_of(BARE[iw1], delta)
                m.text[1077] = "%.4f" % kac[0]
                m.spins[1099] = iw1
                m.Acu[0] = n[0] * AREA[iw1] * w1
                m.text[1049] = fmt_d(BARE[iw1])
                m.text[1088] = "%d" % n[0]
                m.i["d11"], m.i["n11"] = m.text[1049], m.text[1088]
                dens[0] = "Плотность тока %.3f" % (irms1 / AREA[iw1] / n[0] * kac[0])
                m.demag_check(w1)
                kof = (m.Acu[0] + m.Acu[1] + m.Acu[2] + m.Acu[3] + m.Acu[4]) / Wa
                m.text[1059] = "%.3f" % kof
                m.tip[1088], m.tip[1084], m.tip[1085], m.tip[1086] = dens
                code = m.layout(w1, n[0], w2, n[1:], iw1, iw2, kac[0], kac[1:], irms1, irms2, Pfe)
                if code:
                    # No copper loss: nothing that needs it is shown.
                    for id in (1096, 1097, 1108, 1043):
                        m.text[id] = ""
                    raise Stop(code)
                Ptot = m.Ptot
                Pin = I1dc * Unom
                eta = Pout / Pin if Pin != 0 else 0.0
                m.text[1097] = "%.2f" % (100 * eta)
                if setevoe == 1:
                    Iac = Pout / U1min / eta * 1.348 if eta != 0 else 0.0
                    m.text[1108] = "%.3f" % Iac
            if restart:
                continue
            Pgab = math.sqrt(kiUnom) * (U1nom / w1) * Wa * j * ko * eta / (1 + eta)
            m.text[1043] = "%.1f" % Pgab
            if (v["tdmax"] < m.Tt and ko * w1 / (w1 + 1) > kof and Pfe > m.Pcu
                    and added < 10000):
                w1 += 1
                added += 1
                m.hot_retries = getattr(m, "hot_retries", 0) + 1
                continue
            s = 0
            if v["tdmax"] < m.Tt:
                s |= 8
            if ko + 0.0005 < kof:
                s |= 16
            m.status = s
            m.vals = dict(w11=w1, Tt=m.Tt, kof=kof, Pfe=Pfe, eta=eta, L1=L1, dBwork=dBw,
                          Irms11=irms1, Pcu=m.Pcu, I1load=I1load)
            return
    except Stop as e:
        m.status = e.args[0]


# ---------------------------------------------------------------- optimisation run
def optimisation(m, radio):
    rds, setevoe, stab = radio["rds"], radio["setevoe"], radio["stab"]
    m.i_pri_sec = radio["pri_sec"]
    m.convert(True)
    v = m.v
    m.stack()
    delta = skin(v["F"])
    m.tip[1049] = "Диаметр провода по скин-эффекту " + "%.3f мм" % (2 * delta)
    m.tdmax_compared = v["tdmax"]
    if v["tdmax"] - v["tamax"] < 10:
        m.i["tdmax"] = "%.0f" % (v["tamax"] + 10)
    names = ["первичной", "первой вторичной", "второй вторичной", "третьей вторичной"]
    iw = [0, 0, 0, 0]
    kac = [1.0, 1.0, 1.0, 1.0]
    for k, key in enumerate(["d11", "d21", "d22", "d23"]):
        if k > 0 and v["U2_%d" % k] == 0:
            continue
        d = min(v[key], 1.5)
        i = snap(d)
        if BARE[i] != d:
            m.msg("Указанный диаметр %s обмотки %.3f заменен на ближайший стандартный диаметр %.3f"
                  % (names[k], d, BARE[i]))
        v[key] = BARE[i]
        m.i[key] = fmt_d(BARE[i])
        m.spins[1099 + k] = i
        iw[k] = i
        kac[k] = kac_of(BARE[i], delta)
    w1 = v["w11"]
    Acu11 = v["n11"] * AREA[iw[0]] * w1
    m.demag_snap()
    m.writes += 1
    Umin, Unom, Umax = v["Umin"], v["Unom"], v["Umax"]
    if setevoe == 1:
        Umin, Unom, Umax = Umin * 1.348, Unom * 1.348, Umax * 1.348
    ki, F, j = v["ki"], v["F"], v["j"]
    I1load = (v["U2_1"] * v["I2_1"] + v["U2_2"] * v["I2_2"] + v["U2_3"] * v["I2_3"]) / 0.93 / Unom / ki
    muF = m.s.mu_at(F)
    Ptot = 0.0
    n = [v["n11"], v["n21"], v["n22"], v["n23"]]
    try:
        for _ in range(5):
            w2 = [0.0, 0.0, 0.0]
            U2r = [0.0, 0.0, 0.0]
            irms2 = [0.0, 0.0, 0.0]
            m.Acu = [Acu11, 0.0, 0.0, 0.0, 0.0]
            for k in PASS_EMPTY:
                m.text[k] = ""
            dens = ["", "", "", ""]
            amps = [["", "", ""] for _ in range(3)]
            Usw = v["Unas"]
            U1min, U1nom, U1max = Umin - Usw, Unom - Usw, Umax - Usw
            if rds == 1:
                v["Unas"] = v["Rds"] * I1load
                m.i["Unas"] = "%.3f" % v["Unas"]
                if 0.05 * Umin < v["Unas"]:
                    m.writes += 1
                    m.msg("   Расчеты прерваны.\nПадение на транзисторах слишком велико.\n"
                          "Неправильно выбраны транзисторы.\nВелико сопротивление канала\n"
                          "или напряжение насыщения.")
                    raise Stop(10)
            m.text[1049], m.text[1088] = m.i["d11"], m.i["n11"]
            m.text[1077] = "%.4f" % kac[0]
            kiUmin = kiUnom = kiUmax = ki
            m.tip[1092] = m.tip[1093] = m.tip[1094] = ""
            U1x = U1min if stab == 1 else U1nom
            for k in range(3):
                U2, I2, Ud = v["U2_%d" % (k + 1)], v["I2_%d" % (k + 1)], v["Ud%d" % (k + 1)]
                if U2 == 0:
                    continue
                x = U2 + Ud
                w = float(math.ceil(x / ki * w1 / U1x))
                w2[k] = w
                if k == 0 and stab == 1:
                    kiUmin, kiUnom, kiUmax = (x / U1min * w1 / w, x / U1nom * w1 / w,
                                              x / U1max * w1 / w)
                if stab == 0:
                    m.text[[1057, 1058, 1060][k]] = "%.1f" % (w * U1min / w1 * kiUnom - Ud)
                    m.text[[1062, 1111, 1112][k]] = "%.1f" % (w * U1max / w1 * kiUnom - Ud)
                m.text[[1050, 1053, 1055][k]] = "%.0f" % w
                U2r[k] = w * U1nom / w1 * kiUnom - Ud
                m.text[[1092, 1093, 1094][k]] = "%.1f" % U2r[k]
                amps[k] = ["%.1f" % (U1min / w1 * w), "%.1f" % (U1nom / w1 * w),
                           "%.1f" % (U1max / w1 * w)]
                irms2[k] = math.sqrt(kiUnom) * I2
                m.Acu[k + 1] = n[k + 1] * AREA[iw[k + 1]] * w
                dens[k + 1] = "Плотность тока %.3f" % (irms2[k] / AREA[iw[k + 1]] / n[k + 1] * kac[k + 1])
                m.text[[1051, 1054, 1056][k]] = m.i["d2%d" % (k + 1)]
                m.text[[1084, 1085, 1086][k]] = m.i["n2%d" % (k + 1)]
            m.text[1047] = "%.0f" % w1
            L1 = muF * MU0 * w1 ** 2 * m.Aest / m.le
            if L1 >= 0.1:
                m.text[1048], m.text[1082] = "%.3f" % L1, "мГн"
            else:
                m.text[1048], m.text[1082] = "%.1f" % (1000 * L1), "мкГн"
            m.amp_tips(amps)
            dBw = U1max * kiUmax * 1000 / (F * w1 * m.Aest)
            m.text[1071] = "%.3f" % dBw
            cl = m.s.core_loss(F, dBw / 2, m.Ve)
            if cl is None:
                m.writes += 1
                m.msg("Не удалось рассчитать потери в магнитопроводе.\nНет данных по потерям или "
                      "потери слишком велики")
                raise Stop(32)
            pFe, Pfe = cl
            m.text[1089] = "%.3f" % Pfe
            m.kiUmin, m.kiUnom, m.kiUmax = kiUmin, kiUnom, kiUmax
            m.duty_tip()
            Pout = v["I2_1"] * U2r[0] + v["I2_2"] * U2r[1] + v["I2_3"] * U2r[2]
            m.text[1044] = "%.1f" % Pout
            I1load = (v["I2_1"] * w2[0] + v["I2_2"] * w2[1] + v["I2_3"] * w2[2]) / w1
            I1dc = I1load * kiUnom + Ptot / U1nom
            m.text[1096] = "%.3f" % I1dc
            m.Imag = U1nom * kiUnom / (L1 * F)
            m.kiUnom = kiUnom
            m.text[1045] = "%.3f" % m.Imag
            m.text[1046] = "%.3f" % (I1load + m.Imag)
            irms1 = math.sqrt(kiUnom) * math.sqrt(I1load ** 2 + I1load * m.Imag + m.Imag ** 2 / 3)
            m.demag_check(w1)
            kof = sum(m.Acu) / m.Wa
            m.text[1059] = "%.3f" % kof
            dens[0] = "Плотность тока %.3f" % (irms1 / AREA[iw[0]] / n[0] * kac[0])
            m.tip[1088], m.tip[1084], m.tip[1085], m.tip[1086] = dens
            Pin = I1dc * Unom
            eta = Pout / Pin if Pin != 0 else 0.0
            m.text[1097] = "%.2f" % (100 * eta)
            if setevoe == 1:
                m.text[1108] = "%.3f" % (Pout / U1min / eta * 1.348 if eta != 0 else 0.0)
            Pgab = math.sqrt(kiUnom) * (U1nom / w1) * m.Wa * j * v["ko"] * eta / (1 + eta)
            m.text[1043] = "%.1f" % Pgab
            code = m.layout(w1, n[0], w2, n[1:], iw[0], iw[1:], kac[0], kac[1:], irms1, irms2, Pfe)
            if code:
                # No copper loss: nothing that needs it is shown; the figures
                # shown over their limits are marked.
                for id in (1096, 1097, 1108, 1043):
                    m.text[id] = ""
                m.writes += 1
                m.drawn = True
                m.msg(["", "Не удалось намотать первичную обмотку.",
                       "Не удалось намотать первую вторичную обмотку.",
                       "Не удалось намотать вторую вторичную обмотку.",
                       "Не удалось намотать третью вторичную обмотку.",
                       "Не удалось намотать обмотку размагничивания."][code])
                raise Stop(code)
            Ptot = m.Ptot
        m.writes += 1
        m.drawn = True
        m.vals = dict(Tt=m.Tt, kof=kof, Pfe=Pfe, eta=eta, L1=L1, dBwork=dBw, Irms11=irms1,
                      Pcu=m.Pcu, I1load=I1load)
    except Stop as e:
        if not 1 <= e.args[0] <= 5:
            m.drawn = False


# ---------------------------------------------------------------- cases
# name: (run, core, loss table or None, input changes, radio changes)
ZERO_HIGH = [row[:] for row in LOSS]
ZERO_HIGH[2][2] = 0.0          # no data at 200 kHz / 0.15 T: B 0.1..0.15 at 100 kHz fails
ZERO_ALL = [row[:] for row in LOSS]
ZERO_ALL[2][1] = ZERO_ALL[2][3] = 0.0   # every interval at 100 kHz misses a cell
NO_OUTPUTS = dict(U2_1="0", U2_2="0", U2_3="0")
THICK = dict(F="200", Umin="48", Unom="48", Umax="48", Unas="0,5", U2_1="12", I2_1="8",
             U2_2="0", U2_3="0", tdmax="125")
X12 = dict(NO_OUTPUTS, Umin="24", Unom="24", Umax="24", Unas="0", tamax="-20", tdmax="125")

CASES = [
    ("default_opt", "opt", 0, None, {}, {}),
    ("default_auto", "auto", 0, None, {}, {}),
    ("three_outputs_unstab_auto", "auto", 0, None, {}, dict(stab=0)),
    ("three_outputs_unstab_opt", "opt", 0, None, {}, dict(stab=0)),
    ("ac_supply_auto", "auto", 0, None, dict(Umin="205", Unom="220", Umax="250"), dict(setevoe=1)),
    ("ac_no_load_opt", "opt", 0, None, dict(NO_OUTPUTS, Umin="205", Unom="220", Umax="250"),
     dict(setevoe=1)),
    ("rds_later_pass_auto", "auto", 0, None, dict(Rds="31.2"), {}),
    ("not_wound_pri_first_auto", "auto", 1, None, dict(tdmax="125"), dict(rds=0)),
    ("not_wound_sec_first_auto", "auto", 1, None, dict(tdmax="125"), dict(rds=0, pri_sec=1)),
    ("hot_and_full_auto", "auto", 0, None, dict(ko="0,25", tdmax="100"), {}),
    ("hot_retry_auto", "auto", 0, None, dict(F="80", I2_1="0,2", I2_2="0,02", I2_3="0,02",
                                               tdmax="70", ko="0,4"), {}),
    ("core_loss_restart_auto", "auto", 0, ZERO_HIGH, dict(tdmax="125"), {}),
    ("core_loss_unavailable_auto", "auto", 0, ZERO_ALL, dict(tdmax="125"), {}),
    ("core_loss_missing_opt", "opt", 0, ZERO_ALL, {}, {}),
    ("x12_auto", "auto", 2, None, X12, dict(stab=0, rds=0)),
    ("x12_opt", "opt", 2, None, dict(X12, w11="13"), dict(stab=0, rds=0)),
    ("out2_7005_auto", "auto", 2, None, dict(X12, U2_2="6.4661538461538", Ud2="0"), dict(rds=0)),
    ("out2_702_auto", "auto", 2, None, dict(X12, U2_2="6.48", Ud2="0"), dict(rds=0)),
    ("out2_7005_opt", "opt", 2, None, dict(X12, w11="13", U2_2="6.4661538461538", Ud2="0"),
     dict(rds=0)),
    # Output 1 (5 V) takes 6 turns and re-derives 14 primary turns, a duty of
    # 5·14/(24·6) = 0.48611: output 2 (5.95 V) then needs 5.95·14/(0.48611·24)
    # = 7.14 turns, 8 (with the entered 0.5 it would be 6.94, 7).
    ("out2_after_out1_auto", "auto", 2, None,
     dict(X12, U2_1="5", Ud1="0", U2_2="5.95", Ud2="0"), dict(rds=0)),
    ("d31_0095_auto", "auto", 0, None, dict(d31="0,095"), {}),
    ("d31_2_auto", "auto", 0, None, dict(d31="2"), {}),
    ("d31_0_auto", "auto", 0, None, dict(d31="0"), {}),
    ("tdmax_raised_opt", "opt", 0, None, dict(tdmax="60"), {}),
    ("d11_snap_opt", "opt", 0, None, dict(d11="0,11"), {}),
    ("d11_standard_opt", "opt", 0, None, dict(d11="0,1"), {}),
    # Rds(on) 40 Ω: the estimate 53.5/0.9/290/0.5 = 0.410 A gives 16.4 V,
    # above 13 V, before any pass (the outputs' wire texts are not emptied).
    ("rds_prep_stop_auto", "auto", 0, None, dict(Rds="40"), {}),
    # The same in the optimisation run: 53.5/0.93/290/0.5 A gives 15.9 V in
    # the first pass, after its primary voltages.
    ("rds_stop_opt", "opt", 0, None, dict(Rds="40"), {}),
    # 185 primary turns of 0.25 mm do not fit the 4 mm hole.
    ("not_wound_opt", "opt", 1, None, {}, {}),
    # 48 V to 12 V / 8 A at 200 kHz: wires above twice the skin depth
    # (0.295 mm), so Rac/Rdc above 1 enters the current densities.
    ("thick_wires_auto", "auto", 2, None, THICK, dict(rds=0)),
    # The turns and counts as typed, with leading zeros: the run reads them
    # and never writes them back.
    ("thick_wires_opt", "opt", 2, None,
     dict(THICK, w11="024", d11="0,4", n11="04", d21="0,4", n21="07"), dict(rds=0)),
    # The window fill 0.30806 of the default design lies 0.00046 above a
    # limit of 0.3076 (within the margin) and 0.00066 above 0.3074 (over it).
    ("fill_margin_auto", "auto", 0, None, dict(ko="0,3076"), {}),
    ("fill_over_auto", "auto", 0, None, dict(ko="0,3074"), {}),
]

RESULT_VALUES = ["w11", "Tt", "kof", "Pfe", "eta", "L1", "dBwork", "Irms11", "Pcu", "I1load"]
INPUT_KEYS = ["Unas", "tdmax", "w11", "d11", "d21", "d22", "d23", "d31", "n11", "n21", "n22",
              "n23", "core", "Racdc0", "ki"]


def c_str(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') + '"'


def main():
    rows = []
    for name, run, core, loss, changes, radio_changes in CASES:
        inputs = dict(DEFAULTS, **changes)
        radio = dict(RADIO, **radio_changes)
        m = Model(inputs, Series(loss), core)
        if run == "auto":
            automatic(m, radio)
            rows.append((name, 'S', 0, "", "", m.status, 0))
        else:
            optimisation(m, radio)
            rows.append((name, 'D', 0, "", "", 1 if m.drawn else 0, 0))
            if m.drawn:
                rows.append((name, 'E', 0, "", "", m.tdmax_compared, 0))
        for id_ in RESULT_IDS:
            rows.append((name, 'R', id_, "", m.text[id_], 0, 0))
        for tool in sorted(m.tip):
            rows.append((name, 'T', tool, "", m.tip[tool], 0, 0))
        for key in INPUT_KEYS:
            rows.append((name, 'I', 0, key, m.i[key], 0, 0))
        rows.append((name, 'N', 0, "", "", len(m.msgs), 0))
        for k, t in enumerate(m.msgs):
            rows.append((name, 'M', k, "", t, 0, 0))
        for spin in sorted(m.spins):
            rows.append((name, 'P', spin, "", "", m.spins[spin], 0))
        rows.append((name, 'W', 0, "", "", m.writes, 0))
        for key, val in getattr(m, "vals", {}).items():
            rows.append((name, 'V', 0, key, "", val, abs(val) * 1e-9))
        print("%-28s status=%s drawn=%s w11=%s Tt=%s kof=%s hot+%d loss+%d msgs=%s" % (
            name, m.status, m.drawn, m.text[1047], m.text[1083], m.text[1059],
            getattr(m, "hot_retries", 0), getattr(m, "loss_retries", 0), m.msgs))
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "fixtures", "engine", "runs_expected.inc")
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Generated by tests/engine/derive_runs.py; do not edit by hand.\n")
        for r in rows:
            f.write("{%s, '%s', %d, %s, %s, %r, %r},\n" % (c_str(r[0]), r[1], r[2], c_str(r[3]),
                                                        c_str(r[4]), float(r[5]), float(r[6])))


if __name__ == "__main__":
    main()
