#pragma once
// What the control tests share: the field controls registered with the format views for a test's life
// (and every creator forgotten afterwards, so a later test starts with the plain text views), and a root
// view with a fixed cell (7 × 26) so that pixels do not depend on fonts.
#include "xfFieldControls.h"
#include "xfFormatViewport.h"

namespace kvtest {

class RegisteredControls {
public:
    RegisteredControls() { xfRegisterFieldControls(); }
    ~RegisteredControls() {
        for (int kind = 0; kind < static_cast<int>(xfControlKind::Count); ++kind) {
            xfSetControlCreator(static_cast<xfControlKind>(kind), nullptr);
        }
        xfSetGroupboxCreators(nullptr, nullptr);
    }
    RegisteredControls(const RegisteredControls&) = delete;
    RegisteredControls& operator=(const RegisteredControls&) = delete;
};

class FixedCellViewport final : public xfFormatViewport {
public:
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
};

} // namespace kvtest
