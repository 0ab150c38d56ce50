"""Decoding of what the client sends: query strings, request documents and
file uploads, and the masking of passwords before anything is logged."""

import base64
import codecs
import html
import re
import urllib.parse
import xml.etree.ElementTree as ET

import ebcdic

UPLOAD_TYPE = "application/kv-file-encoded"
NAME_BLOCK = 1024
MASK = "********"

# Names that carry a password: the sign-on request ("P"), the password change
# ("P2" old, "P3" new) and the usual query names.
PASSWORD_NAMES = frozenset({"P", "P2", "P3", "PWD", "PASSWORD"})


class BadRequest(Exception):
    """Input the gateway refuses with status 400 and this text."""


def parse_query(raw: str) -> dict:
    """Name/value pairs of a query string, percent-decoded ("+" stays "+").
    The first of two equal names wins."""
    result = {}
    if not raw:
        return result
    for part in raw.split("&"):
        if not part:
            continue
        name, _, value = part.partition("=")
        try:
            name = urllib.parse.unquote(name, errors="strict")
            value = urllib.parse.unquote(value, errors="strict")
        except UnicodeDecodeError:
            raise BadRequest("the query string is not percent-encoded UTF-8") from None
        result.setdefault(name, value)
    return result


_DECLARATION = re.compile(rb"""^<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._-]+)["']""")


def _declared_encoding(data: bytes) -> str:
    m = _DECLARATION.match(data[:200])
    return m.group(1).decode("ascii") if m else "UTF-8"


def _text_of(data: bytes, encoding: str) -> str:
    try:
        codecs.lookup(encoding)
    except LookupError:
        raise BadRequest("unknown document encoding %r" % encoding) from None
    try:
        return data.decode(encoding)
    except UnicodeDecodeError:
        raise BadRequest("the document is not valid %s" % encoding) from None


class Document:
    """A request document as the client built it."""

    def __init__(self, transport: str, data: bytes, text: str):
        self.transport = transport  # "ebcdic" or "utf-8"
        self.data = data            # the client's bytes (after undoing the table)
        self.text = text


def decode_document(body: bytes) -> Document:
    """A POST body: the translated form (recognised by its translated "<?xm")
    or UTF-8."""
    if not body:
        raise BadRequest("the request has no body")
    if ebcdic.is_translated_document(body):
        data = ebcdic.decode(body)
        return Document("ebcdic", data, _text_of(data, _declared_encoding(data)))
    declared = _declared_encoding(body)
    if not _known(declared) or codecs.lookup(declared).name != "utf-8":
        raise BadRequest("a body that is not translated must be UTF-8, this one declares %s" % declared)
    return Document("utf-8", body, _text_of(body, "utf-8"))


def _known(encoding: str) -> bool:
    try:
        codecs.lookup(encoding)
        return True
    except LookupError:
        return False


def header_values(doc: Document) -> dict:
    """The values under KVDOC/KVHEAD, first element of each name."""
    try:
        root = ET.fromstring(doc.data)
    except ET.ParseError as e:
        raise BadRequest("the request document is not well-formed XML: %s" % e) from None
    if root.tag != "KVDOC":
        raise BadRequest("the request document's root is %s, not KVDOC" % root.tag)
    head = root.find("KVHEAD")
    if head is None:
        raise BadRequest("the request document has no KVHEAD")
    values = {}
    for child in head:
        values.setdefault(child.tag, child.text or "")
    return values


def subfile_rows(doc: Document) -> list:
    """The subfile records a request carries, each as {field: value} (KVROW elements anywhere under
    KVFMTS); a row's fields are its element children."""
    try:
        root = ET.fromstring(doc.data)
    except ET.ParseError:
        return []
    return [{child.tag: child.text or "" for child in row} for row in root.iter("KVROW")]


class Upload:
    def __init__(self, name: str, content: Document | None, raw: bytes):
        self.name = name
        self.content = content  # a document when the file is (translated) text
        self.raw = raw


def decode_upload(body: bytes) -> Upload:
    """A file upload: a 1024-byte translated name block padded with blanks,
    then the file (translated when the client chose so, which shows only for
    XML documents)."""
    if len(body) < NAME_BLOCK:
        raise BadRequest("the upload is shorter than its %d-byte name block" % NAME_BLOCK)
    block = ebcdic.decode(body[:NAME_BLOCK]).rstrip(b" ")
    try:
        name = block.decode("utf-8")
    except UnicodeDecodeError:
        name = block.decode("iso-8859-1")
    if not name:
        raise BadRequest("the upload's name block holds no name")
    raw = body[NAME_BLOCK:]
    content = None
    if ebcdic.is_translated_document(raw):
        data = ebcdic.decode(raw)
        try:
            content = Document("ebcdic", data, _text_of(data, _declared_encoding(data)))
        except BadRequest:
            content = None
    else:
        try:
            content = Document("utf-8", raw, raw.decode("utf-8"))
        except UnicodeDecodeError:
            content = None
    return Upload(name, content, raw)


def binary_text(raw: bytes) -> str:
    return base64.b64encode(raw).decode("ascii")


_PASSWORD_ELEMENT = re.compile(r"<(%s)((?:\s[^>]*)?)>([^<]*)</\1\s*>" % "|".join(sorted(PASSWORD_NAMES)))
_ELEMENT_TEXT = re.compile(r">([^<]+)<")


def mask_text(text: str, passwords) -> str:
    """A document's text with the values of password elements, and any element
    text equal to a known password, replaced by the mask."""
    text = _PASSWORD_ELEMENT.sub(lambda m: "<%s%s>%s</%s>" % (m.group(1), m.group(2), MASK if m.group(3) else "", m.group(1)), text)
    return _ELEMENT_TEXT.sub(lambda m: ">" + MASK + "<" if html.unescape(m.group(1)) in passwords else m.group(0), text)


def mask_query(query: dict, passwords) -> dict:
    return {k: (MASK if v and (k.upper() in PASSWORD_NAMES or v in passwords) else v) for k, v in query.items()}
