#pragma once
// One drill-down entry of a host job, as the drill-down button and bar show it. The job model builds and
// fills it (the host command and the entry it came from) and deletes it.
#include "xfBaseModel.h"
#include "xfButtonInfo.h"
#include "xfCommandValues.h"

#include <string>

class xfDrillDownModel : public xfBaseModel {
public:
    xfDrillDownModel() : xfBaseModel(xfModelKind::Plain) {}
    ~xfDrillDownModel() override = default;
    xfDrillDownModel(const xfDrillDownModel&) = delete;
    xfDrillDownModel& operator=(const xfDrillDownModel&) = delete;

    int m_value1 = 0;
    int m_value2 = 1;
    xfCommandValues m_command;
    // The job's drill-down entry this one was built from; not owned.
    const void* m_entry = nullptr;
    xfButtonInfo m_button;
    std::wstring m_text;
    std::wstring m_separator = L" _ ";
};
