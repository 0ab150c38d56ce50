import glob
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

import dds
import ddsprogram
from tests.gatewaytest import CGI, GatewayCase, post_doc, roll_like_the_client, subfile_page, write_scenario
from scenario import Scenario

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "dds")
GRID = os.path.join(os.path.dirname(FIXTURES), "scenarios", "grid")


def line(name="", nt=" ", length="", dtype=" ", dec="", usage=" ", row="", col="", kw="", cond="", ref=" "):
    """One "A" line of a display-file member, laid out in its columns."""
    indicators = "".join(c.rjust(3) for c in cond.split()).ljust(9)
    return ("     A " + indicators + nt + " " + name.ljust(10) + ref + str(length).rjust(5) + dtype
            + str(dec).rjust(2) + usage + str(row).rjust(3) + str(col).rjust(3) + kw).rstrip()


def more(text):
    """A continuation line: its text goes on from column 45."""
    return "     A" + " " * 38 + text


def or_line(text):
    """The line with "O" in column 7: its indicators are ORed with those of the line before."""
    return text[:6] + "O" + text[7:]


def member(*lines, name="T"):
    return dds.parse("\n".join(lines) + "\n", name)


def fields(m, record):
    root = dds.describe(m)
    fmt = next(f for f in root.iter("FORMAT") if f.get("XFFMTN") == "KV" + record)
    return {f.get("XFFLDN"): f for f in fmt.find("CHILDREN").findall("FIELD")}, fmt


def attrs(element):
    return [(int(a.get("XFATYP")), a.text) for a in element.iter("ATTR")]


class ImportedFixtures(unittest.TestCase):
    def test_every_fixture_imports_without_an_error_line(self):
        files = sorted(glob.glob(os.path.join(FIXTURES, "*.dspf")))
        self.assertGreaterEqual(len(files), 4)
        for path in files:
            with self.subTest(os.path.basename(path)):
                m = dds.load(path)
                dds.describe(m)
                self.assertEqual(m.errors, [])
                self.assertTrue(m.records)

    def test_entry_screen_lists_every_field_with_kind_place_length_and_keywords(self):
        found, fmt = fields(dds.load(os.path.join(FIXTURES, "ENTRY.dspf")), "ORDENT")
        expected = {
            # name: (type, kind, column, line, length, decimals, width)
            "CUSTNO": ("N", "1", "22", "4", "6", "0", "6"),
            "CUSTNAME": ("A", "2", "31", "4", "30", None, "30"),
            "ORDTYPE": ("A", "1", "22", "5", "1", None, "1"),
            "QTY": ("N", "1", "22", "6", "7", "2", "10"),
            "DISC": ("N", "1", "22", "7", "4", "2", "7"),
            "REFCODE": ("A", "1", "22", "8", "10", None, "10"),
            "STATUS": ("A", "2", "22", "10", "10", None, "10"),
        }
        for name, (dtype, kind, x, y, length, decimals, width) in expected.items():
            with self.subTest(name):
                f = found[name]
                self.assertEqual((f.get("XFFLDT"), f.get("XFCTYP"), f.get("XFPOSX"), f.get("XFPOSY"),
                                  f.get("XFLEN"), f.get("XFDECP"), f.get("XFSIZX")),
                                 (dtype, kind, x, y, length, decimals, width))
        keywords = {
            "CUSTNO": [(2115, "T();R(1 999999);E()"), (2022, "T();R(RZ);E()"), (2041, "T();R(PC);E()")],
            "ORDTYPE": [(2169, "T();R('N' 'R' 'X');E()")],
            "QTY": [(2046, "T();R(J);E()"), (2032, "T();R(GT 0);E()"),
                    (2052, "T(40);R(Quantity must be positive);E()")],
            "DISC": [(2048, "T();R('  0,  %');E()")],
            "STATUS": [(2031, "T(50);R(RED);E()"), (2041, "T(50);R(RI);E()"), (2031, "T(N50);R(GRN);E()")],
        }
        for name, entries in keywords.items():
            with self.subTest(name):
                self.assertEqual(attrs(found[name]), entries)
        self.assertEqual(found["CUSTNO"].get("XFDESC"), "Customer number")
        self.assertEqual(found["HIDDEN1"].get("XFHIDD"), "Y")
        # The constants, the value constants and the conditioned constant.
        texts = {f.get("XFPOSY") + "," + f.get("XFPOSX"): attrs(f) for n, f in found.items() if n.startswith("CONST")}
        self.assertEqual(texts["1,28"], [(101, "T();R(Order entry);E()"), (2041, "T();R(HI);E()")])
        # The job date edited with Y is a field the program sends edited.
        date = found["KVDATE1"]
        self.assertEqual((date.get("XFPOSY"), date.get("XFPOSX"), date.get("XFLEN"), date.get("XFCTYP")),
                         ("1", "70", "8", "2"))
        self.assertEqual(attrs(date), [])
        self.assertEqual(texts["2,70"], [(2163, "T();R();E()")])
        self.assertEqual(texts["2,2"], [(2165, "T();R();E()")])
        self.assertEqual(texts["12,2"], [(101, "T(60);R(Credit limit exceeded);E()"), (2031, "T();R(PNK);E()")])
        # File-level CA03, the record's own keys; F15 is the shifted F3; the legend on line 23 is the
        # record's key legend.
        self.assertEqual(attrs(fmt.find("ATTRS")), [
            (5114, "T();R(CA;Exit);E(SUBMIT)"), (5116, "T();R(CF;Refresh);E(SUBMIT)"),
            (5123, "T();R(CF;Cancel);E(SUBMIT)"), (5114, "YT();R(CF;Notes);E(SUBMIT)"),
            (2172, "T();R(*FKEY:&CONST022);E()")])

    def test_subfile_window_dates_and_wide_screen(self):
        m = dds.load(os.path.join(FIXTURES, "CUSTLIST.dspf"))
        root = dds.describe(m)
        kinds = {f.get("XFFMTN"): (f.get("XFTYPE"), f.get("XFPOSX"), f.get("XFPOSY"), f.get("XFSIZX"), f.get("XFSIZY"))
                 for f in root.iter("FORMAT")}
        self.assertEqual(kinds["KVCUSTSFL"], ("2", "1", "6", "80", "1"))
        self.assertEqual(kinds["KVCUSTCTL"][0], "4")
        self.assertEqual(kinds["KVCUSTWIN_W"], ("6", "15", "8", "46", "8"))
        self.assertEqual(kinds["KVCUSTWIN"], ("1", "1", "1", "46", "8"))
        ctl = next(f for f in root.iter("FORMAT") if f.get("XFFMTN") == "KVCUSTCTL")
        self.assertIn((2133, "T();R(CUSTSFL);E()"), attrs(ctl.find("ATTRS")))
        self.assertEqual(m.without_id, {"INDARA": 1, "OVERLAY": 2, "SFLCLR": 1, "SFLDSP": 1, "SFLDSPCTL": 1,
                                        "SFLEND": 1, "SFLPAG": 1, "SFLSIZ": 1})

        found, _ = fields(dds.load(os.path.join(FIXTURES, "DATES.dspf")), "DATES")
        self.assertEqual([(found[n].get("XFFLDT"), found[n].get("XFLEN")) for n in ("DLVDATE", "DLVTIME", "CHGSTAMP")],
                         [("L", "8"), ("T", "8"), ("Z", "26")])
        self.assertEqual(attrs(found["DLVDATE"]), [(2197, "T();R(*DMY);E()"), (2198, "T();R('/');E()")])
        # The program hands a date or time over in the field's own format, as long as the field.
        dates = dds.load(os.path.join(FIXTURES, "DATES.dspf"))
        samples = {f.name: ddsprogram.sample_value(f, 1) for r in dates.records for f in r.fields
                   if f.name in ("DLVDATE", "DLVTIME", "CHGSTAMP")}
        self.assertEqual(samples, {"DLVDATE": "31/12/24", "DLVTIME": "12:30:00",
                                   "CHGSTAMP": "2024-12-31-12.30.00.000000"})
        self.assertEqual([len(samples[n]) == int(found[n].get("XFLEN")) for n in samples], [True] * 3)
        self.assertEqual(found["PHONE"].get("XFSIZX"), "12")
        # "+2" after AMOUNT: 11 digits with 2 decimals under edit code 1 take 14 columns from column 22.
        eur = next(f for f in found.values() if attrs(f)[:1] == [(101, "T();R(EUR);E()")])
        self.assertEqual(found["AMOUNT"].get("XFSIZX"), "14")
        self.assertEqual((eur.get("XFPOSY"), eur.get("XFPOSX")), ("8", str(22 + 14 + 2)))

        wide = dds.load(os.path.join(FIXTURES, "WIDE.dspf"))
        root = dds.describe(wide)
        self.assertEqual((root.get("XFSIZX"), root.get("XFSIZY")), ("132", "27"))
        found, _ = fields(wide, "WIDE")
        self.assertEqual((found["NOTE"].get("XFPOSY"), found["NOTE"].get("XFPOSX")), ("27", "70"))
        joined = [t for n, f in found.items() for _, t in attrs(f) if "joined" in t]
        self.assertEqual(joined, ["T();R(A long constant on the line before the last, joined from two lines);E()"])


class LineErrors(unittest.TestCase):
    def test_bad_lines_are_reported_with_their_number_and_the_rest_is_served(self):
        good = line(name="GOOD", length=5, usage="B", row=3, col=2)
        cases = [
            ("form type", "     X          R BAD", "column 6"),
            ("name type", line(nt="Q", name="BAD"), "column 17"),
            ("length", line(name="BAD", length="5x", usage="B", row=2, col=2), "length"),
            ("usage", line(name="BAD", length=5, usage="Z", row=2, col=2), "usage"),
            ("indicator", line(cond="4X", kw="DSPATR(HI)"), "indicator"),
            ("line beyond 27", line(name="BAD", length=5, usage="B", row=99, col=2), "line"),
            ("column beyond 132", line(name="BAD", length=5, usage="B", row=2, col=999), "position"),
            ("length beyond a field", line(name="BAD", length=99999, usage="B", row=2, col=2), "length"),
            ("digits", line(name="BAD", length=99, dtype="S", dec=0, usage="B", row=2, col=2), "numeric"),
            ("outside the screen", line(name="BAD", length=5, usage="B", row=26, col=2), "outside"),
            ("parenthesis", line(name="BAD", length=5, usage="B", row=2, col=2, kw="DSPATR(HI"), "parenthesis"),
            ("apostrophe", line(row=2, col=2, kw="'no end"), "apostrophe"),
        ]
        for what, bad, reason in cases:
            with self.subTest(what):
                m = member(line(nt="R", name="REC"), bad, good)
                found, _ = fields(m, "REC")
                self.assertEqual(len(m.errors), 1, m.errors)
                self.assertEqual(m.errors[0][0], 2)
                self.assertIn(reason, m.errors[0][1])
                self.assertIn("GOOD", found)
                self.assertEqual(dds.report(m)[0][:10], "T: line 2:")

    def test_a_continuation_never_runs_on(self):
        # A last line that continues, and continuations that pile up, end; nothing loops.
        m = member(line(nt="R", name="REC"), line(name="A", length=5, usage="B", row=2, col=2, kw="TEXT('x-"))
        self.assertEqual([n for n, _ in m.errors], [2])
        long_lines = [line(nt="R", name="REC"), line(name="A", length=5, usage="B", row=2, col=2, kw="TEXT('-")]
        long_lines += ["     A" + " " * 38 + "x" * 35 + "-"] * 200
        m = member(*long_lines)
        self.assertEqual(len(m.errors), 1)
        self.assertIn("longer than", m.errors[0][1])

    def test_unknown_keywords_are_kept_out_and_counted_once_per_file(self):
        m = member(line(kw="INDARA"), line(nt="R", name="REC", kw="BLINK"),
                   line(name="A", length=5, usage="B", row=2, col=2, kw="MAPVAL(('A' 'B'))"), line(kw="BLINK"))
        found, fmt = fields(m, "REC")
        self.assertEqual(attrs(found["A"]), [])
        self.assertEqual(m.without_id, {"INDARA": 1, "BLINK": 2, "MAPVAL": 1})
        self.assertEqual(dds.report(m), ["T: keywords without an id, left out: BLINK (2), INDARA (1), MAPVAL (1)"])

    def test_conditions_of_fields_and_keywords(self):
        m = member(line(nt="R", name="REC"),
                   line(cond="30 N31", name="A", length=5, usage="O", row=2, col=2),
                   line(cond="40"),
                   or_line(line(cond="41", kw="COLOR(RED)")))
        found, _ = fields(m, "REC")
        self.assertEqual(m.errors, [])
        self.assertEqual(attrs(found["A"]), [(2041, "T(30 N31);R(D);E()"), (2031, "T(40O41);R(RED);E()")])

    def test_the_fields_of_a_message_subfile_take_their_length_from_their_keyword_and_are_hidden(self):
        m = member(line(nt="R", name="MSGSFL", kw="SFL"), line(kw="SFLMSGRCD(24)"),
                   line(name="MSGKEY", kw="SFLMSGKEY"), line(name="PGMQ", kw="SFLPGMQ(10)"),
                   line(name="PGMQ2", kw="SFLPGMQ(276)"))
        found, _ = fields(m, "MSGSFL")
        self.assertEqual(m.errors, [])
        self.assertEqual({n: (f.get("XFLEN"), f.get("XFHIDD")) for n, f in found.items()},
                         {"MSGKEY": ("4", "Y"), "PGMQ": ("10", "Y"), "PGMQ2": ("276", "Y")})

    def test_a_constant_that_is_a_key_legend_is_the_records_key_legend(self):
        m = member(line(nt="R", name="REC"),
                   line(row=1, col=2, kw="'Premere F3 per uscire'"),
                   line(row=23, col=2, kw="'F3=Exit  F12=Back'"),
                   line(row=24, col=2, kw="'f5 : Refresh'"))
        found, fmt = fields(m, "REC")
        self.assertEqual(m.errors, [])
        legends = [a.text for a in fmt.find("ATTRS").findall("ATTR") if a.get("XFATYP") == "2172"]
        self.assertEqual(legends, ["T();R(*FKEY:&CONST002);E()", "T();R(*FKEY:&CONST003);E()"])
        self.assertEqual(sorted(found), ["CONST001", "CONST002", "CONST003"])


def size_line(name, text):
    """The line with a display size condition name ("*DS4") in its condition columns."""
    return text[:8] + name.ljust(8) + text[16:]


def places(m, record):
    return {n: (int(f.get("XFPOSY")), int(f.get("XFPOSX"))) for n, f in fields(m, record)[0].items()}


PLACES = os.path.join(os.path.dirname(FIXTURES), "scenarios", "ddsplace", "PLACES.dspf")


class Placing(unittest.TestCase):
    def test_a_blank_line_goes_on_with_the_line_of_the_field_before_it(self):
        m = member(line(nt="R", name="REC"),
                   line(row=10, col=2, kw="'Data:'"),                                # 5 wide: ends at 6
                   line(name="DAT", dtype="L", usage="B", col="+ 1"),                # 10 wide from 8
                   line(name="HID", length=4, usage="H"),                            # no place
                   line(col="+ 3", kw="'Ora'"),                                      # after DAT, not HID
                   line(name="ORA", dtype="T", usage="O", col="+ 1"),
                   line(name="AMT", length=7, dtype="S", dec=2, usage="O", col=60, kw="EDTCDE(1)"),
                   line(name="NEXT", length=3, usage="B", row="+1", col=2),
                   line(name="TAIL", length=3, usage="B", col="+ 2"),
                   line(nt="R", name="SFL", kw="SFL"),
                   line(name="OPT", length=1, usage="B", row=6, col=3),
                   line(name="DESC", length=20, usage="O", col="+ 2"))
        self.assertEqual(m.errors, [])
        found = places(m, "REC")
        self.assertEqual({n: p for n, p in found.items() if not n.startswith("CONST")},
                         {"DAT": (10, 8), "HID": (0, 0), "ORA": (10, 25), "AMT": (10, 60), "NEXT": (11, 2),
                          "TAIL": (11, 7)})
        self.assertEqual(sorted(p for n, p in found.items() if n.startswith("CONST")), [(10, 2), (10, 21)])
        self.assertEqual(places(m, "SFL"), {"OPT": (1, 3), "DESC": (1, 6)})

        # A relative place with nothing placed before it, or one past the screen's end, is a line reported.
        for what, lines, reason in (
                ("nothing before", [line(name="A", length=3, usage="B", col="+ 1")], "no field"),
                ("hidden before", [line(name="H", length=3, usage="H"), line(name="A", length=3, usage="B", col=5)],
                 "no field"),
                ("past the end", [line(row=2, col=70, kw="'Long text'"),
                                  line(name="A", length=10, usage="B", col="+ 2")], "past the screen")):
            with self.subTest(what):
                m = member(line(nt="R", name="REC"), *lines, line(name="GOOD", length=2, usage="B", row=3, col=2))
                self.assertEqual(len(m.errors), 1, m.errors)
                self.assertIn(reason, m.errors[0][1])
                self.assertIn("GOOD", places(m, "REC"))

    def test_display_size_condition_names_choose_what_the_size_served_shows(self):
        def body(small, large):
            return [line(nt="R", name="SFL", kw="SFL"), line(name="OPT", length=1, usage="B", row=6, col=3),
                    line(nt="R", name="CTL", kw="SFLCTL(SFL)"),
                    size_line(small, line(kw="SFLPAG(0008)")),
                    size_line(large, line(kw="SFLPAG(0012)")),
                    line(kw="SFLSIZ(0030)"),
                    size_line(small, line(row=1, col=30, kw="'Narrow'")),
                    size_line(large, line(row=1, col=60, kw="'Wide'")),
                    line(row=2, col=2, kw="'Both'"),
                    size_line(large, line(kw="COLOR(RED)")),
                    line(name="FLD", length=5, usage="B", row=3, col=2),
                    size_line(large, line(row=3, col=100)),
                    size_line(small, line(row=4, col=10))]
        cases = [
            # DSPSIZ, the names of each size, (rows, cols), page, title, the field's place
            ("24 80 *DS3 27 132 *DS4", ("*DS3", "*DS4"), (24, 80), 8, "Narrow", (4, 10)),
            ("*DS3 *DS4", ("*DS3", "*DS4"), (24, 80), 8, "Narrow", (4, 10)),
            ("*DS4 *DS3", ("*DS3", "*DS4"), (27, 132), 12, "Wide", (3, 100)),
            ("27 132 *WIDE 24 80 *NORM", ("*NORM", "*WIDE"), (27, 132), 12, "Wide", (3, 100)),
            ("24 80 *NORM 27 132 *WIDE", ("*NORM", "*WIDE"), (24, 80), 8, "Narrow", (4, 10)),
        ]
        for dspsiz, (small, large), size, page, title, place in cases:
            with self.subTest(dspsiz):
                m = member(line(kw="DSPSIZ(%s)" % dspsiz), *body(small, large))
                self.assertEqual(m.errors, [])
                self.assertEqual((m.rows, m.cols), size)
                self.assertEqual(ddsprogram.subfile_extent(m, m.record("SFL")), (page, 30))
                found, _ = fields(m, "CTL")
                texts = sorted(t for f in found.values() for i, t in attrs(f) if i == 101)
                self.assertEqual(texts, sorted(["T();R(%s);E()" % title, "T();R(Both);E()"]))
                both = next(f for f in found.values() if (101, "T();R(Both);E()") in attrs(f))
                self.assertEqual((2031, "T();R(RED);E()") in attrs(both), size == (27, 132))
                self.assertEqual((int(found["FLD"].get("XFPOSY")), int(found["FLD"].get("XFPOSX"))), place)

        # A name DSPSIZ does not give, and a name with indicators, are lines reported; the rest is served.
        m = member(line(kw="DSPSIZ(24 80 *NORM)"), line(nt="R", name="REC"),
                   size_line("*WIDE", line(row=1, col=2, kw="'Wide'")),
                   size_line("*DS4 31", line(row=2, col=2, kw="'Thirty'")),
                   line(name="GOOD", length=2, usage="B", row=3, col=2))
        self.assertEqual(sorted(m.errors)[0][0], 3)
        self.assertIn("*WIDE", sorted(m.errors)[0][1])
        self.assertEqual(sorted(m.errors)[1][0], 4)
        self.assertIn("GOOD", places(m, "REC"))

    def test_a_member_is_read_in_its_own_encoding_or_refused_by_name(self):
        text = "\n".join([line(nt="R", name="REC"), line(row=2, col=2, kw="'Designação'")]) + "\n"
        marker = "     A* Bolla di consegna, CCSID(%d)\n"
        with tempfile.TemporaryDirectory() as folder:
            def load(name, data):
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(data)
                m = dds.load(path)
                return [t for f in fields(m, "REC")[0].values() for i, t in attrs(f) if i == 101]

            shown = ["T();R(Designação);E()"]
            self.assertEqual(load("UTF8.dspf", text.encode("utf-8")), shown)
            self.assertEqual(load("BOM.dspf", b"\xef\xbb\xbf" + text.encode("utf-8")), shown)
            self.assertEqual(load("LATIN.dspf", (marker % 819 + text).encode("latin-1")), shown)
            self.assertEqual(load("WIN.dspf", ("\n" + marker % 1252 + text).encode("cp1252")), shown)
            refused = [
                ("NOMARK.dspf", text.encode("latin-1"), ["NOMARK.dspf", "line 2", "not UTF-8", "CCSID(819)"]),
                ("LATE.dspf", (text + marker % 819).encode("latin-1"), ["LATE.dspf", "not UTF-8"]),
                ("EBCDIC.dspf", (marker % 37 + text).encode("latin-1"), ["EBCDIC.dspf", "CCSID 37"]),
                ("WRONG.dspf", (marker % 1208 + text).encode("latin-1"), ["WRONG.dspf", "line 3", "CCSID 1208"]),
            ]
            for name, data, parts in refused:
                with self.subTest(name):
                    with self.assertRaises(dds.DdsError) as caught:
                        load(name, data)
                    for part in parts:
                        self.assertIn(part, str(caught.exception))

    def test_records_written_together_are_one_screen(self):
        sfl = [line(nt="R", name="SFL", kw="SFL"), line(name="OPT", length=1, usage="B", row=6, col=3)]

        def ctl(*more):
            return [line(nt="R", name="CTL", kw="SFLCTL(SFL)"), line(kw="SFLPAG(0010)"),
                    line(kw="CF12(12 'Back') " + " ".join(more)), line(row=1, col=30, kw="'List'")]
        overlay = "OVERLAY"

        def footer(row=23, *more):
            return [line(nt="R", name="FKEYS", kw=" ".join(more)), line(row=row, col=2, kw="'F3=Exit  F12=Back'")]
        entry = [line(nt="R", name="ENTRY"), line(name="CODE", length=5, usage="B", row=3, col=2)]
        head = [line(nt="R", name="HEAD"), line(row=1, col=2, kw="'Heading'")]
        body = [line(nt="R", name="BODY", kw="OVERLAY"), line(name="CODE", length=5, usage="B", row=3, col=2)]
        cases = [
            # what, the member's records, its screens (the master first)
            ("a footer after its control, written before it", sfl + ctl(overlay) + footer(),
             [["CTL", "FKEYS"]]),
            ("a footer with OVERLAY before its control, after another screen",
             entry + footer(23, "OVERLAY") + sfl + ctl(overlay), [["ENTRY"], ["CTL", "FKEYS"]]),
            ("a footer with OVERLAY after its control without", sfl + ctl() + footer(23, "OVERLAY"),
             [["CTL", "FKEYS"]]),
            ("neither with OVERLAY", sfl + ctl() + footer(), [["CTL"], ["FKEYS"]]),
            ("a footer on a line of the subfile's page", sfl + ctl(overlay) + footer(12), [["CTL"], ["FKEYS"]]),
            ("a heading over the record read after it", head + body, [["BODY", "HEAD"]]),
            ("a record read with OVERLAY over another read on the same lines", entry + body, [["ENTRY"], ["BODY"]]),
        ]
        for what, lines, expected in cases:
            with self.subTest(what):
                m = member(*lines)
                self.assertEqual(m.errors, [])
                got = [[s.master.name] + [r.name for r in s.records if r is not s.master]
                       for s in ddsprogram.screens(m)]
                self.assertEqual(got, expected)

    def test_the_delivery_note_and_its_item_list_as_the_program_answers_them(self):
        program, report = ddsprogram.load_program([PLACES])
        self.assertEqual(report, ["PLACES: keywords without an id, left out: OVERLAY (3), SFLDSP (2), "
                                  "SFLDSPCTL (1), SFLEND (1), SFLINZ (1), SFLMSGKEY (1), SFLMSGRCD (1), SFLPAG (2), "
                                  "SFLPGMQ (2), SFLSIZ (2), TIMFMT (1)"])
        start = ET.fromstring(program.answer("POST", "START", {"CMD": "CALL PGM(KVDDS/PLACES)"}, "", "DEMO")[2])
        self.assertEqual(Program.shown(start), ("PROCEED", "KVDOCUM", "N", ["KVDOCUM"]))
        values = {"DSPFNAME": "PLACES", "KVDSPFLIB": "KVDDS", "DSPAID": "F1"}
        listed = ET.fromstring(program.answer("POST", "PROCEED", values, "<KVDOC/>", "DEMO")[2])
        self.assertEqual(Program.shown(listed), ("NEWFORMAT", "KVELENCO", "N",
                                                 ["KVPIEDE", "KVELENCO", "KVRIGA", "KVMSGCTL"]))
        self.assertEqual(len(listed.find("KVFMTS/KVRIGA").findall("KVROW")), 8)



def start(m):
    """The program's first answer over the member."""
    program = ddsprogram.DdsProgram([m])
    return ET.fromstring(program.answer("POST", "START", {"CMD": "CALL PGM(KVDDS/%s)" % m.name}, "", "DEMO")[2])


def shown_screens(m):
    return [[s.master.name] + [r.name for r in s.records if r is not s.master] for s in ddsprogram.screens(m)]


def text_of(field):
    return next(t for i, t in attrs(field) if i == 101)[len("T();R("):-len(");E()")]


class RealMembers(unittest.TestCase):
    """What display files written for real hosts hold, each in a few lines."""

    def test_a_message_subfile_is_no_list_and_takes_no_line_of_the_screen(self):
        m = member(line(nt="R", name="LIST", kw="SFL"), line(name="OPT", length=1, usage="B", row=5, col=2),
                   line(name="ITEM", length=10, row=5, col=5),
                   line(nt="R", name="LISTCTL", kw="SFLCTL(LIST)"),
                   line(kw="SFLPAG(0017) SFLSIZ(0017) SFLDSP OVERLAY CF03(03 'Exit')"),
                   line(row=1, col=30, kw="'Items'"),
                   line(nt="R", name="MSGSFL", kw="SFL SFLMSGRCD(24)"),
                   line(name="MSGKEY", kw="SFLMSGKEY"), line(name="PGMQ", kw="SFLPGMQ"),
                   line(nt="R", name="MSGCTL", kw="SFLCTL(MSGSFL) OVERLAY"),
                   line(kw="SFLDSP SFLINZ SFLEND SFLPAG(1) SFLSIZ(2)"), line(name="PGMQ", kw="SFLPGMQ"))
        self.assertEqual(m.errors, [])
        root = dds.describe(m)
        kinds = {f.get("XFFMTN"): (f.get("XFTYPE"), f.get("XFPOSY"), f.get("XFSIZY")) for f in root.iter("FORMAT")}
        # Neither the messages nor their control record are a list; the item list keeps its line 5.
        self.assertEqual(kinds, {"KVLIST": ("2", "5", "1"), "KVLISTCTL": ("4", "1", "24"),
                                 "KVMSGSFL": ("1", "1", "24"), "KVMSGCTL": ("1", "1", "24")})
        msgctl = next(f for f in root.iter("FORMAT") if f.get("XFFMTN") == "KVMSGCTL")
        self.assertNotIn(2133, [i for i, _ in attrs(msgctl)])
        # The program writes the messages' control with the list it reads, and sends no message rows.
        self.assertEqual(shown_screens(m), [["LISTCTL", "MSGCTL"]])
        first = start(m)
        self.assertEqual([e.get("O") for e in first.find("KVHEAD/KVFMTS")], ["KVLISTCTL", "KVLIST", "KVMSGCTL"])
        self.assertEqual(len(first.find("KVFMTS/KVLIST").findall("KVROW")), 17)
        # Written first, without OVERLAY, before a window, the messages' control is still no screen of its own.
        alone = member(line(nt="R", name="MSGSFL", kw="SFL SFLMSGRCD(24)"), line(name="MSGKEY", kw="SFLMSGKEY"),
                       line(nt="R", name="MSGCTL", kw="SFLCTL(MSGSFL) SFLDSP"), line(name="PGMQ", kw="SFLPGMQ"),
                       line(nt="R", name="ASK", kw="WINDOW(5 5 6 30) CA12(12)"), line(row=1, col=2, kw="'Sure?'"))
        self.assertEqual(shown_screens(alone), [["ASK"]])

    def test_sfllin_puts_records_side_by_side_so_a_page_holds_more_than_the_lines(self):
        def codes(desc_width, *control):
            return member(line(nt="R", name="CODES", kw="SFL"),
                          line(name="OPT", length=1, usage="B", row=4, col=2),
                          line(name="CODE", length=10, row=4, col=5),
                          line(name="DESC", length=desc_width, row=4, col=17),
                          line(nt="R", name="CODECTL", kw="SFLCTL(CODES)"),
                          line(kw="SFLSIZ(0072) SFLDSP"), *[line(kw=k) for k in control],
                          line(row=1, col=2, kw="'Codes'"))
        cases = [
            # what, DESC's width, the control's keywords, (page, size), lines the page takes
            ("two records a line on 18 lines", 20, ["SFLPAG(36)", "SFLLIN(3)"], (36, 72), (4, 21)),
            ("a record too wide for two", 50, ["SFLPAG(36)", "SFLLIN(3)"], (10, 72), (4, 13)),
            ("without SFLLIN a page above the lines", 20, ["SFLPAG(36)"], (10, 72), (4, 13)),
            ("three records a line", 5, ["SFLPAG(0051)", "SFLLIN(0002)"], (51, 72), (4, 20)),
        ]
        for what, width, control, extent, lines in cases:
            with self.subTest(what):
                m = codes(width, *control)
                self.assertEqual(m.errors, [])
                sfl = m.record("CODES")
                self.assertEqual(ddsprogram.subfile_extent(m, sfl), extent)
                taken = dds.subfile_lines(m, sfl)
                self.assertEqual((min(taken), max(taken)), lines)
                self.assertEqual(len(start(m).find("KVFMTS/KVCODES").findall("KVROW")), extent[0])

    def test_records_sharing_a_window_show_together_and_assumed_records_never_show(self):
        def body(footer_line=9, overlay="OVERLAY"):
            return [line(nt="R", name="ASSUMED", kw="ASSUME"), line(name="DUMMY", length=1, row=24, col=79),
                    line(nt="R", name="WINFTR", kw="WINDOW(WINBODY) " + overlay),
                    line(row=footer_line, col=2, kw="'F12=Cancel'"),
                    line(nt="R", name="WINBODY", kw="WINDOW(5 10 10 40) CA12(12)"),
                    line(row=1, col=2, kw="'Customer'"),
                    line(name="CODE", length=5, usage="B", row=2, col=2),
                    line(nt="R", name="NEXT"), line(name="X", length=1, usage="B", row=3, col=2)]
        cases = [
            ("a footer written before the window it shares", body(), [["WINBODY", "WINFTR"], ["NEXT"]]),
            ("a footer on a line of the window", body(2), [["WINFTR"], ["WINBODY"], ["NEXT"]]),
            ("neither with OVERLAY", body(9, ""), [["WINFTR"], ["WINBODY"], ["NEXT"]]),
        ]
        for what, lines, expected in cases:
            with self.subTest(what):
                m = member(*lines)
                self.assertEqual(m.errors, [])
                self.assertEqual(shown_screens(m), expected)
        m = member(*body())
        tops = {f.get("XFFMTN"): f for f in dds.describe(m).find("CHILDREN").findall("FORMAT")}
        self.assertNotIn("KVWINFTR_W", tops)
        inside = tops["KVWINBODY_W"].find("CHILDREN").findall("FORMAT")
        self.assertEqual([(f.get("XFFMTN"), f.get("XFSIZX"), f.get("XFSIZY")) for f in inside],
                         [("KVWINBODY", "40", "10"), ("KVWINFTR", "40", "10")])
        self.assertEqual(Program.shown(start(m)), ("PROCEED", "KVWINBODY", "Y", ["KVWINBODY", "KVWINFTR"]))

    def test_a_continued_field_takes_its_lines(self):
        m = member(line(nt="R", name="NOTE"),
                   line(name="NOTES", length=360, usage="B", row=5, col=10, kw="CNTFLD(60)"),
                   line(name="AFTER", length=3, usage="B", col="+ 2"),
                   line(name="TOOLOW", length=120, usage="B", row=24, col=2, kw="CNTFLD(60)"),
                   line(name="WIDE", length=100, usage="B", row=13, col=2, kw="CNTFLD(100)"))
        found, _ = fields(m, "NOTE")
        self.assertEqual([n for n, _ in m.errors], [4])
        self.assertIn("past the screen", m.errors[0][1])
        size = lambda n: tuple(found[n].get(a) for a in ("XFLEN", "XFSIZX", "XFSIZY", "XFPOSX", "XFPOSY"))
        self.assertEqual(size("NOTES"), ("360", "60", "6", "10", "5"))
        self.assertEqual(size("AFTER"), ("3", "3", "1", "72", "5"))
        # A width the line cannot hold is no continuation: the field stays one line.
        self.assertEqual(size("WIDE"), ("100", "100", "1", "2", "13"))
        self.assertEqual(m.without_id, {})

    def test_window_titles_message_texts_and_edited_job_dates(self):
        m = member(line(nt="R", name="WIN", kw="WINDOW(3 5 10 50)"),
                   line(kw="WDWTITLE((*TEXT &TITLE) *LEFT -"), more("(*COLOR WHT))"),
                   line(kw="WDWTITLE((*TEXT -"), more("'F12=Back Enter=Go') *BOTTOM)"),
                   line(name="TITLE", length=30, usage="P"),
                   line(name="MSGTXT", length=40, usage="M", row=2, col=2, kw="MSGID(USR0001 MYMSGF)"),
                   line(row=3, col=2, kw="MSGCON(30 USR0002 MYMSGF)"),
                   line(row=4, col=2, kw="DATE EDTCDE(Y)"),
                   line(row=4, col=20, kw="DATE(*SYS *YY) EDTCDE(W)"),
                   line(row=5, col=2, kw="DATE"),
                   line(name="MSGVAR", length=40, usage="M", row=7, col=2, kw="MSGID(&MSGNO MYMSGF)"),
                   line(nt="R", name="PLAIN", kw="WINDOW(3 5 10 50)"),
                   line(kw="WDWTITLE((*TEXT 'Ann''s orders')-"), more(" *CENTER)"),
                   line(kw="WDWTITLE((*TEXT 'Page 1') *BOTTOM)"),
                   line(row=1, col=2, kw="'Plain'"))
        self.assertEqual(m.errors, [])
        found, fmt = fields(m, "WIN")
        self.assertEqual([t for i, t in attrs(fmt.find("ATTRS")) if i == 2172],
                         ["T();R(&TITLE);E()", "T();R(*FKEY:F12=Back);E()"])
        _, plain = fields(m, "PLAIN")
        self.assertEqual([t for i, t in attrs(plain.find("ATTRS")) if i == 2172], ["T();R(Ann's orders);E()"])
        self.assertEqual(found["TITLE"].get("XFHIDD"), "Y")
        # The message constant shows its message's identifier; the dates edited are fields of their own.
        shown = {(f.get("XFPOSY"), f.get("XFPOSX")): (n, [t for _, t in attrs(f)]) for n, f in found.items()}
        self.assertEqual(shown[("3", "2")], ("CONST003", ["T();R(USR0002);E()"]))
        self.assertEqual(shown[("4", "2")], ("KVDATE1", []))
        self.assertEqual(shown[("4", "20")], ("KVDATE2", []))
        self.assertEqual(shown[("5", "2")], ("CONST006", ["T();R();E()"]))
        self.assertEqual(attrs(found["CONST006"]), [(2036, "T();R();E()")])
        self.assertEqual((found["KVDATE1"].get("XFLEN"), found["KVDATE2"].get("XFLEN")), ("8", "10"))
        for letter, digits, text in (("Y", 6, "18/12/26"), ("Y", 8, "18/12/2026"), ("W", 8, "2026/12/18"),
                                     ("W", 6, "26/12/18")):
            with self.subTest(letter + str(digits)):
                self.assertEqual(dds.edit_job_date(letter, digits, (2026, 12, 18)), text)
        # The program sends the title it sets, the message's identifier and the job date edited.
        data = start(m).find("KVFMTS/KVWIN")
        self.assertEqual((data.findtext("TITLE"), data.findtext("MSGTXT"), data.findtext("MSGVAR")),
                         ("Title 1", "USR0001", ""))
        self.assertRegex(data.findtext("KVDATE1"), r"^\d\d/\d\d/\d\d$")
        self.assertRegex(data.findtext("KVDATE2"), r"^\d{4}/\d\d/\d\d$")

    def test_key_legends_as_hosts_write_them(self):
        cases = [
            # the legend, {(line, column): [texts there]}, the texts announced as legends of keys
            ("<Enter>=Confirm   F12=Cancel", {(23, 2): ["<Enter>=Confirm"], (23, 20): ["F12=Cancel"]},
             ["F12=Cancel"]),
            ("F5=Refresh  F3/F12/Enter=Exit",
             {(23, 2): ["F5=Refresh"], (23, 14): ["Enter=Exit", "F3=Exit", "F12=Exit"]},
             ["F5=Refresh", "F3=Exit", "F12=Exit"]),
            ("F12=Back Enter=Create", {(23, 2): ["F12=Back"], (23, 11): ["Enter=Create"]}, ["F12=Back"]),
            ("Invio=Articoli  F3=Fine", {(23, 2): ["Invio=Articoli"], (23, 18): ["F3=Fine"]}, ["F3=Fine"]),
            ("F3=Exit  F12=Back", {(23, 2): ["F3=Exit  F12=Back"]}, ["F3=Exit  F12=Back"]),
            ("f5 : Refresh", {(23, 2): ["f5 : Refresh"]}, ["f5 : Refresh"]),
            ("Premere F3 per uscire", {(23, 2): ["Premere F3 per uscire"]}, []),
            ("Opzioni: 5=Visualizza", {(23, 2): ["Opzioni: 5=Visualizza"]}, []),
            ("Enter=Confirm", {(23, 2): ["Enter=Confirm"]}, []),
        ]
        for legend, shown, announced in cases:
            with self.subTest(legend):
                m = member(line(nt="R", name="REC"), line(row=1, col=2, kw="'Title'"),
                           line(row=23, col=2, kw="'%s'" % legend))
                self.assertEqual(m.errors, [])
                found, fmt = fields(m, "REC")
                at = {}
                for f in found.values():
                    at.setdefault((int(f.get("XFPOSY")), int(f.get("XFPOSX"))), []).append(text_of(f))
                del at[(1, 2)]
                self.assertEqual(at, shown)
                names = [t[len("T();R(*FKEY:&"):-len(");E()")] for i, t in attrs(fmt) if i == 2172]
                self.assertEqual([text_of(found[n]) for n in names], announced)


class Windows(unittest.TestCase):
    def test_a_window_keeps_its_area_and_a_subfile_shown_in_a_window_is_described_inside_it(self):
        m = member(line(nt="R", name="TITLEWIN", kw="WINDOW(2 45 19 25)"),
                   line(row=1, col=7, kw="'Order entry'"),
                   line(nt="R", name="ORDWIN", kw="WINDOW(TITLEWIN)"),
                   line(name="CONFIRM", length=1, usage="B", row=17, col=15),
                   line(nt="R", name="LISTWIN", kw="WINDOW(5 10 18 64)"),
                   line(nt="R", name="LISTSFL", kw="SFL"),
                   line(name="LOPT", length=1, usage="B", row=4, col=2),
                   line(name="LNAME", length=30, row=4, col=13),
                   line(nt="R", name="LISTCTL", kw="SFLCTL(LISTSFL)"),
                   line(kw="WINDOW(LISTWIN)"),
                   line(row=1, col=2, kw="'Open orders'"))
        self.assertEqual(m.errors, [])
        root = dds.describe(m)
        place = lambda f: (f.get("XFTYPE"), f.get("XFPOSX"), f.get("XFPOSY"), f.get("XFSIZX"), f.get("XFSIZY"))
        tops = {f.get("XFFMTN"): f for f in root.find("CHILDREN").findall("FORMAT")}
        # A window holding only its title, and the window shown in its place, have the same whole area.
        self.assertEqual(place(tops["KVTITLEWIN_W"]), ("6", "45", "2", "25", "19"))
        self.assertEqual(place(tops["KVORDWIN_W"]), ("6", "45", "2", "25", "19"))
        # The subfile of a control record shown in a window is in that window, after its control record,
        # placed from the window's border and as wide as the window; the control record stays one.
        self.assertNotIn("KVLISTSFL", tops)
        inside = tops["KVLISTCTL_W"].find("CHILDREN").findall("FORMAT")
        self.assertEqual([f.get("XFFMTN") for f in inside], ["KVLISTCTL", "KVLISTSFL"])
        self.assertEqual(place(inside[0]), ("4", "1", "1", "64", "18"))
        self.assertEqual(place(inside[1]), ("2", "1", "4", "64", "1"))
        opt = next(f for f in inside[1].iter("FIELD") if f.get("XFFLDN") == "LOPT")
        self.assertEqual((opt.get("XFPOSX"), opt.get("XFPOSY")), ("2", "1"))


class Program(unittest.TestCase):
    def setUp(self):
        self.program, self.report = ddsprogram.load_program(
            [os.path.join(FIXTURES, n + ".dspf") for n in ("CUSTLIST", "ENTRY")])

    def post(self, action, **values):
        body = values.pop("body", "<KVDOC><KVHEAD/></KVDOC>")
        values.setdefault("DSPFNAME", "CUSTLIST")
        values.setdefault("KVDSPFLIB", "KVDDS")
        status, ctype, data = self.program.answer("POST", action, values, body, "DEMO")
        self.assertEqual(status, 200)
        return data if ctype.endswith("zip") or ctype == ddsprogram.ZIP_TYPE else ET.fromstring(data)

    @staticmethod
    def shown(doc):
        head = doc.find("KVHEAD")
        return (head.findtext("ACTION"), head.findtext("MSTFMTN"), head.findtext("FMTISWIN"),
                [e.get("O") for e in head.find("KVFMTS")])

    def test_the_screens_in_order_back_and_quit(self):
        start = self.program.answer("POST", "START", {"CMD": "CALL PGM(KVDEMO/CUSTPGM)"}, "", "DEMO")
        doc = ET.fromstring(start[2])
        self.assertEqual(self.shown(doc), ("PROCEED", "KVCUSTCTL", "N", ["KVCUSTCTL", "KVCUSTSFL", "KVCUSTFTR"]))
        rows = doc.find("KVFMTS/KVCUSTSFL").findall("KVROW")
        self.assertEqual(len(rows), 12)  # SFLPAG
        self.assertEqual(rows[1].findtext("CUSTNO"), "274")
        self.assertEqual(rows[1].findtext("BALANCE"), "274.50")
        self.assertEqual(rows[1].findtext("OPT"), "O")
        sfl = doc.find("KVFMTS/KVCUSTSFL")
        self.assertEqual(self.roll_values(sfl), ("1", "12", "12", "40", "N"))  # more to roll for, up to SFLSIZ

        typed = ("<?xml version='1.0' encoding='UTF-8'?><KVDOC><KVHEAD/><KVFMTS><KVCUSTCTL O='KVCUSTCTL'>"
                 "<POSTO O='POSTO'>ROSSI</POSTO></KVCUSTCTL></KVFMTS></KVDOC>")
        window = self.post("PROCEED", DSPAID="F1", body=typed)
        self.assertEqual(self.shown(window), ("NEWFORMAT", "KVCUSTWIN", "Y",
                                              ["KVCUSTCTL", "KVCUSTSFL", "KVCUSTFTR", "KVCUSTWIN"]))
        self.assertEqual(window.find("KVFMTS/KVCUSTCTL").findtext("POSTO"), "ROSSI")
        self.assertEqual(len(window.find("KVHEAD/STACK")), 2)

        back = self.post("PROCEED", DSPAID="3C")
        self.assertEqual(self.shown(back)[1:3], ("KVCUSTCTL", "N"))
        self.assertEqual(back.find("KVFMTS/KVCUSTCTL").findtext("POSTO"), "ROSSI")
        self.assertEqual(self.shown(self.post("PROCEED", DSPAID="3C"))[1], "KVCUSTCTL")  # nothing before it
        self.post("PROCEED", DSPAID="F1")
        self.assertEqual(self.shown(self.post("PROCEED", DSPAID="F1"))[1], "KVCUSTCTL")  # round again
        self.assertEqual(self.post("PROCEED", DSPAID="33").findtext("KVHEAD/ACTION"), "QUIT")

    @staticmethod
    def roll_values(sfl):
        """SFLTOPRRN, SFLLASTRRN, SFLLASTRSNT, SFLLASTREC and the end mark of a subfile's answer."""
        return tuple(sfl.findtext(name) for name in ("SFLTOPRRN", "SFLLASTRRN", "SFLLASTRSNT", "SFLLASTREC")) + (
            sfl.findtext(sfl.tag + "EOF"),)

    def test_roll_pages_until_the_subfile_size(self):
        self.program.answer("POST", "START", {"CMD": "CALL PGM(KVDDS/CUSTLIST)"}, "", "DEMO")
        seen = []
        for last in (12, 24, 36):
            doc = self.post("ROLLNEXT", SFLLASTRRN=str(last), SFLLASTRSNT=str(last), SFLLASTREC="40")
            sfl = doc.find("KVFMTS/KVCUSTSFL")
            rows = [row.findtext("KVCUSTSFLRRN") for row in sfl.findall("KVROW")]
            seen.append((rows[0], rows[-1], len(rows)) + self.roll_values(sfl))
        self.assertEqual(seen, [("13", "24", 12, "13", "24", "24", "40", "N"),
                                ("25", "36", 12, "25", "36", "36", "40", "N"),
                                ("37", "40", 4, "37", "40", "40", "40", "Y")])
        # Without SFLLASTRRN the page follows the records already sent, never the last the host holds.
        sfl = self.post("ROLLNEXT", SFLLASTRSNT="12", SFLLASTREC="40").find("KVFMTS/KVCUSTSFL")
        self.assertEqual(self.roll_values(sfl), ("13", "24", "24", "40", "N"))

    def test_description_and_date_of_a_member(self):
        data = self.post("GETDSPF", DSPFNAME="ENTRY")
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            self.assertEqual(archive.namelist(), ["ENTRY.xml"])
            root = ET.fromstring(archive.read("ENTRY.xml"))
        self.assertEqual(root.get("XFFMTN"), "ENTRY")
        dspd = self.post("GETDSPD", DSPFNAME="ENTRY")
        self.assertEqual(len(dspd.findtext("KVHEAD/DSPFDATE")), 6)
        other = self.program.answer("POST", "GETDSPF", {"DSPFNAME": "CUSTDSPF", "KVDSPFLIB": "KVDEMO"}, "", "DEMO")
        self.assertIsNone(other)
        self.assertIsNone(self.program.answer("POST", "START", {"CMD": "CALL PGM(OTHER)"}, "", "DEMO"))


class CommandLine(unittest.TestCase):
    def test_members_are_reported_on_standard_error_before_the_gateway_listens(self):
        with tempfile.TemporaryDirectory() as folder:
            broken = os.path.join(folder, "broken.dspf")
            with open(broken, "w") as f:
                f.write("\n".join([line(nt="R", name="REC", kw="BLINK"),
                                   line(name="A", length=5, usage="B", row=2, col=2, kw="DSPATR(HI")]) + "\n")
            proc = subprocess.Popen([sys.executable, os.path.dirname(FIXTURES), "--port", "0", "--dds", broken,
                                     "--dds", os.path.join(FIXTURES, "DATES.dspf")],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                self.assertTrue(proc.stdout.readline().startswith("listening on 127.0.0.1:"))
            finally:
                proc.terminate()
                _, errors = proc.communicate(timeout=10)
        self.assertEqual(errors.splitlines(), [
            "testhost: BROKEN: line 2: keyword DSPATR is missing its closing parenthesis",
            "testhost: BROKEN: keywords without an id, left out: BLINK (1)",
            "testhost: DATES: keywords without an id, left out: TIMFMT (1)"])


    def test_a_member_not_in_its_encoding_stops_the_gateway_with_its_name(self):
        with tempfile.TemporaryDirectory() as folder:
            latin = os.path.join(folder, "NOTE.dspf")
            with open(latin, "wb") as f:
                f.write("\n".join([line(nt="R", name="REC"), line(row=2, col=2, kw="'Città'")]).encode("latin-1"))
            proc = subprocess.run([sys.executable, os.path.dirname(FIXTURES), "--port", "0", "--dds", latin],
                                  capture_output=True, text=True, timeout=30)
        self.assertEqual((proc.returncode, proc.stdout), (2, ""))
        self.assertTrue(proc.stderr.startswith("testhost: NOTE.dspf: line 2 is not UTF-8 (byte 0xE0)"), proc.stderr)


class ServedThroughTheGateway(GatewayCase):
    def scenario(self):
        folder = tempfile.mkdtemp(prefix="testhost-dds-")
        self.addCleanup(shutil.rmtree, folder, True)
        write_scenario(folder, {"base": "default", "dds": ["WIDE.dspf"], "start": "CALL PGM(X/Y)"})
        return Scenario(folder)

    def test_start_command_of_the_scenario_runs_the_program(self):
        body = ("<?xml version='1.0' encoding='UTF-8'?><KVDOC><KVHEAD><ACTION>START</ACTION>"
                "<CMD>CALL PGM(X/Y)</CMD></KVHEAD></KVDOC>").encode()
        status, _, data = self.request("POST", CGI, body)
        self.assertEqual(status, 200)
        self.assertEqual(ET.fromstring(data).findtext("KVHEAD/MSTFMTN"), "KVWIDE")
        self.assertEqual(self.log()[-1]["answer"], "dds")


class GridScenario(GatewayCase):
    def scenario(self):
        return Scenario(GRID)

    def start(self, command):
        _, _, data = self.request("POST", CGI, post_doc(("ACTION", "START"), ("CMD", command)))
        return ET.fromstring(data)

    def test_the_demo_program_shows_forty_customers_in_pages_of_twelve(self):
        first = self.start("CALL PGM(KVDEMO/CUSTPGM)")
        self.assertEqual(first.findtext("KVHEAD/MSTFMTN"), "KVCUSTCTL")
        self.assertEqual(subfile_page(first, "KVCUSTSFL"), ("1", "12", 12, "12", "12", "40", "N"))
        head = (("DSPFNAME", "CUSTLIST"), ("KVDSPFLIB", "KVDDS"), ("MSTFMTN", "KVCUSTCTL"))
        self.assertEqual(roll_like_the_client(self, first, "KVCUSTSFL", *head), [
            ("13", "24", 12, "24", "24", "40", "N"),
            ("25", "36", 12, "36", "36", "40", "N"),
            ("37", "40", 4, "40", "40", "40", "Y")])
        rolls = [e for e in self.log() if "<ACTION>ROLLNEXT</ACTION>" in e["body"]]
        self.assertEqual([e["answer"] for e in rolls], ["dds"] * 3)
        self.assertTrue(all("<KVSFLROLL>KVCUSTSFL</KVSFLROLL>" in e["body"] for e in rolls))

    def test_order_lines_are_a_subfile_record_on_two_lines(self):
        _, _, menu = self.request("POST", CGI, post_doc(("ACTION", "GETUMNU")))
        commands = [n.text for n in ET.fromstring(menu).iter("XFMNODE") if n.get("TYPE") == "D"]
        self.assertEqual(commands, ["CALL PGM(KVDEMO/CUSTPGM)", "CALL PGM(KVDDS/ORDLINES)"])

        first = self.start(commands[1])
        self.assertEqual(first.findtext("KVHEAD/MSTFMTN"), "KVORDCTL")
        self.assertEqual(subfile_page(first, "KVORDSFL"), ("1", "6", 6, "6", "6", "6", "Y"))
        row = first.find("KVFMTS/KVORDSFL/KVROW")
        self.assertEqual([c.get("O") for c in row if c.get("O")],
                         ["ORDNO", "LINENO", "ITEM", "ITEMDESC", "QTY", "PRICE", "DLVDATE"])
        self.assertEqual(row.findtext("DLVDATE"), "311224")

        status, _, data = self.request("POST", CGI, post_doc(("ACTION", "GETDSPF"), ("DSPFNAME", "ORDLINES"),
                                                             ("KVDSPFLIB", "KVDDS")))
        self.assertEqual(status, 200)
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            root = ET.fromstring(archive.read("ORDLINES.xml"))
        record = next(f for f in root.iter("FORMAT") if f.get("XFFMTN") == "KVORDSFL")
        self.assertEqual((record.get("XFTYPE"), record.get("XFPOSY"), record.get("XFSIZY")), ("2", "7", "2"))
        lines = {f.get("XFFLDN"): f.get("XFPOSY") for f in record.iter("FIELD")}
        self.assertEqual(lines, {"ORDNO": "1", "LINENO": "1", "ITEM": "1", "ITEMDESC": "1",
                                 "QTY": "2", "PRICE": "2", "DLVDATE": "2"})


if __name__ == "__main__":
    unittest.main()
