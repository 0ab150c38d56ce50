#include "xfSqlUpdateDlg.h"

int xfRunSqlUpdateDialog(QWidget* /*parent*/, xfDynamicSQLModel& /*model*/, int /*record*/) {
    return 0;
}
