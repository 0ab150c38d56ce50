#pragma once
// The process-wide guard of the XML library: the first instance initialises
// it (and shuts every door to outside entities), the last one cleans it up.

// Initialises the library once for the process; every parse calls it.
void xfXmlInitLibrary();

class ZXMLParser {
public:
    ZXMLParser();
    ~ZXMLParser();
    ZXMLParser(const ZXMLParser&) = delete;
    ZXMLParser& operator=(const ZXMLParser&) = delete;

    [[nodiscard]] static int InstanceCount();
};
