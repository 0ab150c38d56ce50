#pragma once
// The session chooser: the configurations the gateway offers, sorted, several may be chosen. In the list
// the arrow keys only move a single selection, so a choice is made with the mouse or by moving to one
// item; typing never searches the list. Enter, Esc and Tab stay the dialog's: confirm, cancel, next
// control.
#include "xfBaseDialog.h"
#include "xfSessionChoice.h"

#include <string>
#include <vector>

class QListWidget;

class xfSessionDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2166;
    static constexpr int kListId = 7193;
    static constexpr int kIconId = 2220;

    explicit xfSessionDlg(QWidget* parent = nullptr);

    // The item texts, filled by the caller before the dialog is shown, in the caller's order.
    [[nodiscard]] std::vector<std::wstring>& GetItems() { return m_items; }
    // The texts chosen with OK, from the top of the list down; empty after Cancel.
    [[nodiscard]] const std::vector<std::wstring>& GetChosen() const { return m_chosen; }
    [[nodiscard]] QListWidget* GetList() const { return m_list; }

    void accept() override;

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    std::vector<std::wstring> m_items;
    std::vector<std::wstring> m_chosen;
};

// The chooser of the sign-on: the dialog, shown modally over the parent.
class xfSessionDlgChooser final : public xfSessionChooser {
public:
    explicit xfSessionDlgChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    bool Choose(const std::vector<std::wstring>& items, std::vector<std::wstring>& chosen) override;

private:
    QWidget* m_parent;
};
