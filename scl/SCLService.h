#pragma once
// Loads one SCL file (SCD, CID or ICD) and holds its parsed document; the import code reaches
// the elements through GetRoot and the queries of scl::CtBase.
//
// The file is read into one buffer that the parser works on in place, so a file of some
// hundred MB costs its own size plus the element tree, and nothing is copied per element.
// Files declared as GB2312, GBK or GB18030 are parsed as bytes and their attribute values and
// texts are handed out as UTF-8.
#include "scl/CtBase.h"
#include "scl/ElementFilter.h"
#include "scl/XmlReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scl {

class CSCLService {
public:
    CSCLService();
    ~CSCLService();
    CSCLService(const CSCLService&) = delete;
    CSCLService& operator=(const CSCLService&) = delete;

    // The file that LoadFromXmlFile reads (a UTF-8 path).
    void SetXmlFileName(const std::string& path);

    // The load-mode word that the CID reader sets before loading; kept for it, every mode
    // loads the whole file.
    void SetLoadMode(int mode);
    int GetLoadMode() const;

    // The name the root element must have (compared without a namespace prefix); "SCL" unless
    // changed. An empty name accepts any root, for readers of XML files other than SCL.
    void SetRootName(const std::string& name);

    // Elements directly below the root with this name (without namespace prefix, "IED" for the
    // SCD import) are left out of the document LoadFromXmlFile builds: they are only indexed,
    // and LoadStreamed parses one at a time, so that a file of hundreds of MB never has its whole
    // tree (nor its whole text) in memory. Empty (the default) loads everything. Files in UTF-16
    // or UTF-32 are loaded whole whatever the name.
    void SetStreamedElement(const std::string& name);
    // With elements streamed: the types of the file's DataTypeTemplates that a reader finding them
    // only through the references never meets are left out of the document: the LNodeTypes no
    // "lnType" of the file names, and the DOTypes and DATypes no kept type names, directly or
    // through others. The file is accepted or refused as with them. Off by default.
    void SetUnusedTypesLeftOut(bool leftOut);
    // With elements streamed: what the reader reads of the root's other children. Each such child
    // has the state rule->Child(0, its local name, its start tag) gives (the root is in state 0),
    // and what lies below it is kept or left out of the document as the rule says (see
    // ElementFilter.h); its own tags are always kept. What is left out is still judged as XML,
    // so the file is accepted or refused, with the same error, as without a rule. Null (the
    // default): those children are kept whole. The rule's states are below 127; it must outlive
    // the loads that use it.
    void SetSkeletonRule(const scl::CKeepRule* rule);
    // With elements streamed: the first of the root's children of this local name is read by
    // `read` from its bytes, in the scan that judges them. read gets a reader over the child (its
    // start tag comes first) and the "name" of each streamed element as the tree hands it out
    // (null when one is not known), reads what it wants and returns the last event it had; the
    // service finishes the scan. Once a reader is set, every other child of the root is left out
    // of the document too and only judged from its bytes (a skeleton rule is not asked): the
    // document holds the children's own start and end tags, nothing of what lies in them. The
    // file is accepted or refused, with the same error, as when read whole. Whether a child was
    // read is told by IsChildRead after the load; otherwise (no child of the name, or a file
    // loaded whole) it is in the tree, whole. A null read removes the name's reader;
    // ClearChildReaders removes every one.
    using ChildReader = std::function<scl::CXmlReader::Event(scl::CXmlReader& reader,
                                                             const std::vector<std::string>* streamedNames)>;
    void SetChildReader(const std::string& localName, ChildReader read);
    void ClearChildReaders();
    bool IsChildRead(const std::string& localName) const;
    // While a child reader reads the first DataTypeTemplates of a file loaded with unused types left
    // out (SetUnusedTypesLeftOut): the types a reader finding them only through the references
    // reaches, for the child reader to hold those alone; null when every type is to be held.
    const scl::CUnusedTypes* TypesReached() const;
    // What the last load and the parses of its streamed elements went through, in bytes: those
    // parsed into the document's tree (the skeleton, or the whole file), those of the root's
    // children left out of it, those parsed into the streamed elements' trees (all together, and
    // the largest one), those parsed only to be judged and thrown away (runs left out), and those
    // the well-formedness check went over; and the markup ("<") in the document's tree and the
    // most in one streamed element's. A tree holds its bytes, a node of some sixty bytes for each
    // element or text (at most two a "<") and one of forty for each attribute (at least five bytes
    // each), so these bound what a read holds.
    struct ReadCounts {
        std::uint64_t treeBytes = 0;
        std::uint64_t treeMarkup = 0;
        std::uint64_t leftOutBytes = 0;
        std::uint64_t partBytes = 0;
        std::uint64_t largestPartBytes = 0;
        std::uint64_t largestPartMarkup = 0;
        std::uint64_t runBytes = 0;
        std::uint64_t checkedBytes = 0;
        // The bytes of the streamed elements read without a tree (ReadStreamed), all together and
        // the largest one.
        std::uint64_t readBytes = 0;
        std::uint64_t largestReadBytes = 0;
    };
    ReadCounts GetReadCounts() const;
    // The threads a big file is cut on; 0 (the default) for WorkThreads().
    void SetThreads(std::size_t threads);
    // The threads work of a file is spread over by default: the cores the process may run on (its
    // affinity), at most eight.
    static std::size_t WorkThreads();
    // The number of elements left out by the last load, in document order.
    int GetStreamedCount() const;
    // The bytes of the index-th element left out in the file (0 for an index out of range).
    std::size_t GetStreamedBytes(int index) const;
    // Parses the index-th element left out into a document of its own that replaces the one of
    // the previous call (handles into that become invalid). A null handle when the element does
    // not parse; GetErrorText then says where.
    scl::CtBase LoadStreamed(int index);

    // A document of its own for one element left out, so that several threads can each parse
    // and walk one at once.
    class CPart {
    public:
        CPart();
        ~CPart();
        CPart(const CPart&) = delete;
        CPart& operator=(const CPart&) = delete;

    private:
        friend class CSCLService;
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };
    // As LoadStreamed, but into part (handles into what it held before become invalid), and safe
    // to call from several threads at once, each with its own part, between a load and the next
    // load or Clear. On failure a null handle, and error says where; GetErrorText is not changed.
    // An element that does not fit in memory throws std::bad_alloc.
    scl::CtBase ParseStreamed(int index, CPart& part, std::string& error) const;
    // As above; beforeParse sees the element's bytes once they are read and before they are
    // parsed (the tree of an element costs about a hundred bytes per element in it), and false
    // from it gives a null handle without parsing them.
    // keep, when given, tells what the caller reads of the element: the elements it does not keep
    // are left out of the tree (see ElementFilter.h); the element is accepted or refused, with the
    // same error, as without it.
    scl::CtBase ParseStreamed(int index, CPart& part, std::string& error,
                              const std::function<bool(std::string_view bytes)>& beforeParse,
                              const scl::CKeepRule* keep = nullptr) const;
    // The index-th element left out read from its bytes without a tree: beforeRead sees the bytes
    // once they are read into part (false from it: false, nothing read, no error), then reader
    // reads them in the scan that judges them (its start tag comes first) and returns the last
    // event it had; the scan is finished after it. True when the element is XML; otherwise false,
    // and error says where as ParseStreamed says it (the parser's verdict first). Safe to call from
    // several threads as ParseStreamed is. An element that does not fit in memory throws
    // std::bad_alloc.
    using ElementReader = std::function<scl::CXmlReader::Event(scl::CXmlReader& reader)>;
    bool ReadStreamed(int index, CPart& part, std::string& error,
                      const std::function<bool(std::string_view bytes)>& beforeRead,
                      const ElementReader& reader) const;

    // Parses the file named by SetXmlFileName, replacing any document loaded before (handles
    // into it become invalid). Nonzero on success. On failure there is no root and
    // GetErrorText says why: a file that cannot be read, a parse error with its line and
    // column, or a document whose root element has another name than the one required.
    int LoadFromXmlFile();

    // The root element (SCL); a null handle before a successful load.
    scl::CtBase GetRoot() const;

    // Why the last load failed (UTF-8); empty after a success.
    const std::string& GetErrorText() const;

    // True when the last load failed on the file's text rather than its markup: bytes valid in
    // neither its declared encoding nor GBK, or a reference to an entity its document type
    // declares. GetErrorText names the line.
    bool IsRefusedContent() const;
    // True when the last load failed because the file is there but could not be looked at,
    // opened or read (not because it is absent): GetErrorText gives the system's reason.
    bool IsUnreadFile() const;
    // True when the last load failed for want of memory (a file the parser could not hold), not
    // for the file's bytes: GetErrorText says so.
    bool IsOutOfMemory() const;

    // True when the loaded file declared a GBK-family encoding, or declared UTF-8 (or nothing) and
    // holds GBK bytes.
    bool IsGbk() const;

    // Frees the document.
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The first byte of text that is no GB18030 (as platform::DecodeGb18030 finds it), npos when there
// is none: the text checked in `runs` runs, all but the first on threads of their own (a single
// run on the calling thread), which a GBK-family file's load uses.
std::size_t FirstInvalidGb18030InRuns(std::string_view text, std::size_t runs);

} // namespace scl
