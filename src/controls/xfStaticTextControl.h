#pragma once
// An output field or a constant of a record format (component codes 2 and 52): the field's text, edited
// by its edit code, or the server's date, time, user or system name of the last answer for the fields that
// ask for them; in the field's 5250 colour and display attributes; with small corner marks when the field
// has commands (red), attachments (green) or help (blue). A click runs the object the value names.
//
// The text is drawn as plain text: an ampersand in a host value is shown as an ampersand, never taken for a
// mnemonic or markup.
#include "xfDrawingAndFormatting.h"
#include "xfStaticControl.h"
#include "za400EnvironmentControl.h"

#include <QString>

#include <string>

class xfStaticTextControl : public xfStaticControl {
public:
    explicit xfStaticTextControl(QWidget* parent = nullptr);
    ~xfStaticTextControl() override;

    // Decides the sunken edge by the environment's rule first (never for code 52 or a "CONST00" constant).
    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    void RefreshText() override;
    // A click: runs the value (or the value of the field keyword 2202 names) as an object reference; a
    // release at the environment's last recorded mouse point is no click. 1 when handled.
    int OnLButtonUp(int x, int y) override;

    // The flag of a display-attribute keyword ("HI", "RI", "CS", "BL", "UL") in force under the format's
    // indicators; 0 for any other keyword or without a format.
    [[nodiscard]] int TestDisplayAttribute(const std::wstring& keyword) const;
    // Whether a field with these attribute flags gets the edge under the rule.
    [[nodiscard]] static bool EdgeRuleHolds(const za400EnvironmentControl::StaticEdgeRule& rule, int flags);
    [[nodiscard]] static int DisplayAttributeFlag(const std::wstring& keyword);

    // Text and background colours (0x00BBGGRR) of a field: a condition colour wins (its pale tone behind
    // it under reverse image); otherwise the attribute combination's colour pair, when any attribute
    // besides column separators is in force; otherwise the field's own colours.
    struct Colours {
        xfColorRef text = 0;
        xfColorRef background = 0;
    };
    [[nodiscard]] static Colours ColoursFor(int conditionColour, int flags, xfColorRef text,
                                            xfColorRef background);
    [[nodiscard]] Colours GetColours() const;

    // The text on screen.
    [[nodiscard]] const QString& GetShownText() const { return m_text; }
    // A screen reader reads the text on screen.
    [[nodiscard]] QString GetLabelText() const override { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // What the marks tell.
    [[nodiscard]] virtual int CountHelpTopics();

private:
    [[nodiscard]] int ActiveFlags() const;
    [[nodiscard]] std::wstring BuildText();

    QString m_text;
    bool m_leftWhilePressed = false;
};
