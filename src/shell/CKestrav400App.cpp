/*
 * Starts the client in three steps, where a false from the base start or from StartApplication
 * ends the start before RunClient is reached.
 */
#include "CKestrav400App.h"

#include "xfSignOn.h"

CKestrav400App::CKestrav400App(za400UIEnvironmentControl* environment) : xfWinApp(environment) {
    SetSignOn([this](std::wstring_view commandLine) {
        const bool signedOn = xfSignOn(commandLine);
        // Copied whether or not the sign-on succeeded.
        GetStartFlags().passwordChanged = xfGetSignOnFlags().passwordChanged;
        return signedOn;
    });
}

bool CKestrav400App::InitInstance() {
    if (!xfWinApp::InitInstance()) {
        return false;
    }
    if (!StartApplication(kApplicationKey)) {
        return false;
    }
    return RunClient(kMainFrameResource);
}

int CKestrav400App::ExitInstance() {
    return xfWinApp::ExitInstance();
}
