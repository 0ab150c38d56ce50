"""A scenario: the users, the answers and the faults that one run of the
gateway serves, read from a folder of data files and its rules.json."""

import base64
import io
import json
import os
import re
import threading
import xml.sax.saxutils
import zipfile

BUNDLED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios")
DEFAULT = os.path.join(BUNDLED, "default")

XML_DOC = "application/kv-xml-doc"
ZIP_ARCHIVE = "application/octet-stream"

_TOP_KEYS = {"base", "users", "service_user", "rules", "faults", "certificate_name", "dds", "start"}
DDS_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dds")
_MATCH_KEYS = {"method", "path", "action", "when", "when_starts", "when_row"}
_RULE_KEYS = _MATCH_KEYS | {"answer", "type", "status", "zip", "empty", "headers", "count", "pad_to", "unframed"}
_FAULT_KEYS = _MATCH_KEYS | {"count", "status", "delay_ms", "drop", "cut", "garbage", "trickle"}
# How a cut answer ends early: "close" sends no Content-Length and closes the connection half-way through
# the body, "length" declares the whole body and sends half of it, "chunked" sends half of the body in
# chunks and closes without the last chunk.
CUT_KINDS = ("close", "length", "chunked")

_PLACEHOLDER = re.compile(r"\{\{(PORT|HOST|SSL|USER)\}\}")
_PLACEHOLDER_BYTES = re.compile(rb"\{\{(PORT|HOST|SSL|USER)\}\}")
# A file of the scenario, its own placeholders filled in, as Base64 (a document field's content).
_BASE64_FILE = re.compile(r"\{\{BASE64:([A-Za-z0-9][A-Za-z0-9._-]*)\}\}")
# A piece of an XML answer repeated n times (a huge answer without a huge file): n at most 10,000,000 and
# the piece without a repeat of its own.
_REPEAT = re.compile(r"\{\{REPEAT:([0-9]{1,8})\}\}(.*?)\{\{/REPEAT\}\}", re.S)
_HEADER_NAME = re.compile(r"^[A-Za-z0-9-]+$")
_CERTIFICATE_NAME = re.compile(r"^[A-Za-z0-9]([A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$")


class ScenarioError(Exception):
    pass


class Exchange:
    """What the rules look at in a request."""

    def __init__(self, method, path, action="", values=None, rows=None):
        self.method = method
        self.path = path
        self.action = action
        self.values = values or {}
        self.rows = rows or []  # the subfile records the request carries


class _Matcher:
    def __init__(self, entry, where):
        self.method = entry.get("method")
        self.path = entry.get("path")
        self.action = entry.get("action")
        self.when = entry.get("when", {})
        # Names -> the texts their values begin with (a command whose values the user typed).
        self.when_starts = entry.get("when_starts", {})
        # Field values that one subfile record of the request holds together (an option on a record).
        self.when_row = entry.get("when_row", {})
        if self.method is not None and self.method not in ("GET", "POST"):
            raise ScenarioError("%s: method must be GET or POST" % where)
        for key in ("path", "action"):
            if entry.get(key) is not None and not isinstance(entry[key], str):
                raise ScenarioError("%s: %s must be a text" % (where, key))
        if not isinstance(self.when, dict) or not all(isinstance(v, str) for v in self.when.values()):
            raise ScenarioError("%s: when must map names to texts" % where)
        if not isinstance(self.when_starts, dict) or not all(isinstance(v, str) for v in self.when_starts.values()):
            raise ScenarioError("%s: when_starts must map names to texts" % where)
        if not isinstance(self.when_row, dict) or not all(isinstance(v, str) for v in self.when_row.values()):
            raise ScenarioError("%s: when_row must map names to texts" % where)

    def matches(self, x: Exchange) -> bool:
        return ((self.method is None or self.method == x.method)
                and (self.path is None or self.path == x.path)
                and (self.action is None or self.action == x.action)
                and all(x.values.get(k, "") == v for k, v in self.when.items())
                and all(x.values.get(k, "").startswith(v) for k, v in self.when_starts.items())
                and (not self.when_row
                     or any(all(row.get(k, "").strip() == v for k, v in self.when_row.items()) for row in x.rows)))


def _check_keys(entry, allowed, where):
    if not isinstance(entry, dict):
        raise ScenarioError("%s: expected an object" % where)
    unknown = [k for k in entry if k not in allowed and not k.startswith("_")]
    if unknown:
        raise ScenarioError("%s: unknown key %s" % (where, ", ".join(sorted(unknown))))


def _int(entry, key, where, low, high, default):
    value = entry.get(key, default)
    if value is None:
        return None
    if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high:
        raise ScenarioError("%s: %s must be a whole number from %d to %d" % (where, key, low, high))
    return value


class Rule(_Matcher):
    def __init__(self, entry, where, find_file):
        _check_keys(entry, _RULE_KEYS, where)
        super().__init__(entry, where)
        self.status = _int(entry, "status", where, 100, 599, 200)
        # Answers only the first `count` requests it matches (every one without a count).
        self.remaining = _int(entry, "count", where, 1, 1_000_000, None)
        self.zip = entry.get("zip", False)
        if not isinstance(self.zip, bool):
            raise ScenarioError("%s: zip must be true or false" % where)
        self.type = entry.get("type", ZIP_ARCHIVE if self.zip else XML_DOC)
        self.headers = entry.get("headers", {})
        if not isinstance(self.headers, dict) or not all(
                isinstance(k, str) and _HEADER_NAME.match(k) and k.lower() not in ("content-type", "content-length")
                and isinstance(v, str) and "\r" not in v and "\n" not in v
                for k, v in self.headers.items()):
            raise ScenarioError("%s: headers must map header names (other than Content-Type and Content-Length) "
                                "to one-line texts" % where)
        # The body is sent padded with blanks up to this many bytes (a long answer without a long file).
        self.pad_to = _int(entry, "pad_to", where, 1, 1 << 40, None)
        # Sent without a Content-Length, the end of the body being the end of the connection.
        self.unframed = entry.get("unframed", False)
        if not isinstance(self.unframed, bool):
            raise ScenarioError("%s: unframed must be true or false" % where)
        self.empty = entry.get("empty", False)
        if not isinstance(self.empty, bool):
            raise ScenarioError("%s: empty must be true or false" % where)
        self.name = entry.get("answer")
        self.file = None
        if self.empty:
            if self.name is not None or self.zip:
                raise ScenarioError("%s: an empty answer has no answer file and no zip" % where)
            return
        if self.name is None:
            if self.status < 400:
                raise ScenarioError("%s: an answer file is needed below status 400" % where)
            return
        self.file = find_file(self.name)
        if self.file is None:
            raise ScenarioError("%s: answer file %s not found" % (where, self.name))
        with open(self.file, "rb") as f:
            head = f.read(5)
        if not head:
            raise ScenarioError("%s: answer file %s is empty" % (where, self.name))
        if self.file.endswith(".xml") and head != b"<?xml":
            raise ScenarioError("%s: answer file %s does not begin with <?xml" % (where, self.name))
        self.embedded = {}
        if self.file.endswith(".xml"):
            with open(self.file, "rb") as f:
                for name in _BASE64_FILE.findall(f.read().decode("utf-8", "replace")):
                    found = find_file(name)
                    if found is None:
                        raise ScenarioError("%s: file %s named in %s not found" % (where, name, self.name))
                    self.embedded[name] = found

    def body(self, context: dict) -> bytes:
        """The answer's bytes, placeholders filled in (XML files only) and
        packed into a one-entry zip archive when the rule says so; none for
        an empty answer."""
        if self.empty:
            return b""
        with open(self.file, "rb") as f:
            data = f.read()
        if self.file.endswith(".xml"):
            text = data.decode("utf-8")
            text = _BASE64_FILE.sub(lambda m: self._base64_of(m.group(1), context), text)
            text = _REPEAT.sub(lambda m: m.group(2) * int(m.group(1)), text)
            text = _PLACEHOLDER.sub(lambda m: xml.sax.saxutils.escape(str(context.get(m.group(1), ""))), text)
            data = text.encode("utf-8")
        if self.zip:
            buffer = io.BytesIO()
            with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
                archive.writestr(os.path.basename(self.file), data)
            data = buffer.getvalue()
        return data


    def _base64_of(self, name, context):
        with open(self.embedded[name], "rb") as f:
            data = f.read()
        data = _PLACEHOLDER_BYTES.sub(lambda m: str(context.get(m.group(1).decode(), "")).encode("utf-8"), data)
        return base64.b64encode(data).decode("ascii")


class Fault(_Matcher):
    def __init__(self, entry, where):
        _check_keys(entry, _FAULT_KEYS, where)
        super().__init__(entry, where)
        self.remaining = _int(entry, "count", where, 1, 1_000_000, 1)
        self.status = _int(entry, "status", where, 100, 599, None)
        self.delay_ms = _int(entry, "delay_ms", where, 0, 60_000, 0)
        self.drop = entry.get("drop", False)
        self.garbage = entry.get("garbage", False)
        for key in ("drop", "garbage"):
            if not isinstance(entry.get(key, False), bool):
                raise ScenarioError("%s: %s must be true or false" % (where, key))
        self.cut = entry.get("cut")
        if self.cut is not None and self.cut not in CUT_KINDS:
            raise ScenarioError("%s: cut must be one of %s" % (where, ", ".join(CUT_KINDS)))
        self.trickle = _int(entry, "trickle", where, 1, 1 << 20, None)
        if self.trickle is not None and self.cut is not None:
            raise ScenarioError("%s: an answer is either cut or trickled" % where)
        if (self.status is None and not self.delay_ms and not self.drop and not self.garbage and self.cut is None
                and self.trickle is None):
            raise ScenarioError("%s: a fault needs a status, a delay_ms, drop, garbage, cut or trickle" % where)


def _inside(root, relative):
    """relative joined to root, or None when it would leave root."""
    if not relative or os.path.isabs(relative) or "\\" in relative:
        return None
    parts = relative.split("/")
    if any(p in ("", ".", "..") for p in parts):
        return None
    return os.path.join(root, *parts)


class Scenario:
    def __init__(self, folder=DEFAULT, _seen=None):
        folder = os.path.abspath(folder)
        seen = set(_seen or ())
        if folder in seen:
            raise ScenarioError("%s: the base chain comes back to itself" % folder)
        seen.add(folder)
        path = os.path.join(folder, "rules.json")
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except OSError as e:
            raise ScenarioError("%s: %s" % (path, e.strerror)) from None
        except ValueError as e:
            raise ScenarioError("%s: %s" % (path, e)) from None
        _check_keys(data, _TOP_KEYS, path)

        base = None
        if "base" in data:
            name = data["base"]
            for candidate in (os.path.join(folder, name), os.path.join(BUNDLED, name)):
                if isinstance(name, str) and os.path.isfile(os.path.join(candidate, "rules.json")):
                    base = Scenario(candidate, seen)
                    break
            else:
                raise ScenarioError("%s: base scenario %r not found" % (path, name))

        self.folders = [folder] + (base.folders if base else [])
        self.users = dict(base.users) if base else {}
        users = data.get("users", {})
        if not isinstance(users, dict) or not all(isinstance(k, str) and isinstance(v, str) for k, v in users.items()):
            raise ScenarioError("%s: users must map names to passwords" % path)
        self.users.update({k.upper(): v for k, v in users.items()})
        self.certificate_name = data.get("certificate_name", base.certificate_name if base else None)
        if self.certificate_name is not None and (
                not isinstance(self.certificate_name, str) or not _CERTIFICATE_NAME.match(self.certificate_name)):
            raise ScenarioError("%s: certificate_name must be a host name" % path)
        self.service_user = data.get("service_user", base.service_user if base else None)
        if self.service_user is not None:
            self.service_user = str(self.service_user).upper()
            if self.service_user not in self.users:
                raise ScenarioError("%s: the service user %s is not among the users" % (path, self.service_user))

        rules = data.get("rules", [])
        faults = data.get("faults", [])
        if not isinstance(rules, list) or not isinstance(faults, list):
            raise ScenarioError("%s: rules and faults must be lists" % path)
        self.rules = [Rule(e, "%s: rule %d" % (path, i + 1), self.find_file) for i, e in enumerate(rules)]
        self.rules += base.rules if base else []
        self.faults = [Fault(e, "%s: fault %d" % (path, i + 1)) for i, e in enumerate(faults)]
        self.faults += base.faults if base else []
        self._load_dds(data, base, path)
        self._lock = threading.Lock()

    def _load_dds(self, data, base, path):
        """The DDS members the generic program serves: absolute paths, files of the scenario, or the
        bundled members by name."""
        names = data.get("dds", [])
        if not isinstance(names, list) or not all(isinstance(n, str) and n for n in names):
            raise ScenarioError("%s: dds must be a list of DDS source files" % path)
        self.dds_files = []
        for name in names:
            found = name if os.path.isabs(name) and os.path.isfile(name) else (
                self.find_file(name) or _inside(DDS_FOLDER, name))
            if not found or not os.path.isfile(found):
                raise ScenarioError("%s: DDS source %s not found" % (path, name))
            self.dds_files.append(found)
        self.dds_files += base.dds_files if base else []
        self.dds_start = data.get("start", base.dds_start if base else None)
        if self.dds_start is not None and not isinstance(self.dds_start, str):
            raise ScenarioError("%s: start must be a command text" % path)

    @property
    def passwords(self):
        return set(self.users.values())

    def authenticate(self, user, password):
        """The user's name as the scenario spells it, or None."""
        name = (user or "").upper()
        known = self.users.get(name)
        return name if known is not None and known == password else None

    def find_file(self, relative):
        """A data file of this scenario or of its bases."""
        for folder in self.folders:
            path = _inside(folder, relative)
            if path and os.path.isfile(path):
                return path
        return None

    def list_folder(self, relative):
        """The names of the files of a data folder of this scenario and of its bases, sorted; None when
        no scenario has that folder."""
        names, found = set(), False
        for folder in self.folders:
            path = _inside(folder, relative)
            if path and os.path.isdir(path):
                found = True
                names.update(n for n in os.listdir(path) if os.path.isfile(os.path.join(path, n)))
        return sorted(names) if found else None

    def rule_for(self, x: Exchange):
        """The first rule that matches and still answers; a counted rule is counted down."""
        with self._lock:
            for rule in self.rules:
                if rule.matches(x) and (rule.remaining is None or rule.remaining > 0):
                    if rule.remaining is not None:
                        rule.remaining -= 1
                    return rule
        return None

    def take_fault(self, x: Exchange):
        """The first fault that still applies to this request, counted down."""
        with self._lock:
            for fault in self.faults:
                if fault.remaining > 0 and fault.matches(x):
                    fault.remaining -= 1
                    return fault
        return None
