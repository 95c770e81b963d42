#pragma once
// The verdicts the SCL reader's differential checks compare: expat's, with namespace processing,
// on a whole document, and the SCL reader's own, whole and with its children cut out and parsed
// one by one. Shared by the fuzz target and the generated test.
#include "scl/SCLService.h"
#include "scl/XmlCheck.h"
#include "scl/XmlReader.h"

#include <expat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace xmlverdict {

// Whether expat reads bytes to their end without an error. A declared encoding expat does not
// know is read as ASCII (only ASCII inputs are compared).
inline bool ExpatAccepts(std::string_view bytes) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUnknownEncodingHandler(
        parser,
        [](void*, const XML_Char*, XML_Encoding* info) -> int {
            for (int i = 0; i < 256; ++i)
                info->map[i] = i < 0x80 ? i : -1;
            info->data = nullptr;
            info->convert = nullptr;
            info->release = nullptr;
            return XML_STATUS_OK;
        },
        nullptr);
    const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// The inputs the two are compared on: ASCII (expat's tables of name characters are not those of
// the current XML edition, and the reader knows GBK, which expat does not) without a document type
// (whose declarations the reader follows only as far as its entities), and not in UTF-16 or
// UTF-32 (left to the tree parser).
inline bool Comparable(std::string_view bytes) {
    if (bytes.size() >= 2 &&
        ((bytes[0] == '<' && bytes[1] == 0) || (bytes[0] == 0 && (bytes[1] == '<' || bytes[1] == 0))))
        return false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return bytes.find("<!DOCTYPE") == std::string_view::npos && bytes.size() < (1u << 20);
}

// The SCL reader's verdict on the file: loaded whole (any root element), or with the root's
// children named IED cut out and each parsed.
inline bool ReaderAccepts(const std::filesystem::path& file, bool streamed) {
    scl::CSCLService service;
    service.SetRootName({});
    service.SetXmlFileName(file.string());
    if (streamed)
        service.SetStreamedElement("IED");
    if (!service.LoadFromXmlFile())
        return false;
    scl::CSCLService::CPart part;
    std::string error;
    for (int i = 0; i < service.GetStreamedCount(); ++i)
        if (!service.ParseStreamed(i, part, error))
            return false;
    return true;
}

// The pull reader's verdict on bytes read as a consumer reads them: every text given and every
// other element passed over with SkipElement. Its fault (where and why) goes into fault.
inline bool PullReaderAccepts(std::string_view bytes, scl::XmlFault& fault) {
    using Event = scl::CXmlReader::Event;
    scl::CXmlReader reader(bytes, false);
    reader.SetTextReported(true);
    std::size_t starts = 0;
    for (;;) {
        Event e = reader.Next();
        if (e == Event::Start && ++starts % 2 == 0)
            e = reader.SkipElement();
        if (e == Event::Done || e == Event::Fault) {
            fault = reader.Fault();
            return e == Event::Done;
        }
    }
}

// Whether the pull reader read as a consumer reads gives the verdict and the fault of the check
// that reads it with no consumer.
inline bool PullReaderAgreesWithCheck(std::string_view bytes) {
    scl::XmlFault pulled;
    const bool accepted = PullReaderAccepts(bytes, pulled);
    const scl::XmlFault checked = scl::CheckXmlDocument(bytes, false);
    return accepted == !checked && pulled.at == checked.at && pulled.what == checked.what;
}

} // namespace xmlverdict
