#pragma once
// Mentions QString and <QWidget> only in comments and texts: no include, nothing to report.
#include <string>
inline const char* kName = "#include <QWidget>";
