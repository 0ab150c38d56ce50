#pragma once
// What a page of the host (a help page, a document field's web archive) may show besides its own text: only
// the parts that came with it in the host's answer. A picture or style sheet the page names is looked up
// among those parts by the name as written and by that name resolved against the page's own place; a name
// that matches no part gets nothing. Nothing here reads a file or reaches the network, whatever the name
// says ("file:///dev/zero", "/home/user/picture.png", "http://..."): the names are only compared.
// No Qt here: the fuzz build resolves the names without the user interface.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A name longer than this is no name the page's parts carry: it is never looked up.
inline constexpr std::size_t kHostReferenceMaxLength = 8192;

// The bytes of the part of the host's answer that a name stands for; nullptr when the answer holds none.
using xfHostPartFinder = std::function<const std::string*(std::string_view name)>;

// The reference resolved against an absolute base as a browser resolves it: "img/a.png" against
// "http://h/p/page.htm" is "http://h/p/img/a.png", "../a.png" is "http://h/a.png", an absolute reference
// is itself with its dot segments removed. Empty when the base has no scheme, or either text is longer than
// kHostReferenceMaxLength.
[[nodiscard]] std::string xfResolveHostReference(std::string_view base, std::string_view reference);

// The names a reference is looked up by, in order and without repeats: the reference as written, then, for
// a reference without a scheme, the reference resolved against the base. None for an empty reference or
// one longer than kHostReferenceMaxLength.
[[nodiscard]] std::vector<std::string> xfHostReferenceNames(std::string_view reference,
                                                            std::string_view base);

// The bytes of the part that the reference names, looked up by its names in order; nullptr when no part
// answers, or without a finder (a page that came alone).
[[nodiscard]] const std::string* xfFindHostPagePart(std::string_view reference, std::string_view base,
                                                    const xfHostPartFinder& find);
