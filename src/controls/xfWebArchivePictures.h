#pragma once
// The pictures of a web archive that its page may decode. The page asks for its pictures one by one as it
// lays itself out; each picture part is charged its decoded size, read from its header, against one
// budget for the whole document, and a part the budget cannot hold is not decoded: the page shows it as a
// missing picture and shows the rest. A part asked for again (by another name, or by a second page load)
// answers as it did the first time, and costs nothing more. Free of the user-interface toolkit, so that
// it can be fuzzed with the archive reader.
#include "xfPictureBudget.h"
#include "xfWebArchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class xfWebArchivePictures {
public:
    enum class Verdict {
        Decode,     // charged: decode it
        OverBudget, // what is left of the budget cannot hold it
        Unsized     // its header is of no kind read here: decoded only once the decoder has told its size
    };

    // The pictures of that archive, within a budget of that many decoded bytes. The archive must outlive
    // this object and keep its parts.
    xfWebArchivePictures(const xfWebArchive& archive, std::uint64_t budgetBytes);

    // The verdict for the part of that index (OverBudget for an index outside the archive).
    [[nodiscard]] Verdict Admit(std::size_t part);
    // An Unsized part once the decoder has read its header: charged and Decode when it fits, else
    // OverBudget; a part already decided keeps its verdict.
    [[nodiscard]] Verdict AdmitSize(std::size_t part, const xfPictureSize& size);
    // The size a part was charged for; empty before it is charged.
    [[nodiscard]] xfPictureSize GetChargedSize(std::size_t part) const;
    [[nodiscard]] std::uint64_t GetUsedBytes() const { return m_budget.GetUsedBytes(); }
    [[nodiscard]] std::uint64_t GetLimitBytes() const { return m_budget.GetLimitBytes(); }

private:
    struct Decision {
        bool decided = false;
        Verdict verdict = Verdict::Unsized;
        xfPictureSize size{0, 0, 0};
    };
    Verdict Charge(Decision& decision, const xfPictureSize& size);

    const xfWebArchive* m_archive;
    xfPictureBudget m_budget;
    std::vector<Decision> m_decisions;
};
