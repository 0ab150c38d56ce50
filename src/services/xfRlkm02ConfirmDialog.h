#pragma once
// The question when the user leaves the attachments dialog: store the work ("Salva modifiche"), throw it
// away ("Abbandona modifiche") or go back ("Annulla"). The caller reads the choice, the id of the radio
// button checked when "Conferma" was pressed; the dialog itself always ends as cancelled, and Escape or the
// close box leave the choice at -1.
#include "xfBaseDialog.h"

class xfRlkm02ConfirmDialog : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 2076;
    static constexpr int kGroupId = 7327;
    static constexpr int kSaveId = 7162;
    static constexpr int kAbandonId = 7163;
    static constexpr int kBackId = 7164;

    explicit xfRlkm02ConfirmDialog(QWidget* parent = nullptr);

    // The checked radio button's id after "Conferma" (0 when none was checked); -1 until then.
    [[nodiscard]] int GetChoice() const { return m_choice; }

protected:
    bool OnInitDialog() override;

private:
    void OnConfirm();

    int m_choice = -1;
};
