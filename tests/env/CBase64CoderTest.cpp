/*
 * Checks base64 coding in both directions, on text and on raw bytes. Coder objects are used again
 * from one input to the next, so each result must fully replace the one before, whether it is
 * longer, shorter or a refusal. Results are read through a size and a buffer with a zero after the
 * last byte, which the size leaves out.
 */
#include "CBase64Coder.h"

#include <gtest/gtest.h>

namespace {

TEST(CBase64Coder, Rfc4648VectorsBothWays) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    CBase64Coder coder;
    for (const auto& [plain, encoded] : vectors) {
        coder.EncodeText(plain.c_str());
        EXPECT_EQ(coder.EncodedView(), encoded);
        EXPECT_EQ(coder.GetEncodedSize(), encoded.size());
        EXPECT_EQ(coder.GetEncodedText()[coder.GetEncodedSize()], '\0');
        ASSERT_TRUE(coder.DecodeText(encoded.c_str())) << encoded;
        EXPECT_EQ(coder.DecodedString(), plain);
        EXPECT_EQ(coder.GetDecodedBytes()[coder.GetDecodedSize()], 0);
    }
}

TEST(CBase64Coder, BinaryBytesRoundTripAcrossBufferGrowth) {
    std::string bytes;
    // Since 7 and 256 share no factor, every 256 steps produce each byte value once, zero
    // included.
    for (int i = 0; i < 10000; ++i) {
        bytes += static_cast<char>(i * 7 % 256);
    }
    CBase64Coder coder;
    coder.EncodeBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const std::string encoded(coder.EncodedView());
    CBase64Coder decoder;
    decoder.DecodeText("Zm9v"); // a small buffer first, then a larger one
    ASSERT_TRUE(decoder.DecodeBytes(encoded.data(), encoded.size()));
    EXPECT_EQ(decoder.DecodedString(), bytes);
}

TEST(CBase64Coder, DecodingSkipsBlanksAndLineBreaksAndTakesUnpaddedEnds) {
    // The "\x0b" literal is closed before "Fy" because F is a hex digit and would be read into the
    // escape.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Zm9v\n", "foo"},
        {" Zm\r\n9v\tYm\x0b" "Fy ", "foobar"},
        {"Zm8", "fo"},   // three characters without padding: two bytes
        {"Zm9vYg", "foob"},
        {"Zg==", "f"},
    };
    CBase64Coder coder;
    for (const auto& c : cases) {
        ASSERT_TRUE(coder.DecodeText(c.in)) << c.in;
        EXPECT_EQ(coder.DecodedString(), c.out) << c.in;
    }
}

TEST(CBase64Coder, InputThatIsNotBase64IsRefused) {
    const char* bad[] = {"Zm9v!A==", "Zm-v", "Z", "Zm9vY", "=Zm9", "Zg=a", "Zg==Zm9v", "Z===", "Zm=", "é123"};
    CBase64Coder coder;
    for (const char* in : bad) {
        // Leaves three decoded bytes behind, so a size of 0 afterwards proves that the refusal
        // cleared them.
        coder.DecodeText("Zm9v");
        EXPECT_FALSE(coder.DecodeText(in)) << in;
        EXPECT_EQ(coder.GetDecodedSize(), 0u) << in;
    }
}

} // namespace
