#pragma once
// A commands catalogue whose commands of category "1" apply to every field, so that every field offers
// commands and its focus starts the commands lookup.
#include "FieldCommands.h"

#include <functional>
#include <string_view>

namespace kvtest {

class EveryFieldCatalogue final : public xfCommandCatalogue {
public:
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>& /*visit*/) const override {
        return category == L"1";
    }
    [[nodiscard]] bool HasCommandKey(std::wstring_view /*key*/) const override { return true; }
};

} // namespace kvtest
