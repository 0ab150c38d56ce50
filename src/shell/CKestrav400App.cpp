#include "CKestrav400App.h"

#include "xfTrace.h"

CKestrav400App::CKestrav400App(za400UIEnvironmentControl* environment) : xfWinApp(environment) {}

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
