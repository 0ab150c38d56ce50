import base64
import http.client
import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class CommandLineTest(unittest.TestCase):
    def start(self, *args, port="0"):
        proc = subprocess.Popen([sys.executable, HERE, "--port", port, *args],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        watchdog = threading.Timer(20, proc.kill)  # a hung gateway must not hang the suite
        watchdog.start()
        self.addCleanup(watchdog.cancel)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdout.close)
        return proc

    def test_https_on_a_free_port(self):
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "log.jsonl")
            proc = self.start("--tls", "--log", log)
            first = proc.stdout.readline()
            second = proc.stdout.readline()
            self.assertTrue(first.startswith("certificate "), first)
            self.assertTrue(second.startswith("listening on 127.0.0.1:"), second)
            cert = first[len("certificate "):].strip()
            port = int(second.rsplit(":", 1)[1])
            self.assertGreater(port, 0)

            context = ssl.create_default_context(cafile=cert)
            auth = {"Authorization": "Basic " + base64.b64encode(b"DEMO:DEMO1234").decode()}
            for host, headers, status in (("127.0.0.1", {}, 401), ("localhost", auth, 200)):
                conn = http.client.HTTPSConnection(host, port, context=context, timeout=5)
                conn.request("GET", "/kestrav400p/jxxhtml09.pgm?ACTION=GETSRVENV", headers=headers)
                r = conn.getresponse()
                body = r.read()
                conn.close()
                self.assertEqual(r.status, status)
                if status == 200:
                    self.assertTrue(body.startswith(b"<?xml"))

            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(10), 0)
            self.assertFalse(os.path.exists(cert))
            with open(log, encoding="utf-8") as f:
                self.assertEqual(len(f.read().splitlines()), 2)

    def test_bad_scenario_ends_with_a_message(self):
        with tempfile.TemporaryDirectory() as tmp:
            proc = self.start("--scenario", tmp)
            self.assertEqual(proc.wait(10), 2)
            self.assertIn("rules.json", proc.stderr.read())


    def test_a_taken_port_ends_with_a_message_or_gives_way_to_a_free_one(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = str(taken.getsockname()[1])
            proc = self.start(port=port)
            self.assertEqual(proc.wait(10), 2)
            said = proc.stderr.read()
            self.assertIn("testhost:", said)
            self.assertNotIn("Traceback", said)
            proc = self.start("--or-free", port=port)
            line = proc.stdout.readline()
            self.assertTrue(line.startswith("listening on 127.0.0.1:"), line)
            self.assertNotEqual(line.rsplit(":", 1)[1].strip(), port)
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
