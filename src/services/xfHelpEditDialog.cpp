#include "xfHelpEditDialog.h"

namespace {

xfHelpEditDialog::Runner& TheRunner() {
    static xfHelpEditDialog::Runner runner;
    return runner;
}

} // namespace

xfHelpEditDialog::xfHelpEditDialog(QWidget* parent) : xfBaseDialog(kTemplateId, parent) {
    setModal(true);
}

xfHelpEditDialog::~xfHelpEditDialog() = default;

void xfHelpEditDialog::SetKey(const xfCustomKeys& key) {
    m_key = key;
}

void xfHelpEditDialog::SetDescriptor(const xfKVHDC& descriptor) {
    m_descriptor.Copy(descriptor);
}

int xfHelpEditDialog::DoModal() {
    if (TheRunner()) {
        return TheRunner()(*this);
    }
    return exec();
}

void xfHelpEditDialog::SetRunner(Runner runner) {
    TheRunner() = std::move(runner);
}

bool xfHelpEditDialog::SendToHelpAgent(const xfKVHDC& descriptor) {
    return xfEditorHelpDocumentSender(m_model).SendToHelpAgent(descriptor);
}
