#pragma once
// The IEDs an SCD file names, as the project lists them (the root's children named IED, their
// name, type and rScl:uri), read in a single scan of the file with no tree: the IEDs and all
// else are passed over, judged as XML as they pass. A file the scan cannot decide on alone (one
// it refuses, that is not there or not readable, in UTF-16 or UTF-32, with a document type, or
// whose root is no SCL element) is read from its trees, so that every list and every message is
// the one the tree reading gives.
#include "scl/XmlReader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace scl {

struct SclIed {
    std::string name, type, uri;
    bool operator==(const SclIed&) const = default;
};

// The IEDs of an SCD file into ieds; false when no list could be read (the user has been told
// why). counts, when given, gets what the scan held (left as it is when the trees decided).
bool ReadScdIedList(const std::string& file, std::vector<SclIed>& ieds, XmlReadCounts* counts = nullptr);
// The same list read from the file's trees, the root's other children left out: the reading of
// the files the scan leaves undecided.
bool ReadScdIedListFromTrees(const std::string& file, std::vector<SclIed>& ieds);

// The SCL namespace, which a prefix of an IED must be bound to (on the IED or the root) unless
// it is the root's own.
inline constexpr std::string_view kSclNamespace = "http://www.iec.ch/61850/2003/SCL";

// The list read from a reader standing at the start of a document: Read, or Undecided when the
// trees must decide (a fault, a document type, a root that is no SCL element). progress(offset)
// is called now and then with how far the scan has come. Reader: CXmlReader or one that acts
// as it does.
enum class IedListRead { Read, Undecided };
template <class Reader, class Progress>
IedListRead ListSclIeds(Reader& reader, std::vector<SclIed>& ieds, Progress&& progress) {
    using Event = CXmlReader::Event;
    const auto prefixOf = [](std::string_view name) {
        const std::size_t colon = name.find(':');
        return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    };
    const auto localOf = [](std::string_view name) {
        const std::size_t colon = name.find(':');
        return colon == std::string_view::npos ? name : name.substr(colon + 1);
    };
    // The attribute "xmlns:prefix" of the current start tag binds the SCL namespace.
    const auto bindsToScl = [&reader](std::string_view prefix) {
        for (const XmlAttribute& a : reader.Attributes())
            if (a.Prefix() == "xmlns" && a.Local() == prefix)
                return reader.Value(a) == kSclNamespace;
        return false;
    };
    const auto value = [&reader](std::string_view name) {
        const XmlAttribute* a = reader.Attribute(name);
        return a ? reader.Value(*a) : std::string();
    };
    if (reader.Next() != Event::Start || reader.HasDocumentType() || localOf(reader.Name()) != "SCL")
        return IedListRead::Undecided;
    const std::string rootPrefix(prefixOf(reader.Name()));
    // The prefixes the root binds to the SCL namespace.
    std::vector<std::string> rootScl;
    for (const XmlAttribute& a : reader.Attributes())
        if (a.Prefix() == "xmlns" && reader.Value(a) == kSclNamespace)
            rootScl.emplace_back(a.Local());
    if (!reader.IsEmpty()) {
        std::size_t events = 0;
        for (;;) {
            const Event e = reader.Next();
            if (e == Event::End)
                break; // the root's
            if (e != Event::Start)
                return IedListRead::Undecided;
            const std::string_view name = reader.Name();
            const std::string_view prefix = prefixOf(name);
            if (localOf(name) == "IED" &&
                (prefix == rootPrefix ||
                 (!prefix.empty() && (bindsToScl(prefix) ||
                                      std::find(rootScl.begin(), rootScl.end(), prefix) != rootScl.end()))))
                ieds.push_back({value("name"), value("type"), value("rScl:uri")});
            if (++events % 4096 == 0)
                progress(reader.Position());
            if (reader.IsEmpty())
                continue;
            // Passed over to its end tag, a step at a time so that progress is told.
            for (;;) {
                const Event inner = reader.Next();
                if (inner == Event::End && reader.Depth() == 2)
                    break;
                if (inner != Event::Start && inner != Event::End)
                    return IedListRead::Undecided;
                if (++events % 4096 == 0)
                    progress(reader.Position());
            }
        }
    }
    return reader.Finish() == Event::Done ? IedListRead::Read : IedListRead::Undecided;
}

} // namespace scl
