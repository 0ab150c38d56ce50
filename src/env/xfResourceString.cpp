#include "xfResourceString.h"

#include "xfStringTable.h"

int xfResourceString::Load(unsigned id, std::wstring_view defaultText) {
    if (auto text = xfStringTable::Current().Find(id)) {
        assign(std::move(*text));
    } else {
        assign(defaultText);
    }
    return 1;
}
