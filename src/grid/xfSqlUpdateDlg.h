#pragma once
// The record dialog of a query result: one row of the result shown field by field; where the query names
// the host files and fields that may be updated, those fields are edited and the changed rows sent to the
// host program that applies them.
class QWidget;
class xfDynamicSQLModel;

// Runs the dialog modally over `parent` on the result's record `record`; the dialog's result code.
int xfRunSqlUpdateDialog(QWidget* parent, xfDynamicSQLModel& model, int record);
