#pragma once
// The application of a start whose first session window is only recorded: no host answers it.
#include "CKestrav400App.h"

#include <string>
#include <vector>

namespace kvtest {

class RecordingApp : public CKestrav400App {
public:
    using CKestrav400App::CKestrav400App;
    // The commands of the session windows the start opened, in order.
    std::vector<std::wstring> opened;

protected:
    void OpenSession(const std::wstring& command) override { opened.push_back(command); }
};

} // namespace kvtest
