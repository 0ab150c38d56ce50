"""The simulated host gateway: HTTP(S) on 127.0.0.1, Basic authentication,
answers chosen by the scenario's rules, and a request log of JSON lines."""

import argparse
import base64
import binascii
import errno
import hashlib
import html
import http.server
import json
import mimetypes
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import ddsprogram
import wire
from dds import DdsError
from scenario import XML_DOC, Exchange, Scenario, ScenarioError

CGI_PREFIX = "/kestrav400p/"
APPLET_PREFIX = "/kestrav400/applet/"
REALM = "KESTRAV400"
UPLOAD_ACTION = "*UPLOAD"
# The requests that start a program, in a new job or in a running one.
START_ACTIONS = ("START", "STARTSEC", "KVRFQXXX")
# The listing of a host folder.
LIST_ACTION = "GETDIRFL"
# What the request log names the host's answer to a program it does not have.
UNKNOWN_PROGRAM = "*UNKNOWNPGM"


class RequestLog:
    """One JSON text per line, written before the answer leaves."""

    def __init__(self, path):
        self._file = open(path, "w", encoding="utf-8") if path else None
        self._lock = threading.Lock()
        self._seq = 0

    def next_seq(self):
        with self._lock:
            self._seq += 1
            return self._seq

    def write(self, entry):
        if self._file is None:
            return
        line = json.dumps(entry, ensure_ascii=False)
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()

    def close(self):
        if self._file is not None:
            self._file.close()


def error_page(status, text):
    phrase = http.server.BaseHTTPRequestHandler.responses.get(status, ("Error",))[0]
    title = html.escape("%d %s" % (status, phrase))
    return ("<html><head><title>%s</title></head><body><h1>%s</h1><p>%s</p></body></html>\n"
            % (title, title, html.escape(text))).encode("utf-8")


class _Drop(Exception):
    pass


class _Garbage(Exception):
    pass


GARBAGE = b"KVTESTHOST SAYS NOTHING THAT IS HTTP\r\n\r\n"
# How long a trickled answer goes on at most: then the connection closes, so a client that never gives up
# cannot keep the gateway's thread for ever.
TRICKLE_GIVE_UP_S = 60
# The first byte of a TLS client's hello (a handshake record).
TLS_HANDSHAKE = b"\x16"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KVTestHost/1.0"
    timeout = 300

    def setup(self):
        super().setup()
        if isinstance(self.connection, ssl.SSLSocket):
            self.connection.do_handshake()

    def log_message(self, format, *args):  # the JSON log says it all
        pass

    def handle_one_request(self):
        # A client starting TLS on the plain gateway: logged with the method "TLS" (nothing of it is read,
        # so no user either) and the connection closed, so the client fails at once instead of waiting.
        if not isinstance(self.connection, ssl.SSLSocket):
            try:
                first = self.rfile.peek(1)[:1]
            except (ConnectionError, TimeoutError):
                self.close_connection = True
                return
            if first == TLS_HANDSHAKE:
                gw = self.server
                gw.log.write({"seq": gw.log.next_seq(), "method": "TLS", "path": "", "query": {},
                              "content_type": "", "agent": None, "pragma": None, "user": None,
                              "encoding": "none", "body": "", "upload_name": None, "status": 0,
                              "answer": None})
                self.close_connection = True
                return
        super().handle_one_request()

    def do_GET(self):
        self._serve("GET")

    def do_POST(self):
        self._serve("POST")

    # -- one request --------------------------------------------------------

    def _serve(self, method):
        gw = self.server
        split = urllib.parse.urlsplit(self.path)
        entry = {
            "seq": gw.log.next_seq(),
            "method": method,
            "path": urllib.parse.unquote(split.path),
            "query": {},
            "content_type": self.headers.get("Content-Type", ""),
            "agent": self.headers.get("User-Agent"),
            "pragma": self.headers.get("Pragma"),
            "user": None,
            "encoding": "none",
            "body": "",
            "upload_name": None,
            "status": 0,
            "answer": None,
        }
        self._cut = None
        self._trickle = None
        self._pad = 0
        self._rows = []
        self._unframed = False
        try:
            try:
                body = self._read_body()
            except wire.BadRequest as e:
                self.close_connection = True
                status, ctype, data, extra = 400, "text/html", error_page(400, str(e)), {}
            else:
                status, ctype, data, extra = self._answer(method, split, body, entry)
        except (_Drop, _Garbage) as e:
            entry["status"] = 0
            gw.log.write(entry)
            self.close_connection = True
            if isinstance(e, _Garbage):
                self.wfile.write(GARBAGE)
                self.wfile.flush()
            return
        except (ConnectionError, TimeoutError):
            self.close_connection = True
            return
        except Exception as e:  # a fault of the gateway itself: say so, keep serving
            status, ctype, data, extra = 500, "text/html", error_page(500, "%s: %s" % (type(e).__name__, e)), {}
        entry["status"] = status
        gw.log.write(entry)
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        cut = self._cut
        if cut == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif cut == "close" or self._unframed:
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(len(data) + self._pad))
        for name, value in extra.items():
            self.send_header(name, value)
        self.end_headers()
        if cut is None and self._trickle:
            self._write_trickling(data)
            return
        if cut is None:
            self.wfile.write(data)
            self._write_padding()
            if self._unframed:
                self.wfile.flush()
                self.close_connection = True
            return
        # Half of the body, then the connection goes: the answer ends before its end.
        half = data[:len(data) // 2]
        if cut == "chunked":
            self.wfile.write(b"%x\r\n%s\r\n" % (len(half), half))
        else:
            self.wfile.write(half)
        self.wfile.flush()
        self.close_connection = True

    def _write_trickling(self, data):
        """The body a few bytes a second after the headers, until it is all sent, the client goes or the
        gateway gives up; the headers declare the whole body."""
        self.wfile.flush()
        self.close_connection = True
        given_up = time.monotonic() + TRICKLE_GIVE_UP_S
        try:
            for at in range(0, len(data), self._trickle):
                if at > 0:
                    time.sleep(1.0)
                if time.monotonic() > given_up:
                    return
                self.wfile.write(data[at:at + self._trickle])
                self.wfile.flush()
        except (ConnectionError, TimeoutError):
            return

    def _write_padding(self):
        """The blanks a padded answer ends with, a mebibyte at a time; a client that stops reading ends it."""
        chunk = b" " * (1 << 20)
        left = self._pad
        try:
            while left > 0:
                n = min(left, len(chunk))
                self.wfile.write(chunk[:n])
                left -= n
        except (ConnectionError, TimeoutError):
            self.close_connection = True

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            parts = []
            while True:
                try:
                    size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                except ValueError:
                    raise wire.BadRequest("malformed chunked body") from None
                if size == 0:
                    while self.rfile.readline().strip():
                        pass
                    return b"".join(parts)
                parts.append(self.rfile.read(size))
                self.rfile.readline()
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            raise wire.BadRequest("malformed Content-Length") from None
        return self.rfile.read(length) if length > 0 else b""

    def _user(self):
        value = self.headers.get("Authorization", "")
        scheme, _, token = value.partition(" ")
        if scheme.lower() != "basic":
            return None
        try:
            raw = base64.b64decode(token.strip(), validate=True)
        except (binascii.Error, ValueError):
            return None
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            text = raw.decode("iso-8859-1")
        user, sep, password = text.partition(":")
        return self.server.scenario.authenticate(user, password) if sep else None

    def _answer(self, method, split, body, entry):
        gw = self.server
        scenario = gw.scenario
        passwords = scenario.passwords
        path = entry["path"]
        challenge = {"WWW-Authenticate": 'Basic realm="%s"' % REALM}

        try:
            query = wire.parse_query(split.query)
        except wire.BadRequest as e:
            return 400, "text/html", error_page(400, str(e)), {}
        entry["query"] = wire.mask_query(query, passwords)

        user = self._user()
        if user is None:
            return 401, "text/html", error_page(401, "Credentials are missing or wrong."), challenge
        entry["user"] = user

        try:
            action, values = self._decode(method, path, query, body, entry, passwords)
        except wire.BadRequest as e:
            return 400, "text/html", error_page(400, str(e)), {}

        x = Exchange(method, path, action, values, self._rows)
        fault = scenario.take_fault(x)
        if fault is not None:
            if fault.delay_ms:
                time.sleep(fault.delay_ms / 1000.0)
            if fault.drop:
                raise _Drop()
            if fault.garbage:
                raise _Garbage()
            self._cut = fault.cut
            self._trickle = fault.trickle
            if fault.status is not None:
                extra = challenge if fault.status == 401 else {}
                return fault.status, "text/html", error_page(fault.status, "Fault scripted by the scenario."), extra

        if gw.dds is not None:
            served = gw.dds.answer(method, action, values, entry["body"], user)
            if served is not None:
                entry["answer"] = "dds"
                return served + ({},)

        rule = scenario.rule_for(x)
        if rule is not None:
            if rule.empty:
                return rule.status, rule.type, b"", dict(rule.headers)
            if rule.file is None:
                return (rule.status, "text/html", error_page(rule.status, "Answer scripted by the scenario."),
                        dict(rule.headers))
            entry["answer"] = rule.name
            context = {"PORT": gw.server_address[1], "HOST": gw.server_address[0],
                       "SSL": "S" if gw.secure else "N", "USER": user}
            data = rule.body(context)
            if rule.pad_to is not None:
                self._pad = max(rule.pad_to - len(data), 0)
            if rule.unframed:
                self._unframed = True
            return rule.status, rule.type, data, dict(rule.headers)

        if method == "GET":
            static = self._static(path)
            if static is not None:
                name, file, ctype = static
                entry["answer"] = name
                with open(file, "rb") as f:
                    return 200, ctype, f.read(), {}

        if method == "POST" and action == LIST_ACTION:
            folder = values.get("PATH", "").strip("/")
            names = scenario.list_folder("ifs/" + folder) if folder else None
            entry["answer"] = "ifs/" + folder if names is not None else None
            return 200, XML_DOC, folder_listing("/" + folder, names or []), {}

        if method == "POST" and action in START_ACTIONS:
            entry["answer"] = UNKNOWN_PROGRAM
            return 200, XML_DOC, unknown_program(values.get("CMD") or values.get("CMD1", ""), user), {}

        what = "%s %s%s" % (method, path, " ACTION=" + action if action else "")
        return 404, "text/html", error_page(404, "The scenario has no answer for %s." % what), {}

    def _decode(self, method, path, query, body, entry, passwords):
        """The action and the values the rules match on; the body goes into
        the log entry, decoded and masked."""
        if method == "GET":
            return query.get("ACTION", ""), query
        if entry["content_type"].lower().startswith(wire.UPLOAD_TYPE):
            upload = wire.decode_upload(body)
            entry["upload_name"] = upload.name
            entry["upload_size"] = len(upload.raw)
            entry["upload_sha256"] = hashlib.sha256(upload.raw).hexdigest()
            if upload.content is not None:
                entry["encoding"] = upload.content.transport
                entry["body"] = wire.mask_text(upload.content.text, passwords)
            else:
                entry["encoding"] = "base64"
                entry["body"] = wire.binary_text(upload.raw)
            return UPLOAD_ACTION, {}
        doc = wire.decode_document(body)
        entry["encoding"] = doc.transport
        entry["body"] = wire.mask_text(doc.text, passwords)
        values = wire.header_values(doc)
        self._rows = wire.subfile_rows(doc)
        return values.get("ACTION", ""), values

    def _static(self, path):
        """(name, file, content type) of a file served as it stands: the
        applet folder, and the IFS objects asked for by their path."""
        scenario = self.server.scenario
        if path.startswith(APPLET_PREFIX):
            name = "applet/" + path[len(APPLET_PREFIX):]
            file = scenario.find_file(name)
            return (name, file, "application/octet-stream") if file else None
        if path.startswith(CGI_PREFIX) or not path.startswith("/"):
            return None
        name = "ifs" + path
        file = scenario.find_file(name)
        if file is None:
            return None
        return name, file, mimetypes.guess_type(file)[0] or "application/octet-stream"


def folder_listing(folder, names):
    """A host folder's files as the host lists them: each by its path on the host (a folder that is not
    there lists nothing)."""
    files = "".join("  <FILE>%s/%s</FILE>\n" % (html.escape(folder), html.escape(n)) for n in names)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<KVHELPTMPLTS>\n%s</KVHELPTMPLTS>\n' % files).encode("utf-8")


def _program_of(command):
    """(name, library) of the program a CALL names, or None for another command."""
    words = command.split()
    if not words or words[0].upper() != "CALL" or len(words) < 2:
        return None
    target = words[1]
    upper = target.upper()
    if upper.startswith("PGM("):
        target = target[4:].split(")", 1)[0]
    library, _, name = target.rpartition("/")
    return name.upper(), (library.upper() or "*LIBL")


def unknown_program(command, user):
    """The host's answer to a start of a program it does not have: a program error that explains itself,
    with the message the system gives for a CALL of a missing program (or for a command it cannot run)."""
    called = _program_of(command)
    if called is not None:
        message = "CPD0170 Programma %s nella libreria %s non trovato." % called
    else:
        message = "CPF0001 Errore rilevato nel comando %s." % " ".join(command.split())[:200]
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<KVDOC>\n  <KVHEAD>\n'
            "    <ACTION>PROGRAMERROR</ACTION>\n    <SVRUSER>%s</SVRUSER>\n    <JOBNAME>QPADEV0001</JOBNAME>\n"
            "    <JOBNUMBER>123456</JOBNUMBER>\n    <ERRORCODE>1520</ERRORCODE>\n    <MESSAGE>%s</MESSAGE>\n"
            "  </KVHEAD>\n</KVDOC>\n") % (html.escape(user), html.escape(message))
    return text.encode("utf-8")


class Gateway(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, scenario, port=0, log=None, tls_folder=None, dds=None, start=None):
        super().__init__(("127.0.0.1", port), Handler)
        self.scenario = scenario
        self.log = RequestLog(log)
        self.secure = tls_folder is not None
        self.certificate = None
        if self.secure:
            self.certificate, key = make_certificate(tls_folder, scenario.certificate_name)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(self.certificate, key)
            self.socket = context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)
        # The generic program over DDS members: those the scenario names, then those of the command line.
        self.dds, self.dds_report = None, []
        files = getattr(scenario, "dds_files", []) + list(dds or [])
        if files:
            try:
                self.dds, self.dds_report = ddsprogram.load_program(files, start or getattr(scenario, "dds_start", None))
            except DdsError as e:
                self.server_close()
                raise ScenarioError(str(e)) from None

    @property
    def port(self):
        return self.server_address[1]

    def handle_error(self, request, client_address):
        e = sys.exc_info()[1]
        if isinstance(e, (ConnectionError, TimeoutError, ssl.SSLError)):
            return
        print("testhost: %s: %s" % (type(e).__name__, e), file=sys.stderr)

    def server_close(self):
        super().server_close()
        # A port that cannot be bound closes the server before it has its log.
        if getattr(self, "log", None) is not None:
            self.log.close()


def make_certificate(folder, name=None):
    """A self-signed certificate made for the run: for 127.0.0.1 and localhost, or for the scenario's
    certificate name alone (a host the client does not connect to)."""
    cert = os.path.join(folder, "testhost-cert.pem")
    key = os.path.join(folder, "testhost-key.pem")
    subject, names = ("/CN=%s" % name, "DNS:%s" % name) if name else ("/CN=127.0.0.1", "IP:127.0.0.1,DNS:localhost")
    command = ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-keyout", key, "-out", cert, "-days", "7", "-subj", subject,
               "-addext", "subjectAltName=" + names]
    try:
        subprocess.run(command, check=True, capture_output=True)
    except FileNotFoundError:
        raise ScenarioError("--tls needs the openssl command") from None
    except subprocess.CalledProcessError as e:
        raise ScenarioError("openssl could not make the certificate: %s" % e.stderr.decode(errors="replace").strip()) from None
    return cert, key


def main(argv=None):
    parser = argparse.ArgumentParser(prog="testhost", description="Simulated host gateway.")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--or-free", action="store_true", help="listen on a free port when --port is taken")
    parser.add_argument("--scenario", metavar="DIR", help="scenario folder (default: the bundled default)")
    parser.add_argument("--tls", action="store_true", help="serve HTTPS with a certificate made for the run")
    parser.add_argument("--log", metavar="FILE", help="request log, one JSON text per request")
    parser.add_argument("--dds", action="append", metavar="FILE",
                        help="a DDS display-file source served from library %s (repeatable)" % "KVDDS")
    parser.add_argument("--start", metavar="CMD", help="the command that starts the program over the first DDS "
                        "member (default: the demo menu's)")
    parser.add_argument("--exit-with-parent", action="store_true",
                        help="stop when the process that started the gateway goes away (test runs)")
    args = parser.parse_args(argv)

    tls_folder = tempfile.mkdtemp(prefix="testhost-") if args.tls else None
    server = None
    try:
        scenario = Scenario(args.scenario) if args.scenario else Scenario()
        try:
            server = Gateway(scenario, args.port, args.log, tls_folder, args.dds, args.start)
        except OSError as e:
            if not (args.or_free and args.port and e.errno == errno.EADDRINUSE):
                raise
            print("testhost: port %d is taken; listening on a free port" % args.port, file=sys.stderr, flush=True)
            server = Gateway(scenario, 0, args.log, tls_folder, args.dds, args.start)
    except (ScenarioError, OSError) as e:
        print("testhost: %s" % e, file=sys.stderr)
        if tls_folder:
            shutil.rmtree(tls_folder, ignore_errors=True)
        return 2

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    if args.exit_with_parent:
        # A test that crashes cannot stop its gateway; an orphaned gateway
        # would keep the test runner's output pipes open and stall the run.
        parent = os.getppid()

        def watch_parent():
            while os.getppid() == parent:
                time.sleep(0.2)
            server.shutdown()

        threading.Thread(target=watch_parent, daemon=True).start()
    for line in server.dds_report:
        print("testhost: %s" % line, file=sys.stderr, flush=True)
    try:
        if server.certificate:
            print("certificate %s" % server.certificate, flush=True)
        print("listening on 127.0.0.1:%d" % server.port, flush=True)
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        server.server_close()
        if tls_folder:
            shutil.rmtree(tls_folder, ignore_errors=True)
    return 0
