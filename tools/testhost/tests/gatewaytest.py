"""Shared fixtures: a gateway running in this process on a free port."""

import base64
import http.client
import json
import os
import shutil
import tempfile
import threading
import unittest
import xml.etree.ElementTree as ET

from gateway import Gateway
from scenario import Scenario

CGI = "/kestrav400p/jxxhtml09.pgm"
PROFILE = "/kestrav400p/kvsupgm.pgm"
DEMO = ("DEMO", "DEMO1234")


def basic(user, password):
    return "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()


def write_scenario(folder, rules, files=None):
    """A small scenario folder: rules.json plus data files."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "rules.json"), "w", encoding="utf-8") as f:
        json.dump(rules, f)
    for name, data in (files or {}).items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    return folder


class GatewayCase(unittest.TestCase):
    """Starts a gateway for each test on the scenario that scenario() gives."""

    def scenario(self):
        return Scenario()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="testhost-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.log_path = os.path.join(self.tmp, "requests.jsonl")
        self.gateway = Gateway(self.scenario(), 0, self.log_path)
        thread = threading.Thread(target=self.gateway.serve_forever, kwargs={"poll_interval": 0.01}, daemon=True)
        thread.start()
        self.addCleanup(self._stop, thread)

    def _stop(self, thread):
        self.gateway.shutdown()
        self.gateway.server_close()
        thread.join(5)

    def request(self, method, path, body=None, auth=DEMO, content_type="application/octet-stream;"):
        """(status, headers, body) of one request on a fresh connection."""
        headers = {}
        if auth is not None:
            headers["Authorization"] = auth if isinstance(auth, str) else basic(*auth)
        if body is not None:
            headers["Content-Type"] = content_type
        conn = http.client.HTTPConnection("127.0.0.1", self.gateway.port, timeout=5)
        try:
            conn.request(method, path, body=body, headers=headers)
            r = conn.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            conn.close()

    def log_text(self):
        with open(self.log_path, encoding="utf-8") as f:
            return f.read()

    def log(self):
        return [json.loads(line) for line in self.log_text().splitlines() if line.strip()]


def post_doc(*pairs, encoding="UTF-8"):
    """A request document whose head holds these (name, value) pairs."""
    head = "".join("<%s>%s</%s>" % (k, v, k) for k, v in pairs)
    return ('<?xml version="1.0" encoding="%s"?>\n<KVDOC><KVHEAD>%s</KVHEAD></KVDOC>\n' % (encoding, head)).encode(encoding)


def subfile_page(doc, subfile):
    """(first RRN, last RRN, rows, SFLLASTRRN, SFLLASTRSNT, SFLLASTREC, end mark) of a subfile in an answer."""
    element = doc.find("KVFMTS/" + subfile)
    rrns = [row.findtext(subfile + "RRN") for row in element.findall("KVROW")]
    return ((rrns[0] if rrns else None, rrns[-1] if rrns else None, len(rrns))
            + tuple(element.findtext(n) for n in ("SFLLASTRRN", "SFLLASTRSNT", "SFLLASTREC"))
            + (element.findtext(subfile + "EOF"),))


def roll_like_the_client(case, first, subfile, *head):
    """Rolls a subfile the way the client does after the answer `first`: ROLLNEXT naming the subfile in
    KVSFLROLL with the roll values of the last answer, while fewer records were sent than the host holds.
    The pages answered, as subfile_page gives them."""
    pages = []
    page = subfile_page(first, subfile)
    while int(page[4]) < int(page[5]) and len(pages) < 10:
        _, _, data = case.request("POST", CGI, body=post_doc(
            ("ACTION", "ROLLNEXT"), *head, ("KVSFLROLL", subfile), ("KVSFLROLLTOP", "1"), ("SFLTOPRRN", "1"),
            ("SFLLASTRRN", page[3]), ("SFLLASTRSNT", page[4]), ("SFLLASTREC", page[5]), ("ROLLUPIND", "0")))
        page = subfile_page(ET.fromstring(data), subfile)
        pages.append(page)
    return pages
