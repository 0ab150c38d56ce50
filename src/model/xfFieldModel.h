#pragma once
// One field of a record format: the static description the display-file description gives (xfField)
// joined with the model base (keyword entries, display attributes, observers, geometry) and the field's
// own state: its value and texts, edit and date settings, command flags and the keys of document fields.
// The description reader builds one per field element; the subfile rows and cells work on copies.
#include "EditCodes.h"
#include "xfBaseModel.h"
#include "xfField.h"

#include <array>
#include <cstdint>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class xfFieldModel;

// Keyword ids the field model takes itself; every other id goes to the model base.
inline constexpr int kKeywordTextA = 101;
inline constexpr int kKeywordTextB = 110;
inline constexpr int kKeywordCheckCode = 2022;
inline constexpr int kKeywordEditCode = 2046;
inline constexpr int kKeyword2047 = 2047;
inline constexpr int kKeywordEditWord = 2048;
inline constexpr int kKeywordValueList = 2169;
inline constexpr int kKeywordClearValue = 2175;
inline constexpr int kKeywordCompositeFallback = 2176;
inline constexpr int kKeywordDimensions = 2203;
inline constexpr int kKeywordFixedInputLength = 2224;
inline constexpr int kKeywordDateConversion = 2310;
inline constexpr int kKeywordServiceFirst = 3000;
inline constexpr int kKeywordServiceLast = 3004;

// Keyword ids the value and date rules read from the filed entries.
inline constexpr int kKeywordSettingsField = 601;   // the field's value is its format's settings text
inline constexpr int kKeywordDefaultValue = 2037;   // the value shown until the host sends one
inline constexpr int kKeywordDefaultValue2 = 2038;  // the same, when there is no 2037
inline constexpr int kKeywordHostDataWhile = 2104;  // field: host data accepted while it holds
inline constexpr int kKeywordKeepInputWhile = 2113; // format: host data refused while it holds
inline constexpr int kKeywordDateFormat = 2197;
inline constexpr int kKeywordDateFormatSeparator = 2198;
inline constexpr int kKeywordBlankDate = 2199;
inline constexpr int kKeywordReferencedField = 2202;

// Check codes (keyword 2022): the flag of each is 1 << code, and its condition sits at index code.
enum class xfCheckCode : int {
    LowerCase,  // "LC": lower case allowed
    RightZero,  // "RZ": right-adjust, zero fill
    AutoEnter,  // "ER": the control may submit when the field is full
    AllowBlank, // "AB": a blank entry joins the value list
    RightBlank, // "RB": right-adjust, blank fill
};
[[nodiscard]] constexpr int xfCheckCodeFlag(xfCheckCode c) {
    return 1 << static_cast<int>(c);
}
inline constexpr int kCheckCodeConditionCount = 10;

// A text with the indicator condition under which it applies.
struct xfConditionedText {
    std::wstring text;
    std::wstring condition;
    friend bool operator==(const xfConditionedText&, const xfConditionedText&) = default;
};

// The four qualifier texts of a described model ("XFC", "XFL", "XFG", "XFU").
struct xfQualifierTexts {
    std::wstring xfc;
    std::wstring xfl;
    std::wstring xfg;
    std::wstring xfu;
};

// What a field model asks of the record format that holds it. The format model implements it beside its
// model base; a field reaches it through its owner. A field whose owner does not implement it has no
// format name and tells nobody about service keywords.
class xfFieldOwner {
public:
    // The format's name: the prefix the host puts before its fields' names, and the "XFF" qualifier a
    // field's keyword entry gets when it names no format.
    [[nodiscard]] virtual std::wstring GetOwnerFormatName() const = 0;
    // The library of the display file the format belongs to; it chooses the drawing style.
    [[nodiscard]] virtual std::wstring GetDisplayFileLibrary() const = 0;
    // Keywords 3000 to 3004 made field a service field of the format: 3000, 3002 and 3003 name one of the
    // format's three service-name slots, 3001 its own service-field name (kept in its list of such
    // names), 3002 and 3004 also put the field on one of the format's two service-field lists.
    virtual void AddServiceField(int keywordId, xfFieldModel& field) = 0;
    // A settings field (keyword 601) of the format hands over its settings text when its value changes.
    virtual void ApplySettings(const std::wstring& /*settings*/) {}
    // The field a field's keyword 2202 names: in a subfile format the field of that name in row `row`,
    // otherwise the format's field of that name; nullptr when there is none.
    [[nodiscard]] virtual xfFieldModel* FindReferencedField(std::wstring_view /*name*/, int /*row*/) const {
        return nullptr;
    }

protected:
    ~xfFieldOwner() = default;
};

// The icon reference of an object text, as the host layer's object references build it (kind-35 fields
// show their value as an icon). The host layer installs its builder at start; without one a kind-35 field
// shows the object text itself.
class xfIconReferenceSource {
public:
    [[nodiscard]] virtual std::wstring GetIconReference(std::wstring_view objectText) const = 0;

protected:
    ~xfIconReferenceSource() = default;
};
// Installs the builder (not owned); nullptr removes it.
void xfSetIconReferenceSource(const xfIconReferenceSource* source);

// The shared reader of numbers in value texts and keyword texts: leading white space, an optional sign,
// digits with an optional "." and an optional exponent, in the C locale (value texts hold numbers as the
// host writes them); reading stops at the first character that does not fit; 0 when nothing fits.
[[nodiscard]] double xfWtof(std::wstring_view text);
// The shared reader of integers in description properties: leading white space, an optional sign, then
// digits; 0 when there are none. Values beyond the range of int stop at its ends.
[[nodiscard]] int xfReadDecimal(std::wstring_view text);
// An unsigned decimal as the C library's "%u" reads it (a "-" wraps around); none without digits, so the
// caller keeps what it had.
[[nodiscard]] std::optional<std::uint32_t> xfReadUnsigned(std::wstring_view text);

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

// The environment's drawing styles as the field colours need them: the colour (0x00BBGGRR) of one member
// of the style that a display-file library uses.
class xfFieldColourSource {
public:
    [[nodiscard]] virtual int GetFieldColour(std::wstring_view library, xfFieldStyleColour member) const = 0;

protected:
    ~xfFieldColourSource() = default;
};

// Reads one ATTR element of the display-file description into a keyword entry, its parts split out:
// "XFATYP" is the keyword id (an element without it gives nullptr), "XFC", "XFL", "XFG", "XFU", "XFO",
// "XFF" the qualifiers and "XFS" the sequence, each only when present; the value text is the element's
// first child that is not blank text, when that is a text.
[[nodiscard]] std::unique_ptr<xfAttribute> xfReadAttributeElement(xmlNodePtr element);

class xfFieldModel : public xfField, public xfBaseModel {
public:
    xfFieldModel();
    // A field with its name and data type (generated key fields, subfile columns).
    xfFieldModel(const std::wstring& name, wchar_t type);
    // The copy a subfile row or cell works on. It takes the description, the geometry, the display
    // attributes without their conditions, the check codes without their conditions, the texts A, the
    // owner, the parent and the date and input settings, and points back to source; keyword entries,
    // colours, edit settings, texts B, composite texts, the value list and the value are not copied.
    explicit xfFieldModel(const xfFieldModel& source);
    xfFieldModel& operator=(const xfFieldModel&) = delete;
    ~xfFieldModel() override;

    // Builds the field a field element of the display-file description describes, for the record format
    // owner (which becomes the field's owner): the name from "XFFLDN" without the format-name prefix, the
    // other properties, then the keyword entries of a leading ATTRS child. Placing the field in the format
    // is the caller's. An element without a name makes no field: nullptr.
    [[nodiscard]] static std::unique_ptr<xfFieldModel> CreateFromElement(xmlNodePtr element,
                                                                         xfBaseModel* owner);

    // Back to the field's reset state; the texts A and B, composite texts, value list, edit code, edit word
    // and names keep their contents, and the model base is left as it is.
    void Reset() override;

    // Files one keyword entry: the ids the field model knows are taken here, the others go to the model
    // base. The model owns the entry from the call on. nullptr is refused with false; so is a service
    // keyword (3000 to 3004) on a field that has no format to tell, although the field is still hidden.
    bool AddAttribute(std::unique_ptr<xfAttribute> entry) override;

    // Geometry: the model base's value when it is not 0, else the description's. A setter stores the
    // model base's value and also the description's while that is still 0.
    [[nodiscard]] int GetSizeX() const override;
    [[nodiscard]] int GetSizeY() const override;
    [[nodiscard]] int GetPosX() const override;
    [[nodiscard]] int GetPosY() const override;
    void SetSizeX(int v) override;
    void SetSizeY(int v) override;
    void SetPosX(int v) override;
    void SetPosY(int v) override;
    // The description's four values, or only its two positions, replace the model base's.
    void ResetGeometryOverrides();
    void ResetPositionOverrides();

    // Colours (0x00BBGGRR): the model base's background (SetAuxX) or text (SetAuxY) override when it was
    // set, otherwise the field colour of the drawing style of the display file's library.
    [[nodiscard]] int GetBackgroundColour(const xfFieldColourSource& styles) const;
    [[nodiscard]] int GetTextColour(const xfFieldColourSource& styles) const;

    // Check code entry (keyword 2022): an R part "LC", "RZ", "ER", "AB" or "RB" sets its flag and makes
    // the T part its condition; any other R part changes nothing.
    void ApplyAttribute(const xfAttribute& entry);

    // Stores a new value. While the changed flag is 0 the value before the call becomes the previous
    // value; with notify every observer is told. The number of a numeric field follows the value. A
    // settings field (keyword 601) takes its entry's text when it is emptied and hands its format the
    // settings text when it changes.
    virtual void SetValue(const std::wstring& text, bool notify);
    // The value as a number: with decimals 0 the integer part (toward zero), otherwise rounded to the
    // decimals; then SetValue. The exact form keeps every digit, whatever the length of the field.
    void SetNumber(double x, bool notify);
    void SetNumber(const xfDecimal& x, bool notify);
    // The value of a numeric field as a number (0.0 until one was stored).
    [[nodiscard]] double GetNumber() const { return m_number; }
    [[nodiscard]] const std::wstring& GetValue() const { return m_value; }
    // The value, first rebuilt where it stands for something else: the first text B (keyword 110) whose
    // condition holds while there is no host value yet or the value is empty, the first text A (keyword
    // 101) whose condition holds when there are no texts B, and before the first host answer the default
    // of keyword 2037 (or 2038) in place of an empty value or a numeric "0".
    virtual const std::wstring& GetShownText();
    // Whether a host answer may overwrite the value: not while the format's keyword 2113 holds, unless the
    // field's keyword 2104 holds too.
    [[nodiscard]] bool AcceptsHostData() const;
    // For a numeric field: every character is a digit, a blank, "+", ",", "-" or "."; false for other
    // types.
    [[nodiscard]] bool IsNumericText(std::wstring_view text) const;

    // The text shown for the value `in`: a kind-35 field's icon reference; an alphanumeric or graphic
    // field's text as it is; a numeric field's number as its date (date conversion, when the user's date
    // order is known), else edited by its edit code, else by its edit word, else with the user's decimal
    // separator right-aligned in the field's length. `row` is the subfile row a kind-35 field's referenced
    // field is looked up in (-1 none). Other types leave `out` as it is.
    void FormatForDisplay(std::wstring& out, std::wstring_view in, int row = -1);
    // The text sent to the host for the user's edited input `in`: a numeric field's number (read with the
    // user's decimal separator, or as a date typed in the user's order) written as the host reads it
    // ("-1234.50"), every digit kept; then the right-adjust check codes fill it to the field's length
    // ("0", or blanks for RB on a field that is not numeric; RZ on a field that is not numeric only while
    // the user setting RZAttribute is off).
    void FormatPlainValue(std::wstring& out, std::wstring_view in);
    // 1 when the last FormatPlainValue filled its text.
    [[nodiscard]] int GetPaddedFlag() const { return m_padded; }
    // The icon text of a kind-35 field: of `in`, or when that is empty of the referenced field's shown
    // text (keyword 2202). An empty object text leaves `out` as it is.
    void FormatKind35Value(std::wstring& out, std::wstring_view in, int row);
    // The shown text of the field keyword 2202 names (its format's name in front and every ":" and ";"
    // dropped), looked up by the format; 1 when it is not empty, else 0 (and `out` is emptied).
    int GetReferencedFieldValue(std::wstring& out, int row) const;
    // The number of characters the user may type: with keyword 2224 the override, else the length of the
    // shown text without its leading blanks; otherwise the display width, else the larger of the length
    // and size X.
    [[nodiscard]] int GetInputLength();
    // The "D" display condition: true without it; with it, true when its condition holds with the owner's
    // indicators (never for a field without an owner).
    [[nodiscard]] bool IsDAttributeSatisfied() const;
    // Check code LC is set (its condition is not tested).
    [[nodiscard]] bool IsLowerCaseAllowed() const;
    // The auto-enter state: 1 when check code ER is set and its condition is empty or holds with the
    // indicators given (or, without them, the format's).
    int IsAutoEnterReady(const xfConditionIndicators* indicators = nullptr);
    // The value list of keyword 2169, built once: items separated by blanks, an item in apostrophes kept
    // whole, each cut to the field's length; numeric items shown as the field shows numbers; items
    // upper-cased; a blank entry added while check code AB is in force.
    void BuildValueList(std::wstring_view text);

    // Date fields.
    // The date kind and separators of keywords 2197 and 2198, and the input mask of the date control
    // ("##/##/####"); without keyword 2197 nothing changes.
    void SetupDateFormat(std::wstring& mask);
    // 11 to 18 for "*ISO" to "*MDY" (exact); any other text leaves `code` as it is.
    static void GetDateFormatCode(std::wstring_view text, int& code);
    // Keyword 2310: "P=" (or "P:") the host's order of the value's digits, "O=" the order written back (it
    // also becomes the host's order), "S=" the separator shown between the parts, "M=Y" a date is required,
    // "D=" the special date used for an empty value.
    void ApplyDateConversion(const xfAttribute& entry);
    // The date text of the date kind: parts filled with "0", joined by the separator in use in the kind's
    // order. Without a date kind `out` is left as it is.
    void ComposeDate(std::wstring& out, std::wstring_view day, std::wstring_view month,
                     std::wstring_view year) const;
    // Splits `text` by the date kind into the three parts, then composes it again in `text`.
    void FormatDateParts(std::wstring& text, std::wstring& day, std::wstring& month,
                         std::wstring& year) const;
    // An empty date text (nothing but blanks, "_" and separators) becomes the blank text of keyword 2199
    // ("*BLANK" and the text in apostrophes), or without that keyword the first date of the kind.
    void GetBlankText(std::wstring& text) const;
    // A special date value ("*TODAY-1", "*ENDMONTH"...) on the program's clock (FieldDates.h).
    static void ResolveSpecialDate(std::wstring_view text, int& year, int& month, int& day);
    // The value becomes the special date in the field's value order, or in `format` ("*DMY", "*MDY",
    // "*YMD") when the field has no value order or the user's date order is not known; observers are told.
    void SetSpecialDateValue(std::wstring_view format, std::wstring_view special);
    // A date typed in the user's order, as the digits in the field's value order (also written to `out`)
    // and as the number they make. A two-digit year is 19yy from 70 and 20yy up to 38; a year from 39 to
    // 69 stays two digits, except where the value order holds a four-digit year (it is 20yy there).
    xfDecimal GetNumericValue(std::wstring_view text, std::wstring& out) const;
    // The date in the user's order for a field 6, 8 or 10 characters wide, joined by the separator shown
    // (always for width 10). A two-digit year gets "19" in front above 70, else "20".
    void ComposeDateByUserOrder(std::wstring& out, std::wstring_view day, std::wstring_view month,
                                std::wstring_view year) const;
    // The display text of a date held as the host's digits: in the user's order; an empty or zero value
    // with a default date (keyword 2310 "D=") takes that date as its value (changed, observers told).
    void FormatUnedited(std::wstring& out, std::wstring_view in);
    [[nodiscard]] const std::wstring& GetPreviousValue() const { return m_previousValue; }
    [[nodiscard]] bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    [[nodiscard]] const std::vector<std::wstring>& GetValueList() const { return m_valueList; }
    [[nodiscard]] int GetFirstDataFlag() const { return m_firstData; }
    void SetFirstDataFlag(int flag) { m_firstData = flag; }

    // The field this one was copied from; not owned. None for a field that is not a copy.
    [[nodiscard]] xfFieldModel* GetSource() const { return m_source; }
    void SetSource(xfFieldModel* source) { m_source = source; }
    // The outermost format of the display file the field belongs to, set when a format takes the field;
    // not owned.
    [[nodiscard]] xfBaseModel* GetParentModel() const { return m_parentModel; }
    void SetParentModel(xfBaseModel* parent) { m_parentModel = parent; }
    // The field control that shows the model, set by that control; not owned.
    [[nodiscard]] xfModelObserver* GetAttachedControl() const { return m_attachedControl; }
    void SetAttachedControl(xfModelObserver* control) { m_attachedControl = control; }

    [[nodiscard]] const xfQualifierTexts& GetQualifierTexts() const { return m_qualifiers; }
    void SetQualifierTexts(xfQualifierTexts texts) { m_qualifiers = std::move(texts); }
    void SetMAttribute(std::wstring text) { m_mAttribute = std::move(text); }
    [[nodiscard]] const std::wstring& GetMAttribute() const { return m_mAttribute; }

    // Check codes.
    [[nodiscard]] int GetCheckCodes() const { return m_checkCodes; }
    [[nodiscard]] const std::wstring& GetCheckCodeCondition(xfCheckCode c) const {
        return m_checkCodeConditions.at(static_cast<std::size_t>(c));
    }
    // Texts that stand in for the value (keywords 101 and 110) and the fallback composite texts (2176).
    [[nodiscard]] const std::vector<xfConditionedText>& GetTextsA() const { return m_textsA; }
    [[nodiscard]] const std::vector<xfConditionedText>& GetTextsB() const { return m_textsB; }
    [[nodiscard]] const std::vector<xfConditionedText>& GetCompositeFallbacks() const {
        return m_compositeFallbacks;
    }
    [[nodiscard]] const std::wstring& GetCompositeText() const { return m_compositeText; }

    // Edit settings. The edit code (keyword 2046) is emptied for the installation-defined codes 5 to 9; a
    // numeric field's edit word (keyword 2048) is kept without its quotes and with the user's separators.
    // On a numeric field either gives the display width and size X: the width of the widest edited value,
    // unless a display width was already given.
    [[nodiscard]] const std::wstring& GetEditCode() const { return m_editCode; }
    [[nodiscard]] const std::wstring& GetEditWord() const { return m_editWord; }
    [[nodiscard]] const std::wstring& GetKeyword2047Text() const { return m_keyword2047; }
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    [[nodiscard]] int GetDisplayWidth() const { return m_displayWidth; }
    // -1 when there is no override.
    [[nodiscard]] int GetInputLengthOverride() const { return m_inputLengthOverride; }
    void SetInputLengthOverride(int length) { m_inputLengthOverride = length; }
    [[nodiscard]] int GetFixedInputLength() const { return m_fixedInputLength; }

    // Date settings.
    [[nodiscard]] wchar_t GetDateSeparator() const { return m_dateSeparator; }
    [[nodiscard]] wchar_t GetStandardDateSeparator() const { return m_standardDateSeparator; }
    [[nodiscard]] int GetDateKind() const { return m_dateKind; }
    void SetDateKind(int kind) { m_dateKind = kind; }
    [[nodiscard]] int GetSourceDateCode() const { return m_sourceDateCode; }
    void SetSourceDateCode(int code) { m_sourceDateCode = code; }
    [[nodiscard]] int GetValueDateCode() const { return m_valueDateCode; }
    void SetValueDateCode(int code) { m_valueDateCode = code; }
    [[nodiscard]] int GetDateRequired() const { return m_dateRequired; }
    void SetDateRequired(int flag) { m_dateRequired = flag; }
    [[nodiscard]] const std::wstring& GetDefaultDateText() const { return m_defaultDateText; }
    void SetDefaultDateText(std::wstring text) { m_defaultDateText = std::move(text); }
    // 0 when none.
    [[nodiscard]] wchar_t GetEditDateSeparator() const { return m_editDateSeparator; }
    void SetEditDateSeparator(wchar_t separator) { m_editDateSeparator = separator; }

    // Keyword 2203: the W, H and N dimensions of kinds 35 and 49 (-1 when not given) and the save, delete
    // and lose key ids of document fields (0 none; 5111 + n for Fn).
    [[nodiscard]] int GetDimensionW() const { return m_dimensionW; }
    [[nodiscard]] int GetDimensionH() const { return m_dimensionH; }
    [[nodiscard]] int GetDimensionN() const { return m_dimensionN; }
    [[nodiscard]] int GetSaveKeyId() const { return m_saveKeyId; }
    [[nodiscard]] int GetDeleteKeyId() const { return m_deleteKeyId; }
    [[nodiscard]] int GetLoseKeyId() const { return m_loseKeyId; }

    // Service keywords 3002 and 3004 mark the field.
    [[nodiscard]] int IsKeyword3002Field() const { return m_serviceField3002; }
    [[nodiscard]] int IsKeyword3004Field() const { return m_serviceField3004; }
    [[nodiscard]] int GetAutoEnterState() const { return m_autoEnterState; }
    [[nodiscard]] int GetReferencedValueFlag() const { return m_referencedValue; }

private:
    // The format that holds the field, when it implements the field-owner side; otherwise none.
    [[nodiscard]] xfFieldOwner* GetFieldOwner() const;
    void ReadProperties(xmlNodePtr element);
    void AddConditionedText(std::vector<xfConditionedText>& list, const xfAttribute& entry, bool textA);
    void ApplyDimensions(const xfAttribute& entry);
    void ApplyEditCode(const xfAttribute& entry);
    void ApplyEditWord(const xfAttribute& entry);
    // Sets the value text without the steps of SetValue; the number of a numeric field follows.
    void StoreValue(std::wstring text);
    void ApplySettingsField(const std::wstring& before, bool differs);
    [[nodiscard]] bool UsesDateConversion() const;
    bool ApplyServiceKeyword(int id);
    void CopyDisplayFlags(const xfBaseModel& source);

    int m_checkCodes = 0;
    std::vector<std::wstring> m_checkCodeConditions;
    std::wstring m_editCode;
    std::wstring m_keyword2047; // kept for the field controls
    std::wstring m_editWord;
    std::wstring m_mAttribute;
    std::vector<xfConditionedText> m_textsA;
    std::vector<xfConditionedText> m_textsB;
    std::vector<xfConditionedText> m_compositeFallbacks;
    // 1 when the last icon text of a kind-35 field did not come from a referenced field.
    int m_referencedValue = 0;
    // 1 from reset until the first host answer has been applied.
    int m_firstData = 1;
    int m_editArmed = 0;
    int m_valueListBuilt = 0;
    std::array<int, 4> m_commandFlags{-1, -1, -1, -1}; // -1 until computed
    int m_dimensionW = -1;
    int m_dimensionH = -1;
    int m_dimensionN = -1;
    xfModelObserver* m_attachedControl = nullptr;
    int m_inputLengthOverride = -1;
    int m_fixedInputLength = 0;
    wchar_t m_dateSeparator = L'/';
    wchar_t m_standardDateSeparator = L'/';
    int m_dateKind = 0;
    int m_sourceDateCode = 0;
    int m_valueDateCode = -1;
    int m_padded = 0;
    int m_dateRequired = 0;
    std::wstring m_defaultDateText;
    wchar_t m_editDateSeparator = 0;
    int m_saveKeyId = 0;
    int m_deleteKeyId = 0;
    int m_loseKeyId = 0;
    std::wstring m_value;
    std::wstring m_previousValue;
    std::vector<std::wstring> m_valueList;
    int m_changed = 0;
    int m_displayWidth = 0;
    std::wstring m_compositeText;
    double m_number = 0.0;
    xfFieldModel* m_source = nullptr;

    // Described-model state the model base does not keep: the qualifier texts, the parent (outermost)
    // format, the auto-enter state and the marks of service keywords 3002 and 3004. Built once with the
    // model; the field's reset leaves them.
    xfQualifierTexts m_qualifiers;
    xfBaseModel* m_parentModel = nullptr;
    int m_autoEnterState = 0;
    int m_serviceField3002 = 0;
    int m_serviceField3004 = 0;
};
