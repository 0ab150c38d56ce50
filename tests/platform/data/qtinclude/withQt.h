#pragma once
// A core header that slipped a Qt include in: the independence check must find it.
#include <string>
#  include <QtCore/QString>
