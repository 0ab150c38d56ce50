// The customisation keys dialog.
#include "xfVideoCustomizationDlg.h"

int xfShowVideoCustomization(QWidget* /*parent*/, xfFormatModel& /*target*/, int /*mode*/) {
    return 0;
}
