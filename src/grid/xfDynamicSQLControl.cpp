#include "xfDynamicSQLControl.h"

#include "xfDynamicSQLModel.h"
#include "xfFormatViewport.h"
#include "xfTrace.h"

namespace {

xfDynamicSQLControl::StartObserver& Observer() {
    static xfDynamicSQLControl::StartObserver observer;
    return observer;
}

} // namespace

xfDynamicSQLControl::xfDynamicSQLControl(QWidget* parent) : xfSubfileControlEx(parent) {}

xfDynamicSQLControl::~xfDynamicSQLControl() = default;

void xfDynamicSQLControl::SetStartObserver(StartObserver observer) {
    Observer() = std::move(observer);
}

int xfDynamicSQLControl::CreateDynamicSQLWindow(xfDynamicSQLModel& model, xfFormatViewport& page) {
    m_query = &model;
    return CreateGridWindow(&model, &page);
}

void xfDynamicSQLControl::StartQuery() {
    ++m_queryStarts;
    xfTraceFormat(L"xfDynamicSQLControl::StartQuery %s", m_query != nullptr ? m_query->GetName() : L"");
    if (Observer()) {
        Observer()(*this);
    }
}

void xfDynamicSQLControl::ShowChartOfSelection() {}

void xfDynamicSQLControl::Reposition() {
    if (m_shownOnTab && parentWidget() != nullptr) {
        setGeometry(parentWidget()->rect());
        return;
    }
    xfSubfileControlEx::Reposition();
}
