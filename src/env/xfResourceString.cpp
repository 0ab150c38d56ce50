#include "xfResourceString.h"

int xfResourceString::Load(unsigned /*id*/, std::wstring_view defaultText) {
    assign(defaultText);
    return 1;
}
