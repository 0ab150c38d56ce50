// The response document as the record formats read it: header values, the data element, the messages
// taken out, and an answer applied to a format tree.
#include "xfFormatModel.h"
#include "xfKestrav400Response.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts KVHEAD first under the root, where the response expects it, and the rest behind it. The
// declared UTF-8 has to match the bytes the tests pass in.
std::string Answer(const std::string& head, const std::string& rest = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVDOC><KVHEAD>" + head + "</KVHEAD>" + rest +
           "</KVDOC>\n";
}

// KVFMTS occurs inside this header, and the tests add another one behind it as the data element.
// KVIND24 carries only two positions here, the first off and the second on.
const std::string kHead =
    "<ACTION>PROCEED</ACTION><SVRDATE>241214</SVRDATE><SVRTIME>101500</SVRTIME>"
    "<SVRSYSNAME>S65AB</SVRSYSNAME><SVRUSER>ROSSI</SVRUSER><K18>K1</K18><KPGM18>P1</KPGM18>"
    "<DSPFNAME>DSPF01</DSPFNAME><KVDSPFLIB>KVLIB</KVDSPFLIB><MSTFMTN>KVENTRY</MSTFMTN>"
    "<KVIND24>01</KVIND24><FMTISWIN>Y</FMTISWIN><DSPFCCSID>280</DSPFCCSID>"
    "<KVFMTS><KVENTRY/></KVFMTS><STACK><S>A</S></STACK>";

TEST(xfKestrav400ResponseFormats, TheHeaderValuesAndTheMessagesReachTheFormats) {
    xfKestrav400Response r;
    r.LoadBuffer(Answer(kHead, "<KVFMTS><KVENTRY/></KVFMTS><KVMSG msgtype=\"1\" msgsev=\"10\">Primo</KVMSG>"
                               "<KVMSG msgtype=\"2\" msgsev=\"20\">Secondo</KVMSG>"));
    ASSERT_TRUE(r.HasFormatHeader());
    xfFormatResponseHeader values;
    r.ReadFormatHeader(values);
    EXPECT_EQ(values.header.serverDate, L"241214");
    EXPECT_EQ(values.header.serverTime, L"101500");
    EXPECT_EQ(values.header.serverSystemName, L"S65AB");
    EXPECT_EQ(values.header.serverUser, L"ROSSI");
    EXPECT_EQ(values.header.action, L"PROCEED");
    EXPECT_EQ(values.header.jobKey, L"K1");
    EXPECT_EQ(values.header.programKey, L"P1");
    EXPECT_EQ(values.header.displayFileName, L"DSPF01");
    EXPECT_EQ(values.header.displayFileLibrary, L"KVLIB");
    EXPECT_EQ(values.header.masterFormatName, L"KVENTRY");
    EXPECT_EQ(values.commandKeyIndicators, L"01");
    EXPECT_TRUE(values.isWindow);
    EXPECT_FALSE(values.hasSubfile);
    EXPECT_EQ(values.ccsid, 280);
    EXPECT_EQ(values.formatNames, std::vector<std::wstring>{L"KVENTRY"});
    EXPECT_EQ(values.stack, std::vector<std::wstring>{L"A"});
    EXPECT_TRUE(xfXmlIsElement(r.GetFormatsElement(), "KVFMTS"));

    // Taking hands the messages over once: the response's own list is empty afterwards, and a
    // second call returns nothing.
    const std::vector<xfFormatMessage> messages = r.TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, L"Primo");
    EXPECT_EQ(messages[1].type, 2);
    EXPECT_EQ(messages[1].severity, 20);
    EXPECT_TRUE(r.GetMessages().IsEmpty());
    EXPECT_TRUE(r.TakeMessages().empty());
}

TEST(xfKestrav400ResponseFormats, ManyMessagesAreAllTakenInTheirOrder) {
    // Were each removal to shift the messages still waiting, this many would cost about five
    // billion moves, so the time taken grows sharply if the taking stops being linear.
    constexpr int kMessages = 100000;
    std::string rest = "<KVFMTS><KVENTRY/></KVFMTS>";
    for (int i = 0; i < kMessages; ++i) {
        // The remainder keeps severities between 0 and 89, clear of 99, which the response sorts
        // into its severe list. Message 50000 gets 50 and the last one, 99999, gets 9.
        rest += "<KVMSG msgtype=\"1\" msgsev=\"" + std::to_string(i % 90) + "\">M" + std::to_string(i) + "</KVMSG>";
    }
    xfKestrav400Response r;
    r.LoadBuffer(Answer(kHead, rest));
    const std::vector<xfFormatMessage> messages = r.TakeMessages();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kMessages));
    for (int i : {0, 1, kMessages / 2, kMessages - 1}) {
        EXPECT_EQ(messages[static_cast<std::size_t>(i)].text, L"M" + std::to_wstring(i));
        EXPECT_EQ(messages[static_cast<std::size_t>(i)].severity, i % 90);
    }
    EXPECT_TRUE(r.GetMessages().IsEmpty());
}

TEST(xfKestrav400ResponseFormats, ABadAnswerHasNoHeaderForTheFormats) {
    // The three fail at different points: bytes that are no XML, a header that is not the first
    // child, and a root without any child.
    for (const std::string& bytes :
         {std::string("not xml"), std::string("<KVDOC><OTHER/><KVHEAD/></KVDOC>"), std::string("<KVDOC/>")}) {
        xfKestrav400Response r;
        r.LoadBuffer(bytes);
        EXPECT_FALSE(r.HasFormatHeader()) << bytes;
        EXPECT_EQ(r.GetFormatsElement(), nullptr) << bytes;
    }
}

TEST(xfKestrav400ResponseFormats, AnAnswerAppliedToTheFormatsMakesThemActive) {
    xfFormatModel master;
    master.SetName(L"DSPF01");
    auto entry = std::make_unique<xfFormatModel>();
    entry->SetName(L"KVENTRY");
    // Kept before the move, since the master takes over ownership of the format. The pointer is
    // good only while master holds that format.
    xfFormatModel* placed = entry.get();
    master.AddFormatModel(std::move(entry));

    xfKestrav400Response r;
    // KVNONE has no model in the tree. It is passed over without failing the answer, and only
    // KVENTRY becomes active.
    r.LoadBuffer(Answer(kHead, "<KVFMTS><KVENTRY/><KVNONE/></KVFMTS>"));
    EXPECT_EQ(master.ApplyResponse(r), 1);
    EXPECT_EQ(master.GetActiveFormats(), std::vector<std::wstring>{L"KVENTRY"});
    EXPECT_EQ(master.GetHeader().displayFileLibrary, L"KVLIB");
    EXPECT_EQ(master.GetDisplayFileCcsid(), 280);
    EXPECT_EQ(master.IsWindow(), 1);
    // Positions count from 1: KVIND24 is 01, so indicator 1 is off and indicator 2 is on.
    EXPECT_TRUE(master.IsIndicator24On(2));
    EXPECT_EQ(placed->GetDisplayedFlag(), 1);
    // MSTFMTN names KVENTRY, and the master format is the very object placed in the tree, not a
    // copy.
    EXPECT_EQ(master.GetMasterFormat(), placed);
}

} // namespace
