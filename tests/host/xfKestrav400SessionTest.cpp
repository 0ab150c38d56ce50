// The session without a host: code tables, file translation, URL parsing, query values, the buffer.
#include "xfKestrav400Session.h"

#include "kvTestSupport.h"
#include "xfFileHelpers.h"
#include "xfHostCodeTables.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string allBytes() {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    return s;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<za400EnvironmentControl>();
        xfSetEnvironment(env.get());
    }
    void TearDown() override {
        xfSetEnvironment(nullptr);
        env.reset();
        xfRemoveProcessTempFolder();
    }
    kvtest::ScratchFolder scratch;
    std::unique_ptr<za400EnvironmentControl> env;
};

TEST(HostCodeTables, SessionPairIsIso88591AndCcsid280BothWays) {
    const xfByteTable& out = xfLatin1ToCcsid280Table();
    const xfByteTable& back = xfCcsid280ToLatin1Table();
    EXPECT_EQ(std::set<unsigned char>(out.begin(), out.end()).size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(back[out[static_cast<std::size_t>(i)]], i);
    }
    // Every printable character agrees with the text module's CCSID 280.
    for (int i = 0x20; i < 0x100; ++i) {
        if (i >= 0x7F && i < 0xA0) {
            continue;
        }
        const std::string latin(1, static_cast<char>(i));
        const std::string host = xfEncode(xfDecode(latin, xfCodePage::Latin1), xfCodePage::Ebcdic280);
        ASSERT_EQ(host.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(host[0]), out[static_cast<std::size_t>(i)]) << std::hex << i;
    }

    std::string mark = "<?xm";
    xfKestrav400Session::AsciiToEbcdic(mark.data(), mark.data(), mark.size());
    EXPECT_EQ(mark, "\x4C\x6F\xA7\x94");
    std::string bytes = allBytes();
    xfKestrav400Session::AsciiToEbcdic(bytes.data(), bytes.data(), bytes.size());
    xfKestrav400Session::EbcdicToAscii(bytes.data(), bytes.data(), bytes.size());
    EXPECT_EQ(bytes, allBytes());
}

// The tables as the host's documentation prints them: row n holds the bytes 0xn0 to 0xnF.
const char* const kDocumentedSessionTable[16] = {
    "00 01 02 03 37 2D 2E 2F 16 05 25 0B 0C 0D 0E 0F", // 0_
    "10 11 12 13 3C 3D 32 26 18 19 3F 27 1C 1D 1E 1F", // 1_
    "40 4F 7F B1 5B 6C 50 7D 4D 5D 5C 4E 6B 60 4B 61", // 2_
    "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 7A 5E 4C 7E 6E 6F", // 3_
    "B5 C1 C2 C3 C4 C5 C6 C7 C8 C9 D1 D2 D3 D4 D5 D6", // 4_
    "D7 D8 D9 E2 E3 E4 E5 E6 E7 E8 E9 90 48 51 5F 6D", // 5_
    "DD 81 82 83 84 85 86 87 88 89 91 92 93 94 95 96", // 6_
    "97 98 99 A2 A3 A4 A5 A6 A7 A8 A9 44 BB 54 58 07", // 7_
    "20 21 22 23 24 15 06 17 28 29 2A 2B 2C 09 0A 1B", // 8_
    "30 31 1A 33 34 35 36 08 38 39 3A 3B 04 14 3E FF", // 9_
    "41 AA B0 7B 9F B2 CD 7C BD B4 9A 8A BA CA AF BC", // A_
    "4A 8F EA FA BE A0 B6 B3 9D DA 9B 8B B7 B8 B9 AB", // B_
    "64 65 62 66 63 67 9E 68 74 71 72 73 78 75 76 77", // C_
    "AC 69 ED EE EB EF EC BF 80 FD FE FB FC AD AE 59", // D_
    "C0 45 42 46 43 47 9C E0 D0 5A 52 53 A1 55 56 57", // E_
    "8C 49 6A CE CB CF CC E1 70 79 DE DB DC 8D 8E DF", // F_
};
const char* const kDocumentedRequestTable[16] = {
    "00 01 02 03 37 2D 2E 2F 16 05 25 0B 0C 0D 0E 0F", // 0_
    "10 11 12 13 B6 7C 32 26 18 19 1C 27 3F 1D 1E 1F", // 1_
    "40 4F 7F B1 5B 6C 50 7D 4D 5D 5C 4E 6B 60 4B 61", // 2_
    "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 7A 5E 4C 7E 6E 6F", // 3_
    "B5 C1 C2 C3 C4 C5 C6 C7 C8 C9 D1 D2 D3 D4 D5 D6", // 4_
    "D7 D8 D9 E2 E3 E4 E5 E6 E7 E8 E9 90 48 51 5F 6D", // 5_
    "DD 81 82 83 84 85 86 87 88 89 91 92 93 94 95 96", // 6_
    "97 98 99 A2 A3 A4 A5 A6 A7 A8 A9 44 BB 54 58 FF", // 7_
    "68 DC 5A 42 43 C0 47 E0 52 53 D0 57 56 A1 63 67", // 8_
    "71 9C 9E CB CC 6A DB 79 DF EC FC B0 7B B2 BF 07", // 9_
    "45 55 CE DE 49 69 9A 9B AB AF BA B8 B7 AA 8A 8B", // A_
    "2B 2C 09 21 28 65 62 64 B4 38 31 34 33 70 80 24", // B_
    "22 17 29 06 20 2A 46 66 1A 35 08 39 36 30 3A 9F", // C_
    "8C AC 72 73 74 0A 75 76 77 23 15 14 04 CD 78 3B", // D_
    "EE 59 EB ED CF EF A0 8E AE FE FB FD 8D AD BC BE", // E_
    "CA 8F 1B B9 3C 3D E1 9D 4A BD B3 DA FA EA 3E 41", // F_
};

xfByteTable parseTable(const char* const (&rows)[16]) {
    xfByteTable table{};
    for (std::size_t row = 0; row < 16; ++row) {
        std::istringstream in(rows[row]);
        for (std::size_t column = 0; column < 16; ++column) {
            unsigned value = 0;
            in >> std::hex >> value;
            table[row * 16 + column] = static_cast<unsigned char>(value);
        }
    }
    return table;
}

TEST(HostCodeTables, EveryEntryIsTheDocumentedOne) {
    const xfByteTable session = parseTable(kDocumentedSessionTable);
    const xfByteTable request = parseTable(kDocumentedRequestTable);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(xfLatin1ToCcsid280Table()[i], session[i]) << std::hex << i;
        EXPECT_EQ(xfCcsid280ToLatin1Table()[session[i]], i) << std::hex << i;
        EXPECT_EQ(xfRequestTable()[i], request[i]) << std::hex << i;
    }
}

TEST(SessionStatusTexts, EveryCodeHasItsText) {
    const std::map<unsigned long, std::wstring> texts = {
        {10, L"INTERNET_STATUS_RESOLVING_NAME"},         {11, L"INTERNET_STATUS_NAME_RESOLVED"},
        {20, L"INTERNET_STATUS_CONNECTING_TO_SERVER"},   {21, L"INTERNET_STATUS_CONNECTED_TO_SERVER"},
        {30, L"   Internet status sending request "},    {31, L"   Internet status request sent  "},
        {40, L"   Internet status receiving response"},  {41, L"   Internet status response received"},
        {42, L"INTERNET_STATUS_CTL_RESPONSE_RECEIVED"},  {43, L"INTERNET_STATUS_PREFETCH"},
        {50, L"   Internet status closing connection"},  {51, L"   Internet status connection closed"},
        {60, L"   Internet status handle created"},      {70, L"   Internet status handle closing"},
        {100, L"INTERNET_STATUS_REQUEST_COMPLETE"},      {110, L"INTERNET_STATUS_REDIRECT"},
        {120, L"INTERNET_STATUS_INTERMEDIATE_RESPONSE"}, {200, L"INTERNET_STATUS_STATE_CHANGE"},
    };
    for (unsigned long code = 0; code <= 256; ++code) {
        const auto known = texts.find(code);
        EXPECT_EQ(xfKestrav400Session::StatusText(code), known == texts.end() ? L"" : known->second) << code;
    }
}

TEST(HostCodeTables, RequestTableIsItsOwnPermutation) {
    const xfByteTable& request = xfRequestTable();
    EXPECT_EQ(std::set<unsigned char>(request.begin(), request.end()).size(), 256u);
    // The same byte leaves differently through the two tables.
    EXPECT_EQ(request[0xE0], 0xEE);
    EXPECT_EQ(xfLatin1ToCcsid280Table()[0xE0], 0xC0);
    std::string text = "<?xml";
    xfTranslateBuffer(text.size(), text.data(), text.data());
    EXPECT_EQ(text, "\x4C\x6F\xA7\x94\x93");
}

TEST_F(SessionTest, CopyTranslatingFileTranslatesOnlyEbcdicXml) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KVDOC>";
    xml += std::string(5000, 'x') + "perch\xE9</KVDOC>"; // crosses the copy's 4096-byte chunks
    std::string ebcdicXml = xml;
    xfKestrav400Session::AsciiToEbcdic(ebcdicXml.data(), ebcdicXml.data(), ebcdicXml.size());
    struct Case {
        const char* what;
        std::string source;
        std::string copied;
    } cases[] = {
        {"EBCDIC XML", ebcdicXml, xml},
        {"ASCII XML", xml, xml},
        {"binary", allBytes(), allBytes()},
        {"three bytes", std::string("\x4C\x6F\xA7", 3), std::string("\x4C\x6F\xA7", 3)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const fs::path source = scratch.path() / "source";
        const fs::path target = scratch.path() / "target";
        kvtest::WriteFile(source, c.source);
        kvtest::WriteFile(target, "old");
        EXPECT_TRUE(xfKestrav400Session::CopyTranslatingFile(target, source)) << c.what;
        EXPECT_EQ(kvtest::ReadFile(target), c.copied) << c.what;
    }
    kvtest::WriteFile(scratch.path() / "kept", "kept");
    EXPECT_FALSE(
        xfKestrav400Session::CopyTranslatingFile(scratch.path() / "kept", scratch.path() / "missing"));
    EXPECT_EQ(kvtest::ReadFile(scratch.path() / "kept"), "kept");
}

TEST_F(SessionTest, UrlsGiveServerObjectPortAndScheme) {
    struct Case {
        const wchar_t* url;
        bool parses;
        const wchar_t* server;
        const wchar_t* object;
        unsigned short port;
        int secure;
    } cases[] = {
        {L"http://as400.example.com:4400/kestrav400p/jxxhtml09.pgm", true, L"as400.example.com",
         L"/kestrav400p/jxxhtml09.pgm", 4400, 0},
        {L"HTTP://host/kestrav400p/kvsupgm.pgm", true, L"host", L"/kestrav400p/kvsupgm.pgm", 80, 0},
        {L"https://host/x", true, L"host", L"/x", 443, 1},
        {L"http://host", true, L"host", L"/", 80, 0},
        {L"http://user:secret@host:81/p?q=1", true, L"host", L"/p?q=1", 81, 0},
        {L"http://[::1]:4400/p", true, L"[::1]", L"/p", 4400, 0},
        {L"host:4400/p", false},
        {L"ftp://host/p", false},
        {L"http://:4400/p", false},
        {L"http://host:0/p", false},
        {L"http://host:65536/p", false},
        {L"http://host:44x/p", false},
        {L"http://[::1/p", false},
    };
    for (const Case& c : cases) {
        xfKestrav400Session session;
        EXPECT_EQ(session.SetURL(c.url), c.parses) << c.url;
        EXPECT_EQ(session.GetURL(), c.url);
        if (c.parses) {
            EXPECT_EQ(session.GetServer(), c.server) << c.url;
            EXPECT_EQ(session.GetObjectPath(), c.object) << c.url;
            EXPECT_EQ(session.GetPort(), c.port) << c.url;
            EXPECT_EQ(session.IsSecure(), c.secure) << c.url;
            EXPECT_EQ(session.GetScheme(), c.secure ? L"https" : L"http") << c.url;
        } else {
            EXPECT_EQ(session.GetServer(), L"") << c.url;
        }
    }
}

TEST(QueryValues, EverythingButSafeCharactersIsPercentEncoded) {
    struct Case {
        const wchar_t* value;
        const wchar_t* encoded;
    } cases[] = {
        {L"QPADEV0001", L"QPADEV0001"},
        {L"/kvdemo/clienti.txt", L"/kvdemo/clienti.txt"},
        {L"a b", L"a%20b"},
        {L"a+b&c=d%e#f?g", L"a%2Bb%26c%3Dd%25e%23f%3Fg"},
        {L"CALL PGM(LIB/PGM) PARM('x')", L"CALL%20PGM%28LIB/PGM%29%20PARM%28%27x%27%29"},
        {L"citt\u00E0 \u20AC", L"citt%C3%A0%20%E2%82%AC"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xfEncodeQueryValue(c.value), c.encoded) << c.value;
    }
}

TEST_F(SessionTest, NewSessionTakesTheEnvironmentAndNeedsAConnection) {
    env->SetSecure(1);
    env->SetPort(4433);
    env->SetTrustedCaFile(L"/etc/kv/trust.pem");
    xfKestrav400Session session;
    EXPECT_EQ(session.IsSecure(), 1);
    EXPECT_EQ(session.GetPort(), 4433);
    EXPECT_EQ(session.GetCaFile(), fs::path("/etc/kv/trust.pem"));
    EXPECT_EQ(session.GetAgentName(), L"KESTRAV400 2.0");
    EXPECT_EQ(session.GetHeaderText(),
              L"Content-Type: application/octet-stream;\r\nAccept: text/*\r\nUser-Agent: KESTRAV400 2.0\r\n");
    EXPECT_EQ(session.GetStatus(), 599);
    EXPECT_EQ(session.GetBufferCapacity(), 131072);
    EXPECT_TRUE(fs::exists(session.GetAnswerFile()));
    EXPECT_EQ(session.GetAnswerFile().filename().string().substr(0, 3), "@KV");

    // Nothing is sent without a connection, and there is none without a server.
    std::string body = "<?xml version=\"1.0\"?><KVDOC/>";
    const std::string original = body;
    EXPECT_EQ(session.Get(L"ACTION=IDLE"), 0);
    EXPECT_EQ(session.Post(body), 0);
    EXPECT_EQ(body, original);
    kvtest::WriteFile(scratch.path() / "up.txt", "data");
    EXPECT_EQ(session.PostFile(scratch.path() / "up.txt", L"up.txt", false), 0);
    EXPECT_FALSE(session.Connect());

    ASSERT_TRUE(session.SetURL(L"http://127.0.0.1:1/kestrav400p/jxxhtml09.pgm"));
    EXPECT_EQ(session.IsSecure(), 1); // an "http" URL never switches a secure session back
    EXPECT_TRUE(session.Connect());
    EXPECT_TRUE(session.HasConnection());
    EXPECT_EQ(session.GetConnectTimeout(), 360000);
    EXPECT_EQ(session.GetReceiveTimeout(), 360000);
    EXPECT_EQ(session.GetSendTimeout(), 360000);
    session.SetSecure(0);
    EXPECT_FALSE(session.HasConnection());

    // The answer file goes with its session.
    fs::path goneFile;
    {
        xfKestrav400Session gone;
        goneFile = gone.GetAnswerFile();
        EXPECT_TRUE(fs::exists(goneFile));
    }
    EXPECT_FALSE(fs::exists(goneFile));
    EXPECT_TRUE(fs::exists(session.GetAnswerFile()));
}

TEST_F(SessionTest, LoadingALargeAnswerGrowsTheBuffer) {
    xfKestrav400Session session;
    std::string big(200000, 'a');
    big.back() = 'z';
    const fs::path file = scratch.path() / "answer.xml";
    kvtest::WriteFile(file, big);
    EXPECT_EQ(session.LoadResponseFile(file), 200000);
    EXPECT_EQ(session.GetBufferCapacity(), 200000);
    EXPECT_EQ(session.GetAnswer(), big);
    EXPECT_EQ(session.GetBuffer()[200000], '\0');

    kvtest::WriteFile(file, "<KVDOC/>");
    EXPECT_EQ(session.LoadResponseFile(file), 8);
    EXPECT_EQ(session.GetBufferCapacity(), 200000); // it never shrinks on its own
    EXPECT_STREQ(session.GetBuffer(), "<KVDOC/>");
    EXPECT_EQ(session.LoadResponseFile(scratch.path() / "missing"), 0);
    EXPECT_EQ(xfExtractZipArchive({}, file), 0);
    EXPECT_EQ(xfExtractZipArchive(scratch.path() / "out", {}), 0);
    EXPECT_EQ(xfExtractZipArchive(scratch.path() / "out", file), 0); // not an archive

    // An answer beyond the limit of what the client takes from one answer never sizes the buffer.
    env->SetApplicationName(L"KESTRAV400");
    xfWriteProfileInt(L"KESTRAV400", L"MaxUnzippedSizeMB", 1);
    const fs::path huge = scratch.path() / "huge.xml";
    kvtest::WriteFile(huge, "<KVDOC/>");
    fs::resize_file(huge, (1u << 20) + 1);
    EXPECT_EQ(session.LoadResponseFile(huge), 0);
    EXPECT_EQ(session.GetBufferCapacity(), 200000);
    EXPECT_EQ(session.GetLastError(), xfKestrav400Session::kErrorInvalidServerResponse);
    xfSetProfileApplicationName(L"");
}

} // namespace
