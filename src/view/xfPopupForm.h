#pragma once
// A window record format shown over its session: a frame on the session's canvas with a caption strip of
// its own and a body that is the format view of the window's container, with its own controller. The
// session's grid places it, also when another popup opened it, and it shows at least its window's whole
// area; popups stack, each owned by the view that opened it. A window of another display file lives in a
// format model of its own, which the popup then owns and deletes when it closes.
//
// The user cannot close a popup: it goes only when its controller or its owner closes it.
#include "xfFieldParentView.h"
#include "xfFormatViewHost.h"
#include "xfFormatViewport.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class QLabel;
class xfFormView;
class xfSessionFormController;

// Keyword of a window's title: a text, "&FIELD" for the value of a field of the record, "*FKEY:..." for
// none.
inline constexpr int kKeywordWindowTitle = 2172;
// The title a window format shows (see above); the fallback when no active record has the keyword.
[[nodiscard]] std::wstring xfWindowTitleOf(xfFormatModel& container, const std::wstring& fallback);

class xfPopupForm : public QFrame,
                    public xfFormatViewport,
                    public xfFormatViewHost,
                    public xfFieldParentView {
public:
    // A popup over the session's canvas, opened by ownerView (whose window host is ownerHost).
    xfPopupForm(xfFormView& session, xfFormatViewport& ownerView, xfFormatViewHost* ownerHost);
    ~xfPopupForm() override;
    xfPopupForm(const xfPopupForm&) = delete;
    xfPopupForm& operator=(const xfPopupForm&) = delete;

    // Binds the window's container (and the separate model of another display file, owned from now on),
    // builds the controls, places the popup at its grid origin and shows it. false when there is nothing
    // to show.
    bool Create(xfFormatModel& container, std::unique_ptr<xfFormatModel> ownModel);

    int CreateController() override;
    int UpdateState() override;
    void CloseViewport() override;
    void FocusComponent(QWidget* window) override;
    void FocusWithoutField() override;
    [[nodiscard]] xfFieldParentView* GetFieldParentView() override { return this; }

    // xfFieldParentView: a full field moves on to the next control of the window; a popup does not
    // scroll.
    void FocusNextControl(xfBaseViewport& from) override;
    void FocusPreviousControl(xfBaseViewport& from) override;
    void EnsureVisible(xfBaseViewport& /*control*/) override {}
    // Runs the pending command of the format's job with that menu id (a field's commands menu or
    // default command).
    void ExecuteMenuCommand(int id) override;

    // With it, a popup pushed left or up past the canvas's edge stops at 0.
    void SetAllowNegativePosition(bool allow) { m_allowNegative = allow; }
    [[nodiscard]] bool IsClamped() const { return m_clamped; }
    [[nodiscard]] QString GetTitle() const;
    [[nodiscard]] QWidget* GetBody() const { return m_body; }
    [[nodiscard]] xfFormatViewport& GetOwnerView() const { return m_ownerView; }
    [[nodiscard]] bool OwnsModel() const { return m_ownModel != nullptr; }
    [[nodiscard]] bool IsClosed() const { return m_closed; }

    // xfFormatViewHost
    xfFormatController* GetOwnerController() override;
    xfFormatViewport* GetEnclosingView() override { return nullptr; }
    void CloseView() override;
    void ClosePopup(bool disableTopWindowFormat) override;
    xfFormatViewport* CreatePopupForm(xfFormatModel& container,
                                      std::unique_ptr<xfFormatModel> ownModel) override;
    void EnableTopWindowFormat(int enable) override;
    void ApplyWindowGeometry() override {}
    void ResetScrollPosition() override {}
    [[nodiscard]] bool KeepsNoFocus() const override { return false; }
    void TakeFocus() override;
    void ApplySavedDefaults() override { xfFormatViewport::ApplySavedDefaults(); }

protected:
    // The user's close request (Alt+F4 and the like) is ignored.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The screen in the canvas's coordinates: the popup is moved to stay inside it.
    [[nodiscard]] virtual QRect GetScreenRect() const;
    [[nodiscard]] QRect GetClientArea() const override;

private:
    void PlaceAtGridOrigin();
    // The pixel size of the window's described area, by the popup's own cell.
    [[nodiscard]] QSize WindowArea(const xfFormatModel& container);
    void FitToScreen();

    xfFormView& m_session;
    xfFormatViewport& m_ownerView;
    [[maybe_unused]] xfFormatViewHost* m_ownerHost;
    std::unique_ptr<xfFormatModel> m_ownModel;
    std::unique_ptr<xfSessionFormController> m_controller;
    QLabel* m_caption = nullptr;
    QWidget* m_body = nullptr;
    bool m_clamped = false;
    bool m_allowNegative = false;
    bool m_closed = false;
};
