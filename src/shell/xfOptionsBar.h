#pragma once
// The options bar: one button per subfile option the current screen offers ("2=Modifica 4=Annulla" in a
// constant of kind 804 that names the subfile, or the subfile's own option list), and a click that puts
// the button's option code on the selected records of the subfile and presses Enter.
#include "xfCmdSrvBar.h"

#include <string>
#include <vector>

class xfFieldModel;
class xfFormatModel;
class xfJobModel;
class xfSubfileModel;

class xfOptionsBar : public xfCmdSrvBar {
public:
    static constexpr int kOptionPoolSize = 50;
    static constexpr int kOptionRowHeight = 20;
    // The label keyword of a kind-804 field: the name of the subfile (without "KV") whose options it lists.
    static constexpr int kKeywordOptionSubfile = 2196;

    explicit xfOptionsBar(za400UIEnvironmentControl* environment, QWidget* parent = nullptr);

    // Lays the list out again when it changed since it was last laid out.
    void ShowCommands() override;
    // The buttons out of sight; the list stays.
    void ClearCommands() override;
    // The options of the active job's screen; the reload-needed flag tells whether they changed.
    void LoadOptions();
    // Parses one label into the list (each description's code into `codes`); 1 when a label was taken.
    // The format's option field is that of `options`, the subfile the format shows (none: every code is
    // valid).
    int ParseOptionLabels(std::vector<xfButtonInfo>& list, std::vector<std::wstring>& codes,
                          xfSubfileModel* options, xfFieldModel& field);
    // Whether the code is one the option field takes: any without a field or a value list.
    [[nodiscard]] static bool IsValidOptionCode(const xfFieldModel* optionField, const std::wstring& code);
    // Puts the option of the button at that index on the subfile's selected records, then presses Enter.
    void SendOption(int index);
    void OnCommandButton(int id) override;

    [[nodiscard]] const std::wstring& GetFormatName() const { return m_formatName; }
    [[nodiscard]] bool IsReloadNeeded() const { return m_reloadNeeded; }
    // The code each button sends, in the order of the buttons.
    [[nodiscard]] const std::vector<std::wstring>& GetOptionCodes() const { return m_codes; }

protected:
    void OnModelUpdate(xfBaseModel& model, const xfModelMessage& message) override;
    void PreparePoolButton(xfBarButton& button) override;

private:
    [[nodiscard]] xfJobModel* ActiveJob() const;
    void CollectOptionLabels(std::vector<xfButtonInfo>& list, std::vector<std::wstring>& codes);
    void SetOptions(std::vector<xfButtonInfo> list, std::vector<std::wstring> codes);

    std::vector<std::wstring> m_codes;
    std::wstring m_formatName;
    bool m_reloadNeeded = false;
};
