// Display-file descriptions reach the model through three readers: format elements, field elements and
// their keyword entries. What they build is then shown, given values, copied and laid out, so that a
// size or a place the description gives and nothing bounds shows up here as a crash or a huge
// allocation.
#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfXml.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// A description nests formats in formats; the fuzzer's input stays small, but its nesting need not.
constexpr int kMaxDepth = 8;
constexpr int kMaxComponents = 200;

void Exercise(xfFieldModel& field) {
    std::wstring shown;
    field.FormatForDisplay(shown, L"-12345.678");
    field.FormatForDisplay(shown, field.GetShownText());
    std::wstring plain;
    field.FormatPlainValue(plain, shown);
    field.SetValue(plain, false);
    field.SetNumber(-1.5, false);
    (void)field.GetInputLength();
    field.SetEditArmed(true);
    (void)field.Validate(L"abc", true);
    (void)field.IsDisplayed();
    (void)field.EvaluateKeywords2052();
    const xfFieldModel copy(field);
    (void)copy.GetDisplayFlags();
}

void ReadComponents(xmlNodePtr parent, xfFormatModel& master, xfFormatModel& format, int depth, int& budget);

// One element of a description: a keyword entry, a list of them or of components, a format or a field.
void ReadComponent(xmlNodePtr element, xfFormatModel& master, xfFormatModel& format, int depth, int& budget) {
    --budget;
    if (xfXmlIsElement(element, "ATTR")) {
        format.AddAttribute(xfReadAttributeElement(element));
    } else if (xfXmlIsElement(element, "ATTRS") || xfXmlIsElement(element, "CHILDREN")) {
        ReadComponents(element, master, format, depth + 1, budget);
    } else if (xfXmlGetPropW(element, "XFFMTN")) {
        auto nested = std::make_unique<xfFormatModel>();
        nested->ReadDescription(element);
        xfFormatModel* placed = nested.get();
        format.AddFormatModel(std::move(nested));
        master.GetActiveFormats().push_back(placed->GetName());
        ReadComponents(element, master, *placed, depth + 1, budget);
    } else if (std::unique_ptr<xfFieldModel> field = xfFieldModel::CreateFromElement(element, &format)) {
        Exercise(*field);
        format.AddFieldModel(std::move(field));
    }
}

void ReadComponents(xmlNodePtr parent, xfFormatModel& master, xfFormatModel& format, int depth, int& budget) {
    if (depth > kMaxDepth) {
        return;
    }
    for (xmlNodePtr child = parent->children; child != nullptr && budget > 0; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            ReadComponent(child, master, format, depth, budget);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const xfXmlDocument doc(xfXmlParseMemory(bytes));
    if (!doc) {
        return 0;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        return 0;
    }
    // A whole display file describes the outermost format; anything else is one of its components.
    xfFormatModel master;
    int budget = kMaxComponents;
    if (xfXmlIsElement(root, "DSPFILE")) {
        master.ReadDescription(root);
        ReadComponents(root, master, master, 0, budget);
    } else {
        master.SetName(L"FMT01");
        master.SetSizeX(80);
        ReadComponent(root, master, master, 0, budget);
    }
    master.UpdateOverlay();
    master.RescaleWidth(master.GetSizeX(), master.GetSizeY(), 132, 27);
    return 0;
}
