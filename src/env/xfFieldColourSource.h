#pragma once
// The drawing styles as fields and record formats need them: the colour (0x00BBGGRR) of one field-colour
// member of the style that a display-file library uses. The environment answers from its styles.
#include <string_view>

// The field colours of a drawing style, by their member in the style.
enum class xfFieldStyleColour : int {
    RecordButtonFace = 14, // record formats: plain records, windows and type-12 records
    GroupButtonFace = 15,  // record formats of type 11
    ButtonFace = 16,       // the field colour derived from the button face
    ButtonText = 17,
    Window = 18, // the field colour derived from the window background
    WindowText = 19,
    RecordWindow = 20, // record formats of the other types
};

class xfFieldColourSource {
public:
    [[nodiscard]] virtual int GetFieldColour(std::wstring_view library, xfFieldStyleColour member) const = 0;

protected:
    ~xfFieldColourSource() = default;
};
