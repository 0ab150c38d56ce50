#pragma once
// The button of the services commands bar, the function-keys bar and the options bar, and of their two
// paging buttons: the look of xfButton with the menu font, the coloured markers of function-key and option
// buttons, the up and down arrows of the paging buttons, and the four service flags of a services button.
// Commands dragged from a field may be dropped on a services button: the drop runs the dragged commands of
// one catalogue key, which the user chooses when several came, as one command text of the active session.
#include "xfButton.h"
#include "xfFieldCommandLists.h"
#include "xfMenuItems.h"

#include <array>
#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class xfBarButton;
class xfKvCmd;

// One command a drop on a bar runs: a dragged command with its catalogue entry's caption, id, key and
// service flags, the inquiry service among them.
struct xfBarDropItem : xfDropEntry {
    bool inquiryService = false;
};

// One dragged command as the commands document gives it.
struct xfDnDCommands {
    std::wstring CMD;
    std::wstring PRE;
    std::wstring POST;
    std::wstring KEY;
};

// The drop handling of one bar button: what a drag over it may do, and the drop itself.
class xfCmdSrvOleDropTarget {
public:
    explicit xfCmdSrvOleDropTarget(xfBarButton* button = nullptr) : m_button(button) {}
    void SetButton(xfBarButton* button) { m_button = button; }
    [[nodiscard]] xfBarButton* GetButton() const { return m_button; }

    // A drag of this program's commands over the button: the copy action on a button that is neither a
    // function-key nor an option button, else none.
    [[nodiscard]] Qt::DropAction OnDragOver(const QDropEvent& event) const;
    // The drop: a services button reads and runs the dropped commands; a drop receiver of its own takes
    // the data itself. Always 0.
    int OnDrop(const QMimeData& data, QPoint point);

private:
    xfBarButton* m_button;
};

class xfBarButton : public xfButton {
public:
    // The service flags, in the order of the catalogue's service values.
    enum Service { Delete, Edit, Print, Inquiry, kServices };
    // The most commands one drop runs.
    static constexpr std::size_t kMaxRun = 100;

    explicit xfBarButton(QWidget* parent = nullptr);
    ~xfBarButton() override;

    // The look.
    void SetPageArrow(bool previous, bool next) {
        m_previousArrow = previous;
        m_nextArrow = next;
        update();
    }
    [[nodiscard]] bool IsPreviousArrow() const { return m_previousArrow; }
    [[nodiscard]] bool IsNextArrow() const { return m_nextArrow; }
    void SetFunctionKeyMarker(bool on) { m_functionKeyMarker = on; }
    void SetOptionMarker(bool on) { m_optionMarker = on; }
    [[nodiscard]] bool IsFunctionKeyButton() const { return m_functionKeyMarker; }
    [[nodiscard]] bool IsOptionButton() const { return m_optionMarker; }
    // Dragged commands are offered to any button but the function-key and option buttons.
    [[nodiscard]] bool AcceptsDrops() const { return !m_functionKeyMarker && !m_optionMarker; }
    void SetServicesButton(bool on) { m_servicesButton = on; }
    [[nodiscard]] bool IsServicesButton() const { return m_servicesButton; }
    void SetDropReceiver(bool on) { m_dropReceiver = on; }
    [[nodiscard]] bool IsDropReceiver() const { return m_dropReceiver; }
    // The button's icon (none removes it).
    void SetIcon(const QIcon& icon);
    [[nodiscard]] bool HasIcon() const { return m_hasIcon; }

    // The service flags of a services button, copied from its command.
    void SetServices(const std::array<bool, kServices>& services) { m_services = services; }
    [[nodiscard]] const std::array<bool, kServices>& GetServices() const { return m_services; }
    [[nodiscard]] bool HasAnyService() const;

    [[nodiscard]] xfCmdSrvOleDropTarget& GetDropTarget() { return m_dropTarget; }
    [[nodiscard]] const xfMenuItems& GetMenuItems() const { return m_menuItems; }

    // The drop, step by step. ReadDropData takes the commands document's path the drag carries (bounded),
    // 1 when there was one. ParseDroppedCommands reads the document it names (only a "KVC" file of this
    // process's temporary folder) and empties the buffer: the number of commands. OnDropCommands matches
    // them against the catalogue and runs the chosen ones: the command id run, 0 for none.
    int ReadDropData(const QMimeData& data);
    [[nodiscard]] const std::wstring& GetDropBuffer() const { return m_dropBuffer; }
    int ParseDroppedCommands(std::vector<xfDnDCommands>& list);
    int OnDropCommands(QPoint point);
    // Offers the groups of consecutive items of one key (a menu when there are two or more) and runs the
    // chosen one's run of at most 100; the id chosen, 0 for none.
    int ChooseDropTarget(const std::vector<xfBarDropItem>& items, QPoint point);
    [[nodiscard]] bool AcceptsCommand(const xfKvCmd& command) const;
    // Runs the items as one command text through the active job; 0 when nothing ran.
    int ExecuteDnDCommands(const std::vector<xfBarDropItem>& items);
    // What a drop receiver of its own does with a drop; nothing here.
    virtual int OwnDrop(const QMimeData& /*data*/) { return 0; }

    // The marker colours.
    static constexpr QRgb kFunctionKeyHover = qRgb(255, 128, 0);
    static constexpr QRgb kFunctionKeyMarker = qRgb(255, 186, 117);
    static constexpr QRgb kOptionHover = qRgb(68, 105, 234);
    static constexpr QRgb kOptionMarker = qRgb(152, 172, 243);

    // The caption did not fit the button at its last paint: it is cut there and shown whole as the tip.
    [[nodiscard]] bool IsCaptionCut() const { return m_captionCut; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void DrawImage(QPainter& painter, const QRect& rect) override;
    void DrawCaption(QPainter& painter, const QRect& rect) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[nodiscard]] bool IsMarked() const { return m_functionKeyMarker || m_optionMarker; }
    void DrawArrow(QPainter& painter);

    bool m_previousArrow = false;
    bool m_nextArrow = false;
    bool m_functionKeyMarker = false;
    bool m_optionMarker = false;
    bool m_servicesButton = false;
    bool m_dropReceiver = false;
    bool m_hasIcon = false;
    bool m_captionCut = false;
    std::array<bool, kServices> m_services{};
    std::wstring m_dropBuffer;
    xfMenuItems m_menuItems;
    xfCmdSrvOleDropTarget m_dropTarget;
};

// The text a drop on a bar button runs: "<PRE>" and the first item's pre text when it has one, then
// "<CMDn>" and each command, then the kept post text when the last item has a post text. "*DS" inside
// "('*DS'" becomes the 100-character total, position and the service both the item and the button carry
// ("DLT", "EDT", "PRT", "INQ"). Empty when a text holds a command marker: nothing runs then.
[[nodiscard]] std::wstring xfBuildBarDropText(const std::vector<xfBarDropItem>& items,
                                              const std::array<bool, xfBarButton::kServices>& button);
// The run of the chosen id: its first item and the consecutive items of the same key after it, at most
// 100; `cut` tells that a 101st was left out.
[[nodiscard]] std::vector<xfBarDropItem> xfCollectBarRun(const std::vector<xfBarDropItem>& items, int id, bool& cut);
