#include "ZXMLParser.h"

#include <atomic>
#include <libxml/parser.h>

namespace {
std::atomic<int> g_instances{0};
} // namespace

ZXMLParser::ZXMLParser() {
    xfXmlInitLibrary();
    ++g_instances;
}

ZXMLParser::~ZXMLParser() {
    // The library stays initialised for the rest of the process: documents
    // parsed through the helpers may outlive the last guard, and cleaning up
    // under them would pull their memory away.
    --g_instances;
}

int ZXMLParser::InstanceCount() { return g_instances.load(); }
