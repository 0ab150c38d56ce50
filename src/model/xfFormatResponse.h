#pragma once
// What the record formats read of a host answer when it is applied to them: the header values, the data
// element with one child per format, the decoding of one such child into a format, and the answer's
// messages. The host layer's response document implements it; the format model never sees the document
// classes themselves.
#include "xfFormatModel.h"

#include <cstdint>
#include <libxml/tree.h>
#include <string>
#include <vector>

// One message of an answer, as it moves to the job's list.
struct xfFormatMessage {
    std::int32_t type = 0;
    std::int32_t severity = 0;
    std::wstring text;
};

// What the job's list shows of an answer's messages: the first kMaxShownMessages, each cut at
// kMaxMessageLength characters (with "..." where it is cut); when more came, a last message tells how many
// were left out, and their texts go to the trace. Linear in the messages.
inline constexpr std::size_t kMaxShownMessages = 500;
inline constexpr std::size_t kMaxMessageLength = 2048;
[[nodiscard]] std::vector<xfFormatMessage> xfBoundMessages(std::vector<xfFormatMessage> messages);

// The header values a format copies from an answer.
struct xfFormatResponseHeader {
    xfFormatHeader header;
    bool isWindow = false;                 // "FMTISWIN"
    bool hasSubfile = false;               // "DSPHAVESFL"
    int ccsid = 0;                         // "DSPFCCSID"
    std::wstring commandKeyIndicators;     // "KVIND24"
    std::vector<std::wstring> formatNames; // the header's own "KVFMTS": the active formats
    std::vector<std::wstring> stack;       // "STACK"
};

class xfFormatResponse {
public:
    // True when the answer has its document, the root "KVDOC" and the header "KVHEAD".
    [[nodiscard]] virtual bool HasFormatHeader() const = 0;
    virtual void ReadFormatHeader(xfFormatResponseHeader& out) const = 0;
    // The data element "KVFMTS" after the header; nullptr when the answer has none.
    [[nodiscard]] virtual xmlNodePtr GetFormatsElement() const = 0;
    // Fills the format's fields and indicators from its element of the data element.
    virtual long DecodeFormatElement(xmlNodePtr element, xfFormatModel* format) = 0;
    // The answer's ordinary messages, in order; the answer keeps none of them afterwards.
    [[nodiscard]] virtual std::vector<xfFormatMessage> TakeMessages() = 0;

protected:
    ~xfFormatResponse() = default;
};
