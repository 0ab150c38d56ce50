#pragma once
// The function-keys bar: one button per function-key label of the current screen (the constant fields of
// kind 803, such as "F3=Fine") whose key is active, and an Enter button first. A click acts as if the key
// had been pressed: the key's command (9000 + n) or Enter goes to the screen's format controller. The bar
// builds its list again after each answer and lays it out only when the labels changed.
#include "xfCmdSrvBar.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class xfFormatModel;
class xfJobModel;

// The key number of a label: the value of its first run of decimal digits, 0 when it has none. A run longer
// than two digits is no key number (answered as 25, past the keys); `end` becomes the index after the run.
[[nodiscard]] int xfReadLabelKeyNumber(std::wstring_view label, std::size_t& end);

class xfFKeysBar : public xfCmdSrvBar {
public:
    // 24 keys and Enter.
    static constexpr int kKeyPoolSize = 25;
    static constexpr int kKeyRowHeight = 20;
    static constexpr int kEnterCommandId = 0;
    static constexpr int kLastKey = 24;

    explicit xfFKeysBar(za400UIEnvironmentControl* environment, QWidget* parent = nullptr);

    // Builds the key list of the active job's screen and lays it out when it changed.
    void ShowCommands() override;
    void CollectKeyButtons();
    // Appends the button of a label when its key is active for the format; false when none was added.
    bool AddKeyButton(std::vector<xfButtonInfo>& list, const std::wstring& label, xfFormatModel& format);
    // Whether key n (1 to 24) is active: on the job's displayed format, else on a contained format of the
    // given format that is active in it.
    [[nodiscard]] bool IsFunctionKeyActive(int n, xfFormatModel& format) const;
    // Presses the button's key: its command (9001 to 9024), or Enter for the Enter button.
    void SendKey(const xfButtonInfo& key);
    void OnCommandButton(int id) override;

    // The bar's two options: captions without the key names ("Fine" for "F3=Fine"), and no Enter button
    // of its own when the screen labels none. Both off unless set.
    void SetKeyCaptionsWithoutKeyNames(bool on) { m_withoutKeyNames = on; }
    void SetNoDefaultEnterButton(bool on) { m_noDefaultEnter = on; }
    // The format of the job that keys are pressed on and labels read for instead of the screen's (none by
    // default); it counts only while that job is the active one, and the caller clears it before the
    // format goes.
    void SetCommandTargetFormat(const xfJobModel* job, xfFormatModel* target) {
        m_targetJob = job;
        m_commandTarget = target;
    }
    [[nodiscard]] xfFormatModel* GetCommandTargetFormat() const;
    // The format whose key labels serve a format (by the format's name): empty until a description names one.
    void SetKeyLabelFormatName(const std::wstring& format, const std::wstring& labels) {
        m_keyLabelFormats[format] = labels;
    }
    [[nodiscard]] std::wstring GetKeyLabelFormatName(const xfFormatModel& format) const;

protected:
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    void PreparePoolButton(xfBarButton& button) override;

private:
    [[nodiscard]] xfJobModel* ActiveJob() const;

    bool m_withoutKeyNames = false;
    bool m_noDefaultEnter = false;
    const xfJobModel* m_targetJob = nullptr;
    xfFormatModel* m_commandTarget = nullptr;
    std::map<std::wstring, std::wstring> m_keyLabelFormats;
};
