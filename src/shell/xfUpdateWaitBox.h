#pragma once
// The wait box of the updater download (xfCheckVelumo), shown without a parent.
#include "xfUpdateChecks.h"
#include "xfWaitMessage.h"

#include <string>

class xfUpdateWaitBox final : public xfUpdateProgress {
public:
    void Show(unsigned messageId, const std::wstring& text) override;
    void Close() override { m_box.Close(); }
    [[nodiscard]] const xfWaitMessage& GetBox() const { return m_box; }

private:
    xfWaitMessage m_box;
};
