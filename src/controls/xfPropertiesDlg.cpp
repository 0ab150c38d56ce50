#include "xfPropertiesDlg.h"

#include "xfFieldModel.h"
#include "xfResourceString.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace {

xfPropertiesDlg::Runner& TheRunner() {
    static xfPropertiesDlg::Runner runner;
    return runner;
}

} // namespace

xfPropertiesDlg::xfPropertiesDlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowTitle(QString::fromStdWString(xfLoadString(57448, L"Propriet\u00e0")));
}

void xfPropertiesDlg::SetFormatName(const std::wstring& name) {
    m_formatName = name.starts_with(L"KV") ? name.substr(2) : name;
}

void xfPropertiesDlg::Fill() {
    auto* form = new QFormLayout(this);
    const auto row = [&](const wchar_t* label, const std::wstring& value) {
        auto* text = new QLabel(QString::fromStdWString(value), this);
        text->setObjectName(QString::fromWCharArray(label));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromWCharArray(label), text);
    };
    row(L"Formato", m_formatName);
    if (m_field != nullptr) {
        row(L"Campo", m_field->GetName());
        row(L"Tipo", std::wstring(1, m_field->GetDataType()));
        row(L"Lunghezza", std::to_wstring(m_field->GetLength()));
        row(L"Decimali", std::to_wstring(m_field->GetDecimals()));
        // A grid cell the record does not display keeps its value to itself.
        if (!m_gridCell || m_displayed != 0) {
            row(L"Valore", m_field->GetShownText());
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);
}

int xfPropertiesDlg::DoModal() {
    Fill();
    if (TheRunner()) {
        return TheRunner()(*this);
    }
    return exec();
}

void xfPropertiesDlg::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}
