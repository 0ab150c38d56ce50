#pragma once
// What the field model asks of the commands catalogue: the commands of a category with the rules of
// their parameters, and whether a command key is known. The host layer keeps the catalogue and installs
// its view at start; without one no command applies to any field.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One parameter entry of a catalogue command as the fields are tested against it.
struct xfCommandParameterRule {
    std::vector<std::wstring> names;      // "N": name patterns ("*" any run, "%" one character)
    int lengthFrom = -1;                  // "LF"; -1 when not given
    int lengthTo = -1;                    // "LT"
    int decimals = -1;                    // "D"
    std::wstring type;                    // "T": one character, the data type
    std::wstring required;                // "M": "Y" when a value is required
    std::vector<std::wstring> conditions; // "R": condition texts, one of which must hold
    int fieldFlag = 1;                    // "DT": 1 unless given and other than "."
};

// One catalogue command as the fields are tested against it.
struct xfCommandRule {
    std::wstring displayFileLibrary;        // "DSPFLIB": empty for every library
    std::vector<std::wstring> displayFiles; // "DSPF" split at ";": empty for every display file
    std::vector<xfCommandParameterRule> parameters;
};

class xfCommandCatalogue {
public:
    // Hands the commands of `category` ("1", "2", "3", "5"), in catalogue order, to `visit` until it
    // answers true; answers whether one did.
    virtual bool AnyCommand(std::wstring_view category,
                            const std::function<bool(const xfCommandRule&)>& visit) const = 0;
    // True when a command of the command-key list has exactly this command key.
    [[nodiscard]] virtual bool HasCommandKey(std::wstring_view key) const = 0;

protected:
    ~xfCommandCatalogue() = default;
};

// Installs the catalogue view (not owned); nullptr removes it.
void xfSetCommandCatalogue(const xfCommandCatalogue* catalogue);
[[nodiscard]] const xfCommandCatalogue* xfGetCommandCatalogue();

// Keyword ids of the legend split and the change indicators.
inline constexpr int kKeywordKeyAction = 801;        // the key field's action: "T();R(Knn=1);E(SUBMIT)"
inline constexpr int kKeywordChangeIndicator = 2016; // R part: the indicator set when the user changes
inline constexpr int kKeywordDisplayEntry = 2041;    // "T(cond);R(ND);E()" and "T(cond);R(D);E()"
inline constexpr int kKindKeyField = 803;
