#pragma once
// The query prompt of the main frame: an SQL statement to run as a query, upper case only.
#include "xfBaseDialog.h"

#include <string>

class QLabel;
class QPlainTextEdit;

class xfStartQueryDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6014;
    static constexpr int kQueryId = 7189;
    static constexpr int kLabelId = 58031;

    explicit xfStartQueryDialog(QWidget* parent = nullptr);

    [[nodiscard]] std::wstring GetQuery() const;
    [[nodiscard]] QPlainTextEdit* GetEdit() const { return m_edit; }

protected:
    bool OnInitDialog() override;

private:
    QPlainTextEdit* m_edit;
    QLabel* m_label;
};
