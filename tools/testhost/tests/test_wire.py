import unittest

import ebcdic
import wire


class QueryTest(unittest.TestCase):
    def test_parse(self):
        cases = [
            ("", {}),
            ("ACTION=GETSRVENV", {"ACTION": "GETSRVENV"}),
            ("ACTION=1&U=DEMO", {"ACTION": "1", "U": "DEMO"}),
            ("ACTION=GETIFSOBJ&IFSOBJNAME=/a%20b/c%C3%A0.txt", {"ACTION": "GETIFSOBJ", "IFSOBJNAME": "/a b/cà.txt"}),
            ("CMD=A+B&X=", {"CMD": "A+B", "X": ""}),
            ("A=1&A=2&&B", {"A": "1", "B": ""}),
        ]
        for raw, expected in cases:
            with self.subTest(raw=raw):
                self.assertEqual(wire.parse_query(raw), expected)

    def test_invalid_percent_encoding_is_refused(self):
        with self.assertRaises(wire.BadRequest):
            wire.parse_query("IFSOBJNAME=%E0")


class MaskTest(unittest.TestCase):
    def test_documents(self):
        known = {"DEMO1234"}
        cases = [
            ("<KVHEAD><U>DEMO</U><P>secret</P></KVHEAD>", "<KVHEAD><U>DEMO</U><P>********</P></KVHEAD>"),
            ("<KVHEAD><P1>DEMO</P1><P2>old</P2><P3>new</P3></KVHEAD>",
             "<KVHEAD><P1>DEMO</P1><P2>********</P2><P3>********</P3></KVHEAD>"),
            ("<KVHEAD><P></P><PRINTLOG>0</PRINTLOG></KVHEAD>", "<KVHEAD><P></P><PRINTLOG>0</PRINTLOG></KVHEAD>"),
            ("<KVHEAD><CMD>DEMO1234</CMD><CMDX>DEMO12345</CMDX></KVHEAD>",
             "<KVHEAD><CMD>********</CMD><CMDX>DEMO12345</CMDX></KVHEAD>"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(wire.mask_text(text, known), expected)

    def test_query(self):
        masked = wire.mask_query({"ACTION": "X", "pwd": "a", "U": "DEMO", "V": "DEMO1234"}, {"DEMO1234"})
        self.assertEqual(masked, {"ACTION": "X", "pwd": "********", "U": "DEMO", "V": "********"})


class DocumentTest(unittest.TestCase):
    def test_refused_bodies(self):
        cases = [
            ("empty", b""),
            ("plain body declaring another encoding", b'<?xml version="1.0" encoding="ISO-8859-1"?><KVDOC/>'),
            ("plain body that is not UTF-8", b"<?xml version=\"1.0\"?><KVDOC>\xe0</KVDOC>"),
            ("translated body in an unknown encoding", ebcdic.encode(b'<?xml version="1.0" encoding="X-NONE"?><KVDOC/>')),
        ]
        for what, body in cases:
            with self.subTest(what), self.assertRaises(wire.BadRequest):
                wire.decode_document(body)

    def test_header_values_need_kvdoc_and_kvhead(self):
        for text in ("<KVDOC><KVHEAD>", "<OTHER/>", "<KVDOC><KVDATA/></KVDOC>"):
            with self.subTest(text=text), self.assertRaises(wire.BadRequest):
                wire.header_values(wire.decode_document(text.encode()))

    def test_upload_name_block(self):
        block = ebcdic.encode(b"/KESTRAV400/temp/X UPD.xml".ljust(wire.NAME_BLOCK, b" "))
        upload = wire.decode_upload(block + b"\x00\x01\xff")
        self.assertEqual(upload.name, "/KESTRAV400/temp/X UPD.xml")
        self.assertIsNone(upload.content)
        self.assertEqual(upload.raw, b"\x00\x01\xff")
        for body in (block[:100], ebcdic.encode(b" " * wire.NAME_BLOCK)):
            with self.subTest(size=len(body)), self.assertRaises(wire.BadRequest):
                wire.decode_upload(body)


if __name__ == "__main__":
    unittest.main()
