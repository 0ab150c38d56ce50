#pragma once
// Base64 (the standard alphabet, "=" padding, no line breaks) for the
// encoded payloads of requests and answers and the binary objects inside them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CBase64Coder {
public:
    CBase64Coder() = default;

    // Encoding: the text buffer then holds the Base64 characters.
    void EncodeBytes(const unsigned char* bytes, size_t length);
    void EncodeBytesChecked(const unsigned char* bytes, size_t length); // does nothing for null bytes
    void EncodeText(const char* text);                                   // a zero-terminated text

    // Decoding: blanks and the control characters 7 to 13 are skipped.
    // Input that is not Base64 (a character outside the alphabet, padding in
    // the wrong place, a lone final character) is refused: the result is
    // false and no bytes are kept, so nothing half-decoded reaches a caller.
    bool DecodeText(const char* text);
    bool DecodeBytes(const char* chars, size_t length);

    // Both buffers are always followed by a zero byte.
    [[nodiscard]] const unsigned char* GetDecodedBytes() const { return m_bytes.data(); }
    [[nodiscard]] const char* GetEncodedText() const { return m_text.data(); }
    [[nodiscard]] size_t GetDecodedSize() const { return m_byteLength; }
    [[nodiscard]] size_t GetEncodedSize() const { return m_textLength; }

    [[nodiscard]] std::string_view EncodedView() const { return {m_text.data(), m_textLength}; }
    [[nodiscard]] std::string DecodedString() const {
        return {reinterpret_cast<const char*>(m_bytes.data()), m_byteLength};
    }

    [[nodiscard]] static bool IsSkippedChar(unsigned char c) { return (c >= 7 && c <= 13) || c == ' '; }

private:
    void ReserveText(size_t n);
    void ReserveBytes(size_t n);
    void SetText(const char* chars, size_t length);
    void SetBytes(const unsigned char* bytes, size_t length);

    std::vector<unsigned char> m_bytes = std::vector<unsigned char>(1, 0);
    std::vector<char> m_text = std::vector<char>(1, '\0');
    size_t m_byteLength = 0;
    size_t m_textLength = 0;
};
