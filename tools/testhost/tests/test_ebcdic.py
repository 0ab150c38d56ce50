import unittest

import ebcdic


class RequestTableTest(unittest.TestCase):
    def test_table_and_inverse_are_exact(self):
        every = bytes(range(256))
        self.assertEqual(sorted(ebcdic.TO_HOST), list(range(256)))
        self.assertEqual(ebcdic.decode(ebcdic.encode(every)), every)
        self.assertEqual(ebcdic.encode(ebcdic.decode(every)), every)

    def test_entries(self):
        cases = [  # client byte, byte on the wire
            (0x00, 0x00), (0x0A, 0x25), (0x0D, 0x0D), (0x20, 0x40), (0x3C, 0x4C), (0x3F, 0x6F),
            (0x5B, 0x90), (0x7B, 0x44), (0x7F, 0xFF), (0x80, 0x68), (0x85, 0xC0), (0x9C, 0x7B),
            (0xB5, 0x65), (0xE0, 0xEE), (0xFF, 0x41),
        ]
        for plain, wire in cases:
            with self.subTest(byte=hex(plain)):
                self.assertEqual(ebcdic.encode(bytes([plain])), bytes([wire]))
                self.assertEqual(ebcdic.decode(bytes([wire])), bytes([plain]))

    def test_letters_and_digits_are_the_common_ebcdic_ones(self):
        text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,()+-*/=<>?:;%&'\""
        self.assertEqual(ebcdic.encode(text.encode("ascii")), text.encode("cp500"))

    def test_translated_document_is_recognised(self):
        doc = b'<?xml version="1.0"?><KVDOC/>'
        cases = [
            (ebcdic.encode(doc), True),
            (doc, False),
            (ebcdic.encode(b"<?x"), False),
            (b"", False),
            (ebcdic.encode(b"<KVDOC/>"), False),
        ]
        for data, expected in cases:
            with self.subTest(data=data[:8]):
                self.assertEqual(ebcdic.is_translated_document(data), expected)


if __name__ == "__main__":
    unittest.main()
