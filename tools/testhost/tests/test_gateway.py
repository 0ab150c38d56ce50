import http.client
import io
import os
import shutil
import socket
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

import ebcdic
from tests.gatewaytest import (CGI, DEMO, PROFILE, GatewayCase, basic, post_doc, roll_like_the_client,
                               subfile_page, write_scenario)
from gateway import make_certificate
from scenario import Scenario

SRVENV = CGI + "?ACTION=GETSRVENV"


class AuthenticationTest(GatewayCase):
    def test_credentials(self):
        cases = [
            ("none", None, 401),
            ("wrong password", ("DEMO", "WRONG"), 401),
            ("unknown user", ("NOBODY", "DEMO1234"), 401),
            ("another user's password", ("DEMO", "KVSYS001"), 401),
            ("not Basic", "Digest abc", 401),
            ("not base64", "Basic !!!", 401),
            ("no colon", "Basic " + "REVNTw==", 401),
            ("user", DEMO, 200),
            ("user in lower case", ("demo", "DEMO1234"), 200),
            ("service user", ("KVSYSUSR", "KVSYS001"), 200),
        ]
        for what, auth, status in cases:
            with self.subTest(what):
                got, headers, body = self.request("GET", SRVENV, auth=auth)
                self.assertEqual(got, status)
                self.assertTrue(body)
                if status == 401:
                    self.assertEqual(headers["WWW-Authenticate"], 'Basic realm="KESTRAV400"')
                    self.assertEqual(headers["Content-Type"], "text/html")

    def test_every_route_asks(self):
        for method, path in (("GET", PROFILE + "?ACTION=1&U=DEMO"), ("POST", CGI), ("GET", "/kestrav400/applet/VM.VER"),
                             ("GET", "/kvdemo/clienti.txt")):
            with self.subTest(path=path):
                body = post_doc(("ACTION", "USRAUTH")) if method == "POST" else None
                self.assertEqual(self.request(method, path, body=body, auth=None)[0], 401)

    def test_log_names_the_user(self):
        self.request("GET", SRVENV, auth=None)
        self.request("GET", PROFILE + "?ACTION=1&U=DEMO", auth=("KVSYSUSR", "KVSYS001"))
        self.assertEqual([(e["user"], e["status"]) for e in self.log()], [(None, 401), ("KVSYSUSR", 200)])


class AnswerTest(GatewayCase):
    def test_server_environment(self):
        status, headers, body = self.request("GET", SRVENV)
        self.assertEqual((status, headers["Content-Type"]), (200, "application/kv-xml-doc"))
        self.assertTrue(body.startswith(b"<?xml"))
        head = ET.fromstring(body).find("KVHEAD")
        self.assertGreaterEqual(head.findtext("KESTRAV_VERSION"), "4.00")
        self.assertEqual(head.findtext("REMOTE_USER"), "DEMO")
        self.assertEqual(head.findtext("SERVER_PORT"), str(self.gateway.port))

    def test_user_profile_carries_this_port(self):
        status, _, body = self.request("GET", PROFILE + "?ACTION=1&U=DEMO", auth=("KVSYSUSR", "KVSYS001"))
        root = ET.fromstring(body)
        self.assertEqual((root.findtext("KVHEAD/ACTION"), root.findtext("KVUSRDTA/AODAZI/XODHTP"),
                          root.findtext("KVUSRDTA/AODAZI/XODSSL")), ("PROCEED", str(self.gateway.port), "N"))
        _, _, body = self.request("GET", PROFILE + "?ACTION=1&U=NOBODY", auth=("KVSYSUSR", "KVSYS001"))
        self.assertEqual(ET.fromstring(body).findtext("KVHEAD/ACTION"), "ENOREC")

    def test_content_types(self):
        with open(Scenario().find_file("ifs/kvdemo/clienti.txt"), "rb") as f:
            clienti = f.read()
        getobj = CGI + "?ACTION=GETIFSOBJ&IFSOBJNAME=/kvdemo/clienti.txt&DELOBJ=NO&ZIP="
        cases = [  # method, path, body, status, content type, zip entry expected
            ("GET", SRVENV, None, 200, "application/kv-xml-doc", None),
            ("POST", CGI, post_doc(("ACTION", "GETDSPF"), ("DSPFNAME", "CUSTDSPF"), ("KVDSPFLIB", "KVDEMO")),
             200, "application/octet-stream", "CUSTDSPF.xml"),
            ("GET", getobj + "N", None, 200, "application/kv-binary-object", None),
            ("GET", getobj + "Y", None, 200, "application/kv-zipped-object", "clienti.txt"),
            ("GET", CGI + "?ACTION=GETIFSOBJ&IFSOBJNAME=/nowhere&DELOBJ=NO&ZIP=N", None, 200, "application/kv-xml-doc", None),
            ("GET", CGI + "?ACTION=NOSUCHACTION", None, 404, "text/html", None),
        ]
        for method, path, body, status, ctype, entry in cases:
            with self.subTest(path=path, body=body):
                got, headers, data = self.request(method, path, body=body)
                self.assertEqual((got, headers["Content-Type"]), (status, ctype))
                self.assertEqual(int(headers["Content-Length"]), len(data))
                self.assertTrue(data)
                if entry:
                    archive = zipfile.ZipFile(io.BytesIO(data))
                    self.assertEqual(archive.namelist(), [entry])
                    data = archive.read(entry)
                if ctype.endswith("binary-object") or ctype.endswith("zipped-object"):
                    self.assertEqual(data, clienti)
                elif entry == "CUSTDSPF.xml":
                    self.assertEqual(ET.fromstring(data).tag, "DSPFILE")
                elif ctype == "application/kv-xml-doc":
                    self.assertTrue(data.startswith(b"<?xml"))

    def test_screens_follow_the_keys(self):
        def send(*pairs):
            _, _, body = self.request("POST", CGI, body=post_doc(("ACTION", "PROCEED"), *pairs))
            head = ET.fromstring(body).find("KVHEAD")
            return head.findtext("ACTION"), head.findtext("MSTFMTN")

        self.assertEqual(send(("MSTFMTN", "KVENTRY"), ("DSPAID", "F1")), ("NEWFORMAT", "KVLISTCTL"))
        self.assertEqual(send(("MSTFMTN", "KVLISTCTL"), ("DSPAID", "F1")), ("NEWFORMAT", "KVDETAIL"))
        self.assertEqual(send(("MSTFMTN", "KVDETAIL"), ("DSPAID", "3C")), ("NEWFORMAT", "KVLISTCTL"))
        self.assertEqual(send(("MSTFMTN", "KVLISTCTL"), ("DSPAID", "3C")), ("NEWFORMAT", "KVENTRY"))
        self.assertEqual(send(("MSTFMTN", "KVENTRY"), ("DSPAID", "33")), ("QUIT", None))

    def test_the_job_log_and_print_box_programs_show_their_own_screens(self):
        for command, dspf, fmt in (("CALL KVRTVM PARM('QPADEV0001' '123456' 'DEMO')", "KVRTVMFM", "KVJOBLOG"),
                                   ("CALL KVPRTR PARM('*LOCAL' 'DEMO' 'N')", "KVPRTRFM", "KVPRTBOX")):
            for action in ("START", "STARTSEC"):
                _, _, body = self.request("POST", CGI, body=post_doc(("ACTION", action), ("CMD", command)))
                head = ET.fromstring(body).find("KVHEAD")
                self.assertEqual((head.findtext("DSPFNAME"), head.findtext("MSTFMTN")), (dspf, fmt))
            _, _, body = self.request("POST", CGI, body=post_doc(("ACTION", "GETDSPF"), ("DSPFNAME", dspf),
                                                                 ("KVDSPFLIB", "KVSYS")))
            archive = zipfile.ZipFile(io.BytesIO(body))
            self.assertIn('XFFMTN="%s"' % fmt, archive.read(archive.namelist()[0]).decode())

    def test_a_program_the_host_does_not_have_is_a_program_error_that_explains_itself(self):
        cases = (
            ("START", "CMD", "CALL PGM(KVDEMO/CUSTPGM)", ("PROCEED", None, None)),
            ("START", "CMD", "CALL PGM(KVDEMO/NOPGM) PARM('1')",
             ("PROGRAMERROR", "1520", "CPD0170 Programma NOPGM nella libreria KVDEMO non trovato.")),
            ("STARTSEC", "CMD", "CALL NOPGM PARM('1')",
             ("PROGRAMERROR", "1520", "CPD0170 Programma NOPGM nella libreria *LIBL non trovato.")),
            ("STARTSEC", "CMD1", "CALL PGM(QGPL/X)",
             ("PROGRAMERROR", "1520", "CPD0170 Programma X nella libreria QGPL non trovato.")),
            ("KVRFQXXX", "CMD", "RUNQRY RFQXXX(A)",
             ("PROGRAMERROR", "1520", "CPF0001 Errore rilevato nel comando RUNQRY RFQXXX(A).")),
        )
        for action, name, command, expected in cases:
            _, headers, body = self.request("POST", CGI, body=post_doc(("ACTION", action), (name, command)))
            head = ET.fromstring(body).find("KVHEAD")
            self.assertEqual(headers["Content-Type"], "application/kv-xml-doc")
            self.assertEqual((head.findtext("ACTION"), head.findtext("ERRORCODE"), head.findtext("MESSAGE")),
                             expected, command)
        self.assertEqual([e["answer"] for e in self.log()],
                         ["start.xml", "*UNKNOWNPGM", "*UNKNOWNPGM", "*UNKNOWNPGM", "*UNKNOWNPGM"])

    def test_a_folder_lists_its_files_by_their_host_paths(self):
        for path, files in (("/KVHKVDEMO/6001/Templates", ["/KVHKVDEMO/6001/Templates/base.htm",
                                                          "/KVHKVDEMO/6001/Templates/clienti.htm"]),
                            ("/KVHKVDEMO/6001/Templates/", ["/KVHKVDEMO/6001/Templates/base.htm",
                                                           "/KVHKVDEMO/6001/Templates/clienti.htm"]),
                            ("/NOSUCH", []), ("/../..", []), ("", [])):
            _, _, body = self.request("POST", CGI, body=post_doc(("ACTION", "GETDIRFL"), ("PATH", path)))
            root = ET.fromstring(body)
            self.assertEqual(root.tag, "KVHELPTMPLTS")
            self.assertEqual([f.text for f in root.findall("FILE")], files, path)

    def test_the_customer_list_rolls_for_two_more_pages(self):
        _, _, data = self.request("POST", CGI, body=post_doc(("ACTION", "PROCEED"), ("MSTFMTN", "KVENTRY"),
                                                             ("DSPAID", "F1")))
        first = ET.fromstring(data)
        self.assertEqual(subfile_page(first, "KVLIST"), ("1", "4", 4, "4", "4", "12", "N"))
        head = (("DSPFNAME", "CUSTDSPF"), ("KVDSPFLIB", "KVDEMO"), ("MSTFMTN", "KVLISTCTL"))
        self.assertEqual(roll_like_the_client(self, first, "KVLIST", *head), [
            ("5", "8", 4, "8", "8", "12", "N"),
            ("9", "12", 4, "12", "12", "12", "Y")])
        self.assertEqual([e["answer"] for e in self.log()][1:], ["list-page2.xml", "list-page3.xml"])


class RequestBodyTest(GatewayCase):
    def test_translated_document_is_logged_byte_for_byte(self):
        latin = "".join(chr(c) for c in range(0xA0, 0x100) if chr(c) not in "<&")
        doc = post_doc(("ACTION", "GETENVS"), ("LIBRARY", "KVDEMO"), ("TEXT", latin), ("CTL", "\t\r\n"),
                       encoding="ISO-8859-1")
        status, headers, body = self.request("POST", CGI, body=ebcdic.encode(doc))
        self.assertEqual((status, headers["Content-Type"]), (200, "application/kv-xml-doc"))
        entry = self.log()[-1]
        self.assertEqual((entry["encoding"], entry["answer"], entry["content_type"]),
                         ("ebcdic", "serverenv.xml", "application/octet-stream;"))
        self.assertEqual(entry["body"].encode("iso-8859-1"), doc)

    def test_utf8_document(self):
        doc = post_doc(("ACTION", "GETKVCMD"), ("USER", "DEMO"), ("TEXT", "città €"))
        self.assertEqual(self.request("POST", CGI, body=doc)[0], 200)
        entry = self.log()[-1]
        self.assertEqual((entry["encoding"], entry["answer"], entry["body"].encode("utf-8")), ("utf-8", "kvcmd.xml", doc))

    def test_bad_bodies_get_a_clear_answer(self):
        cases = [
            ("no body", b""),
            ("not XML", b"hello"),
            ("not a request document", b"<?xml version=\"1.0\"?><HTML/>"),
            ("untranslated ISO-8859-1", post_doc(("ACTION", "START"), ("CMD", "à"), encoding="ISO-8859-1")),
            ("truncated translated document", ebcdic.encode(b'<?xml version="1.0"?><KVDOC><KVHE')),
        ]
        for what, body in cases:
            with self.subTest(what):
                status, headers, data = self.request("POST", CGI, body=body)
                self.assertEqual((status, headers["Content-Type"]), (400, "text/html"))
                self.assertTrue(data)
        self.assertEqual(self.request("GET", SRVENV)[0], 200)

    def test_passwords_are_masked(self):
        self.request("POST", CGI, body=ebcdic.encode(post_doc(
            ("PRINTLOG", "0"), ("ACTION", "USRAUTH"), ("U", "DEMO"), ("P", "DEMO1234"), ("TIMET", "1"), encoding="ISO-8859-1")))
        self.request("POST", PROFILE, body=post_doc(("ACTION", "2"), ("P1", "DEMO"), ("P2", "OLD1"), ("P3", "NEW2")),
                     auth=("KVSYSUSR", "KVSYS001"))
        self.request("GET", CGI + "?ACTION=KVRTVMSG&USER=DEMO&PASSWORD=DEMO1234")
        text = self.log_text()
        for secret in ("DEMO1234", "OLD1", "NEW2", "KVSYS001"):
            self.assertNotIn(secret, text)
        log = self.log()
        self.assertIn("<P>********</P>", log[0]["body"])
        self.assertEqual(log[0]["answer"], "usrauth.xml")
        self.assertEqual(log[1]["answer"], "chgpwd.xml")
        self.assertEqual(log[2]["query"], {"ACTION": "KVRTVMSG", "USER": "DEMO", "PASSWORD": "********"})

    def test_upload(self):
        name = ebcdic.encode("/KESTRAV400/temp/PGMUPD.xml".encode().ljust(1024, b" "))
        content = '<?xml version="1.0" encoding="ISO-8859-1"?><KVDOC><V>perché</V></KVDOC>'.encode("iso-8859-1")
        cases = [
            ("translated document", name + ebcdic.encode(content), 200, "ebcdic", content.decode("iso-8859-1")),
            ("binary file", name + b"\x00\xff", 200, "base64", "AP8="),
            ("no name block", b"abc", 400, "none", ""),
        ]
        for what, body, status, encoding, logged in cases:
            with self.subTest(what):
                got, _, _ = self.request("POST", CGI, body=body, content_type="application/kv-file-encoded;")
                entry = self.log()[-1]
                self.assertEqual((got, entry["encoding"], entry["body"]), (status, encoding, logged))
                if status == 200:
                    self.assertEqual((entry["upload_name"], entry["answer"]), ("/KESTRAV400/temp/PGMUPD.xml", "ok.xml"))

    def test_log_fields(self):
        self.request("GET", CGI + "?ACTION=ALIVE&JOBNAME=QPADEV0001&K18=A&KPGM18=B")
        self.assertEqual(self.log(), [{
            "seq": 1, "method": "GET", "path": CGI,
            "query": {"ACTION": "ALIVE", "JOBNAME": "QPADEV0001", "K18": "A", "KPGM18": "B"},
            "content_type": "", "agent": None, "pragma": None, "user": "DEMO", "encoding": "none", "body": "", "upload_name": None,
            "status": 200, "answer": "ok.xml"}])


class ScriptedAnswerTest(GatewayCase):
    def scenario(self):
        rules = [
            {"action": "NOTHING", "empty": True},
            {"action": "MOVED", "status": 302, "answer": "ok.xml", "headers": {"Location": "/elsewhere"}},
            {"action": "PADDED", "answer": "ok.xml", "pad_to": 3 << 20},
            {"action": "UNFRAMED", "answer": "ok.xml", "pad_to": 1000, "unframed": True},
        ]
        return Scenario(write_scenario(os.path.join(self.tmp, "s"), {"base": "default", "rules": rules}))

    def test_empty_answer_and_extra_headers(self):
        status, headers, body = self.request("GET", CGI + "?ACTION=NOTHING")
        self.assertEqual((status, headers["Content-Type"], headers["Content-Length"], body),
                         (200, "application/kv-xml-doc", "0", b""))
        status, headers, body = self.request("GET", CGI + "?ACTION=MOVED")
        self.assertEqual((status, headers["Location"]), (302, "/elsewhere"))
        self.assertTrue(body.startswith(b"<?xml"))

    def test_padded_answer(self):
        status, headers, body = self.request("GET", CGI + "?ACTION=PADDED")
        self.assertEqual((status, headers["Content-Length"], len(body)), (200, str(3 << 20), 3 << 20))
        self.assertTrue(body.startswith(b"<?xml"))
        end = body.rindex(b">") + 1
        self.assertEqual(body[end:].lstrip(b"\n"), b" " * ((3 << 20) - end - 1))

    def test_unframed_answer(self):
        status, headers, body = self.request("GET", CGI + "?ACTION=UNFRAMED")
        self.assertEqual((status, headers.get("Content-Length"), headers["Connection"], len(body)),
                         (200, None, "close", 1000))

    def test_agent_is_logged(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.gateway.port, timeout=5)
        try:
            conn.request("GET", SRVENV, headers={"Authorization": basic(*DEMO), "User-Agent": "KESTRAV400 2.0"})
            conn.getresponse().read()
        finally:
            conn.close()
        self.assertEqual(self.log()[-1]["agent"], "KESTRAV400 2.0")


class StaticFileTest(GatewayCase):
    def scenario(self):
        folder = write_scenario(os.path.join(self.tmp, "s"), {"base": "default"}, {"applet/VM.VER": "[CHECK_VERSION]\nVersione=3\n"})
        return Scenario(folder)

    def test_files(self):
        cases = [
            ("/kestrav400/applet/VM.VER", 200, b"[CHECK_VERSION]\nVersione=3\n"),
            ("/kvdemo/clienti.txt", 200, None),
            ("/kestrav400/applet/kestrav400.ver", 404, None),
            ("/kestrav400/applet/../rules.json", 404, None),
            ("/kestrav400/applet/%2e%2e/rules.json", 404, None),
            ("/%2e%2e/default/rules.json", 404, None),
            ("/kestrav400/applet/", 404, None),
        ]
        for path, status, data in cases:
            with self.subTest(path=path):
                got, headers, body = self.request("GET", path)
                self.assertEqual(got, status)
                self.assertTrue(body)
                if data is not None:
                    self.assertEqual((body, headers["Content-Type"]), (data, "application/octet-stream"))


class FaultTest(GatewayCase):
    def scenario(self):
        faults = [
            {"action": "GETSRVENV", "status": 503, "count": 2},
            {"action": "USRAUTH", "status": 401},
            {"action": "IDLE", "drop": True},
            {"action": "ALIVE", "delay_ms": 1},
        ]
        return Scenario(write_scenario(os.path.join(self.tmp, "s"), {"base": "default", "faults": faults}))

    def test_status_for_the_next_requests(self):
        statuses = [self.request("GET", SRVENV)[0] for _ in range(3)]
        self.assertEqual(statuses, [503, 503, 200])
        status, headers, _ = self.request("POST", CGI, body=post_doc(("ACTION", "USRAUTH")))
        self.assertEqual((status, headers["WWW-Authenticate"]), (401, 'Basic realm="KESTRAV400"'))
        self.assertEqual(self.request("POST", CGI, body=post_doc(("ACTION", "USRAUTH")))[0], 200)

    def test_pragma_is_logged(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.gateway.port, timeout=5)
        try:
            conn.request("GET", CGI + "?ACTION=ALIVE", headers={"Authorization": basic(*DEMO), "Pragma": "no-cache"})
            conn.getresponse().read()
        finally:
            conn.close()
        self.assertEqual(self.log()[-1]["pragma"], "no-cache")

    def test_dropped_connection_and_delay(self):
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError, socket.timeout)):
            self.request("GET", CGI + "?ACTION=IDLE")
        self.assertEqual(self.request("GET", CGI + "?ACTION=IDLE")[0], 200)
        self.assertEqual(self.request("GET", CGI + "?ACTION=ALIVE")[0], 200)
        self.assertEqual([e["status"] for e in self.log()], [0, 200, 200])


class BrokenAnswerTest(GatewayCase):
    def scenario(self):
        faults = [
            {"action": "ALIVE", "cut": "close"},
            {"action": "IDLE", "cut": "length"},
            {"action": "KVRTVMSG", "cut": "chunked"},
            {"action": "GETSRVENV", "garbage": True},
        ]
        return Scenario(write_scenario(os.path.join(self.tmp, "s"), {"base": "default", "faults": faults}))

    def raw(self, query):
        """Everything the gateway sends for one GET, read until it closes the connection."""
        with socket.create_connection(("127.0.0.1", self.gateway.port), timeout=5) as s:
            s.sendall(("GET %s?ACTION=%s HTTP/1.1\r\nHost: x\r\nAuthorization: %s\r\n\r\n"
                       % (CGI, query, basic(*DEMO))).encode())
            data = b""
            while True:
                part = s.recv(65536)
                if not part:
                    return data
                data += part

    def test_answers_cut_short(self):
        for action, marker in (("ALIVE", b"Connection: close"), ("IDLE", b"Content-Length: %d"),
                               ("KVRTVMSG", b"Transfer-Encoding: chunked")):
            with self.subTest(action):
                head, _, body = self.raw(action).partition(b"\r\n\r\n")
                whole = self.request("GET", CGI + "?ACTION=" + action)[2]  # the fault counted only the first
                if b"%d" in marker:
                    marker = marker % len(whole)
                self.assertTrue(head.startswith(b"HTTP/1.1 200"))
                self.assertIn(marker, head)
                if action == "KVRTVMSG":
                    size, _, body = body.partition(b"\r\n")
                    self.assertEqual(int(size, 16) + 2, len(body))  # no last chunk
                else:
                    self.assertNotIn(b"Content-Length" if action == "ALIVE" else b"Transfer-Encoding", head)
                self.assertTrue(body.startswith(b"<?xml"))
                self.assertLess(len(body), len(whole))

    def test_garbage_status_line(self):
        self.assertEqual(self.raw("GETSRVENV"), b"KVTESTHOST SAYS NOTHING THAT IS HTTP\r\n\r\n")
        self.assertEqual(self.request("GET", SRVENV)[0], 200)
        self.assertEqual([e["status"] for e in self.log()], [0, 200])


class TrickledAnswerTest(GatewayCase):
    def scenario(self):
        faults = [{"action": "GETSRVENV", "trickle": 3}]
        return Scenario(write_scenario(os.path.join(self.tmp, "s"), {"base": "default", "faults": faults}))

    def test_the_headers_declare_the_whole_body_and_it_comes_a_few_bytes_at_a_time(self):
        with socket.create_connection(("127.0.0.1", self.gateway.port), timeout=5) as s:
            s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\nAuthorization: %s\r\n\r\n" % (SRVENV, basic(*DEMO))).encode())
            data = b""
            while b"\r\n\r\n" not in data:
                data += s.recv(65536)
            head, _, body = data.partition(b"\r\n\r\n")
            while not body:
                body = s.recv(65536)
            # The client goes before the answer is whole: the gateway stops at its next bytes.
        whole = self.request("GET", SRVENV)[2]  # the fault counted only the first
        self.assertTrue(head.startswith(b"HTTP/1.1 200"))
        self.assertIn(b"Content-Length: %d" % len(whole), head)
        self.assertEqual(body, whole[:3])

    def test_a_fault_is_either_cut_or_trickled(self):
        from scenario import ScenarioError
        with self.assertRaises(ScenarioError):
            Scenario(write_scenario(os.path.join(self.tmp, "both"), {
                "base": "default", "faults": [{"action": "IDLE", "trickle": 2, "cut": "close"}]}))


class PlainGatewayTest(GatewayCase):
    def test_a_tls_hello_is_logged_unread_and_closed(self):
        with socket.create_connection(("127.0.0.1", self.gateway.port), timeout=5) as s:
            s.sendall(b"\x16\x03\x01\x00\x05hello")  # no line end: read as a request it would wait
            self.assertEqual(s.recv(65536), b"")
        self.assertEqual(self.request("GET", CGI + "?ACTION=IDLE")[0], 200)
        self.assertEqual([(e["method"], e["user"], e["status"]) for e in self.log()],
                         [("TLS", None, 0), ("GET", "DEMO", 200)])


class CertificateNameTest(unittest.TestCase):
    def test_certificate_for_the_scenario_name(self):
        folder = tempfile.mkdtemp(prefix="testhost-cert-")
        self.addCleanup(shutil.rmtree, folder, True)
        for name, expected in ((None, "IP Address:127.0.0.1, DNS:localhost"), ("kv.invalid", "DNS:kv.invalid")):
            with self.subTest(name=name):
                cert, _ = make_certificate(folder, name)
                text = subprocess.run(["openssl", "x509", "-noout", "-ext", "subjectAltName", "-in", cert],
                                      check=True, capture_output=True, text=True).stdout
                self.assertEqual(text.splitlines()[-1].strip(), expected)


if __name__ == "__main__":
    import unittest
    unittest.main()
