#!/usr/bin/env python3
"""kolvarqdv-calc spice and mas against the program's own figures.

SpiceTest runs the exported testbench of each design in ngspice and checks the
simulated converter against what `evaluate` reports for the same design; a
model with a flipped dot or a wrong turns ratio must fail those checks.
MasTest validates every MAS document against the MAS schemas (every $ref
resolved from tests/data/mas-schemas) and reads one back against the design.
CliErrorsTest: a missing design, a design the run did not compute and an
output that cannot be written end with exit code 2 and the reason.

Usage: exchange_test.py --calc KOLVARQDV-CALC --data DATA --fixtures FIXTURES
                        --schemas SCHEMAS [unittest arguments]
"""
import argparse
import json
import os
import pathlib
import re
import stat
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# The designs: the default one (three outputs), one output on a 50 kHz ring
# with a saturation-voltage switch and the secondaries wound first, two
# outputs at 200 kHz with four parallel wires.
DESIGNS = [
    ("default", "design/default.sav"),
    ("single-output", "exchange/single-output.sav"),
    ("two-outputs", "exchange/two-outputs.sav"),
]


def calc(*args, check=True):
    run = subprocess.run([ARGS.calc, *args, "--dir", ARGS.data], capture_output=True,
                         timeout=60)
    if check and run.returncode != 0:
        raise AssertionError("kolvarqdv-calc %s: %d\n%s" % (
            " ".join(args), run.returncode, run.stderr.decode("utf-8", "replace")))
    return run


def fixture(rel):
    return str(pathlib.Path(ARGS.fixtures) / rel)


def evaluate(design):
    return json.loads(calc("evaluate", design, "--format", "json").stdout.decode("utf-8"))


def ngspice(netlist_path):
    run = subprocess.run(["ngspice", "-b", netlist_path], capture_output=True, timeout=60,
                         cwd=os.path.dirname(netlist_path))
    text = run.stdout.decode("utf-8", "replace")
    measures = {}
    for line in text.splitlines():
        m = re.match(r"^([a-z_0-9]+)\s+=\s+([-+0-9.eE]+)", line)
        if m:
            measures[m.group(1)] = float(m.group(2))
    return measures, text + run.stderr.decode("utf-8", "replace")


def relative(a, b):
    return abs(a - b) / abs(b)


class SpiceTest(unittest.TestCase):
    """The testbench at the minimum supply against the program's figures."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def export(self, name, design):
        lib = os.path.join(self.tmp.name, name + ".lib")
        cir = os.path.join(self.tmp.name, name + ".cir")
        calc("spice", design, "--out", lib, "--testbench", cir)
        return lib, cir

    def faults(self, design_json, measures):
        """What the simulation gets wrong against the design, one text each."""
        figures = design_json["figures"]
        windings = figures["windings"]
        self.assertEqual(design_json["inputs"]["stab"], "1",
                         "the supply scaling below holds for regulated outputs")
        found = []
        # 1. Output voltages within 3 % of the program's nominal ones (the
        # regulated outputs give them at every supply).
        for k in (1, 2, 3):
            w = windings.get("2%d" % k)
            if w is None:
                continue
            u = measures.get("u_out%d" % k)
            if u is None or relative(u, w["U"]) > 0.03:
                found.append("output %d: %s V, program %.4f V" % (k, u, w["U"]))
        # 2. The magnetising current's peak within 10 % of "Макс. ток
        # намагничивания" (the same volt-seconds at every supply).
        i_mag = measures.get("i_mag_peak")
        if i_mag is None or relative(i_mag, figures["Imag"]) > 0.10:
            found.append("magnetising peak %s A, program %.5f A" % (i_mag, figures["Imag"]))
        # 3. The demagnetising winding takes the magnetising current and is
        # back at zero before the next period.
        peak, end = measures.get("i_demag_peak"), measures.get("i_demag_end")
        if peak is None or peak < 0.5 * figures["Imag"] or end is None or \
                abs(end) > 0.01 * figures["Imag"]:
            found.append("demagnetising current peak %s A, at the period's end %s A" % (peak, end))
        # 4. The power in the model's resistances within 10 % of the program's
        # copper plus core loss at the minimum supply. The program gives its
        # copper loss at the nominal supply's duty; every winding's RMS
        # current squared is proportional to the duty there (the load
        # currents and, for regulated outputs, the magnetising ramp do not
        # change with the supply), and the flux swing, so the core loss, is
        # the same at every supply.
        expected = figures["Pcu"] * figures["ki_min"] / figures["ki_nom"] + figures["Pfe"]
        p = measures.get("p_model")
        if p is None or relative(p, expected) > 0.10:
            found.append("loss in the model %s W, program %.5f W" % (p, expected))
        return found

    def test_testbench_matches_the_design(self):
        for name, rel in DESIGNS:
            with self.subTest(design=name):
                design = fixture(rel)
                _, cir = self.export(name, design)
                measures, log = ngspice(cir)
                faults = self.faults(evaluate(design), measures)
                self.assertEqual(faults, [], "ngspice:\n" + log[-3000:])
                print("%s: %s" % (name, {k: measures[k] for k in sorted(measures)
                                         if k.startswith(("u_", "i_mag", "i_demag", "p_model"))}))

    def test_wrong_model_fails_the_output_check(self):
        # Output 1's inductor with its nodes swapped (the dot on the other
        # pin), or with 1.44 times its inductance (a turns ratio 1.2 times
        # too large): the output voltage must fall outside 3 %.
        def flip_dot(text):
            return re.sub(r"^(L21) (\S+) (\S+) ", r"\1 \3 \2 ", text, count=1, flags=re.M)

        def wrong_ratio(text):
            def scale(m):
                return "%s %s %s %.6g" % (m.group(1), m.group(2), m.group(3),
                                          float(m.group(4)) * 1.44)
            return re.sub(r"^(L21) (\S+) (\S+) (\S+)", scale, text, count=1, flags=re.M)

        design = fixture(DESIGNS[0][1])
        evaluated = evaluate(design)
        _, cir = self.export("default", design)
        original = pathlib.Path(cir).read_bytes().decode("cp1251")
        for label, mutate in (("flipped dot", flip_dot), ("wrong turns ratio", wrong_ratio)):
            with self.subTest(mutation=label):
                text = mutate(original)
                self.assertNotEqual(text, original)
                wrong = os.path.join(self.tmp.name, "wrong.cir")
                pathlib.Path(wrong).write_bytes(text.encode("cp1251"))
                measures, log = ngspice(wrong)
                # Simulated, and wrong by its voltage, not by a failed run.
                self.assertIn("u_out1", measures, log[-2000:])
                faults = self.faults(evaluated, measures)
                self.assertTrue(any(f.startswith("output 1:") for f in faults), faults)

    def test_winding_resistance_is_rdc_at_dc_and_rac_at_f(self):
        # Each winding alone (the others open through 1e16 ohms, the core
        # loss resistance taken out), driven by 1 A in ngspice's AC analysis:
        # the real part of its impedance is the program's resistance at 20 °C
        # brought to the expected temperature (copper: 0.00428 per °C), at
        # 1 Hz as it is, at the working frequency times its Rac/Rdc.
        name, rel = DESIGNS[2]  # output 1 has Rac/Rdc 1.20 at 200 kHz
        design = fixture(rel)
        evaluated = evaluate(design)
        figures = evaluated["figures"]
        frequency = float(evaluated["inputs"]["F"]) * 1000
        lib, _ = self.export(name, design)
        text = pathlib.Path(lib).read_bytes().decode("cp1251").replace("\r\n", "\n")
        text = re.sub(r"^RFE .*\n", "", text, flags=re.M)
        plain = os.path.join(self.tmp.name, "plain.lib")
        pathlib.Path(plain).write_text(text, encoding="utf-8")
        pins = ["P1", "P2", "S11", "S12", "S21", "S22", "S31", "S32", "R1", "R2"]
        windings = {"11": (0, 1), "21": (2, 3), "22": (4, 5)}
        kT = 1 + 0.00428 * (figures["Tt"] - 20)
        for key, (dot, other) in windings.items():
            with self.subTest(winding=key):
                nodes = ["N%d" % i for i in range(len(pins))]
                nodes[dot], nodes[other] = "S", "0"
                lines = ["* winding %s alone" % key, ".include plain.lib", "IAC 0 S 0 AC 1",
                         "XT %s %s" % (" ".join(nodes), name.replace("-", "_"))]
                lines += ["R%s %s 0 1e16" % (n, n) for n in nodes if n not in ("S", "0")]
                lines += [".control", "ac lin 1 %g %g" % (frequency, frequency), "print v(s)",
                          "ac lin 1 1 1", "print v(s)", ".endc", ".end"]
                cir = os.path.join(self.tmp.name, "ac%s.cir" % key)
                pathlib.Path(cir).write_text("\n".join(lines) + "\n", encoding="utf-8")
                run = subprocess.run(["ngspice", "-b", cir], capture_output=True, timeout=60,
                                     cwd=self.tmp.name)
                real = [float(m) for m in re.findall(
                    r"^v\(s\) = ([-+0-9.eE]+),", run.stdout.decode("utf-8", "replace"), re.M)]
                self.assertEqual(len(real), 2, run.stdout.decode("utf-8", "replace")[-2000:])
                w = figures["windings"][key]
                rdc = w["R"] * kT
                self.assertAlmostEqual(real[0] / (rdc * w["kac"]), 1, delta=1e-4)
                self.assertAlmostEqual(real[1] / rdc, 1, delta=1e-4)

    def test_model_file(self):
        # The subcircuit on disk: Windows-1251, CR LF, named after the design,
        # its pins in the documented order, K = 1 between every two windings.
        design = fixture(DESIGNS[1][1])
        lib, _ = self.export("single-output", design)
        raw = pathlib.Path(lib).read_bytes()
        self.assertNotIn(b"\n", raw.replace(b"\r\n", b""))
        text = raw.decode("cp1251")
        self.assertIn("* Проект: single-output", text)
        self.assertIn("\r\n.SUBCKT single_output P1 P2 S11 S12 S21 S22 S31 S32 R1 R2\r\n", text)
        self.assertIn("\r\n.ENDS single_output\r\n", text)
        inductors = re.findall(r"^(L\d\d) ", text, flags=re.M)
        self.assertEqual(inductors, ["L11", "L21", "L31"])
        couplings = re.findall(r"^K\d+ (L\d\d) (L\d\d) 1\r$", text, flags=re.M)
        self.assertEqual(sorted(couplings), [("L11", "L21"), ("L11", "L31"), ("L21", "L31")])
        # The absent outputs' pins only see their 1 TΩ to ground.
        for pin in ("S21", "S22", "S31", "S32"):
            uses = re.findall(r"^\S+ .*\b%s\b.*$" % pin, text.split(".SUBCKT")[1], flags=re.M)
            self.assertEqual(len(uses), 1, uses)
            self.assertTrue(uses[0].endswith(" 0 1e+12\r"), uses)
        # stdout gets the same model in UTF-8.
        out = calc("spice", design).stdout.decode("utf-8")
        self.assertEqual(out.replace("\n", "\r\n"), text)


def schema_validator(uri):
    import jsonschema
    root = pathlib.Path(ARGS.schemas)
    schemas = {}
    for p in sorted(root.rglob("*.json")):
        s = json.loads(p.read_text(encoding="utf-8"))
        schemas[s["$id"]] = s
    schema = schemas[uri]
    try:
        from referencing import Registry
        from referencing.jsonschema import DRAFT202012
    except ImportError:
        # Debian 12's jsonschema: the store of local schemas by their $id.
        resolver = jsonschema.RefResolver(base_uri=uri, referrer=schema, store=schemas)
        return jsonschema.Draft202012Validator(schema, resolver=resolver)
    registry = Registry().with_resources(
        [(k, DRAFT202012.create_resource(v)) for k, v in schemas.items()])
    return jsonschema.Draft202012Validator(schema, registry=registry)


class MasTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.validators = [schema_validator("https://psma.com/mas/MAS.json"),
                          schema_validator("https://psma.com/mas/conformance/class-B.json")]

    def document(self, design):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "design.json")
            calc("mas", design, "--out", out)
            return json.loads(pathlib.Path(out).read_text(encoding="utf-8"))

    def errors(self, doc):
        return [("/".join(map(str, e.path)), e.message[:200])
                for v in self.validators for e in v.iter_errors(doc)]

    def test_every_document_validates(self):
        for name, rel in DESIGNS:
            with self.subTest(design=name):
                doc = self.document(fixture(rel))
                self.assertEqual(self.errors(doc), [])
        # The validation does look: a coil without its bobbin is refused.
        del doc["magnetic"]["coil"]["bobbin"]
        self.assertNotEqual(self.errors(doc), [])

    def test_document_reads_back_as_the_design(self):
        for name, rel in DESIGNS[::2]:
            with self.subTest(design=name):
                design = fixture(rel)
                evaluated = evaluate(design)
                figures = evaluated["figures"]
                doc = self.document(design)
                windings = doc["magnetic"]["coil"]["functionalDescription"]
                keys = [k for k in ("11", "21", "22", "23", "31") if k in figures["windings"]]
                self.assertEqual(len(windings), len(keys))
                for key, winding in zip(keys, windings):
                    w = figures["windings"][key]
                    turns = w["w"] if key != "31" else figures["windings"]["11"]["w"]
                    self.assertEqual(winding["numberTurns"], turns, key)
                    self.assertEqual(winding["numberParallels"], w.get("n", 1), key)
                    self.assertAlmostEqual(winding["wire"]["conductingDiameter"]["nominal"],
                                           w["d"] / 1000, places=12, msg=key)
                    self.assertGreater(winding["wire"]["outerDiameter"]["nominal"],
                                       w["d"] / 1000, key)
                core = doc["magnetic"]["core"]["functionalDescription"]
                stack = int(evaluated["inputs"]["stek"])
                self.assertEqual(core["numberStacks"], stack)
                dims = core["shape"]["dimensions"]
                self.assertAlmostEqual(dims["A"], figures["OD"] / 1000, places=12)
                self.assertAlmostEqual(dims["B"], figures["ID"] / 1000, places=12)
                self.assertAlmostEqual(dims["C"] * stack, figures["H"] / 1000, places=12)
                self.assertEqual(core["shape"]["name"], evaluated["core"]["name"])
                # The layers hold every turn of every winding once.
                passes = {}
                for layer in doc["magnetic"]["coil"]["layersDescription"]:
                    for part in layer["partialWindings"]:
                        passes[part["winding"]] = passes.get(part["winding"], 0) + \
                            sum(part["parallelsProportion"])
                for winding in windings:
                    self.assertAlmostEqual(passes[winding["name"]], winding["numberParallels"],
                                           places=9, msg=winding["name"])
                self.assertAlmostEqual(
                    doc["inputs"]["designRequirements"]["magnetizingInductance"]["nominal"],
                    figures["L11"] / 1000, places=12)
                # The current waveforms at the nominal supply carry the program's
                # copper loss: mean square of the samples times the winding's AC
                # resistance at Tt gives each winding's loss within 2 %.
                nominal = doc["inputs"]["operatingPoints"][1]
                kT = 1 + 0.00428 * (figures["Tt"] - 20)
                for key, excitation in zip(keys, nominal["excitationsPerWinding"]):
                    if key == "31":
                        continue
                    w = figures["windings"][key]
                    samples = excitation["current"]["waveform"]["data"]
                    square = sum(i * i for i in samples) / len(samples)
                    self.assertAlmostEqual(square * w["R"] * kT * w["kac"] / w["P"], 1,
                                           delta=0.02, msg=key)


class CliErrorsTest(unittest.TestCase):
    def test_bad_input_ends_with_2(self):
        with tempfile.TemporaryDirectory() as tmp:
            default = pathlib.Path(fixture(DESIGNS[0][1])).read_bytes()
            # 5000 primary turns do not fit: the run stops before its losses.
            unwound = os.path.join(tmp, "unwound.sav")
            pathlib.Path(unwound).write_bytes(default.replace(b"w11\t= 185", b"w11\t= 5000"))
            kept = os.path.join(tmp, "kept.lib")
            pathlib.Path(kept).write_bytes(b"old")
            os.chmod(kept, stat.S_IRUSR)
            cases = [
                (("spice", os.path.join(tmp, "missing.sav")), "не удается прочитать файл проекта"),
                (("mas", os.path.join(tmp, "missing.sav")), "не удается прочитать файл проекта"),
                (("spice", unwound), "экспортировать нечего"),
                (("mas", unwound, "--out", os.path.join(tmp, "x.json")), "экспортировать нечего"),
                (("spice", fixture(DESIGNS[0][1]), "--out", os.path.join(tmp, "no", "x.lib")),
                 "Не удалось записать файл"),
                (("mas", fixture(DESIGNS[0][1]), "--out", tmp), "Не удалось записать файл"),
                (("spice", fixture(DESIGNS[0][1]), "--out", kept), "Не удалось записать файл"),
                (("spice", fixture(DESIGNS[0][1]), "--out", kept, "--testbench", kept),
                 "заданы одним файлом"),
                (("mas",), "нужен файл проекта"),
                (("spice", fixture(DESIGNS[0][1]), "--bogus"), "неизвестный параметр"),
            ]
            for args, reason in cases:
                with self.subTest(args=args[:1] + tuple(os.path.basename(a) for a in args[1:])):
                    run = calc(*args, check=False)
                    self.assertEqual(run.returncode, 2)
                    self.assertIn(reason, run.stderr.decode("utf-8"))
            self.assertEqual(pathlib.Path(kept).read_bytes(), b"old")
            self.assertFalse(os.path.exists(os.path.join(tmp, "x.json")))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--calc", "--data", "--fixtures", "--schemas"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
