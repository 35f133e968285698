#!/usr/bin/env python3
"""The picture of the simulated converter (docs/spice-waveforms.png).

Exports the testbench of a design with kolvarqdv-calc spice, runs it in
ngspice with the waveforms written out (wrdata), and draws the last two
periods: the primary's voltage, the primary's and output 1's currents, the
magnetising current and the demagnetising winding's current. SVG drawn here,
turned into PNG by rsvg-convert (librsvg2-bin).

    scripts/spice-waveforms.py CALC DATA-FOLDER DESIGN.sav OUT.png
"""
import os
import re
import subprocess
import sys
import tempfile

WIDTH, PANEL, LEFT, RIGHT, TOP = 900, 190, 80, 20, 40


def ticks(lo, hi, n=4):
    span = hi - lo or 1.0
    step = 10 ** len(str(int(span / n))) / 10 if span / n >= 1 else 10 ** -len(
        str(int(n / span)))
    for m in (1, 2, 5, 10):
        if span / (step * m) <= n:
            step *= m
            break
    t = step * (lo // step)
    out = []
    while t <= hi + step * 1e-9:
        if t >= lo - step * 1e-9:
            out.append(t)
        t += step
    return out


def panel(y0, title, unit, series, t0, t1):
    """One panel: the curves (label, colour, times, values) on a shared time axis."""
    values = [v for _, _, _, vs in series for v in vs]
    lo, hi = min(values + [0.0]), max(values + [0.0])
    pad = (hi - lo) * 0.08 or 1.0
    lo, hi = lo - pad, hi + pad
    w = WIDTH - LEFT - RIGHT
    h = PANEL - 50

    def x(t):
        return LEFT + (t - t0) / (t1 - t0) * w

    def y(v):
        return y0 + 20 + (hi - v) / (hi - lo) * h

    svg = ['<text x="%d" y="%d" font-size="14" font-weight="bold">%s</text>' % (LEFT, y0 + 12, title)]
    svg.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#888"/>' % (
        LEFT, y0 + 20, w, h))
    for v in ticks(lo, hi):
        svg.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (
            LEFT, LEFT + w, y(v), y(v)))
        svg.append('<text x="%d" y="%.1f" font-size="11" text-anchor="end">%g</text>' % (
            LEFT - 6, y(v) + 4, round(v, 6)))
    svg.append('<text x="14" y="%d" font-size="11" transform="rotate(-90 14 %d)" '
               'text-anchor="middle">%s</text>' % (y0 + 20 + h // 2, y0 + 20 + h // 2, unit))
    lx = LEFT + w
    for label, colour, ts, vs in series:
        pts = " ".join("%.1f,%.1f" % (x(t), y(v)) for t, v in zip(ts, vs))
        svg.append('<polyline fill="none" stroke="%s" stroke-width="1.6" points="%s"/>' % (
            colour, pts))
        lx -= 30 + 8 * len(label)
        svg.append('<line x1="%d" x2="%d" y1="%d" y2="%d" stroke="%s" stroke-width="3"/>' % (
            lx, lx + 14, y0 + 8, y0 + 8, colour))
        svg.append('<text x="%d" y="%d" font-size="12">%s</text>' % (lx + 18, y0 + 12, label))
    return svg


def main():
    calc, data, design, out_png = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as tmp:
        cir = os.path.join(tmp, "bench.cir")
        subprocess.run([calc, "spice", os.path.abspath(design), "--dir", data,
                        "--testbench", cir], check=True, capture_output=True)
        text = open(cir, "rb").read().decode("cp1251").replace("\r\n", "\n")
        period = float(re.search(r"PULSE\(\S+ \S+ \S+ \S+ \S+ \S+ (\S+)\)", text).group(1))
        t_end = float(re.search(r"^\.TRAN \S+ (\S+)", text, re.M).group(1))
        mag = re.search(r"I_MAG_PEAK PARAM='([^']*)'", text).group(1)
        mag = re.sub(r"I_L(\d\d)_ON", r"i(l.xt.l\1)", mag)
        control = (".control\nrun\nlet vp = v(vin) - v(drain)\nlet ip = i(l.xt.l11)\n"
                   "let is1 = -i(l.xt.l21)\nlet im = 1000*(%s)\nlet idem = 1000*i(l.xt.l31)\n"
                   "wrdata %s vp ip is1 im idem\n.endc\n" % (mag, os.path.join(tmp, "wave")))
        text = text.replace("\n.END\n", "\n" + control + ".END\n")
        open(cir, "w", encoding="utf-8").write(text)
        subprocess.run(["ngspice", "-b", cir], check=True, capture_output=True, cwd=tmp)
        wave = os.path.join(tmp, "wave")
        if not os.path.exists(wave):
            wave += ".data"
        rows = [list(map(float, line.split())) for line in open(wave) if line.strip()]
    t0 = t_end - 2 * period
    rows = [r for r in rows if r[0] >= t0]
    ts = [(r[0] - t0) * 1e6 for r in rows]
    col = [[r[2 * k + 1] for r in rows] for k in range(5)]
    span = (t_end - t0) * 1e6
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'font-family="DejaVu Sans">' % (WIDTH, TOP + 3 * PANEL + 30),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="24" font-size="16">ngspice: %s при минимальном питании, '
           'два последних периода</text>' % (LEFT, os.path.basename(design))]
    svg += panel(TOP, "Напряжение первичной обмотки", "В",
                 [("U перв.", "#1f4e9c", ts, col[0])], 0, span)
    svg += panel(TOP + PANEL, "Токи обмоток", "А",
                 [("первичная", "#1f4e9c", ts, col[1]), ("выход 1", "#c0392b", ts, col[2])],
                 0, span)
    svg += panel(TOP + 2 * PANEL, "Ток намагничивания и ток обмотки размагничивания", "мА",
                 [("намагничивания", "#1f4e9c", ts, col[3]),
                  ("размагничивания", "#27ae60", ts, col[4])], 0, span)
    w = WIDTH - LEFT - RIGHT
    y_axis = TOP + 3 * PANEL - 30 + 14
    for t in ticks(0, span, 8):
        svg.append('<text x="%.1f" y="%d" font-size="11" text-anchor="middle">%g</text>' % (
            LEFT + t / span * w, y_axis, round(t, 6)))
    svg.append('<text x="%d" y="%d" font-size="12" text-anchor="middle">время, мкс</text>' % (
        LEFT + w // 2, y_axis + 18))
    svg.append("</svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", encoding="utf-8", delete=False) as f:
        f.write("\n".join(svg))
        svg_path = f.name
    try:
        subprocess.run(["rsvg-convert", "-o", out_png, svg_path], check=True)
    finally:
        os.unlink(svg_path)


if __name__ == "__main__":
    main()
