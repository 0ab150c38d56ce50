// What every test program includes: the standard headers and GoogleTest with its mocks.
#pragma once
#include "kvStdPch.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
