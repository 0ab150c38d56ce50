#pragma once
// The main frame's tool bar: the frame's commands as buttons with the program's own 16 by 16 pictures (one
// per command, the same in either form of the bar) and tool tips from the string table. Two forms: 2223
// with the company and application boxes, 2225 with the company box only; the boxes' places are kept as
// empty slots. Docked at the top or bottom, the bar is no higher than the services commands bar's saved
// size when that bar was saved on the same dock marker.
#include <QImage>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The faces of a tool button: under the pointer, checked, pressed.
inline constexpr int kToolStyleHot = 0x10000;
inline constexpr int kToolStyleChecked = 0x20000;
inline constexpr int kToolStylePressed = 0x40000;

// Paints a tool button's face and picture into the button's rectangle: the rectangle shrunk by a pixel is
// filled by the face (checked alone: sunken; hot: light grey; otherwise the background), and the picture
// drawn 4 pixels in from the top-left corner.
void xfPaintToolButtonFace(QPainter& painter, const QRect& button, int style, const QColor& background,
                           const QImage& picture);

class xfToolBarButton final : public QToolButton {
    Q_OBJECT
public:
    xfToolBarButton(QAction* action, const QImage& picture, QWidget* parent);
    // The face bits the button is painted with now.
    [[nodiscard]] int GetStyleBits() const;
    [[nodiscard]] const QImage& GetPicture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

class xfToolBar final : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kFullResourceId = 2223;
    static constexpr int kResourceId = 2225;
    static constexpr int kCompanyBoxId = 9034;
    static constexpr int kApplicationBoxId = 9037;
    static constexpr int kImageSize = 16;
    static constexpr int kImageInset = 4;

    // The buttons of a resource in order, 0 for a separator; empty for an unknown resource.
    [[nodiscard]] static const std::vector<int>& ButtonsOf(int resourceId);
    // The tool tip of a command: its string-table text, only the part after the last line feed.
    [[nodiscard]] static QString ToolTipOf(int commandId);
    // The height a docked bar takes: the services commands bar's saved position ("%d;%d;%d;%f;%d") caps
    // it when its dock marker (the third value) is 0 and its size (the fifth) is positive and smaller.
    [[nodiscard]] static int CapHeight(std::wstring_view servicesPosition, int computed);

    // The bar of the resource (2223 or 2225; anything else is 2225); the settings section the services
    // commands bar's position is read from.
    xfToolBar(int resourceId, std::wstring settingsSection, QWidget* parent = nullptr);

    [[nodiscard]] int GetResourceId() const { return m_resourceId; }
    // The command's action (nullptr when the bar has none); the ids in order, 0 for each separator.
    [[nodiscard]] QAction* GetCommandAction(int commandId) const;
    [[nodiscard]] xfToolBarButton* GetCommandButton(int commandId) const;
    [[nodiscard]] std::vector<int> GetLayout() const { return m_layout; }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // A button was pressed: the frame runs the command.
    void Command(int commandId);

private:
    int m_resourceId;
    std::wstring m_section;
    std::vector<int> m_layout;
    std::map<int, QAction*> m_actions;
    std::map<int, xfToolBarButton*> m_buttons;
};
