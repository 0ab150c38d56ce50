// The widget tests: the user interface's headers, Qt's test keys and mouse, and GoogleTest.
#pragma once
#include "kvQtPch.h"
#include "kvTestPch.h"
#include <QSignalSpy>
#include <QTest>
