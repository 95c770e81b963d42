// The SCL reader against expat with namespace processing: on every ASCII input without a document
// type both accept or both refuse, whole and with IEDs cut out and parsed one by one, and the pull
// reader read as a consumer reads it.
#include "FuzzSupport.h"

#include "tests/scl/ExpatVerdict.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!xmlverdict::Comparable(bytes))
        return 0;
    const std::filesystem::path file = fuzzsupport::Scratch() / "wellformed.xml";
    fuzzsupport::WriteFile(file, bytes);
    const bool expat = xmlverdict::ExpatAccepts(bytes);
    for (const bool streamed : {false, true}) {
        if (xmlverdict::ReaderAccepts(file, streamed) != expat) {
            std::fprintf(stderr, "expat %s, the reader (%s) %s\n", expat ? "accepts" : "refuses",
                         streamed ? "cut into IEDs" : "whole", expat ? "refuses" : "accepts");
            std::abort();
        }
    }
    // The pull reader read as a consumer reads it: expat's verdict, and the check's fault.
    scl::XmlFault fault;
    if (xmlverdict::PullReaderAccepts(bytes, fault) != expat ||
        !xmlverdict::PullReaderAgreesWithCheck(bytes)) {
        std::fprintf(stderr, "expat %s, the pull reader %s (%s)\n", expat ? "accepts" : "refuses",
                     fault ? "refuses" : "accepts", fault.what.c_str());
        std::abort();
    }
    return 0;
}
