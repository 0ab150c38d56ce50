#include "xfLoadServerEnvironment.h"

#include "xfHostEnvironmentLink.h"
#include "xfKestrav400Session.h"
#include "xfServiceCredentials.h"
#include "xfTrace.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <memory>

namespace {

// Gateways before this version read request documents in their own single-byte encoding only.
constexpr std::wstring_view kFirstUtf8Version = L"4.00";

} // namespace

int xfLoadServerEnvironment(xfKestrav400Session* session) {
    xfTrace(L"xfLoadServerEnvironment");
    std::unique_ptr<xfKestrav400Session> own;
    if (session == nullptr) {
        // The user's credentials are not proven yet: the service user asks. Its password is never traced.
        own = std::make_unique<xfKestrav400Session>(xfKestrav400Session::kAgentName);
        own->SetURL(xfGetEnvironment()->GetCgiUrl());
        own->SetUserName(xfGetServiceUser());
        own->SetPassword(xfGetServicePassword());
        own->Connect(false);
        session = own.get();
    }
    xfHttpServerEnvironment& server = xfGetHostLink().GetServerEnvironment();
    session->GetServerEnvironment(server);
    xfXmlSetUtf8(1);
    if (std::wstring_view(server.KESTRAV_VERSION) < kFirstUtf8Version) {
        xfXmlSetUtf8(0);
    }
    return 0;
}

bool xfIsCgiBuildBelow(std::wstring_view build, std::wstring_view reference) {
    return build < reference;
}
