"""DDS display-file source read into record formats and served as the
display-file description the client fetches (DSPFILE / CHILDREN / FORMAT /
FIELD / ATTRS / ATTR).

Only the fixed-column "A" lines of a display-file member are read.
A line that cannot be read is reported with its number and skipped; the
rest of the member is still served. Every number taken from a line is
bounded before it is used."""

import collections
import os
import re
import time
import xml.etree.ElementTree as ET

LIBRARY = "KVDDS"
# The host names a record format of the description with this prefix before its source name.
FORMAT_PREFIX = "KV"

MAX_LINES = 20000            # lines read from one member
MAX_KEYWORD_TEXT = 5000      # characters of one item's keywords once continuations are joined
MAX_FIELD_LENGTH = 32767
MAX_DIGITS = 63
MAX_ROWS = 27
MAX_COLUMNS = 132
MAX_SFLSIZ = 9999

SCREEN_SIZES = {"*DS3": (24, 80), "*DS4": (27, 132)}
DATE_FORMATS = {"*ISO", "*USA", "*EUR", "*JIS", "*JUL", "*YMD", "*DMY", "*MDY"}
COLOURS = {"BLU", "GRN", "PNK", "RED", "TRQ", "YLW"}
CHECK_CODES = ("LC", "RZ", "ER", "AB", "RB")
NUMERIC_TYPES = set("SYNDFIM")   # shown to the client as "N"
KEPT_TYPES = {"L", "T", "Z"}     # date, time and timestamp keep their letter

# Keyword ids of the description, as the client reads them.
KEYWORD_IDS = {
    "TEXTA": 101,
    "CHANGE": 2016,
    "CHECK": 2022,
    "COLOR": 2031,
    "COMP": 2032,
    "CMP": 2032,
    "CSRLOC": 2034,
    "DATE": 2036,
    "DFT": 2037,
    "DSPATR": 2041,
    "EDTCDE": 2046,
    "EDTWRD": 2048,
    "ERRMSG": 2052,
    "ERRMSGID": 2053,
    "PROTECT": 2109,
    "RANGE": 2115,
    "SFLCTL": 2133,
    "SFLMSG": 2145,
    "SFLMSGID": 2146,
    "SYSNAME": 2161,
    "TIME": 2163,
    "USER": 2165,
    "VALUES": 2169,
    "WDWTITLE": 2172,
    "DATFMT": 2197,
    "DATSEP": 2198,
}
FUNCTION_KEY_BASE = 5112  # + n for F(n+1); F13 to F24 are the shifted F1 to F12

# Keywords that shape the description itself (sizes, record kinds, windows, texts, references): not
# keyword entries, and not "without an id" either.
STRUCTURAL = {"DSPSIZ", "SFL", "WINDOW", "TEXT", "COLHDG", "REF", "REFFLD", "CNTFLD", "MSGCON"}
# Constants that stand for a value the client fills in (length of what they show).
VALUE_CONSTANTS = {"DATE": 8, "TIME": 8, "USER": 10, "SYSNAME": 8}


class DdsError(Exception):
    pass


class Keyword:
    def __init__(self, name, params, condition, line, sizes=()):
        self.name = name          # upper case; "" for a constant literal
        self.params = params      # text between the parentheses (or the literal), None without any
        self.condition = condition
        self.line = line
        self.sizes = sizes        # display size condition names ("*DS4") it is shown under; () for any


class Field:
    def __init__(self, line):
        self.line = line
        self.name = ""
        self.constant = None      # the text of a constant
        self.reference = False
        self.length = 0
        self.type = "A"
        self.decimals = 0
        self.usage = "O"
        self.row = 0
        self.col = 0
        self.condition = ""
        self.keywords = []
        self.relative = {}        # "row"/"col" -> step after the field before it
        self.sizes = ()           # display size condition names it is shown under; () for any size
        self.size_places = {}     # display size condition name -> (line, position) for that size
        self.legend = False       # a constant the host announces as a legend of function keys
        self.job_date = None      # (edit code, digits) of the job date the program sends edited in it

    @property
    def is_input(self):
        return self.usage in ("I", "B")

    @property
    def is_numeric(self):
        return self.type == "N"

    def keyword(self, name):
        return next((k for k in self.keywords if k.name == name), None)


class Record:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.keywords = []
        self.fields = []
        self.message_control = False   # the control record of a message subfile

    def keyword(self, name):
        return next((k for k in self.keywords if k.name == name), None)

    def has(self, name):
        return self.keyword(name) is not None

    @property
    def served_name(self):
        return FORMAT_PREFIX + self.name

    @property
    def is_subfile(self):
        return self.has("SFL") and not self.is_message_subfile

    @property
    def is_message_subfile(self):
        """A subfile of the program's messages: its records are messages shown on the message line, never
        rows of a list."""
        return self.has("SFL") and (self.has("SFLMSGRCD") or bool(self.fields) and all(
            f.keyword("SFLMSGKEY") or f.keyword("SFLPGMQ") for f in self.fields))

    @property
    def control_of(self):
        k = self.keyword("SFLCTL")
        return (k.params or "").strip().upper() if k and not self.message_control else None

    @property
    def is_assumed(self):
        """A record the program never writes: it stands for what is on the screen when the file opens."""
        return self.has("ASSUME")

    @property
    def is_window(self):
        return self.has("WINDOW")

    def number(self, name, default, high):
        """A keyword's first parameter as a whole number within 1..high, else the default."""
        k = self.keyword(name)
        if k is None or not k.params:
            return default
        text = k.params.split()[0] if k.params.split() else ""
        return int(text) if text.isdigit() and 1 <= int(text) <= high else default


class Member:
    """One display-file member: its records and what its lines said."""

    def __init__(self, name):
        self.name = name
        self.rows, self.cols = 24, 80
        self.text = ""
        self.keywords = []          # file-level keywords
        self.records = []
        self.errors = []            # (line number, reason)
        self.size_names = {"*DS3"}  # display size condition names true for the size served
        self.without_id = collections.Counter()  # keyword name -> count, kept out of the description
        self.stamp = ("240115", "093000")

    def record(self, name):
        name = name.upper()
        for r in self.records:
            if r.name == name or r.served_name == name:
                return r
        return None

    def subfile_of(self, control):
        name = control.control_of
        return self.record(name) if name else None


# -- reading the lines --------------------------------------------------------

_NAME = re.compile(r"^[A-Z@#$][A-Z0-9@#$_]{0,9}$")
_INDICATOR = re.compile(r"^(N| )(\d\d)$")


def _number(text, low, high, what):
    text = text.strip()
    if not text:
        return None
    if not text.isdigit():
        raise DdsError("%s %r is not a number" % (what, text))
    value = int(text)
    if not low <= value <= high:
        raise DdsError("%s %d is not within %d to %d" % (what, value, low, high))
    return value


def _conditions(columns):
    """The indicators of columns 8-16 as tokens ("30", "N31"), or the display size condition name written
    there ("*DS4"), which stands alone on its line."""
    if "*" in columns:
        return [_size_condition(columns)]
    tokens = []
    for start in (0, 3, 6):
        part = columns[start:start + 3]
        if not part.strip():
            continue
        m = _INDICATOR.match(part)
        if m is None:
            raise DdsError("indicator %r is not N or blank and two digits" % part.strip())
        tokens.append(("N" if m.group(1) == "N" else "") + m.group(2))
    return tokens


def _chained(before, line, tokens):
    """The indicators of earlier indicator-only lines joined to a line's own: "O" in column 7 ORs them."""
    return (before + ["O"] if before and line[6] == "O" else before) + tokens


def _condition_text(tokens):
    """Indicator tokens as a condition text: ANDed ones apart, an OR between two sets ("30 N31O40").
    Display size condition names are not indicators: they choose the size an item is shown on."""
    tokens = [t for t in tokens if not t.startswith("*")]
    while tokens and tokens[0] == "O":
        tokens.pop(0)
    while tokens and tokens[-1] == "O":
        tokens.pop()
    return " ".join(tokens).replace(" O O ", " O ").replace(" O ", "O")


# -- display sizes ------------------------------------------------------------

_SIZE_NAME = re.compile(r"^\*[A-Z0-9@#$]{1,7}$")


def _size_condition(columns):
    """The display size condition name of a line's columns 8-16 ("*DS3", "*DS4" or one DSPSIZ names)."""
    name = columns.strip().upper()
    if not _SIZE_NAME.match(name):
        raise DdsError("%r is neither indicators nor a display size condition name" % columns.strip())
    return name


def _sizes(tokens):
    """The display size condition names among a line's condition tokens."""
    return tuple(t for t in tokens if t.startswith("*"))


def _screen_size(member):
    """The size the member is served at, from DSPSIZ: its first (primary) size, 24 x 80 without one; and the
    display size condition names true at that size (*DS3 or *DS4, and a name DSPSIZ gives that size)."""
    dspsiz = next((k for k in member.keywords if k.name == "DSPSIZ"), None)
    sizes = []   # [(rows, cols), names]
    if dspsiz is not None and dspsiz.params:
        parts = dspsiz.params.upper().split()
        i = 0
        while i < len(parts):
            if parts[i] in SCREEN_SIZES:
                sizes.append([SCREEN_SIZES[parts[i]], {parts[i]}])
                i += 1
            elif i + 1 < len(parts) and parts[i].isdigit() and parts[i + 1].isdigit():
                rows, cols = int(parts[i]), int(parts[i + 1])
                i += 2
                if (rows, cols) not in SCREEN_SIZES.values():
                    member.errors.append((dspsiz.line, "DSPSIZ %d %d is not a 5250 screen size" % (rows, cols)))
                    continue
                names = {n for n, size in SCREEN_SIZES.items() if size == (rows, cols)}
                if i < len(parts) and _SIZE_NAME.match(parts[i]) and parts[i] not in SCREEN_SIZES:
                    names.add(parts[i])
                    i += 1
                sizes.append([(rows, cols), names])
            else:
                member.errors.append((dspsiz.line, "DSPSIZ holds %r, not a screen size" % parts[i]))
                break
    if not sizes:
        sizes = [[(24, 80), {"*DS3"}]]
    (member.rows, member.cols), member.size_names = sizes[0]
    return {name for _, names in sizes for name in names} | set(SCREEN_SIZES)


def _select_size(member):
    """Keeps the keywords, fields and constants of the size served and drops those of the other size: a
    subfile's page, a title or a field's place may differ between 24 x 80 and 27 x 132. A field placed
    anew for the size served ("*DS4" with a line and position under it) takes that place."""
    known = _screen_size(member)

    def shown(item):
        unknown = [n for n in item.sizes if n not in known]
        if unknown:
            member.errors.append((item.line, "display size condition name %s is not one DSPSIZ gives" % unknown[0]))
            return False
        return not item.sizes or any(n in member.size_names for n in item.sizes)

    member.keywords = [k for k in member.keywords if shown(k)]
    for record in member.records:
        record.keywords = [k for k in record.keywords if shown(k)]
        kept = []
        for field in record.fields:
            if not shown(field):
                continue
            field.keywords = [k for k in field.keywords if shown(k)]
            for name, (row, col) in field.size_places.items():
                if name in member.size_names:
                    field.row, field.col = row, col
                    field.relative = {}
            kept.append(field)
        record.fields = kept


def split_keywords(text):
    """The keyword entries of a joined keyword text: (name, params) pairs, name "" for a literal.
    Raises DdsError for a literal or parenthesis that does not close."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == " ":
            i += 1
            continue
        if c == "'":
            literal, i = _literal(text, i)
            out.append(("", literal))
            continue
        m = re.match(r"[A-Za-z*][A-Za-z0-9*]*", text[i:])
        if m is None:
            raise DdsError("unexpected %r in the keywords" % c)
        name = m.group(0).upper()
        i += len(m.group(0))
        params = None
        if i < n and text[i] == "(":
            depth, j, quoted = 1, i + 1, False
            while j < n and depth:
                ch = text[j]
                if ch == "'":
                    quoted = not quoted
                elif not quoted and ch == "(":
                    depth += 1
                elif not quoted and ch == ")":
                    depth -= 1
                j += 1
            if depth:
                raise DdsError("keyword %s is missing its closing parenthesis" % name)
            params = text[i + 1:j - 1]
            i = j
        out.append((name, params))
    return out


def _literal(text, i):
    """The literal opened by the apostrophe at i ('' stands for one apostrophe) and the index after it."""
    j, parts = i + 1, []
    while j < len(text):
        if text[j] == "'":
            if j + 1 < len(text) and text[j + 1] == "'":
                parts.append("'")
                j += 2
                continue
            return "".join(parts), j + 1
        parts.append(text[j])
        j += 1
    raise DdsError("a constant is missing its closing apostrophe")


def unquote(text):
    text = (text or "").strip()
    if len(text) >= 2 and text[0] == "'" and text[-1] == "'":
        return text[1:-1].replace("''", "'")
    return text


class _Item:
    """A record, field or constant being read, with the keyword lines that follow it."""

    def __init__(self, target):
        self.target = target
        self.pieces = []   # (line, condition tokens, text)


def parse(source, name="MEMBER"):
    """A Member read from DDS source text."""
    member = Member(name.upper()[:10])
    lines = source.splitlines()
    if len(lines) > MAX_LINES:
        member.errors.append((MAX_LINES + 1, "the member has more than %d lines; the rest is not read" % MAX_LINES))
        lines = lines[:MAX_LINES]

    current = _Item(member)  # the item keyword lines belong to: the file, a record, a field
    items = [current]        # every item in order
    record = None
    pending = None      # (line, tokens, text, continuation) of an unfinished keyword text
    condition_lines = []  # indicator-only lines waiting for the keyword line they condition

    for number, raw in enumerate(lines, 1):
        line = raw.rstrip("\r\n").expandtabs(1)
        if len(line) > 80:
            # Columns 81 on are comments; a longer line is cut there.
            line = line[:80]
        line = line.ljust(80)
        if not line.strip() or line[6] == "*":
            continue
        if line[5] not in ("A", "a", " "):
            member.errors.append((number, "column 6 holds %r, not A" % line[5]))
            continue
        try:
            tokens = _conditions(line[7:16])
            if line[6] not in (" ", "A", "O"):
                raise DdsError("column 7 holds %r, not A or O" % line[6])
        except DdsError as e:
            member.errors.append((number, str(e)))
            pending = None
            continue
        keywords = line[44:80].rstrip()

        if pending is not None:
            # A continuation line: columns 7-44 are blank, the text goes on from column 45.
            if line[6:44].strip():
                member.errors.append((pending[0], "the keyword text continues onto a line that is not a continuation"))
                pending = None
            else:
                start_line, start_tokens, text, mark = pending
                pending = None
                if text is None:
                    # The rest of a statement already reported: its continuations are read past.
                    if keywords.endswith(("-", "+")):
                        pending = (start_line, start_tokens, None, keywords[-1])
                    continue
                text += keywords.lstrip() if mark == "+" else keywords
                if len(text) > MAX_KEYWORD_TEXT:
                    member.errors.append((start_line, "the keyword text is longer than %d characters" % MAX_KEYWORD_TEXT))
                    if text.endswith(("-", "+")):
                        pending = (start_line, start_tokens, None, text[-1])
                    continue
                if text.endswith(("-", "+")):
                    pending = (start_line, start_tokens, text[:-1], text[-1])
                    continue
                current.pieces.append((start_line, start_tokens, text))
                continue

        name_type = line[16]
        name = line[18:28].strip().upper()
        try:
            if name_type == "R":
                if not _NAME.match(name):
                    raise DdsError("record format name %r is not a name" % name)
                if member.record(name) is not None:
                    raise DdsError("record format %s is defined twice" % name)
                record = Record(name, number)
                member.records.append(record)
                current = _Item(record)
                items.append(current)
            elif name_type == "H":
                # Help lines (H): read past, their keywords are not served.
                current = _Item(None)
            elif name_type != " ":
                raise DdsError("column 17 holds %r, not R, H or blank" % name_type)
            elif _is_size_place(name, tokens, line, keywords):
                _size_place(line, tokens, record)
                continue
            elif name or line[38:44].strip():
                if record is None:
                    raise DdsError("a field or constant before the first record format")
                field = _read_field(number, line, name, condition_lines + tokens, record)
                condition_lines = []
                record.fields.append(field)
                current = _Item(field)
                items.append(current)
            elif not line[17:44].strip() and not keywords.strip():
                # Only indicators: they condition the keywords of the next line (col 7 "O": an OR).
                if tokens:
                    condition_lines = _chained(condition_lines, line, tokens)
                continue
            elif line[17:44].strip():
                raise DdsError("columns 18-44 of a keyword line are not blank")
        except DdsError as e:
            member.errors.append((number, str(e)))
            current = _Item(None)
            pending = None
            continue

        if name_type in ("R", "H") or name or line[38:44].strip():
            item_tokens = []  # a field's own indicators condition the field, not its keywords
        else:
            item_tokens = _chained(condition_lines, line, tokens)
            condition_lines = []
        text = keywords
        if text.endswith(("-", "+")):
            pending = (number, item_tokens, text[:-1], text[-1])
        elif text.strip():
            current.pieces.append((number, item_tokens, text))

    if pending is not None and pending[2] is not None:
        member.errors.append((pending[0], "the keyword text ends with a continuation but no line follows"))

    for item in items:
        if item.target is None:
            continue
        for line_number, tokens, text in item.pieces:
            try:
                entries = split_keywords(text)
            except DdsError as e:
                member.errors.append((line_number, str(e)))
                continue
            for kname, params in entries:
                item.target.keywords.append(Keyword(kname, params, _condition_text(tokens), line_number,
                                                    _sizes(tokens)))

    _settle(member)
    return member


def _read_field(number, line, name, tokens, record):
    field = Field(number)
    field.name = name
    if name and not _NAME.match(name):
        raise DdsError("field name %r is not a name" % name)
    field.reference = line[28] == "R"
    length = line[29:34].strip()
    if length.startswith(("+", "-")):
        # A length relative to a referenced field: the reference is not here, so the change alone is kept.
        length = length[1:]
    field.length = _number(length, 1, MAX_FIELD_LENGTH, "length") or 0
    data_type = line[34].upper()
    decimals = _number(line[35:37], 0, MAX_DIGITS, "decimals")
    field.decimals = decimals or 0
    if data_type == " ":
        data_type = "S" if decimals is not None else "A"
    field.type = "N" if data_type in NUMERIC_TYPES else (data_type if data_type in KEPT_TYPES else "A")
    if field.type == "N" and field.length > MAX_DIGITS:
        raise DdsError("a numeric field of %d digits" % field.length)
    if field.decimals > field.length and field.type == "N":
        raise DdsError("%d decimals in %d digits" % (field.decimals, field.length))
    usage = line[37].upper()
    if usage not in " IOBHMP":
        raise DdsError("usage %r is not I, O, B, H, M or P" % usage)
    field.usage = "O" if usage == " " else usage
    field.row = _position(line[38:41], MAX_ROWS, "line", record, field, "row")
    field.col = _position(line[41:44], MAX_COLUMNS, "position", record, field, "col")
    if not line[38:41].strip() and line[41:44].strip():
        # A blank line goes on with the line of the field before it.
        field.relative.setdefault("row", 0)
    field.condition = _condition_text(tokens)
    field.sizes = _sizes(tokens)
    if not name:
        field.constant = ""   # the literal or constant keyword comes with the keywords
    return field


def _is_size_place(name, tokens, line, keywords):
    """A line of a display size condition name and a line and position alone: where the field above it
    goes on that display size."""
    return not name and bool(_sizes(tokens)) and bool(line[38:44].strip()) and not line[16:38].strip() \
        and not keywords.strip()


def _size_place(line, tokens, record):
    located = [f for f in record.fields if f.row or f.relative] if record is not None else []
    if not located:
        raise DdsError("a line and position for a display size with no field before it")
    row = _number(line[38:41], 1, MAX_ROWS, "line")
    col = _number(line[41:44], 1, MAX_COLUMNS, "position")
    if row is None or col is None:
        raise DdsError("a line and position for a display size needs both")
    for name in _sizes(tokens):
        located[-1].size_places[name] = (row, col)


def _position(text, high, what, record, field, attr):
    """The line or column; a relative one ("+n") is kept as its step and placed once the member is read."""
    text = text.strip()
    if not text:
        return 0
    if text.startswith("+"):
        step = _number(text[1:], 0, high, what) or 0
        if not any(f.row or f.relative for f in record.fields):
            raise DdsError("relative %s with no field before it" % what)
        field.relative[attr] = step
        return 0
    return _number(text, 1, high, what)


def _placed_before(kept):
    """The field or constant a relative place counts from: the last one before it that has a place on the
    screen (hidden and program-to-system fields have none)."""
    return next((f for f in reversed(kept) if f.row), None)


def _place(field, before, high_row, high_col):
    """A relative line or column from the field before it: the lines below it, or the columns after its end.
    A blank line is the line of the field before it (a step of 0)."""
    if before is None:
        raise DdsError("relative place with no field on the screen before it")
    if "row" in field.relative:
        field.row = before.row + field.relative["row"]
    if "col" in field.relative:
        field.col = before.col + _shown_width(before) + field.relative["col"]
    if field.row > high_row or field.col > high_col:
        raise DdsError("relative place %d,%d runs past the screen" % (field.row, field.col))


def _settle(member):
    """Everything that needs the whole member: screen size, references, constants' texts, row positions."""
    _select_size(member)
    text = next((k for k in member.keywords if k.name == "TEXT"), None)
    member.text = unquote(text.params) if text else ""

    for record in member.records:
        kept = []
        for field in record.fields:
            if field.constant is not None:
                literal = next((k for k in field.keywords if k.name == ""), None)
                value = next((k for k in field.keywords if k.name in VALUE_CONSTANTS), None)
                message = field.keyword("MSGCON")
                if literal is not None:
                    field.constant = literal.params
                    field.length = max(1, len(field.constant))
                elif value is not None and _job_date(field, value, record):
                    pass
                elif value is not None:
                    field.constant = ""
                    field.length = VALUE_CONSTANTS[value.name]
                elif message is not None and _message_constant(field, message):
                    pass
                else:
                    if not any(n == field.line for n, _ in member.errors):
                        member.errors.append((field.line, "a constant without a text"))
                    continue
                field.usage = "O"
            elif field.type in KEPT_TYPES:
                # Dates, times and timestamps take their length from their format.
                field.length = _typed_length(field)
            elif field.length == 0:
                message = field.keyword("SFLMSGKEY") or field.keyword("SFLPGMQ")
                if message is not None:
                    # The fields of a message subfile record take their length from their keyword (the
                    # message key, the program queue) and are not shown: the messages are.
                    field.length = 4 if message.name == "SFLMSGKEY" else (
                        276 if (message.params or "").strip() == "276" else 10)
                    field.usage = "H"
                # A field that takes its length from a file that is not here: a plain field.
                elif field.reference or field.keyword("REFFLD"):
                    field.length = 10
                else:
                    member.errors.append((field.line, "field %s has no length" % field.name))
                    continue
            if field.relative:
                try:
                    _place(field, _placed_before(kept), member.rows, member.cols)
                except DdsError as e:
                    member.errors.append((field.line, str(e)))
                    continue
            if field.row > member.rows or field.col > member.cols:
                member.errors.append((field.line, "%s lies outside the %dx%d screen" % (
                    field.name or "a constant", member.rows, member.cols)))
                continue
            if field.row and field.row + shown_lines(field) - 1 > member.rows:
                member.errors.append((field.line, "%s runs on %d lines past the screen's last" % (
                    field.name or "a constant", shown_lines(field))))
                continue
            kept.extend(_legend_pieces(field, member))
        record.fields = kept
    for record in member.records:
        subfile = member.record(record.control_of) if record.control_of else None
        record.message_control = subfile is not None and subfile.is_message_subfile


def _message_constant(field, keyword):
    """A constant whose text is a message of a message file (MSGCON(length id file)). The file is not here:
    the constant shows the message's identifier, in the length the member gives."""
    parts = (keyword.params or "").split()
    if len(parts) < 2 or not parts[0].isdigit() or not 1 <= int(parts[0]) <= MAX_COLUMNS:
        return False
    field.length = int(parts[0])
    field.constant = parts[1].upper()[:field.length]
    return True


# The edit codes a job date is shown with (DATE with EDTCDE): "/" after each pair of digits, the year
# first with W.
DATE_EDIT_CODES = ("Y", "W")


def _job_date(field, value, record):
    """A DATE constant edited with EDTCDE(Y) or (W): the program sends the job date edited in a field of
    its own, since the value the client fills such a constant with is the date unedited."""
    code = field.keyword("EDTCDE")
    letter = (code.params or "").strip()[:1].upper() if code is not None else ""
    if value.name != "DATE" or letter not in DATE_EDIT_CODES:
        return False
    digits = 8 if "*YY" in (value.params or "").upper() else 6
    names = {f.name for f in record.fields}
    field.name = next(n for n in ("KVDATE%d" % i for i in range(1, len(record.fields) + 2)) if n not in names)
    field.constant = None
    field.type, field.usage = "A", "O"
    field.length = len(edit_job_date(letter, digits, (2000, 1, 1)))
    field.job_date = (letter, digits)
    field.keywords = [k for k in field.keywords if k.name not in ("DATE", "EDTCDE")]
    return True


def edit_job_date(letter, digits, date):
    """The date (year, month, day) as a DATE constant of so many digits shows it under edit code Y (day,
    month, year, as a job dated day first) or W (year, month, day)."""
    year, month, day = date
    year = "%04d" % year if digits == 8 else "%02d" % (year % 100)
    if letter == "W":
        return "%s/%02d/%02d" % (year, month, day)
    return "%02d/%02d/%s" % (day, month, year)


def continued_width(field):
    """The columns of one line of a field continued over lines (CNTFLD(n)), or 0."""
    k = field.keyword("CNTFLD")
    text = (k.params or "").strip() if k is not None else ""
    if not text.isdigit() or not 1 <= int(text) <= min(field.length, MAX_COLUMNS):
        return 0
    return int(text)


def shown_lines(field):
    """Lines a field takes on the screen: a continued field's length in lines of its width, else one."""
    width = continued_width(field) if field.constant is None else 0
    return -(-field.length // width) if width else 1


# A legend of function keys as hosts write them: key names ("F3", "Enter", "<Enter>", "F3/F12/Enter"), each
# followed by "=" or ":" and what the key does, the first at the legend's start.
_KEY_NAME = r"(?:F(?:2[0-4]|1[0-9]|[1-9])(?![0-9])|<?(?:ENTER|INVIO|INTRO)>?)"
_KEY_ITEM = re.compile(r"(?:(?<=\s)|^)(%s(?:\s*[/,]\s*%s)*)\s*[=:]" % (_KEY_NAME, _KEY_NAME), re.IGNORECASE)
_F_KEY = re.compile(r"^F(\d+)$", re.IGNORECASE)


def legend_items(text):
    """[(offset, [key names], what the keys do, the item as written)] of a legend, or None when the text is
    not one: it does not begin with a key, or it names no function key."""
    found = list(_KEY_ITEM.finditer(text))
    if not found or found[0].start() != len(text) - len(text.lstrip()):
        return None
    items = []
    for i, m in enumerate(found):
        end = found[i + 1].start() if i + 1 < len(found) else len(text)
        keys = [k.strip() for k in re.split(r"[/,]", m.group(1))]
        items.append((m.start(), keys, text[m.end():end].strip(), text[m.start():end].strip()))
    if not any(_F_KEY.match(k) for _, keys, _, _ in items for k in keys):
        return None
    return items


def function_key_legend(text):
    """A legend as the client reads it: each function key it names with what it does ("F3=Exit  F12=Exit"
    for "F3/F12/Enter=Exit"); "" when the text is no legend."""
    items = legend_items(text) or []
    return "  ".join("F%d=%s" % (int(_F_KEY.match(k).group(1)), label)
                     for _, keys, label, _ in items for k in keys if _F_KEY.match(k))


def _constant_like(field, text, col):
    """A constant with the text at the column, on the line of the field and under its conditions."""
    piece = Field(field.line)
    piece.constant, piece.length, piece.usage = text, max(1, len(text)), "O"
    piece.row, piece.col, piece.condition, piece.sizes = field.row, col, field.condition, field.sizes
    piece.keywords = [k for k in field.keywords if k.name != ""]
    return piece


def _legend_pieces(field, member):
    """The field, or for a legend of keys the client cannot read whole, its pieces: one legend constant per
    function key ("F3=Exit" for each key of "F3/F12=Exit") and the text of what names no function key
    ("<Enter>=Confirm") as a constant of its own where it stood. A legend whose every key is a function
    key of its own and whose texts hold no number is announced whole."""
    items = legend_items(field.constant) if field.constant else None
    if items is None:
        return [field]
    whole = all(len(keys) == 1 and _F_KEY.match(keys[0]) and not re.search(r"\d", label)
                for _, keys, label, _ in items)
    if whole:
        field.legend = True
        return [field]
    pieces = []
    for offset, keys, label, raw in items:
        col = field.col + offset
        named = [k for k in keys if _F_KEY.match(k)]
        others = [k for k in keys if not _F_KEY.match(k)]
        if others:
            # What names no function key stays text: as written, or its own keys' names with the text.
            text = "%s=%s" % ("/".join(others), label) if named else raw
            pieces.append(_constant_like(field, text, col))
        for key in named:
            text = "F%d=%s" % (int(_F_KEY.match(key).group(1)), label)
            piece = _constant_like(field, text, min(col, max(1, member.cols - len(text) + 1)))
            piece.legend = True
            pieces.append(piece)
    return pieces


def _typed_length(field):
    if field.type == "T":
        return 8
    if field.type == "Z":
        return 26
    fmt = field.keyword("DATFMT")
    code = (fmt.params or "").strip().upper() if fmt else "*ISO"
    return {"*JUL": 6, "*YMD": 8, "*DMY": 8, "*MDY": 8}.get(code, 10)


def _shown_width(field):
    """Columns a field takes on the screen: its length, widened by what its edit code or word adds."""
    if field.constant is not None:
        return max(1, len(field.constant or "")) if field.constant else field.length
    if continued_width(field):
        return continued_width(field)
    if field.type != "N":
        return field.length
    word = field.keyword("EDTWRD")
    if word is not None:
        return max(1, len(unquote(word.params)))
    code = field.keyword("EDTCDE")
    width = field.length + (1 if field.decimals else 0)
    if code is not None and code.params:
        letter = code.params.strip()[:1].upper()
        integer = field.length - field.decimals
        if letter in "12ABJKNO":
            width += max(0, (integer - 1) // 3)
        if letter in "ABCD":
            width += 2
        elif letter in "JKLMNOPQ":
            width += 1
        if letter == "Y":
            width = field.length + 2
    return min(width, MAX_COLUMNS)


# The CCSIDs a source member may name, as Python codecs: ASCII-based ones only, as the marker itself must
# be readable before the encoding is known.
SOURCE_CCSIDS = {367: "ascii", 819: "latin-1", 923: "iso8859-15", 1208: "utf-8", 1252: "cp1252"}
_CCSID_MARK = re.compile(rb"^.{5}[ Aa]\*.*?\bCCSID\(\s*(\d{1,5})\s*\)", re.IGNORECASE)


def source_ccsid(data):
    """The CCSID a member names in a comment line of its leading comment block ("     A* CCSID(819)"),
    or None."""
    for raw in data.split(b"\n", 40)[:40]:
        text = raw.rstrip(b"\r")
        if not text.strip():
            continue
        if len(text) < 7 or text[6:7] != b"*":
            return None
        m = _CCSID_MARK.match(text)
        if m is not None:
            return int(m.group(1))
    return None


def decode_source(data, name):
    """The text of a member's bytes: in the CCSID its leading comments name, else UTF-8. A member that is
    not valid in its encoding is refused, never shown with replacement characters."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    ccsid = source_ccsid(data)
    if ccsid is not None and ccsid not in SOURCE_CCSIDS:
        raise DdsError("%s: CCSID %d is not one a member can be read in (%s)" % (
            name, ccsid, ", ".join(str(c) for c in sorted(SOURCE_CCSIDS))))
    codec = SOURCE_CCSIDS[ccsid] if ccsid is not None else "utf-8"
    try:
        return data.decode(codec)
    except UnicodeDecodeError as e:
        line = data.count(b"\n", 0, e.start) + 1
        if ccsid is None:
            raise DdsError("%s: line %d is not UTF-8 (byte 0x%02X); name the member's CCSID in a comment on its "
                           "first line, for example \"     A* CCSID(819)\" for Latin-1" % (
                               name, line, data[e.start])) from None
        raise DdsError("%s: line %d is not valid in CCSID %d (byte 0x%02X)" % (name, line, ccsid, data[e.start])) \
            from None


def load(path):
    """The member in a file, named after the file."""
    base = os.path.basename(path)
    stem = base.split(".", 1)[0] or "MEMBER"
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_LINES * 100 + 1)
    except OSError as e:
        raise DdsError("%s: %s" % (path, e.strerror)) from None
    if len(data) > MAX_LINES * 100:
        # Past the lines read: cut at a line's end, never inside a character.
        data = data[:data.rfind(b"\n") + 1]
    member = parse(decode_source(data, base), stem)
    try:
        stamp = time.localtime(os.path.getmtime(path))
        member.stamp = (time.strftime("%y%m%d", stamp), time.strftime("%H%M%S", stamp))
    except (OSError, OverflowError, ValueError):
        pass
    return member


# -- the description ----------------------------------------------------------

def _attr(parent, keyword_id, condition="", value="", event=""):
    attrs = parent.find("ATTRS")
    if attrs is None:
        attrs = ET.SubElement(parent, "ATTRS")
        # ATTRS is the first child of its element.
        parent.remove(attrs)
        parent.insert(0, attrs)
    a = ET.SubElement(attrs, "ATTR", {"XFATYP": str(keyword_id)})
    a.text = "T(%s);R(%s);E(%s)" % (condition, value, event)
    return a


def _function_key(name):
    """(keyword id, shifted) of CFnn / CAnn, or None."""
    m = re.match(r"^C([AF])(\d\d)$", name)
    if m is None:
        return None
    n = int(m.group(2))
    if not 1 <= n <= 24:
        return None
    return FUNCTION_KEY_BASE + (n - 1) % 12, n > 12


def _entries(keyword, member):
    """The ATTR entries (id, R part, E part, shifted key) a keyword gives; None when it has no id."""
    name, params, condition = keyword.name, keyword.params, keyword.condition
    key = _function_key(name)
    if key is not None:
        key_id, shifted = key
        parts = (params or "").split(None, 1)
        text = unquote(parts[1]) if len(parts) > 1 else (unquote(parts[0]) if parts and not parts[0].isdigit() else "")
        kind = name[1]
        return [(key_id, "C%s;%s" % (kind, text or "F%d" % int(name[2:])), "SUBMIT", shifted)]
    if name not in KEYWORD_IDS:
        return None
    keyword_id = KEYWORD_IDS[name]
    p = (params or "").strip()
    if name == "CHECK":
        codes = p.upper().split()
        for code in codes:
            if code not in CHECK_CODES:
                # A check the client has no bit for is kept out like a keyword without an id.
                member.without_id["CHECK(%s)" % code] += 1
        return [(keyword_id, code, "", False) for code in codes if code in CHECK_CODES]
    if name == "COLOR":
        return [(keyword_id, c, "", False) for c in p.upper().split() if c in COLOURS]
    if name == "WDWTITLE":
        return _window_title(p)
    if name in ("ERRMSG", "SFLMSG"):
        text = p
        m = re.search(r"'((?:[^']|'')*)'", p)
        if m:
            text = m.group(1).replace("''", "'")
        return [(keyword_id, text, "", False)]
    if name == "DATSEP":
        p = p if p.startswith("'") else "'%s'" % p
    elif name in ("EDTCDE", "CHANGE"):
        # The code or the indicator; a floating currency symbol after the code is not the client's.
        p = p.split()[0].upper() if p else ""
    elif name == "SFLCTL":
        p = p.upper()
    return [(keyword_id, p, "", False)]


_TITLE_TEXT = re.compile(r"\(\s*\*TEXT\s+('(?:[^']|'')*'|&[A-Z@#$][A-Z0-9@#$_]{0,9})\s*\)", re.IGNORECASE)


def _window_title(params):
    """The title entries of WDWTITLE((*TEXT 'text' or &field) (*COLOR ..) *LEFT *TOP): the text, or "&" and
    the program's field that holds it. A title at the bottom that is a legend of keys is announced as the
    window's key legend; other bottom titles are not the client's."""
    m = _TITLE_TEXT.search(params)
    if m is None:
        literal = re.search(r"'((?:[^']|'')*)'", params)
        text = literal.group(1).replace("''", "'") if literal else params
    else:
        text = unquote(m.group(1)) if m.group(1).startswith("'") else m.group(1).upper()
    outside = _TITLE_TEXT.sub(" ", params).upper().split()
    if "*BOTTOM" in outside:
        keys = function_key_legend(text)
        return [(KEYWORD_IDS["WDWTITLE"], "*FKEY:" + keys, "", False)] if keys else []
    return [(KEYWORD_IDS["WDWTITLE"], text, "", False)]


def _add_keywords(element, keywords, member):
    for k in keywords:
        if k.name == "" or k.name in STRUCTURAL:
            continue
        entries = _entries(k, member)
        if entries is None:
            member.without_id[k.name] += 1
            continue
        for keyword_id, value, event, shifted in entries:
            a = _attr(element, keyword_id, k.condition, value, event)
            if shifted:
                # The first character marks the shifted key (F13 to F24).
                a.text = "Y" + a.text


def _field_element(parent, field, index, member, row_offset=0):
    name = field.name or "CONST%03d" % index
    width = _shown_width(field)
    attrs = {"XFSTYP": "1", "XFFLDN": name, "XFFLDT": field.type if field.constant is None else "A",
             "XFLEN": str(field.length)}
    if field.type == "N" and field.constant is None:
        attrs["XFDECP"] = str(field.decimals)
    attrs["XFCTYP"] = "1" if field.is_input and field.constant is None else "2"
    if field.usage in ("H", "P"):
        attrs["XFHIDD"] = "Y"
    attrs.update({"XFPOSX": str(field.col), "XFPOSY": str(max(0, field.row - row_offset)),
                  "XFSIZX": str(width), "XFSIZY": str(shown_lines(field))})
    text = next((k for k in field.keywords if k.name in ("TEXT", "COLHDG")), None)
    if text is not None:
        attrs["XFDESC"] = " ".join(re.findall(r"'((?:[^']|'')*)'", text.params or "")) or unquote(text.params)
    element = ET.SubElement(parent, "FIELD", attrs)
    # A constant's text, and a field's D attribute, carry the condition under which it is shown.
    if field.constant:
        _attr(element, KEYWORD_IDS["TEXTA"], field.condition, field.constant)
    elif field.condition:
        _attr(element, KEYWORD_IDS["DSPATR"], field.condition, "D")
    _add_keywords(element, field.keywords, member)
    return element


def _window(record, member):
    """(line, column, lines, columns) of a window record."""
    k = record.keyword("WINDOW")
    parts = (k.params or "").split()
    if len(parts) == 1 and parts[0].upper() != "*DFT":
        other = member.record(parts[0])
        if other is not None and other is not record and other.is_window:
            return _window(other, member)
    numbers = [p for p in parts if p.isdigit()]
    if parts and parts[0].upper() == "*DFT" and len(numbers) >= 2:
        lines, cols = int(numbers[0]), int(numbers[1])
        line, col = None, None
    elif len(numbers) >= 4:
        line, col, lines, cols = (int(x) for x in numbers[:4])
    else:
        member.errors.append((k.line, "WINDOW of %s is not line, position, lines and columns" % record.name))
        line, col, lines, cols = None, None, 10, 40
    lines = max(1, min(lines, member.rows - 2))
    cols = max(1, min(cols, member.cols - 4))
    if line is None or not 1 <= line <= member.rows - lines:
        line = max(1, (member.rows - lines) // 2)
    if col is None or not 1 <= col <= member.cols - cols:
        col = max(1, (member.cols - cols) // 2)
    return line, col, lines, cols


def _lines_taken(record):
    """The lines a record's fields take on the screen."""
    return {row for f in record.fields if f.row for row in range(f.row, f.row + shown_lines(f))}


def _window_named(record):
    """Whether a window record takes its window from another record (WINDOW(name))."""
    parts = (record.keyword("WINDOW").params or "").split()
    return len(parts) == 1 and parts[0].upper() != "*DFT"


def window_owner(member, record):
    """The window record whose window this one shares, shown with it: it names that record in its WINDOW,
    one of the two is written with OVERLAY, and they share no line. None otherwise."""
    if not record.is_window or not _window_named(record):
        return None
    owner = member.record(record.keyword("WINDOW").params.split()[0])
    if owner is None or owner is record or not owner.is_window or _window_named(owner):
        return None
    if not (record.has("OVERLAY") or owner.has("OVERLAY")):
        return None
    return None if record_lines(member, owner) & record_lines(member, record) else owner


def record_lines(member, record):
    """The lines a record takes on the screen, the page of the subfile it controls included."""
    taken = _lines_taken(record)
    subfile = member.subfile_of(record)
    if subfile is not None and subfile.is_subfile:
        taken |= subfile_lines(member, subfile)
    return taken


def _description_order(member):
    """The records in member order, except that the subfile of a control record shown in a window comes
    right after its control record, and a record that shares another's window right after that record (and
    its subfile): they are described inside that window."""
    windowed = {r.control_of for r in member.records if r.is_window and r.control_of}
    sharing = {r.name: window_owner(member, r) for r in member.records}
    sharers = collections.defaultdict(list)   # a window record's name -> the records sharing its window
    for record in member.records:
        if sharing[record.name] is not None:
            sharers[sharing[record.name].name].append(record)
    out = []

    def add(record):
        out.append(record)
        subfile = member.subfile_of(record) if record.is_window else None
        if subfile is not None and subfile.is_subfile:
            out.append(subfile)

    for record in member.records:
        if record.is_subfile and record.name in windowed or sharing[record.name] is not None:
            continue
        add(record)
        for other in sharers[record.name]:
            add(other)
    return out


def subfile_extent(member, subfile):
    """(rows on a page, rows in all) of a subfile, from its control record's SFLPAG and SFLSIZ. With SFLLIN
    a page holds as many records across as fit on a line, so it may hold more records than the screen has
    lines."""
    control = next((r for r in member.records if r.control_of == subfile.name), None)
    lines = max(1, member.rows - 1) * _records_across(member, subfile, control)
    page = control.number("SFLPAG", min(10, lines), lines) if control else min(10, lines)
    size = control.number("SFLSIZ", page, MAX_SFLSIZ) if control else page
    return page, max(size, page)


def _records_across(member, subfile, control):
    """Records a line of the subfile's page holds: with SFLLIN(n), as many as fit side by side with n
    blanks between them; else one."""
    spacing = control.number("SFLLIN", 0, MAX_COLUMNS) if control is not None else 0
    placed = [f for f in subfile.fields if f.row]
    if not spacing or not placed:
        return 1
    first = min(f.col for f in placed)
    width = max(f.col + _shown_width(f) for f in placed) - first
    return max(1, (member.cols - first + 1 + spacing) // (width + spacing))


def subfile_lines(member, subfile):
    """The lines a subfile's page takes on the screen."""
    rows = sorted(_lines_taken(subfile))
    if not rows:
        return set()
    control = next((r for r in member.records if r.control_of == subfile.name), None)
    page, _ = subfile_extent(member, subfile)
    across = _records_across(member, subfile, control)
    height = rows[-1] - rows[0] + 1
    return set(range(rows[0], min(member.rows, rows[0] + -(-page // across) * height - 1) + 1))


def _subfile_window(subfile, member, windows, attrs):
    """The CHILDREN of the window a subfile shows in (its control record's), or None. Inside a window the
    subfile's place counts from the window's border, as its fields' do, and it is as wide as the window."""
    control = next((r for r in member.records if r.control_of == subfile.name and r.name in windows), None)
    if control is None:
        return None
    children, cols, _ = windows[control.name]
    attrs["XFSIZX"] = str(cols)
    return children


def describe(member):
    """The DSPFILE element of the member."""
    member.without_id = collections.Counter()
    root = ET.Element("DSPFILE", {"XFFMTN": member.name, "XFTYPE": "1", "XFSIZX": str(member.cols),
                                  "XFSIZY": str(member.rows), "XFDESC": member.text})
    children = ET.SubElement(root, "CHILDREN")
    file_keys = [k for k in member.keywords if _function_key(k.name) is not None]
    for k in member.keywords:
        if _function_key(k.name) is None and k.name not in STRUCTURAL:
            member.without_id[k.name] += 1
    windows = {}  # a window record's name -> the CHILDREN of its window, the window's columns and lines
    for record in _description_order(member):
        parent = children
        attrs = {"XFSTYP": "0", "XFFMTN": record.served_name, "XFFMTT": record.served_name, "XFTYPE": "1",
                 "XFPOSX": "1", "XFPOSY": "1", "XFSIZX": str(member.cols), "XFSIZY": str(member.rows)}
        row_offset = 0
        owner = window_owner(member, record)
        if owner is not None:
            parent, cols, lines = windows[owner.name]
            attrs.update({"XFSIZX": str(cols), "XFSIZY": str(lines)})
            windows[record.name] = windows[owner.name]
            if record.control_of:
                attrs["XFTYPE"] = "4"
        elif record.is_window:
            line, col, lines, cols = _window(record, member)
            win = ET.SubElement(children, "FORMAT", {
                "XFSTYP": "0", "XFFMTN": record.served_name + "_W", "XFFMTT": record.served_name + "_W",
                "XFTYPE": "6", "XFPOSX": str(col), "XFPOSY": str(line), "XFSIZX": str(cols), "XFSIZY": str(lines)})
            parent = ET.SubElement(win, "CHILDREN")
            attrs.update({"XFSIZX": str(cols), "XFSIZY": str(lines)})
            windows[record.name] = (parent, cols, lines)
            if record.control_of:
                attrs["XFTYPE"] = "4"
        elif record.is_subfile:
            rows = sorted(_lines_taken(record))
            first = rows[0] if rows else 1
            row_offset = first - 1
            attrs.update({"XFTYPE": "2", "XFPOSY": str(first), "XFSIZY": str(rows[-1] - first + 1 if rows else 1)})
            parent = _subfile_window(record, member, windows, attrs) or parent
        elif record.control_of:
            attrs["XFTYPE"] = "4"
        text = record.keyword("TEXT")
        if text is not None:
            attrs["XFDESC"] = unquote(text.params)
        element = ET.SubElement(parent, "FORMAT", attrs)
        own = {k.name for k in record.keywords}
        inherited = [k for k in file_keys if k.name not in own]
        # A message subfile's control record controls no list the client shows.
        kept = [k for k in record.keywords if not (record.message_control and k.name == "SFLCTL")]
        _add_keywords(element, inherited + kept, member)
        fields = ET.SubElement(element, "CHILDREN")
        for index, field in enumerate(record.fields, 1):
            made = _field_element(fields, field, index, member, row_offset)
            # A constant that is a legend of keys ("F3=Exit  F12=Back") is announced as the record's key
            # legend, as the host's server does, so the client shows its keys.
            if field.constant and field.legend:
                _attr(element, KEYWORD_IDS["WDWTITLE"], "", "*FKEY:&" + made.get("XFFLDN"))
    return root


def document(root):
    """An element as the bytes of an indented UTF-8 XML document."""
    ET.indent(root)
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8")


def description_xml(member):
    """The description as the bytes of an XML document."""
    return document(describe(member))


def report(member):
    """What the gateway says about a member on its standard error: its line errors and the keywords
    left out, each once with a count."""
    out = ["%s: line %d: %s" % (member.name, n, reason) for n, reason in member.errors]
    if member.without_id:
        out.append("%s: keywords without an id, left out: %s" % (
            member.name, ", ".join("%s (%d)" % (k, v) for k, v in sorted(member.without_id.items()))))
    return out
