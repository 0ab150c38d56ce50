/*
 * Decides which picture parts of an archive may be decoded within one byte budget. Admit reads a
 * part's size from its header and charges it; after an Unsized answer the caller brings the size
 * the decoder found to AdmitSize. Both charge through Charge, which stores the verdict in the
 * part's slot of m_decisions, so a repeated question is answered from there.
 */
#include "xfWebArchivePictures.h"

xfWebArchivePictures::xfWebArchivePictures(const xfWebArchive& archive, std::uint64_t budgetBytes)
    : m_archive(&archive), m_budget(budgetBytes), m_decisions(archive.parts.size()) {}

xfWebArchivePictures::Verdict xfWebArchivePictures::Charge(Decision& decision, const xfPictureSize& size) {
    decision.decided = true;
    if (m_budget.Take(xfDecodedPictureBytes(size))) {
        decision.verdict = Verdict::Decode;
        decision.size = size;
    } else {
        decision.verdict = Verdict::OverBudget;
    }
    return decision.verdict;
}

xfWebArchivePictures::Verdict xfWebArchivePictures::Admit(std::size_t part) {
    if (part >= m_decisions.size() || part >= m_archive->parts.size()) {
        return Verdict::OverBudget;
    }
    Decision& decision = m_decisions[part];
    if (decision.decided) {
        return decision.verdict;
    }
    const std::optional<xfPictureSize> size = xfReadPictureHeaderSize(m_archive->parts[part].body);
    if (!size) {
        // The slot stays undecided, so AdmitSize can still charge this part later.
        return Verdict::Unsized;
    }
    return Charge(decision, *size);
}

xfWebArchivePictures::Verdict xfWebArchivePictures::AdmitSize(std::size_t part, const xfPictureSize& size) {
    if (part >= m_decisions.size()) {
        return Verdict::OverBudget;
    }
    Decision& decision = m_decisions[part];
    if (decision.decided) {
        return decision.verdict;
    }
    // Refused for good without touching the budget: a later call with a real size still gets
    // OverBudget.
    if (size.width == 0 || size.height == 0) {
        decision.decided = true;
        decision.verdict = Verdict::OverBudget;
        return decision.verdict;
    }
    return Charge(decision, size);
}

xfPictureSize xfWebArchivePictures::GetChargedSize(std::size_t part) const {
    if (part >= m_decisions.size() || m_decisions[part].verdict != Verdict::Decode) {
        return {0, 0, 0};
    }
    return m_decisions[part].size;
}
