import os
import shutil
import tempfile
import unittest

from scenario import Exchange, Scenario, ScenarioError
from tests.gatewaytest import CGI, write_scenario

XML = '<?xml version="1.0"?><KVDOC/>'


class ScenarioTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="testhost-scenario-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def folder(self, rules, files=None):
        return write_scenario(os.path.join(self.tmp, str(len(os.listdir(self.tmp)))), rules, files)

    def test_default_scenario(self):
        s = Scenario()
        self.assertEqual(s.authenticate("DEMO", "DEMO1234"), "DEMO")
        self.assertEqual(s.service_user, "KVSYSUSR")
        self.assertIn("KVSYSUSR", s.users)
        answers = {r.name for r in s.rules}
        self.assertTrue({"srvenv.xml", "kvxparms.xml", "menu.xml", "CUSTDSPF.xml", "start.xml"} <= answers)

    def test_refused_scenarios(self):
        ok = {"answer": "a.xml"}
        cases = [
            ("unknown top key", {"rule": []}, {}),
            ("unknown rule key", {"rules": [dict(ok, anser="a.xml")]}, {"a.xml": XML}),
            ("missing answer file", {"rules": [ok]}, {}),
            ("answer that is not XML", {"rules": [ok]}, {"a.xml": "hello"}),
            ("empty answer", {"rules": [{"answer": "a.bin"}]}, {"a.bin": ""}),
            ("answer outside the folder", {"rules": [{"answer": "../a.xml"}]}, {}),
            ("no answer below 400", {"rules": [{"status": 200}]}, {}),
            ("empty answer with a file", {"rules": [dict(ok, empty=True)]}, {"a.xml": XML}),
            ("empty not a flag", {"rules": [{"empty": "yes"}]}, {}),
            ("header with a line break", {"rules": [dict(ok, headers={"Location": "a\r\nX: b"})]}, {"a.xml": XML}),
            ("content type as a header", {"rules": [dict(ok, headers={"content-type": "text/html"})]}, {"a.xml": XML}),
            ("bad method", {"rules": [dict(ok, method="PUT")]}, {"a.xml": XML}),
            ("bad when", {"rules": [dict(ok, when={"A": 1})]}, {"a.xml": XML}),
            ("bad when_starts", {"rules": [dict(ok, when_starts=["A"])]}, {"a.xml": XML}),
            ("bad when_row", {"rules": [dict(ok, when_row={"OPT": 5})]}, {"a.xml": XML}),
            ("fault without effect", {"faults": [{"action": "X"}]}, {}),
            ("fault count 0", {"faults": [{"status": 500, "count": 0}]}, {}),
            ("unknown cut", {"faults": [{"cut": "half"}]}, {}),
            ("garbage not a flag", {"faults": [{"garbage": "yes"}]}, {}),
            ("certificate name with a slash", {"certificate_name": "a/b"}, {}),
            ("certificate name not a text", {"certificate_name": 1}, {}),
            ("unknown base", {"base": "nowhere"}, {}),
            ("embedded file missing", {"rules": [ok]}, {"a.xml": '<?xml version="1.0"?><D>{{BASE64:no.txt}}</D>'}),
            ("service user not a user", {"users": {"A": "B"}, "service_user": "C"}, {}),
        ]
        for what, rules, files in cases:
            with self.subTest(what), self.assertRaises(ScenarioError):
                Scenario(self.folder(rules, files))

    def test_not_json(self):
        folder = os.path.join(self.tmp, "bad")
        os.makedirs(folder)
        with open(os.path.join(folder, "rules.json"), "w") as f:
            f.write("{")
        with self.assertRaises(ScenarioError):
            Scenario(folder)

    def test_own_rules_come_before_the_base(self):
        s = Scenario(self.folder({"base": "default", "users": {"OTHER": "PW"},
                                  "rules": [{"action": "GETSRVENV", "answer": "mine.xml"}]}, {"mine.xml": XML}))
        self.assertEqual(s.rule_for(Exchange("GET", CGI, "GETSRVENV")).name, "mine.xml")
        self.assertEqual(s.rule_for(Exchange("GET", CGI, "IDLE")).name, "ok.xml")
        self.assertEqual((s.authenticate("other", "PW"), s.authenticate("DEMO", "DEMO1234")), ("OTHER", "DEMO"))

    def test_matching(self):
        s = Scenario(self.folder({"rules": [
            {"method": "POST", "action": "PROCEED", "when": {"MSTFMTN": "A", "DSPAID": ""}, "answer": "a.xml"},
            {"method": "POST", "action": "START", "when_starts": {"CMD": "<CMD1>CALL"}, "answer": "a.xml", "status": 202},
            {"method": "POST", "action": "PROCEED", "when": {"MSTFMTN": "L"}, "when_row": {"RRN": "2", "OPT": "5"},
             "answer": "a.xml", "status": 203},
            {"method": "GET", "path": CGI, "answer": "a.xml", "status": 201},
        ]}, {"a.xml": XML}))
        cases = [
            (Exchange("POST", CGI, "START", {"CMD": "<CMD1>CALL PGM(X)</CMD1>"}), 202),
            (Exchange("POST", CGI, "START", {"CMD": "CALL <CMD1>CALL"}), None),
            (Exchange("POST", CGI, "PROCEED", {"MSTFMTN": "A"}), 200),
            (Exchange("POST", CGI, "PROCEED", {"MSTFMTN": "A", "DSPAID": "33"}), None),
            (Exchange("POST", CGI, "START", {"MSTFMTN": "A"}), None),
            (Exchange("POST", CGI, "PROCEED", {"MSTFMTN": "L"}, [{"RRN": "1", "OPT": ""}, {"RRN": "2", "OPT": "5 "}]), 203),
            (Exchange("POST", CGI, "PROCEED", {"MSTFMTN": "L"}, [{"RRN": "1", "OPT": "5"}, {"RRN": "2", "OPT": ""}]), None),
            (Exchange("POST", CGI, "PROCEED", {"MSTFMTN": "L"}), None),
            (Exchange("GET", CGI, "ANY"), 201),
            (Exchange("GET", "/elsewhere", "ANY"), None),
        ]
        for x, status in cases:
            with self.subTest(action=x.action, values=x.values, path=x.path):
                rule = s.rule_for(x)
                self.assertEqual(rule.status if rule else None, status)

    def test_embedded_files_come_in_base64_with_their_placeholders_filled(self):
        import base64
        s = Scenario(self.folder({"rules": [{"action": "A", "answer": "a.xml"}]}, {
            "a.xml": '<?xml version="1.0"?><D>{{BASE64:doc.mht}}</D><P>{{PORT}}</P>',
            "doc.mht": "<img src=\"http://{{HOST}}:{{PORT}}/t.gif\">&"}))
        body = s.rule_for(Exchange("GET", CGI, "A")).body({"PORT": 4711, "HOST": "127.0.0.1"}).decode()
        encoded = body[body.index("<D>") + 3:body.index("</D>")]
        self.assertEqual(base64.b64decode(encoded), b'<img src="http://127.0.0.1:4711/t.gif">&')
        self.assertIn("<P>4711</P>", body)

    def test_repeated_pieces_come_as_many_times_as_asked(self):
        s = Scenario(self.folder({"rules": [{"action": "A", "answer": "a.xml"}]}, {
            "a.xml": '<?xml version="1.0"?><D>{{REPEAT:3}}<M>{{USER}}</M>{{/REPEAT}}|{{REPEAT:0}}x{{/REPEAT}}'
                     '{{REPEAT:2}}y{{/REPEAT}}</D>'}))
        body = s.rule_for(Exchange("GET", CGI, "A")).body({"USER": "KV"}).decode()
        self.assertIn("<D><M>KV</M><M>KV</M><M>KV</M>|yy</D>", body)

    def test_counted_rules_give_way_to_the_next(self):
        s = Scenario(self.folder({"rules": [{"action": "A", "answer": "a.xml", "count": 2},
                                            {"action": "A", "answer": "b.xml"}]}, {"a.xml": XML, "b.xml": XML}))
        taken = [s.rule_for(Exchange("GET", CGI, "A")).name for _ in range(4)]
        self.assertEqual(taken, ["a.xml", "a.xml", "b.xml", "b.xml"])

    def test_faults_count_down(self):
        s = Scenario(self.folder({"faults": [{"action": "A", "status": 500, "count": 2}, {"drop": True}]}))
        taken = [s.take_fault(Exchange("GET", CGI, "A")) for _ in range(4)]
        self.assertEqual([f and (f.status, f.drop) for f in taken], [(500, False), (500, False), (None, True), None])


if __name__ == "__main__":
    unittest.main()
