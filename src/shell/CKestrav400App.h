#pragma once
// The client's application object: the start in its order (the application base's start, the settings of
// the application key "KESTRAV400", then the client with its main frame) and the end of the run.
#include "xfWinApp.h"

class CKestrav400App : public xfWinApp {
public:
    static constexpr const wchar_t* kApplicationKey = L"KESTRAV400";
    static constexpr int kAboutCommand = 57664;

    // The start signs on with the program's own sign-on; the session windows show form views.
    explicit CKestrav400App(za400UIEnvironmentControl* environment = nullptr);

    bool InitInstance() override;
    int ExitInstance() override;
};
