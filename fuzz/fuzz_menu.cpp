// The user's menu comes from the host and is read as the parser goes: any bytes must load into a tree, or
// leave the tree that was there, and every node must be reachable and finite.
#include "kvFuzzCheck.h"
#include "xfMenuModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using kvfuzz::Check;

namespace {

std::size_t CountNodes(const xfMenuNodeList& nodes, int depth) {
    // The parser's own depth limit bounds the tree.
    Check(depth <= 260);
    std::size_t count = 0;
    for (const auto& node : nodes) {
        Check(node != nullptr);
        Check((node->attributes != nullptr) == !node->SRTCT.empty());
        count += 1 + CountNodes(node->children, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xfMenuModel menu;
    Check(menu.LoadBytes("<XFMDOC><XFMNODE TYPE=\"F\" TEXT=\"kept\"/></XFMDOC>") == 1);
    if (menu.LoadBytes(bytes) == 0) {
        // A menu that does not load leaves the one before.
        Check(menu.GetNodes().size() == 1 && menu.GetNodes()[0]->TEXT == L"kept");
        return 0;
    }
    (void)CountNodes(menu.GetNodes(), 0);
    (void)menu.GetSingleDirectNode();
    return 0;
}
