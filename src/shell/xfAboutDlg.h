#pragma once
// The about box ("?" > "Informazioni su Kestrav400 Client..."): the client's name and version, its legal
// notice, its build and the gateway program it was made for, from the program's own version block, or the
// string table's texts when the block cannot be read.
#include "xfBaseDialog.h"
#include "xfResourceString.h"

#include <array>
#include <string>

class QLabel;
class xfFileVersionInfo;

class xfAboutDlg : public xfBaseDialog {
public:
    // The picture box of the systems above code 6, and the small box with a "Product Version" frame.
    static constexpr unsigned kPictureTemplateId = 6022;
    static constexpr unsigned kPlainTemplateId = 6023;
    static constexpr int kBackgroundBitmapId = 2042;
    static constexpr int kPictureAreaId = 1000;
    static constexpr std::array<int, 4> kTextIds{7283, 7284, 7285, 7286};

    // The template follows the system's version code (xfWinApp::GetWindowsVersion).
    explicit xfAboutDlg(QWidget* parent = nullptr);
    xfAboutDlg(QWidget* parent, int windowsVersion);

    // The four texts, filled at opening.
    [[nodiscard]] const std::array<xfResourceString, 4>& GetTexts() const { return m_texts; }
    // The bitmap painted as the background; 0 for none.
    [[nodiscard]] int GetBackgroundBitmap() const { return m_backgroundBitmap; }

    // The texts of a version block: name and product version, the legal notice, the build with the
    // dotted file version, the gateway program.
    [[nodiscard]] static std::array<std::wstring, 4> VersionTexts(const xfFileVersionInfo& info);
    // The string table's texts (60000 to 60003) with their built-in defaults.
    [[nodiscard]] static std::array<std::wstring, 4> TableTexts();

protected:
    // Reads the running program's version block; 1 when it was read.
    virtual int LoadVersion(xfFileVersionInfo& info);
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_windowsVersion;
    int m_backgroundBitmap = 0;
    std::array<xfResourceString, 4> m_texts;
    std::array<QLabel*, 4> m_labels{};
};

// Makes the main frame's about command open the box; the application's start calls it once.
void xfInstallAboutBox();
