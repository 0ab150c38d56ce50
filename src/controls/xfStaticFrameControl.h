#pragma once
// A box drawing of the display file (component code 38): a sunken frame at the field's rectangle, or the
// 2-pixel line across the whole view that the format view stretches it to. It shows only while its record
// format is active.
#include "xfStaticControl.h"

class xfStaticFrameControl final : public xfStaticControl {
public:
    explicit xfStaticFrameControl(QWidget* parent = nullptr);
    ~xfStaticFrameControl() override;

    // The frame takes no font and has no text.
    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    // Hidden while the format is not active; otherwise shown or hidden with the field.
    int UpdateState() override;
};
