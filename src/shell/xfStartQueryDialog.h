#pragma once
// The query prompt of the main frame: an SQL statement to run as a query, upper case only.
#include "xfBaseDialog.h"

#include <string>

class QLabel;
class QPlainTextEdit;
class za400UIEnvironmentControl;

// The main frame's command 9091 "&Generic Query Prompt".
inline constexpr int kCommandGenericQueryPrompt = 9091;
// Runs the command: only while the environment's prompt flag is set, the query prompt opens over the
// parent; on OK the statement, upper case, opens a query window when it is not empty. True when a window
// was asked for.
bool xfRunGenericQueryPrompt(QWidget* parent, za400UIEnvironmentControl& environment);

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
