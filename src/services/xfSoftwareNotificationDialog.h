#pragma once
// The software-change notes dialog: stands in for the host's notes screen "RSWM01FM". It keeps the two
// record formats of that screen in a format model of its own ("KVT1CTL" with the note's date, release
// reference, sector and seen status; the subfile "KVT1SFL" with the note's lines), shows one note at a
// time in a painted panel (the first line as the title, the others as the body) and answers each note as a
// terminal would: "&Successivo" posts a "PROCEED" of its own formats, with "V" in "VVXSTCON" when the user
// ticked "Visto Utente". The host's next note keeps the dialog open; any other answer ends it as cancelled
// and stays in the caller's response for the caller to handle. Escape and the close box send nothing.
//
// A post the host never answered is not loaded: the caller's response keeps the note, the user is told as
// for any failed first request, and the dialog stays on the note.
#include <QDialog>
#include <QRect>

#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPainter;
class QPushButton;
class xfFormatModel;
class xfJobModel;
class xfKestrav400Response;
class xfKestrav400Session;

class xfSoftwareNotificationDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 6005;
    // Control ids.
    static constexpr int kPanelGroup = 7006;
    static constexpr int kNextButton = 7002;
    static constexpr int kHelpButton = 7004;
    static constexpr int kSeenCheck = 7005;
    static constexpr int kReleaseEdit = 7007;
    static constexpr int kSectorEdit = 7008;
    static constexpr int kDateEdit = 7009;
    // The icon painted in the panel, and the title shown before any note gave one.
    static constexpr int kIconId = 5001;
    static constexpr unsigned kTitleString = 10001;

    // Builds the two record formats and applies the response to them. The caller runs the dialog modally.
    xfSoftwareNotificationDialog(xfJobModel& job, xfKestrav400Session& session, xfKestrav400Response& response,
                                 QWidget* parent = nullptr);
    ~xfSoftwareNotificationDialog() override;
    xfSoftwareNotificationDialog(const xfSoftwareNotificationDialog&) = delete;
    xfSoftwareNotificationDialog& operator=(const xfSoftwareNotificationDialog&) = delete;

    // Shows the dialog modeless, without a parent.
    virtual bool Create();
    // "&Help": nothing in this dialog.
    virtual void OnHelp() {}

    // The note of the formats into the texts: date, release reference and sector from "KVT1CTL"; the
    // first line of "KVT1SFL" as the title and the further lines, trimmed and each followed by one blank,
    // as the body (a note without lines keeps the texts it had). The check box is cleared.
    void RefreshTexts();
    // The seen state follows the check box.
    void OnSeenClicked();
    // Posts the note back and shows the host's next note, or ends the dialog.
    void OnNext();
    // The texts into the controls (false) or the controls into the texts (true).
    void UpdateData(bool saveAndValidate);
    // Paints the panel for a paint whose update rectangle is the given one: when it is the body rectangle
    // only the body is filled and drawn, else the whole panel. Remembers where the body went.
    void OnPaint(QPainter& painter, const QRect& updateRect);

    [[nodiscard]] QWidget* GetDlgItem(int id) const;
    [[nodiscard]] const std::wstring& GetTitleText() const { return m_title; }
    [[nodiscard]] const std::wstring& GetBodyText() const { return m_body; }
    [[nodiscard]] const std::wstring& GetReleaseReference() const { return m_releaseReference; }
    [[nodiscard]] const std::wstring& GetSector() const { return m_sector; }
    [[nodiscard]] const std::wstring& GetDate() const { return m_date; }
    [[nodiscard]] int GetSeen() const { return m_seen; }
    [[nodiscard]] const QRect& GetBodyRect() const { return m_bodyRect; }
    // The panel inside the group box, in the dialog's coordinates.
    [[nodiscard]] QRect GetPanelRect() const;
    [[nodiscard]] xfFormatModel& GetFormatModel() { return *m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void BuildFormats();

    xfJobModel& m_job;
    xfKestrav400Session& m_session;
    xfKestrav400Response& m_response;
    std::unique_ptr<xfFormatModel> m_model;
    std::wstring m_releaseReference;
    std::wstring m_date;
    std::wstring m_sector;
    std::wstring m_body;
    std::wstring m_title;
    int m_seen = 0;
    QRect m_bodyRect;

    QGroupBox* m_panel = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_help = nullptr;
    QCheckBox* m_seenBox = nullptr;
    QLineEdit* m_releaseEdit = nullptr;
    QLineEdit* m_sectorEdit = nullptr;
    QLineEdit* m_dateEdit = nullptr;
};
