#pragma once
// One drill-down entry of a host job, as the drill-down button and bar show it. The job model builds and
// fills it (the host command and the entry it came from) and deletes it.
#include "xfBaseModel.h"
#include "xfButtonInfo.h"
#include "xfCommandValues.h"

#include <string>

class xfFormatModel;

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

    // What the drill-down button reads and keeps. The query is the command ("SQLI://" and the statement,
    // with numbered parameters filled from m_command); the option text goes to the query program as its
    // "681" option and names what to aggregate, the function how ("SUM", "MIN", "MAX", "AVG").
    std::wstring m_query;
    std::wstring m_optionText;
    std::wstring m_function;
    // The statement of the last lookup that ended, the value it gave and the button's tooltip.
    std::wstring m_lastQuery;
    std::wstring m_valueText;
    std::wstring m_tooltipText;
    // The format the values were gathered from (the job's master format); not owned.
    xfFormatModel* m_format = nullptr;
    int m_enabled = 1;
};
