"""A generic program over imported DDS members: it shows their record
formats one after the other, so any DDS screen can be opened in the client
without a host.

START shows the first screen of a member (a record it reads with the records
written with it, see screens(); a subfile control record brings its subfile
with generated rows);
Enter shows the next screen in member order, a window record opening over the
screen before it; F12 goes back; F3 ends the program with QUIT; ROLLNEXT
gives the next page of a subfile until its size. What the user typed comes
back in the next answer."""

import io
import re
import threading
import time
import xml.etree.ElementTree as ET
import zipfile

import dds

DEMO_START = "CALL PGM(KVDEMO/CUSTPGM)"
ZIP_TYPE = "application/octet-stream"
XML_TYPE = "application/kv-xml-doc"
AID_F3 = "33"
AID_F12 = "3C"
AID_ENTER = "F1"
INDICATORS = "0" * 25
MAX_ROLL = 9999
_CALL = re.compile(r"^\s*CALL\s+PGM\(\s*%s/([A-Z0-9@#$_]{1,10})\s*\)\s*$" % dds.LIBRARY, re.IGNORECASE)
_DECLARATION = re.compile(r"^\s*<\?xml[^>]*\?>")
_SAFE = re.compile(r"[^A-Za-z0-9_.-]")


class Screen:
    """Records shown together: a record and the overlays after it, or a window record over the screen
    before it."""

    def __init__(self, records, under=None):
        self.records = records      # in member order
        self.under = under          # the Screen a window opens over
        self.window = under is not None or (records and records[0].is_window)

    @property
    def master(self):
        if self.window:
            return self.records[0]
        return next((r for r in self.records if r.control_of),
                    next((r for r in self.records if not only_written(r)), self.records[0]))


def screens(member):
    """The member's screens in order. Subfiles come with their control records, a record sharing another's
    window with it; message subfiles and the records ASSUME names are never screens."""
    out = []
    written = []   # (screens before it, record): records a program only writes, placed once the rest are
    sharing = []   # records shown in the window of another, with it
    for record in member.records:
        if record.is_subfile or record.is_message_subfile or record.is_assumed:
            continue
        if dds.window_owner(member, record) is not None:
            sharing.append(record)
        elif record.is_window:
            under = next((s for s in reversed(out) if not s.window), None)
            out.append(Screen([record], under))
        elif only_written(record):
            written.append((len(out), record))
        elif record.has("OVERLAY") and out and not out[-1].window and not _clash(member, out[-1].records, record):
            out[-1].records.append(record)
        else:
            out.append(Screen([record]))
    _place_written(member, out, written)
    for record in sharing:
        owner = dds.window_owner(member, record)
        screen = next((s for s in out if s.window and s.records[0] is owner), None)
        if screen is None:
            out.append(Screen([record], next((s for s in reversed(out) if not s.window), None)))
        else:
            screen.records.append(record)
    return out


def only_written(record):
    """A record a program writes and never reads: no input field, no key of its own, no subfile (a footer
    of key legends, a heading)."""
    return not (record.control_of or record.is_window or any(f.is_input for f in record.fields)
                or any(dds._function_key(k.name) for k in record.keywords))


def _place_written(member, out, written):
    """A record only written goes on the screen the program reads after writing it, the next one, when it
    stays there: when either carries OVERLAY (or it is the control record of the program's messages) and
    they share no line; else on the screen before it (written over what was read), else on a screen of its
    own, unless it only shows messages. Records of a screen keep their member order."""
    for position, record in reversed(written):
        for candidate in out[position:position + 1] + out[max(0, position - 1):position]:
            if candidate.window or _clash(member, candidate.records, record):
                continue
            if record.has("OVERLAY") or record.message_control or any(r.has("OVERLAY") for r in candidate.records):
                candidate.records.append(record)
                candidate.records.sort(key=member.records.index)
                break
        else:
            # The messages' control record alone is no screen: it only shows messages on another.
            if not record.message_control:
                out.insert(position, Screen([record]))


def _span(member, record):
    """(first, last) line a record takes on the screen, its subfile's page included; None without a line."""
    rows = dds.record_lines(member, record)
    return (min(rows), max(rows)) if rows else None


def _clash(member, records, record):
    """Whether the record takes a line of one of the records: written with OVERLAY it would erase it."""
    mine = _span(member, record)
    if mine is None:
        return False
    for other in records:
        theirs = _span(member, other)
        if theirs is not None and theirs[0] <= mine[1] and mine[0] <= theirs[1]:
            return True
    return False


def _file_tags(member):
    """The head values that name the display file and the date and time of its description."""
    return (("DSPFNAME", member.name), ("KVDSPFLIB", dds.LIBRARY), ("DSPFCCSID", "280"),
            ("DSPFDATE", member.stamp[0]), ("DSPFTIME", member.stamp[1]))


def _name_formats(head, records):
    """The head's list of the record formats an answer carries."""
    names = ET.SubElement(head, "KVFMTS")
    for record in records:
        ET.SubElement(names, safe(record.served_name), {"O": record.served_name})


def safe(name):
    return _SAFE.sub("_", name) or "_"


# 31 December 2024 and half past twelve in each host format, as the host hands such a field over; "{}"
# stands for the separator the field names, or the format's own.
_DATES = {"*ISO": "2024-12-31", "*USA": "12/31/2024", "*EUR": "31.12.2024", "*JIS": "2024-12-31",
          "*YMD": "24{}12{}31", "*MDY": "12{}31{}24", "*DMY": "31{}12{}24", "*JUL": "24{}366"}
_TIMES = {"*ISO": "12.30.00", "*USA": "12:30 PM", "*EUR": "12.30.00", "*JIS": "12:30:00", "*HMS": "12{}30{}00"}


def _in_format(field, format_keyword, separator_keyword, samples, separator):
    keyword = field.keyword(format_keyword)
    form = (keyword.params or "").strip().upper() if keyword is not None else "*ISO"
    keyword = field.keyword(separator_keyword)
    chosen = (keyword.params or "").strip().strip("'") if keyword is not None else ""
    if chosen.startswith("*"):  # *JOB: the format's own
        chosen = ""
    return samples.get(form, samples["*ISO"]).replace("{}", chosen[:1] or separator)


def sample_value(field, n, today=None):
    """A value made from the field's type, length and edit code for row (or screen) n. The job date is
    today's (a (year, month, day) given, else the clock's); a message field shows the identifier of its
    message, as the message file is not here."""
    if field.job_date is not None:
        if today is None:
            now = time.localtime()
            today = (now.tm_year, now.tm_mon, now.tm_mday)
        return dds.edit_job_date(field.job_date[0], field.job_date[1], today)
    message = field.keyword("MSGID")
    if message is not None:
        # An identifier the program puts in a field of its own (&FIELD) names no message here.
        ident = ((message.params or "").split() or [""])[0].upper()
        return "" if ident.startswith("&") else ident[:field.length]
    if field.type == "N":
        integer = max(0, field.length - field.decimals)
        whole = (n * 137) % (10 ** min(integer, 9)) if integer else 0
        code = field.keyword("EDTCDE")
        if code is not None and (code.params or "").strip().upper().startswith("Y") and field.length in (6, 8):
            return "311224" if field.length == 6 else "31122024"
        if field.decimals:
            return "%d.%s" % (whole, str(n * 25 % 100).rjust(2, "0")[:field.decimals].ljust(field.decimals, "0"))
        return str(whole)
    if field.type == "L":
        return _in_format(field, "DATFMT", "DATSEP", _DATES, "/")
    if field.type == "T":
        return _in_format(field, "TIMFMT", "TIMSEP", _TIMES, ":")
    if field.type == "Z":
        return "2024-12-31-12.30.00.000000"
    text = "%s %d" % (field.name.capitalize(), n)
    return text[:field.length]


class _Job:
    def __init__(self, member, user):
        self.member = member
        self.user = user
        self.screens = screens(member)
        self.stack = [0] if self.screens else []
        self.values = {}      # (record, field) -> text the user typed
        self.rows = {}        # (subfile, rrn) -> {field: typed text}

    @property
    def current(self):
        return self.screens[self.stack[-1]] if self.stack else None


class DdsProgram:
    def __init__(self, members, start=None):
        self.members = {m.name: m for m in members}
        self.first = members[0].name if members else None
        self.start = (start or DEMO_START).strip().upper()
        self._lock = threading.Lock()
        self._job = None
        self._descriptions = {name: dds.description_xml(m) for name, m in self.members.items()}

    def answer(self, method, action, values, body, user):
        """(status, type, bytes) for a request the program serves, or None."""
        if method != "POST":
            return None
        name = (values.get("DSPFNAME") or "").upper()
        ours = name in self.members and (values.get("KVDSPFLIB") or dds.LIBRARY).upper() == dds.LIBRARY
        if action == "GETDSPD" and ours:
            return 200, XML_TYPE, dds.document(self._dspd(self.members[name]))
        if action == "GETDSPF" and ours:
            return 200, ZIP_TYPE, self._zip(name)
        if action in ("START", "STARTSEC", "KVRFQXXX") and values.get("BATCH", "") != "YES":
            member = self._started(values.get("CMD", ""))
            if member is None:
                return None
            with self._lock:
                self._job = _Job(member, user)
                return 200, XML_TYPE, self._screen("PROCEED")
        if action in ("PROCEED", "ROLLNEXT") and ours:
            with self._lock:
                job = self._job
                if job is None or job.member.name != name:
                    return None
                self._take_input(job, body)
                if action == "ROLLNEXT":
                    return 200, XML_TYPE, self._roll(values)
                aid = (values.get("DSPAID") or "").upper()
                if aid == AID_F3:
                    self._job = None
                    return 200, XML_TYPE, self._quit(job)
                if aid == AID_F12:
                    if len(job.stack) > 1:
                        job.stack.pop()
                else:
                    job.stack.append((job.stack[-1] + 1) % len(job.screens))
                return 200, XML_TYPE, self._screen("NEWFORMAT")
        return None

    # -- what starts the program ---------------------------------------------

    def _started(self, command):
        text = command.strip()
        m = _CALL.match(text)
        if m is not None and m.group(1).upper() in self.members:
            return self.members[m.group(1).upper()]
        if text.upper() == self.start and self.first:
            return self.members[self.first]
        return None

    # -- documents -------------------------------------------------------------

    def _zip(self, name):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr(name + ".xml", self._descriptions[name])
        return buffer.getvalue()

    def _dspd(self, member):
        root = ET.Element("KVDOC")
        head = ET.SubElement(root, "KVHEAD")
        for tag, text in (("ACTION", "PROCEED"),) + _file_tags(member):
            ET.SubElement(head, tag).text = text
        return root

    def _head(self, job, action):
        root = ET.Element("KVDOC")
        head = ET.SubElement(root, "KVHEAD")
        now = time.localtime()
        program = "123456%-10s00001" % job.member.name[:10]
        for tag, text in (("ACTION", action), ("SVRDATE", time.strftime("%y%m%d", now)),
                          ("SVRTIME", time.strftime("%H%M%S", now)), ("SVRSYSNAME", "KVTEST"),
                          ("SVRUSER", job.user or ""), ("JOBNAME", "QPADEV0001"), ("JOBNUMBER", "123456"),
                          ("K18", "A1B2C3D4E5F6G7H8I9"),
                          ("KPGM18", program.replace(" ", "_"))) + _file_tags(job.member):
            ET.SubElement(head, tag).text = text
        return root, head

    def _quit(self, job):
        root, _ = self._head(job, "QUIT")
        return dds.document(root)

    def _active(self, job):
        """The records of the screen shown, those under a window first, subfiles after their control."""
        screen = job.current
        shown = (screen.under.records if screen.under else []) + screen.records
        out = []
        for record in shown:
            out.append(record)
            subfile = job.member.subfile_of(record)
            if subfile is not None:
                out.append(subfile)
        return out

    def _screen(self, action, rolled=None):
        job = self._job
        root, head = self._head(job, action)
        screen = job.current
        active = self._active(job)
        master = screen.master
        ET.SubElement(head, "MSTFMTN").text = master.served_name
        ET.SubElement(head, "FMTISWIN").text = "Y" if screen.window else "N"
        ET.SubElement(head, "DSPHAVESFL").text = "Y" if any(r.is_subfile for r in active) else "N"
        ET.SubElement(head, "KVIND24").text = "0" * 24
        _name_formats(head, active)
        stack = ET.SubElement(head, "STACK")
        key = head.find("KPGM18").text
        bottom = screen.under.master if screen.under else master
        ET.SubElement(stack, "ENTRY").text = "%s,%s,%s,%s,N" % (key, job.member.name, bottom.served_name, dds.LIBRARY)
        if screen.window:
            ET.SubElement(stack, "ENTRY").text = "%s,%s,%s,%s,Y" % (key, job.member.name, master.served_name,
                                                                   dds.LIBRARY)
        formats = ET.SubElement(root, "KVFMTS")
        for record in active:
            if rolled is not None and record is not rolled:
                continue
            self._record_data(formats, job, record)
        return dds.document(root)

    def _record_data(self, formats, job, record, first=1):
        tag = safe(record.served_name)
        element = ET.SubElement(formats, tag, {"O": record.served_name})
        if record.is_subfile:
            page, size = subfile_extent(job.member, record)
            last = min(size, first + page - 1)
            for rrn in range(first, last + 1):
                row = ET.SubElement(element, "KVROW")
                ET.SubElement(row, tag + "RRN").text = str(rrn)
                ET.SubElement(row, tag + "IND99").text = INDICATORS
                ET.SubElement(row, tag + "READC").text = "N"
                typed = job.rows.get((record.name, rrn), {})
                for field in record.fields:
                    if field.name:
                        value = typed.get(field.name, "" if field.usage == "I" else sample_value(field, rrn))
                        ET.SubElement(row, safe(field.name), {"O": field.name}).text = value
            # The last record the program holds is the subfile's size, so the client rolls for the
            # rest while fewer have been sent.
            for name, value in (("SFLPAG", page), ("SFLTOPRRN", first), ("SFLLASTRRN", last),
                                ("SFLLASTRSNT", last), ("SFLLASTREC", size)):
                ET.SubElement(element, name).text = str(value)
            ET.SubElement(element, tag + "EOF").text = "Y" if last >= size else "N"
            return
        ET.SubElement(element, tag + "IND99", {"O": record.served_name + "IND99"}).text = INDICATORS
        for field in record.fields:
            if not field.name:
                continue
            typed = job.values.get((record.name, field.name))
            if typed is None:
                # The program sets its program-to-system fields (a window's title) as it does its output.
                typed = "" if field.usage in ("I", "H") else sample_value(field, 1)
            ET.SubElement(element, safe(field.name), {"O": field.name}).text = typed

    def _roll(self, values):
        job = self._job
        screen = job.current
        subfile = next((r for r in self._active(job) if r.is_subfile), None)
        if subfile is None:
            return self._screen("PROCEED")
        try:
            last = int(values.get("SFLLASTRRN") or values.get("SFLLASTRSNT") or "0")
        except ValueError:
            last = 0
        page, size = subfile_extent(job.member, subfile)
        first = max(1, min(last, MAX_ROLL) + 1)
        if first > size:
            first = max(1, size - page + 1)
        root, head = self._head(job, "PROCEED")
        ET.SubElement(head, "MSTFMTN").text = screen.master.served_name
        ET.SubElement(head, "KVSFLROLL").text = "UP"
        ET.SubElement(head, "KVSFLROLLTOP").text = str(first)
        ET.SubElement(head, "KVIND24").text = "0" * 24
        _name_formats(head, self._active(job))
        formats = ET.SubElement(root, "KVFMTS")
        self._record_data(formats, job, subfile, first)
        return dds.document(root)

    # -- what the user typed ---------------------------------------------------

    @staticmethod
    def _take_input(job, body):
        try:
            # The logged text keeps the declaration of the encoding it was sent in; the text is decoded.
            root = ET.fromstring(_DECLARATION.sub("", body, count=1))
        except ET.ParseError:
            return
        formats = root.find("KVFMTS")
        if formats is None:
            return
        for element in formats:
            record = job.member.record(element.get("O") or element.tag)
            if record is None:
                continue
            names = {f.name for f in record.fields if f.name}
            if record.is_subfile:
                tag = safe(record.served_name)
                for row in element.findall("KVROW"):
                    rrn_text = row.findtext(tag + "RRN") or ""
                    if not rrn_text.isdigit() or not 1 <= int(rrn_text) <= dds.MAX_SFLSIZ:
                        continue
                    typed = job.rows.setdefault((record.name, int(rrn_text)), {})
                    for child in row:
                        name = child.get("O") or child.tag
                        if name in names:
                            typed[name] = child.text or ""
                continue
            for child in element:
                name = child.get("O") or child.tag
                if name in names:
                    job.values[(record.name, name)] = child.text or ""


subfile_extent = dds.subfile_extent


def load_program(paths, start=None):
    """The program over the members in these files, and the lines the gateway reports about them."""
    members = []
    for path in paths:
        member = dds.load(path)
        if member.name in {m.name for m in members}:
            raise dds.DdsError("%s: a second member named %s" % (path, member.name))
        members.append(member)
    # The program describes each member once; what describing found is reported after it.
    program = DdsProgram(members, start)
    return program, [line for member in members for line in dds.report(member)]
