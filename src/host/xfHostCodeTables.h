#pragma once
// The byte tables between the client's 8-bit text and the host's EBCDIC (CCSID 280).
//
// Two different tables are in use, and they must not be mixed up:
// - the session pair, ISO-8859-1 to CCSID 280 and its exact inverse, for files the host hands over in
//   EBCDIC (xfKestrav400Session::EbcdicToAscii / AsciiToEbcdic);
// - the request table, which every POST body and every uploaded file passes through. It was built for PC
//   code page 850 and is applied to the bytes as they stand, whatever encoding the document declares. The
//   host gateway reads requests through exactly this table, so it stays as it is even though the
//   documents are ISO-8859-1 (an "à", 0xE0, leaves as 0xEE here but as 0xC0 through the session pair).
#include <array>
#include <cstddef>

using xfByteTable = std::array<unsigned char, 256>;

[[nodiscard]] const xfByteTable& xfLatin1ToCcsid280Table();
[[nodiscard]] const xfByteTable& xfCcsid280ToLatin1Table();
[[nodiscard]] const xfByteTable& xfRequestTable();

// Translates `length` bytes through the table; destination may equal source.
void xfTranslateBytes(const xfByteTable& table, std::size_t length, const char* source, char* destination);
// Translates `length` bytes through the request table; destination may equal source.
void xfTranslateBuffer(std::size_t length, const char* source, char* destination);
