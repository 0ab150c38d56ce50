"""The byte table of request bodies and file uploads.

The client passes every POST body and every uploaded file through one fixed
table (PC code page 850 bytes to CCSID 280) unless it talks UTF-8 to us.  The
table is a permutation of the 256 byte values, so its inverse gives back the
client's bytes exactly.
"""

# Row n holds the translations of the bytes 0xn0 to 0xnF.
_ROWS = (
    "00 01 02 03 37 2D 2E 2F 16 05 25 0B 0C 0D 0E 0F",
    "10 11 12 13 B6 7C 32 26 18 19 1C 27 3F 1D 1E 1F",
    "40 4F 7F B1 5B 6C 50 7D 4D 5D 5C 4E 6B 60 4B 61",
    "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 7A 5E 4C 7E 6E 6F",
    "B5 C1 C2 C3 C4 C5 C6 C7 C8 C9 D1 D2 D3 D4 D5 D6",
    "D7 D8 D9 E2 E3 E4 E5 E6 E7 E8 E9 90 48 51 5F 6D",
    "DD 81 82 83 84 85 86 87 88 89 91 92 93 94 95 96",
    "97 98 99 A2 A3 A4 A5 A6 A7 A8 A9 44 BB 54 58 FF",
    "68 DC 5A 42 43 C0 47 E0 52 53 D0 57 56 A1 63 67",
    "71 9C 9E CB CC 6A DB 79 DF EC FC B0 7B B2 BF 07",
    "45 55 CE DE 49 69 9A 9B AB AF BA B8 B7 AA 8A 8B",
    "2B 2C 09 21 28 65 62 64 B4 38 31 34 33 70 80 24",
    "22 17 29 06 20 2A 46 66 1A 35 08 39 36 30 3A 9F",
    "8C AC 72 73 74 0A 75 76 77 23 15 14 04 CD 78 3B",
    "EE 59 EB ED CF EF A0 8E AE FE FB FD 8D AD BC BE",
    "CA 8F 1B B9 3C 3D E1 9D 4A BD B3 DA FA EA 3E 41",
)

TO_HOST = bytes(int(x, 16) for row in _ROWS for x in row.split())
if len(TO_HOST) != 256 or len(set(TO_HOST)) != 256:
    raise RuntimeError("the request byte table is not a permutation")

FROM_HOST = bytearray(256)
for _plain, _host in enumerate(TO_HOST):
    FROM_HOST[_host] = _plain
FROM_HOST = bytes(FROM_HOST)

# "<?xm" as it arrives in a translated body: how a translated document is
# told from a UTF-8 one (in UTF-8, 0xA7 cannot follow "o").
XML_MARK = b"<?xm".translate(TO_HOST)


def encode(data: bytes) -> bytes:
    """The bytes as the client puts them on the wire."""
    return bytes(data).translate(TO_HOST)


def decode(data: bytes) -> bytes:
    """The client's bytes back from their wire form."""
    return bytes(data).translate(FROM_HOST)


def is_translated_document(data: bytes) -> bool:
    return data[:4] == XML_MARK
