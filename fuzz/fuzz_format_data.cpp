// An answer of the host read by the response reader and its format data decoded into a screen: a
// header with a message field, an error-message field and a document field, a subfile control record and
// its subfile record with a document column. Documents may only land in the temporary folder, and the
// subfile never grows beyond a 5250 subfile's records.
#include "kvFuzzScratch.h"
#include "xfFileHelpers.h"
#include "xfKestrav400Response.h"
#include "xfSubfileModel.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfXml.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Decodes an answer into a small screen built for that input, then checks what the decode left in
// memory and on disk. The response reader splits the answer into format elements, and each is
// decoded into the format it names. Afterwards the subfile's row count and record numbers are
// checked, and the document fields are followed to their files. Documents in the temporary folder
// are deleted, and the folder above it is searched for stray files. This helper gives the fields a
// common type and length, so the component kind is what sets them apart.
std::unique_ptr<xfFieldModel> Field(const wchar_t* name, int kind) {
    auto field = std::make_unique<xfFieldModel>(name, L'A');
    field->SetComponentKind(kind);
    field->SetLength(20);
    return field;
}

// Built anew for each input, so rows and values do not carry over. The master format owns the
// records, and the subfile pointer only borrows one of them, so it is valid no longer than the
// master.
struct Screen {
    Screen() {
        master.SetName(L"CUSTDSPF");
        auto head = std::make_unique<xfFormatModel>();
        head->SetName(L"KVHEAD");
        head->AddFieldModel(Field(L"TITLE", 2));
        head->AddFieldModel(Field(L"ICON", 35));
        head->AddFieldModel(Field(L"MSG", 806));
        head->AddFieldModel(Field(L"DOC", kFieldKindLargeObject));
        auto choice = Field(L"CHOICE", 5);
        choice->AddAttribute(std::make_unique<xfAttribute>(2169, L"R('A' 'B' ' ');"));
        choice->AddAttribute(std::make_unique<xfAttribute>(2037, L"R('B');"));
        head->AddFieldModel(std::move(choice));
        auto error = Field(L"ERR", 2);
        error->AddAttribute(std::make_unique<xfAttribute>(2052, L"T(31);R(Errore);"));
        error->AddAttribute(std::make_unique<xfAttribute>(2053, L"T(32);"));
        head->AddFieldModel(std::move(error));
        auto keys = Field(L"KEYS", 2);
        keys->AddAttribute(std::make_unique<xfAttribute>(2182, L"R(Y);"));
        head->AddFieldModel(std::move(keys));
        master.AddFormatModel(std::move(head));

        auto control = std::make_unique<xfFormatModel>();
        control->SetName(L"KVLISTCTL");
        control->SetRecordType(kRecordTypeSubfileControl);
        control->AddAttribute(std::make_unique<xfAttribute>(2145, L"T(33);R(Nessun dato);"));
        control->AddAttribute(std::make_unique<xfAttribute>(2146, L"T(34);"));
        control->AddFieldModel(Field(L"POS", 2));
        master.AddFormatModel(std::move(control));

        auto list = std::make_unique<xfSubfileModel>();
        list->SetName(L"KVLIST");
        list->SetRecordType(kRecordTypeSubfile);
        list->AddFieldModel(Field(L"OPT", 2));
        list->AddFieldModel(Field(L"DESC", 2));
        list->AddFieldModel(Field(L"ICON", 35));
        list->AddFieldModel(Field(L"ATT", kFieldKindLargeObject));
        // Taken before the move, which leaves the unique pointer empty.
        subfile = list.get();
        master.AddFormatModel(std::move(list));
        // The column map has to follow the last added field, or it would not cover all the
        // columns.
        subfile->RebuildColumnMap();
        // These names must match the ones given to the records above.
        master.GetActiveFormats() = {L"KVHEAD", L"KVLISTCTL", L"KVLIST"};
    }
    xfFormatModel master;
    xfSubfileModel* subfile = nullptr;
};

// A document written by a decode lies in the temporary folder itself: it is removed again, and the folder
// that holds the temporary folder never receives a file.
void CheckDocument(xfFieldModel* field, const std::filesystem::path& temp) {
    if (field == nullptr || field->GetValue().empty()) {
        return;
    }
    // Only a file directly in the temporary folder is deleted. A value such as temp/../x has the
    // parent temp/.., which differs from temp, so that file stays for the later search to find.
    const std::filesystem::path path = xfToPath(field->GetValue());
    if (path.parent_path() == temp) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    field->SetValue(L"", false);
}

// The folder above the temporary one may hold directories only, so a single plain file there is a
// trap. The search does not go down into subfolders, and if the folder cannot be opened the loop
// has nothing to visit.
void CheckNothingEscaped(const std::filesystem::path& temp) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp.parent_path(), ec)) {
        if (!entry.is_directory()) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kvfuzz::ScratchFolder();
    static const std::filesystem::path temp = xfGetProcessTempFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Screen screen;
    xfKestrav400Response response;
    response.LoadBuffer(bytes);
    // An answer without a formats node gives a null start, so the loop is skipped and the checks
    // below run on the untouched screen.
    for (xmlNodePtr e = response.GetFormatsNode() != nullptr ? response.GetFormatsNode()->children : nullptr;
         e != nullptr; e = e->next) {
        if (e->type != XML_ELEMENT_NODE) {
            continue;
        }
        // The O attribute wins over the element's own name, so an element called KVLIST and one of
        // another name with O set to KVLIST reach the same format.
        const std::wstring name =
            xfXmlGetPropW(e, "O").value_or(xfFromUtf8(reinterpret_cast<const char*>(e->name)));
        xfFormatModel* format = screen.master.FindFormat(name);
        // An unknown name falls back to the master format, so the decoder still runs on that
        // element and gets a valid target.
        const long handled = response.DecodeFormatData(e, format != nullptr ? format : &screen.master);
        if (handled < 0) {
            __builtin_trap();
        }
    }
    if (screen.subfile->GetAllRows().GetCount() > 9999) {
        __builtin_trap();
    }
    for (xfSubfileRow* row : screen.subfile->GetAllRows()) {
        // The row count alone would let through a single row numbered 0 or 10000, so each number
        // is checked too.
        if (row->GetRecordNumber() < 1 || row->GetRecordNumber() > 9999) {
            __builtin_trap();
        }
        CheckDocument(row->FindField(L"ATT"), temp);
    }
    // KVHEAD is looked up without a null test because the screen's constructor adds it; a new name
    // there has to be repeated here.
    CheckDocument(screen.master.FindFormat(L"KVHEAD")->FindField(L"DOC", false), temp);
    CheckNothingEscaped(temp);
    return 0;
}
