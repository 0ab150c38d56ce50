/*
 * Holds the process-wide session factory in an atomic pointer, so installing or removing one
 * cannot tear a concurrent load by xfCreateFormatSession.
 */
#include "xfFormatSessionLink.h"

#include <atomic>

namespace {
std::atomic<xfFormatSessionFactory> g_factory{nullptr};
} // namespace

void xfSetFormatSessionFactory(xfFormatSessionFactory factory) {
    g_factory.store(factory);
}

std::unique_ptr<xfFormatSessionLink> xfCreateFormatSession(std::wstring_view agentName) {
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // factory is removed in between.
    const xfFormatSessionFactory factory = g_factory.load();
    return factory != nullptr ? factory(agentName) : nullptr;
}
