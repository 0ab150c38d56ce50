#pragma once
// One field of a record format: the static description the display-file description gives (xfField)
// joined with the model base (keyword entries, display attributes, observers, geometry) and the field's
// own state: its value and texts, edit and date settings, command flags and the keys of document fields.
// The description reader builds one per field element; the subfile rows and cells work on copies.
#include "EditCodes.h"
#include "FieldAttributes.h"
#include "FieldCommands.h"
#include "FieldComposite.h"
#include "FieldValidation.h"
#include "xfBaseModel.h"
#include "xfDescribedModel.h"
#include "xfField.h"
#include "xfFieldColourSource.h"

#include <array>
#include <cstdint>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class xfFieldModel;
class xfFormatModel;
struct xfFormatHeader;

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
// The text without its leading white space.
[[nodiscard]] std::wstring_view xfTrimLeadingWhite(std::wstring_view text);
// Upper case for the texts of the display file and what users read of them (value lists, condition texts,
// headings): the ASCII and Latin-1 letters the host's code page carries.
[[nodiscard]] std::wstring xfUserUpper(std::wstring_view text);
// The shared reader of integers in description properties: leading white space, an optional sign, then
// digits; 0 when there are none. Values beyond the range of int stop at its ends.
[[nodiscard]] int xfReadDecimal(std::wstring_view text);
// An unsigned decimal as the C library's "%u" reads it (a "-" wraps around); none without digits, so the
// caller keeps what it had.
[[nodiscard]] std::optional<std::uint32_t> xfReadUnsigned(std::wstring_view text);
// What fields and record formats describe alike: the size and position (XFSIZX, XFSIZY, XFPOSX,
// XFPOSY) through the model's setters, the second placement (XDPOSX, XDPOSY) in the description, each
// within what a display file can hold (xfDescriptionLimits.h; `described` names the field or format in
// the trace), and the qualifier texts (XFC, XFL, XFU, XFG); absent properties change nothing.
void xfReadDescribedGeometry(xmlNodePtr element, xfBaseModel& model, xfDescriptionGeometry& description,
                             std::wstring_view described);
void xfReadQualifierTexts(xmlNodePtr element, xfQualifierTexts& qualifiers);

// Reads one ATTR element of the display-file description into a keyword entry, its parts split out:
// "XFATYP" is the keyword id (an element without it gives nullptr), "XFC", "XFL", "XFG", "XFU", "XFO",
// "XFF" the qualifiers and "XFS" the sequence, each only when present; the value text is the element's
// first child that is not blank text, when that is a text.
[[nodiscard]] std::unique_ptr<xfAttribute> xfReadAttributeElement(xmlNodePtr element);

class xfFieldModel : public xfDescribedModel<xfField> {
public:
    xfFieldModel();
    // A field with its name and data type (generated key fields, subfile columns).
    xfFieldModel(const std::wstring& name, wchar_t type);
    // The copy a subfile row or cell works on. It takes the description, the geometry, the display
    // attributes and cursor-keyword bits without their conditions, the number inside the outermost
    // format, the check codes without their conditions, the texts A, the owner, the parent and the date
    // and input settings, and points back to source; keyword entries, colours, edit settings, texts B,
    // composite texts, the value list and the value are not copied.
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

    // Geometry (xfDescribedModel): the model base's value when it is not 0, else the description's.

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
    // Whether FormatForDisplay edits the value by the edit code or edit word (a numeric field shown
    // without date conversion).
    [[nodiscard]] bool AppliesNumericEditing() const {
        return GetComponentKind() != 35 && GetDataType() == L'N' && !UsesDateConversion();
    }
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

    // Validation of the user's input (FieldValidation.cpp). Results: 1 valid, else the keyword id whose
    // rule refused the value (kKeywordRange, kKeywordComparison, kKeywordDateFormat).
    // The first rule that applies decides: the range (keyword 2115) and then the comparison (2032), both
    // only with `full` and while the edit-armed flag is set; then the date format (2197); then the date
    // conversion (2310) of a numeric date typed in the user's order (an empty value only when a date is
    // required).
    [[nodiscard]] int Validate(std::wstring_view value, bool full);
    // Whether a character keyed into the field, giving the text `after`, may still lead to a value the
    // field holds, as the host checks input while it is keyed: a numeric field takes digits, blanks,
    // signs and the separators of its numbers and dates, never a letter; a field whose value must be one
    // of its list (display flag MDT with a value list of several values) takes a character only while
    // the text stays the beginning of one of them. Other fields take any character.
    [[nodiscard]] bool CanTakeKeyed(wchar_t keyed, std::wstring_view after) const;
    // The message for a refused value: for kKeywordComparison, kKeywordRange and kKeywordDateFormat its
    // text replaces `out` and its message id is returned; other ids leave `out` and give 0. The edit-armed
    // flag is cleared in every case. The message names the field as the user sees it (`shownName`, its
    // label on the screen) when given, else by its name.
    int GetValidationMessage(int id, std::wstring& out, std::wstring_view shownName = {});
    // The range and comparison rules of one entry: 1 or the entry's keyword id.
    [[nodiscard]] int CheckKeyword2115(const xfAttribute& entry, std::wstring_view value);
    [[nodiscard]] int CheckKeyword2032(const xfAttribute& entry, std::wstring_view value);
    // The date of three digit texts: 1, or kKeywordDateFormat when it is no day of the calendar. Kinds 5
    // and 15 read the first text as the day of the year.
    [[nodiscard]] static int CheckDate(std::wstring_view day, std::wstring_view month, std::wstring_view year,
                                       int kind);
    // The steps of the two rules: 1 when the value passes, else 0. Numbers without a decimal point in the
    // entry carry the field's decimals unmarked ("1 100" with 2 decimals is 0.01 to 1.00).
    [[nodiscard]] int CheckNumericRange(const xfAttribute& entry, std::wstring_view value);
    [[nodiscard]] int CheckTextRange(const xfAttribute& entry, std::wstring_view value) const;
    [[nodiscard]] int CheckNumericComparison(const xfAttribute& entry, std::wstring_view value,
                                             std::wstring_view op);
    [[nodiscard]] int CheckTextComparison(const xfAttribute& entry, std::wstring_view value,
                                          std::wstring_view op) const;
    // Set by the controls when the user has typed the value; it arms the range and comparison rules.
    void SetEditArmed(bool armed) { m_editArmed = armed ? 1 : 0; }
    [[nodiscard]] bool IsEditArmed() const { return m_editArmed != 0; }

    // Condition texts ("= 'A'", "NOT BETWEEN 1 AND 9", "LIKE 'A%'", "IN ('A','B')"), tested against the
    // shown text (FieldValidation.cpp). A list is true when it is empty or one of its texts holds.
    [[nodiscard]] bool EvaluateConditions(std::span<const std::wstring> list);
    // One text: true when empty; a text without an operator is false (true under "NOT").
    [[nodiscard]] bool EvaluateCondition(std::wstring_view text);
    // The steps: a comparison by its operator code (xfConditionOperator), its operand, the bounds of
    // BETWEEN, LIKE, IN and the items between the parentheses of IN.
    [[nodiscard]] bool EvaluateComparison(std::wstring_view text, int code);
    bool ExtractOperand(std::wstring_view text, std::wstring& out, int code) const;
    [[nodiscard]] bool EvaluateBetween(std::wstring_view text);
    bool SplitBetweenBounds(std::wstring_view text, std::wstring& low, std::wstring& high) const;
    [[nodiscard]] bool EvaluateLike(std::wstring_view text);
    [[nodiscard]] bool EvaluateInList(std::wstring_view text);
    static std::size_t SplitParenthesisList(std::wstring_view text, std::vector<std::wstring>& list);

    // Display attributes and visibility (FieldAttributes.cpp). Conditions hold when empty or true for the
    // indicators given; "Now" uses the owner format's.
    // The highlights in force: kHighlightBlink, ...ColumnSeparators, ...HighIntensity, ...Reverse,
    // ...Underline.
    [[nodiscard]] int GetActiveHighlights(const xfConditionIndicators& indicators) const;
    // The drawing index of a highlight mask (0 to 14); 0 for a mask with column separators or unknown bits.
    [[nodiscard]] static int FlagToIndex(int mask);
    // The colour (0x00BBGGRR) of the last colour keyword in force in the order BLU, GRN, PNK, RED, TRQ,
    // YLW; 0 when none is.
    [[nodiscard]] int GetConditionColour(const xfConditionIndicators& indicators) const;
    [[nodiscard]] bool IsNonDisplay(const xfConditionIndicators& indicators) const;
    // Without an owner: the ND flag alone.
    [[nodiscard]] bool IsNonDisplayNow() const;
    [[nodiscard]] bool IsDAttributeOn(const xfConditionIndicators& indicators) const;
    [[nodiscard]] bool IsDAttributeOnNow() const;
    // The controls' name for the "D" display test: 0 when it fails (IsDAttributeSatisfied), else 1.
    [[nodiscard]] int IsNotDAttribute() const { return IsDAttributeSatisfied() ? 1 : 0; }
    // Whether the record format that holds the field is displayed (the control factory tells it).
    void SetFormatDisplayed(int displayed) { m_formatDisplayed = displayed; }
    [[nodiscard]] int IsFormatDisplayed() const { return m_formatDisplayed; }
    // A box line the view stretches across its whole width (a frame field; the control factory sets it).
    void SetFullWidthLine(int line) { m_fullWidthLine = line; }
    [[nodiscard]] int IsFullWidthLine() const { return m_fullWidthLine; }
    // Whether the field has a text to show: always for a field the description hides (its value stands
    // for something), else when a text A holds, unless ND is in force or the "D" condition does not hold.
    [[nodiscard]] bool HasShownText() const;
    // Displayed: the flag SetDisplayed gave, unless keyword 2184 is set, no text A holds, or (for a field
    // in a format) ND is in force or the "D" condition is empty or does not hold. The "D" attribute of a
    // field is its display condition: the field shows while it holds. The flag itself is left as it is,
    // so a field hidden by an indicator comes back when the indicator changes.
    [[nodiscard]] int IsDisplayed() override;
    // Displayed but for ND in force: a non-display field that takes what is typed and shows none of it.
    [[nodiscard]] bool IsShownButNonDisplay();
    // Protected (and stored): PR in force; else, for an input field, the protection the master format
    // puts on the other formats; else a value list of one entry, which leaves nothing to choose.
    [[nodiscard]] int IsProtected() override;
    // The cursor level (and stored): the base's, or kCursorHostPosition when the owner is the current
    // format and the cursor position its keyword 2034 names lies on the field.
    int EvaluateKeywords2052() override;
    // Stores the flag and tells the attached control (an xfShowMessage with kShowCodeDisplayed and the
    // flag).
    void SetDisplayed(int displayed) override;

    // Function-key legends and catalogue commands (FieldCommands.cpp).
    // Replaces a legend ("F3=Esci F12=Ritorno") by one key field per key, added to `format`: named
    // "FKEYVAR_" and the legend's name, kind 803, the key's part of the legend as value, the action
    // entry 801, the legend's ND and D entries when it has them, 101 and the generated mark 810. The
    // legend becomes hidden; true when it was split. A legend that does not parse, or whose keys cannot
    // all be told apart, stays whole and displayed.
    bool SplitKeyLegend(xfFormatModel& format);
    // Removes the first "ENTER", or without one the first "INVIO" (in any case), then the leading white
    // space.
    static void RemoveEnterKeyName(std::wstring& text);
    // The position of the next key token at or after `start` ("F" or "CMD" and a number 1 to 24, or such
    // a number alone), or -1; `prefix` becomes the token's prefix length (1, 3, or 0 for bare digits).
    // Mode 1 skips "F" tokens, mode 2 "CMD" tokens.
    [[nodiscard]] static int ParseCommandKey(std::wstring_view text, int start, int& prefix, int mode);
    // Whether the command applies to the field: its display-file library and list admit the root's, and
    // a parameter entry whose length, decimals and type fit the field (and its field flag, when
    // `fieldFlagRequired`) has a name pattern that matches the field's name. The first argument is unused.
    [[nodiscard]] bool IsCommandApplicable(int unused, const xfCommandRule& command, bool fieldFlagRequired);
    // The same; `use` becomes the field flag of the matching entry (0 when none matches).
    bool FindCommandParameter(int unused, const xfCommandRule& command, int& use, bool fieldFlagRequired);
    // True when the catalogue knows the command key exactly.
    [[nodiscard]] static bool IsInEnvironmentList(std::wstring_view text);
    // The four command flags from the catalogue's categories "1", "2", "5" and "3" (flags 1, 4, 2, 3).
    void UpdateCommonActionFlags();
    // Flag 1 to 4; -1 until computed.
    [[nodiscard]] int GetCommandFlag(int n) const {
        return n >= 1 && n <= 4 ? m_commandFlags[static_cast<std::size_t>(n - 1)] : -1;
    }
    // False for the kinds that never offer commands (38, 40, 41, 50, 52, 803, 804, 806).
    [[nodiscard]] bool AllowsCommands() const;
    // The server's date, time, user or system name of `header` when the field stands for one (keyword
    // 2036, 2163, 2165 or 2161, the first of them the field has); null otherwise.
    [[nodiscard]] const std::wstring* GetServerValue(const xfFormatHeader& header) const;
    // Fills the parameter values of `command` this field supplies: for each entry not yet `taken` whose
    // rules the field meets and one of whose name patterns matches, the field's shown text (for a
    // required entry an empty one replaced by the server date, time, user or system name its keyword
    // 2036, 2163, 2165 or 2161 asks for; still empty, or "0" on a numeric field, is skipped). `taken` and
    // `values` are sized to the entries. True when one was filled.
    bool CollectCommandValues(const xfCommandRule& command, std::vector<int>& taken,
                              std::vector<std::wstring>& values);
    // The same with the shown text given: a record that keeps its values only asks its column with the
    // value it holds.
    bool CollectCommandValues(const xfCommandRule& command, std::vector<int>& taken, std::vector<std::wstring>& values,
                              const std::wstring& shown);
    // Splits a field-assignment text "#name" (into `whole`) or "[Fnn:][format.]field=value".
    static void ParseEditSpec(std::wstring_view text, std::wstring& whole, std::wstring& format,
                              std::wstring& field, std::wstring& value, int& key);
    // Sets to `state` the owner format's indicators named by the field's keyword-2016 entries, then by
    // the format's first one; an R part that is no indicator 01 to 99 sets nothing.
    void ApplyKeywordEntries(xfFormatModel* format, int state);

    // Composite texts, code lists and ordering (FieldComposite.cpp).
    // The heading built from the parts of other fields keyword 2190 names, else the first fallback text
    // (keyword 2176) that holds; upper case, without leading blanks. Also kept as the composite text.
    const std::wstring& BuildCompositeText();
    // With keyword-2179 entries the words of the fields they name (BuildKeywordText), else
    // BuildCompositeText.
    [[nodiscard]] std::wstring GetKeywordText();
    void BuildKeywordText(std::wstring& out, const std::vector<xfAttribute*>& entries);
    // The length of the longest blank-separated word of GetKeywordText.
    [[nodiscard]] int GetLongestKeywordWord();
    // Code lists in the shown value ("#AAAA;#BBBB;...", each code of five characters, and "#AAAA:value:
    // text;" parts): the codes, with their ";" separators.
    void CollectCodes(std::wstring& out);
    // The value and text of the part tagged `tag`; false when the tag is not followed by ":" where it
    // must be.
    bool FindTaggedPart(std::wstring_view tag, std::wstring& text, std::wstring& value);
    // The description of `code`, or of every code ("\r\n" between them, `longest` the longest one);
    // returns the number of codes plus one.
    int BuildCodeDescription(std::wstring_view code, std::wstring& text, std::wstring& longest);
    // The value and text of an untagged "text:value:text;" shown value; false without ":".
    bool SplitValueParts(std::wstring& text, std::wstring& value);
    // One item of an icon strip, "#CODE:text:action;" in the shown value: what a click on it runs (its
    // action, the code itself when the item names none) and its tip (its text part, else the owner
    // format's image text of the code, else nothing).
    void GetGraphItemCommand(std::wstring_view code, std::wstring& command);
    void GetGraphItemTip(std::wstring_view code, std::wstring& tip);
    // The order of two fields for a grid sort: -1, 0 or 1. Fields of different types (or a missing one)
    // are equal; dates compare by year, month and day, numbers by value, other texts by code unit.
    [[nodiscard]] static int CompareValues(xfFieldModel* a, xfFieldModel* b);
    // What CompareValues reads of one field, taken once: a sort of many rows prepares each field's key
    // and compares keys, with the same answers as CompareValues on the fields.
    struct SortKey {
        wchar_t dataType = 0;
        bool hasDateFormat = false;
        std::wstring dateFormatKey; // with a date format: the text in date order
        int sourceDateCode = 0;
        double number = 0;
        std::wstring shownText;
        std::wstring dateDigitsKey; // with a date code: the digits in date order
    };
    [[nodiscard]] static SortKey MakeSortKey(xfFieldModel& field);
    [[nodiscard]] static int CompareSortKeys(const SortKey& a, const SortKey& b);
    [[nodiscard]] const std::wstring& GetPreviousValue() const { return m_previousValue; }
    // A subfile row that kept only its values hands them to the field model it makes: the value (the
    // number follows), the value before the first change, the change mark and the host's attribute text.
    void RestoreRowValue(std::wstring value, std::wstring previous, bool changed, std::wstring mAttribute) {
        StoreValue(std::move(value));
        m_previousValue = std::move(previous);
        m_changed = changed ? 1 : 0;
        m_mAttribute = std::move(mAttribute);
    }
    // What the controls keep on the model for the saved screen values: the selected state of a choice
    // (the check boxes of a kind-44 group) and the second text of a kind-47 control.
    [[nodiscard]] int GetSelectedFlag() const { return m_selected; }
    void SetSelectedFlag(int selected) { m_selected = selected; }
    [[nodiscard]] const std::wstring& GetSecondaryText() const { return Cold().secondaryText; }
    void SetSecondaryText(std::wstring text);
    [[nodiscard]] bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    [[nodiscard]] const std::vector<std::wstring>& GetValueList() const { return Cold().valueList; }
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

    [[nodiscard]] const xfQualifierTexts& GetQualifierTexts() const { return Cold().qualifiers; }
    void SetQualifierTexts(xfQualifierTexts texts);
    void SetMAttribute(std::wstring text) { m_mAttribute = std::move(text); }
    [[nodiscard]] const std::wstring& GetMAttribute() const { return m_mAttribute; }
    // The local file of the field's object once it has arrived from the host (a grid cell's picture).
    void SetObjectFile(std::wstring path) { m_objectFile = std::move(path); }
    [[nodiscard]] const std::wstring& GetObjectFile() const { return m_objectFile; }

    // Check codes.
    [[nodiscard]] int GetCheckCodes() const { return m_checkCodes; }
    [[nodiscard]] const std::wstring& GetCheckCodeCondition(xfCheckCode c) const;
    // Texts that stand in for the value (keywords 101 and 110) and the fallback composite texts (2176).
    [[nodiscard]] const std::vector<xfConditionedText>& GetTextsA() const { return Cold().textsA; }
    [[nodiscard]] const std::vector<xfConditionedText>& GetTextsB() const { return Cold().textsB; }
    [[nodiscard]] const std::vector<xfConditionedText>& GetCompositeFallbacks() const {
        return Cold().compositeFallbacks;
    }
    [[nodiscard]] const std::wstring& GetCompositeText() const { return Cold().compositeText; }

    // Edit settings. The edit code (keyword 2046) is emptied for the installation-defined codes 5 to 9; a
    // numeric field's edit word (keyword 2048) is kept without its quotes and with the user's separators.
    // On a numeric field either gives the display width and size X: the width of the widest edited value,
    // unless a display width was already given.
    [[nodiscard]] const std::wstring& GetEditCode() const { return Cold().editCode; }
    [[nodiscard]] const std::wstring& GetEditWord() const { return Cold().editWord; }
    [[nodiscard]] const std::wstring& GetKeyword2047Text() const { return Cold().keyword2047; }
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
    [[nodiscard]] const std::wstring& GetDefaultDateText() const { return Cold().defaultDateText; }
    void SetDefaultDateText(std::wstring text);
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
    // The indicator condition of the field's keyword-3002 (list 0) or keyword-3004 (list 1) entry.
    [[nodiscard]] const std::wstring& GetWorkListCondition(int list) const {
        return m_workListConditions[list == 0 ? 0 : 1];
    }
    // A field of a work list needs the user's attention while it is displayed and its entry's condition
    // is empty or does not hold.
    [[nodiscard]] bool NeedsAttention(int list);
    [[nodiscard]] int GetAutoEnterState() const { return m_autoEnterState; }
    [[nodiscard]] int GetReferencedValueFlag() const { return m_referencedValue; }

private:
    // IsDisplayed, the ND attribute counted or not.
    int DisplayedUnless(bool nonDisplay);
    // The format that holds the field, when it implements the field-owner side; otherwise none.
    [[nodiscard]] xfFieldOwner* GetFieldOwner() const;
    // The owner when it is a record format model; otherwise none.
    [[nodiscard]] xfFormatModel* GetOwnerFormat() const;
    // What the condition texts compare: the shown text, or for a numeric date field whose dates are
    // converted the year, month and day digits of the value and of each operand.
    [[nodiscard]] bool ComparesConditionDates() const;
    [[nodiscard]] std::wstring ConditionValue();
    [[nodiscard]] std::wstring ConditionOperand(std::wstring_view operand) const;
    // -1, 0 or 1: numbers for a numeric field, else the texts in code-unit order.
    [[nodiscard]] int CompareConditionTexts(std::wstring_view value, std::wstring_view operand) const;
    // The value of the user's input as the range and comparison rules read it.
    [[nodiscard]] xfDecimal ReadInputNumber(std::wstring_view value, bool trailingMinus);
    void ReadProperties(xmlNodePtr element);
    void AddConditionedText(std::vector<xfConditionedText>& list, const xfAttribute& entry, bool textA);
    void ApplyDimensions(const xfAttribute& entry);
    void ApplyEditCode(const xfAttribute& entry);
    void ApplyEditWord(const xfAttribute& entry);
    // Sets the value text without the steps of SetValue; the number of a numeric field follows.
    void StoreValue(std::wstring text);
    void ApplySettingsField(const std::wstring& before, bool differs);
    [[nodiscard]] bool UsesDateConversion() const;
    bool ApplyServiceKeyword(const xfAttribute& entry);

    int m_checkCodes = 0;
    // Made on the first condition a check code gives.
    std::unique_ptr<std::array<std::wstring, kCheckCodeConditionCount>> m_checkCodeConditions;
    // What most fields leave empty, and what the copies a subfile row makes of a field would otherwise each
    // carry empty: kept apart, made on the first write, and shared by the copies of a field (the texts A and
    // the default date a copy takes) until one of them writes.
    struct ColdState {
        std::wstring editCode;
        std::wstring keyword2047; // kept for the field controls
        std::wstring editWord;
        std::vector<xfConditionedText> textsA;
        std::vector<xfConditionedText> textsB;
        std::vector<xfConditionedText> compositeFallbacks;
        std::wstring defaultDateText;
        std::wstring secondaryText;
        std::vector<std::wstring> valueList;
        std::wstring compositeText;
        xfQualifierTexts qualifiers;
    };
    // The field's cold state, or an empty one while it has none.
    [[nodiscard]] const ColdState& Cold() const;
    // The cold state this field alone holds, made or taken apart from the copies first.
    [[nodiscard]] ColdState& WritableCold();
    // What a copy of this field starts with: none, or the part of the cold state a copy takes, made on the
    // first copy and shared by every later one until this field writes its own.
    [[nodiscard]] std::shared_ptr<ColdState> ColdStateForCopy() const;
    std::shared_ptr<ColdState> m_cold;
    std::wstring m_mAttribute; // the host's attribute text for this one field
    std::wstring m_objectFile;
    mutable std::shared_ptr<ColdState> m_coldForCopies;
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
    wchar_t m_editDateSeparator = 0;
    int m_saveKeyId = 0;
    int m_deleteKeyId = 0;
    int m_loseKeyId = 0;
    std::wstring m_value;
    int m_selected = 0;
    std::wstring m_previousValue;
    int m_changed = 0;
    int m_displayWidth = 0;
    double m_number = 0.0;
    xfFieldModel* m_source = nullptr;

    // Described-model state the model base does not keep: the qualifier texts, the parent (outermost)
    // format, the auto-enter state and the marks of service keywords 3002 and 3004. Built once with the
    // model; the field's reset leaves them.
    xfBaseModel* m_parentModel = nullptr;
    int m_autoEnterState = 0;
    int m_serviceField3002 = 0;
    int m_serviceField3004 = 0;
    std::wstring m_workListConditions[2];
    int m_formatDisplayed = 0;
    int m_fullWidthLine = 0;
};
