#pragma once
// The scanner dialog: the user picks a scanner, acquires one or more pages into the file the caller
// names (the pages go to that path followed by ".TIF", one multi-page TIFF file) and sees how many
// pages arrived; OK is offered once the first page is there. The scanners are those of the scanner layer
// (SANE), read on a worker thread when the dialog opens, since the library may look for them for long:
// the dialog answers meanwhile and lists them when they come. The scanner chosen last is remembered.
#include "xfBaseDialog.h"
#include "xfScannerControl.h"

#include <memory>
#include <string>

class QComboBox;
class QLineEdit;

class xfTwainDlg : public xfBaseDialog {
public:
    static constexpr unsigned kTemplateId = 6024;
    static constexpr int kScannerCombo = 7373;
    static constexpr int kAcquireButton = 7370;
    static constexpr int kScannerLabel = 7371;
    static constexpr int kPagesLabel = 7374;
    static constexpr int kPagesEdit = 7375;

    explicit xfTwainDlg(QWidget* parent = nullptr);
    // The acquisition is cancelled and its thread joined before the dialog goes.
    ~xfTwainDlg() override;
    xfTwainDlg(const xfTwainDlg&) = delete;
    xfTwainDlg& operator=(const xfTwainDlg&) = delete;

    // Set by the caller before the dialog runs.
    void SetTargetFile(const std::wstring& target) { m_target = target; }
    // The scanner layer the dialog uses; without one it makes its own when it opens.
    void SetScannerLayer(std::unique_ptr<xfScannerLayer> layer) { m_layer = std::move(layer); }
    [[nodiscard]] int GetPageCount() const { return m_pages; }
    [[nodiscard]] xfScannerControl* GetControl() const { return m_control.get(); }
    // Whether the scanner list has come and is shown (an empty one too).
    [[nodiscard]] bool IsScannerListShown() const { return m_listShown; }

    // "Acquisisci": remembers the chosen scanner and acquires from it into the target file.
    void OnAcquire();

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    // Mouse input is swallowed while an acquisition runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateScanner();
    // The scanners read, listed; the one chosen last selected.
    void ShowScanners();
    // The page count the control told, shown; the first page offers OK for good.
    void ShowPageCount(int count);
    void DestroyScanner();

    std::wstring m_target;
    std::unique_ptr<xfScannerLayer> m_layer;
    std::unique_ptr<xfScannerControl> m_control;
    QComboBox* m_scanners = nullptr;
    QLineEdit* m_pagesEdit = nullptr;
    bool m_acquiring = false;
    int m_pages = 0;
    bool m_okEnabled = false;
    bool m_listShown = false;
};
