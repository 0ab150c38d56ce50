// The attachments dialog's ways of attaching what the host printed or a scanner acquired.
#include "xfRlkm02Dialog.h"

#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfPrintBoxSelectDialog.h"
#include "xfScannerLayer.h"
#include "xfTempNames.h"
#include "xfTrace.h"
#include "xfTwainDlg.h"
#include "za400EnvironmentControl.h"

#include <QLineEdit>

#include <filesystem>

namespace fs = std::filesystem;

void xfRlkm02Dialog::OnSpool() {
    xfPrintBoxSelectDialog box(this);
    box.SetJob(&m_job);
    box.SetFormat(m_model.get());
    if (box.exec() != QDialog::Accepted) {
        return;
    }
    xfPrintBoxSelectDialogGrid& grid = box.GetGrid();
    const std::vector<int> rows = grid.GetSelectedRows();
    if (rows.empty() || rows[0] < 1 || static_cast<std::size_t>(rows[0]) > grid.GetFiles().GetSize()) {
        return;
    }
    xfPrintBox* file = grid.GetFiles().GetAt(static_cast<std::size_t>(rows[0] - 1));
    if (file->m_localFile.empty()) {
        std::wstring link = file->GetPreferredLink();
        if (grid.OpenLink(link, file, 0) == 0 || file->m_localFile.empty()) {
            return;
        }
    }
    if (QLineEdit* shown = Edit(kFileToArchiveEdit)) {
        shown->setText(QString::fromStdWString(file->m_localFile));
    }
    if (AttachFile(file->m_localFile)) {
        Enable(kEditButton, true);
    }
}

void xfRlkm02Dialog::OnScan() {
    // The scanner layer stands for the scanner component: without it there is nothing to scan with.
    std::unique_ptr<xfScannerLayer> layer = xfCreateScannerLayer();
    if (layer == nullptr || !layer->Initialise()) {
        xfTrace(L"xfRlkm02Dialog: no scanner layer");
        return;
    }
    // The scan folder is named after the process's temporary folder, inside the objects cache; the
    // target takes the temporary name's title.
    const fs::path temporary = xfGetTempFileName(L"@XF");
    if (temporary.empty()) {
        return;
    }
    const fs::path folderName = temporary.parent_path().filename();
    const fs::path title = temporary.stem();
    std::error_code ec;
    fs::remove(temporary, ec);
    const std::wstring cache = xfGetEnvironment()->GetObjectsCacheDirectory();
    if (folderName.empty() || cache.empty()) {
        return;
    }
    const fs::path scanFolder = xfToPath(cache) / folderName;
    if (fs::exists(scanFolder, ec)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(scanFolder, ec)) {
            fs::remove_all(entry.path(), ec);
        }
    } else {
        fs::create_directories(scanFolder, ec);
    }
    const std::wstring target = xfFromPath(scanFolder / title);
    {
        xfTwainDlg scanner(this);
        scanner.SetScannerLayer(std::move(layer));
        scanner.SetTargetFile(target);
        if (scanner.exec() == QDialog::Accepted && scanner.GetPageCount() > 0) {
            if (QLineEdit* shown = Edit(kFileToArchiveEdit)) {
                shown->setText(QString::fromStdWString(target));
            }
            if (AttachFile(target + L".TIF")) {
                Enable(kEditButton, true);
            }
        }
    }
    // The acquired pages live on in the attachment's local copy only.
    fs::remove_all(scanFolder, ec);
}
