#pragma once
// The saved-defaults dialogs as the format services reach them: the code and description of a default
// being saved, the relative dates of its date fields and the management of a screen's defaults.
#include "xfFormatServiceDialogs.h"

class xfDefaultsDialogs final : public xfFormatServiceDialogs {
public:
    bool AskDefaultCodeAndDescription(QWidget* parent, std::wstring& code,
                                      std::wstring& description) override;
    void EditDefaultsDates(QWidget* parent, std::vector<xfDefaultsDateField>& fields) override;
    int ChooseDefault(QWidget* parent, xfKvDftMap& defaults, xfKestrav400Session& session,
                      xfFormatModel& target) override;
};
