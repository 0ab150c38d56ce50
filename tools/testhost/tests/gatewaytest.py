"""Shared fixtures: a gateway running in this process on a free port."""

import base64
import http.client
import json
import os
import shutil
import tempfile
import threading
import unittest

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
