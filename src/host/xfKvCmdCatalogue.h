#pragma once
// The commands catalogue as the field model sees it (xfCommandCatalogue): the commands of a category with
// the rules of their parameter slots, and the command keys, read from a command map under the commands
// lock. The caller must not hold that lock.
#include "FieldCommands.h"
#include "xfKvCmd.h"

class xfKvCmdCatalogue final : public xfCommandCatalogue {
public:
    explicit xfKvCmdCatalogue(const xfKvCmdMap& map) : m_map(map) {}

    // Categories "1", "2", "3" and "5"; any other has no list.
    bool AnyCommand(std::wstring_view category,
                    const std::function<bool(const xfCommandRule&)>& visit) const override;
    [[nodiscard]] bool HasCommandKey(std::wstring_view key) const override;

    // The rules of a command: its display-file library and list, and its parameter slots 1 to the number
    // read (at most 10). "LF", "LT" and "D" read as numbers; an empty one is -1.
    [[nodiscard]] static xfCommandRule MakeRule(const xfKvCmd& command);

private:
    const xfKvCmdMap& m_map;
};
