#include "scl/SCLService.h"

#include "platform/FileFaults.h"
#include "platform/Gbk.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scl/DocInfo.h"
#include "scl/ElementFilter.h"
#include "scl/GbkMarkup.h"
#include "scl/SclScan.h"
#include "scl/XmlCheck.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace scl {

namespace {

// A GBK-family file is parsed without expanding character references: the parser would write
// them as UTF-8 among GBK bytes. The reader expands them once a text has been converted.
unsigned ParseFlags(const scl::detail::DocInfo& info) {
    return info.gbk ? pugi::parse_default & ~pugi::parse_escapes : pugi::parse_default;
}

// Parses text in place into doc (which owns it when own is set). The tags of a GBK-family text
// are masked while it is parsed, so that the parser reads each of their characters whole (a text
// in UTF-16 or UTF-32, which the parser converts into a buffer of its own, is not).
pugi::xml_parse_result ParseInPlace(pugi::xml_document& doc, char* text, std::size_t size,
                                    const scl::detail::DocInfo& info, pugi::xml_encoding encoding, bool own) {
    scl::CGbkMarkupMask mask;
    if (info.gbk && !scl::scan::WideEncoding(text, size))
        mask.Mask(text, size);
    pugi::xml_parse_result result = own ? doc.load_buffer_inplace_own(text, size, ParseFlags(info), encoding)
                                        : doc.load_buffer_inplace(text, size, ParseFlags(info), encoding);
    mask.Restore(text);
    return result;
}

// A reader's rule for the root's other children with, in the templates, the types it never reaches
// left out: the templates are in the reader's state with kTemplates set, and what lies in a type
// left out is in kNothing (the reader's own states are below kNothing).
class CTemplatesRule final : public scl::CKeepRule {
public:
    static constexpr std::uint8_t kTemplates = 0x80, kNothing = 0x7F;
    static std::uint8_t Templates(std::uint8_t readerState) { return readerState | kTemplates; }

    CTemplatesRule(const scl::CKeepRule& reader, const scl::CUnusedTypes& unused)
        : reader_(reader), unused_(unused) {}
    scl::KeptChild Child(std::uint8_t parent, std::string_view name, std::string_view tag) const override {
        if (parent == kNothing)
            return {kNothing, false};
        if ((parent & kTemplates) == 0)
            return reader_.Child(parent, name, tag);
        if (!unused_.Used(name, tag))
            return {kNothing, false};
        return reader_.Child(static_cast<std::uint8_t>(parent & ~kTemplates), name, tag);
    }

private:
    const scl::CKeepRule& reader_;
    const scl::CUnusedTypes& unused_;
};

// Calls work(k) for k in [0, count): all but the first on threads of their own, the first on the
// calling thread (and any a thread could not be had for); returns once every call has returned.
// What a call throws is thrown here once all have returned (that of the first k that threw).
void WorkApart(std::size_t count, const std::function<void(std::size_t)>& work) {
    std::vector<std::exception_ptr> thrown(count);
    const auto run = [&work, &thrown](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            thrown[k] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(count);
    try {
        for (std::size_t k = 1; k < count; ++k)
            pool.emplace_back(run, k);
    } catch (...) {
        // Fewer threads to be had: the rest are worked here.
    }
    if (count > 0)
        run(0);
    for (std::size_t k = pool.size() + 1; k < count; ++k)
        run(k);
    for (std::thread& t : pool)
        t.join();
    for (const std::exception_ptr& e : thrown)
        if (e)
            std::rethrow_exception(e);
}

} // namespace

using namespace scl::scan;

struct CSCLService::Impl {
    std::string fileName;
    std::size_t threads = 0; // 0: WorkThreads()
    int loadMode = 0;
    std::string rootName = "SCL";
    std::string error;
    bool refused = false;     // the file's bytes, not its markup, were refused
    bool unread = false;      // the file is there but could not be looked at or read
    bool outOfMemory = false; // the file could not be read for want of memory
    pugi::xml_document doc;
    scl::detail::DocInfo info;
    pugi::xml_node_struct* root = nullptr;

    // The sectioned load: the file mapped while it is cut, the root's children of the streamed
    // name as byte ranges of it, read again from the open file when parsed, and the document of
    // the one LoadStreamed parsed last.
    std::string streamedName;
    const char* map = nullptr;
    std::size_t mapSize = 0;
    int fd = -1;
    std::vector<std::pair<std::size_t, std::size_t>> streamed;
    // Skeleton offset -> file offset at the start of each piece copied into the skeleton.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    // What the root's children inherit (namespace bindings, declared entities), for the check of
    // each element left out.
    scl::XmlContext rootContext;
    std::string partBuffer; // before part: the document refers to it
    pugi::xml_document part;

    // What the reader reads of the root's other children (null: all of it), the children some of
    // whose content this load left out (file ranges, judged as XML apart from the skeleton).
    const scl::CKeepRule* skeletonRule = nullptr;
    bool childrenLeftOut = false;
    // A child left out: its bytes [from, to) in the file, and the child reader that reads it (or
    // -1: it is only judged).
    struct LeftOutChild {
        std::size_t from, to;
        int reader;
    };
    std::vector<LeftOutChild> leftOutChildren;
    // The child readers by local name: where the first child of the name lies (npos: none met yet),
    // whether it is left out to be read (or in the skeleton), and whether it was read.
    struct ChildRead {
        std::string name;
        CSCLService::ChildReader read;
        std::size_t from = std::string_view::npos;
        bool leftOut = false, done = false;
    };
    std::vector<ChildRead> childReaders;
    // The types reached, while the templates are read by their child reader (TypesReached).
    const scl::CUnusedTypes* typesReached = nullptr;
    // The "name" of each streamed element as the tree hands it out, for the child readers; read
    // once, when the first child is read (named: every one was told).
    std::vector<std::string> streamedNames;
    bool streamedNamesRead = false, streamedNamed = false;
    // The counts of GetReadCounts; those of the streamed elements are added by the threads that
    // parse them.
    std::uint64_t treeBytes = 0, treeMarkup = 0, leftOutBytes = 0;
    mutable std::atomic<std::uint64_t> partBytes{0}, largestPartBytes{0}, largestPartMarkup{0}, runBytes{0},
        checkedBytes{0}, readBytes{0}, largestReadBytes{0};
    static void CountMost(std::atomic<std::uint64_t>& most, std::uint64_t value) {
        std::uint64_t seen = most.load();
        while (value > seen && !most.compare_exchange_weak(seen, value)) {
        }
    }
    void CountPart(std::string_view bytes) const {
        partBytes += bytes.size();
        CountMost(largestPartBytes, bytes.size());
        CountMost(largestPartMarkup, static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '<')));
    }

    ~Impl() { Unmap(); }

    void Unmap() {
        JoinBytesCheck();
        if (map)
            munmap(const_cast<char*>(map), mapSize);
        map = nullptr;
        mapSize = 0;
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    void Reset() {
        typesLeftOut = false;
        doc.reset();
        part.reset();
        std::string().swap(partBuffer);
        info = {};
        root = nullptr;
        error.clear();
        refused = false;
        unread = false;
        outOfMemory = false;
        streamed.clear();
        pieces.clear();
        rootContext = {};
        childrenLeftOut = false;
        leftOutChildren.clear();
        for (ChildRead& reader : childReaders) {
            reader.from = std::string_view::npos;
            reader.leftOut = reader.done = false;
        }
        std::vector<std::string>().swap(streamedNames);
        streamedNamesRead = streamedNamed = false;
        nodeTypes.clear();
        nodeTypesRead = nodeTypesKnown = false;
        treeBytes = treeMarkup = leftOutBytes = 0;
        partBytes = largestPartBytes = largestPartMarkup = runBytes = checkedBytes = 0;
        Unmap();
    }

    // Sets the error of bytes the parser accepted but XML does not (a fault at a byte offset of
    // the file); 0.
    int Malformed(const scl::XmlFault& fault, std::size_t fileOffset) {
        refused = fault.content;
        return ParseError(static_cast<std::ptrdiff_t>(fileOffset), fault.what.c_str());
    }

    // The text of a parse failure at a byte offset of the file.
    std::string ParseErrorText(std::ptrdiff_t fileOffset, const char* what) const {
        int line = 1, column = 1;
        LineAndColumn(fileName, fileOffset, line, column);
        return platform::StrFormat("文件(%s)第%d行第%d列: %s", fileName.c_str(), line, column, what);
    }

    // Sets the error of a parse failure at a byte offset of the file; 0.
    int ParseError(std::ptrdiff_t fileOffset, const char* what) {
        error = ParseErrorText(fileOffset, what);
        return 0;
    }

    // The text of a file that could not be read for want of memory.
    std::string OutOfMemoryText() const {
        return platform::StrFormat("文件(%s)过大，内存不足", fileName.c_str());
    }
    // Sets the error of a load that ran out of memory; 0.
    int OutOfMemory() {
        error = OutOfMemoryText();
        outOfMemory = true;
        return 0;
    }
    // Sets the error of a parse that failed: for want of memory, or at a byte offset of the file.
    int ParseFailed(const pugi::xml_parse_result& result, std::ptrdiff_t fileOffset) {
        if (result.status == pugi::status_out_of_memory)
            return OutOfMemory();
        return ParseError(fileOffset, result.description());
    }

    // Parses the index-th element left out into doc; false with error set when it does not parse.
    // Touches nothing shared but the mapped file, so threads may each parse one at once.
    // buffer holds the element's text while into is used (the parser works on it in place) and
    // keeps its room for the next element.
    // keep, when given, leaves what the caller does not read out of the tree (the bytes are
    // parsed whole when the filter cannot follow them or what is left does not parse, so that
    // every refusal is the parser's own).
    // Parses a run of what a filter left out as a fragment, only for its errors.
    bool ParsesAsFragment(std::string_view bytes, pugi::xml_document& scratch) const {
        runBytes += bytes.size();
        bool parsed;
        if (info.gbk && scl::HasGbkMarkupToMask(bytes)) {
            std::string masked(bytes);
            scl::CGbkMarkupMask().Mask(masked.data(), masked.size());
            parsed = scratch.load_buffer(masked.data(), masked.size(),
                                         ParseFlags(info) | pugi::parse_fragment, pugi::encoding_utf8);
        } else {
            parsed = scratch.load_buffer(bytes.data(), bytes.size(), ParseFlags(info) | pugi::parse_fragment,
                                         pugi::encoding_utf8);
        }
        scratch.reset();
        return parsed;
    }
    // The DataTypeTemplates element that ends the skeleton from `from` on without the types
    // nothing refers to; a skeleton that does not parse then is loaded again without leaving any
    // out, so that its error is the parser's on the file as it stands.
    void LeaveOutUnusedTypes(std::string& skeleton, std::size_t from) {
        pugi::xml_document scratch;
        const std::function<bool(std::string_view)> check = [&](std::string_view bytes) {
            return ParsesAsFragment(bytes, scratch);
        };
        const std::size_t left = scl::LeaveOutUnreferencedTypes(skeleton.data() + from,
                                                                skeleton.size() - from, check, NodeTypes());
        if (left != std::string_view::npos && from + left < skeleton.size()) {
            skeleton.resize(from + left);
            typesLeftOut = true;
        }
    }
    bool unusedTypesLeftOut = false; // asked for by the caller
    bool typesLeftOut = false;       // done in this load
    // The node types some "lnType" of the file names, read once from the mapped file when the
    // templates are met (null: not known, every node type is kept).
    std::vector<std::uint64_t> nodeTypes;
    bool nodeTypesRead = false, nodeTypesKnown = false;
    const std::vector<std::uint64_t>* NodeTypes() {
        if (!nodeTypesRead) {
            nodeTypesKnown = map && scl::NodeTypeReferences(map, mapSize, nodeTypes);
            nodeTypesRead = true;
        }
        return nodeTypesKnown ? &nodeTypes : nullptr;
    }

    bool ParsePiece(int index, pugi::xml_document& into, std::string& buffer, std::string& why,
                    const std::function<bool(std::string_view)>* beforeParse = nullptr,
                    const scl::CKeepRule* keep = nullptr) const;
    // The element's bytes read into buffer (its room kept from one element to the next, not that
    // of a huge one); false with why set when the file cannot be read.
    bool ReadPiece(int index, std::string& buffer, std::string& why) const;

    bool Load();
    // 1 loaded, 0 failed (error set), -1 the file must be loaded whole, kLoadAgainEncodingFirst
    // the file must be loaded again with its bytes judged before it is cut.
    int LoadSectioned(std::size_t size);
    // Sets the error of a file that is there but could not be opened or read (what, with the
    // system's reason) and returns 0.
    int Unread(const char* what, int errorNumber) {
        error =
            platform::StrFormat(what, fileName.c_str()) + "（" + platform::ErrorText(errorNumber) + "）！";
        unread = true;
        return 0;
    }
    // The steps of a sectioned load. MapFile: 1 mapped, 0 failed, -1 the file must be loaded
    // whole. FollowRootChildren: indexes the streamed children and copies the rest into the
    // skeleton up to the root's end tag (tail). CheckAfterRoot: only comments and processing
    // instructions follow the root (rootEnd: past its end tag). Those two are false with error
    // set. ParseSkeleton: parses the skeleton as the document, 1 or 0.
    int MapFile(std::size_t size);
    bool FollowRootChildren(std::size_t rootTagEnd, std::string& skeleton, std::size_t& tail);
    bool CheckAfterRoot(std::size_t tail, std::size_t& rootEnd);
    int ParseSkeleton(std::string skeleton);
    // The child left out that the child reader `reader` reads from the file's bytes, judged in the
    // same scan: its fault at a file offset, or none.
    scl::XmlFault ReadChild(const LeftOutChild& child);
    bool CheckRoot(pugi::xml_node top);
    // The bytes of a file of one-byte units before they are parsed: text not valid in the declared
    // encoding (a file declared UTF-8, or declaring none, whose bytes are GBK is read as GBK) and
    // references to entities of the internal document type, which the parser does not expand, are
    // refused with the line. False with error set.
    bool CheckBytes(const char* d, std::size_t n) {
        return CheckEncoding(d, n) && RefuseBytes(ReferenceFault(d, n, referencesFrom));
    }
    // The first part of CheckBytes: the bytes valid in the declared encoding (info.gbk set for GBK
    // bytes in a file declared UTF-8). False with error set. Sets referencesFrom.
    bool CheckEncoding(const char* d, std::size_t n);
    // No '&' of the bytes CheckEncoding judged is before it (n when they hold none): the UTF-8
    // check notes the first in its pass, so that the references are not looked for in another.
    std::size_t referencesFrom = 0;
    // The runs the bytes of a file of n bytes are checked in.
    std::size_t CheckRuns(std::size_t n) const;
    // A fault of the file's bytes found before they are parsed: its file offset and what it is.
    struct BytesFault {
        std::size_t at = std::string_view::npos;
        std::string what;
    };
    // The second part of CheckBytes: the first reference of the bytes that is refused (to a
    // character XML does not allow, or to an entity of the internal document type). Reads nothing
    // but the bytes, so that it may run on a thread of its own. from: no '&' is before it.
    static BytesFault ReferenceFault(const char* d, std::size_t n, std::size_t from);
    // The first byte of a GBK-family file that is no GB18030, checked in runs.
    static BytesFault GbkFault(const char* d, std::size_t n, std::size_t runs);
    // Refuses the file for a fault of its bytes (error set, false); true when there is none.
    bool RefuseBytes(const BytesFault& fault) {
        if (fault.at == std::string_view::npos)
            return true;
        refused = true;
        return ParseError(static_cast<std::ptrdiff_t>(fault.at), fault.what.c_str()) != 0;
    }

    // The checks of a big mapped file's bytes that decide nothing but whether it is refused (its
    // references, and the bytes of a file that declares a GBK-family encoding) run on a thread of
    // their own while the file is cut and its children read (started by MapFile); they come first
    // in the file's order, so their fault is the file's whatever the later steps found
    // (LoadSectioned). Joined before the map goes.
    static constexpr std::size_t kCheckApartBytes = std::size_t{1} << 20;
    std::thread bytesCheck;
    BytesFault bytesFault;
    std::exception_ptr bytesCheckFailed; // what the check threw
    bool notUtf8 = false;                // the bytes of a file cut as UTF-8 are not
    // The bytes of a file declared UTF-8 are judged before it is cut (and decide whether it is
    // read as GBK), for the load again of a file whose bytes the check beside the cut found no UTF-8.
    bool encodingFirst = false;
    static constexpr int kLoadAgainEncodingFirst = -2;
    void JoinBytesCheck() {
        if (bytesCheck.joinable())
            bytesCheck.join();
    }
    // The steps of a sectioned load after MapFile (LoadSectioned's result).
    int CutAndParse();
};

std::size_t CSCLService::Impl::CheckRuns(std::size_t n) const {
    // A big file is checked on several threads, a run of some MB each.
    constexpr std::size_t kRunBytes = 8u << 20;
    return std::clamp<std::size_t>(n / kRunBytes, 1, threads ? threads : CSCLService::WorkThreads());
}

CSCLService::Impl::BytesFault CSCLService::Impl::GbkFault(const char* d, std::size_t n, std::size_t runs) {
    if (const std::size_t bad = FirstInvalidGb18030InRuns(std::string_view(d, n), runs);
        bad != std::string_view::npos)
        return {bad, "文字不是有效的GBK编码"};
    return {};
}

bool CSCLService::Impl::CheckEncoding(const char* d, std::size_t n) {
    const std::string_view bytes(d, n);
    const std::size_t runs = CheckRuns(n);
    referencesFrom = 0;
    if (info.gbk)
        return RefuseBytes(GbkFault(d, n, runs));
    std::size_t ampersand = std::string_view::npos;
    if (const std::size_t bad = FirstInvalidUtf8InRuns(bytes, runs, ampersand);
        bad != std::string_view::npos) {
        if (FirstInvalidGb18030InRuns(bytes, runs) != std::string_view::npos || MostlyUtf8(bytes))
            return RefuseBytes({bad, "文字不是有效的UTF-8编码，也不是GBK编码"});
        info.gbk = true;
        return true;
    }
    referencesFrom = std::min(ampersand, n);
    return true;
}

CSCLService::Impl::BytesFault CSCLService::Impl::ReferenceFault(const char* d, std::size_t n,
                                                                std::size_t from) {
    // A reference to a character XML does not allow would put a NUL that cuts a text short, or
    // bytes that are no UTF-8, into the models and the cache.
    std::string reference;
    if (const std::size_t at = FirstForbiddenCharacterReference(d, n, reference, from);
        at != std::string_view::npos)
        return {at, "字符引用" + reference + "不是XML允许的字符"};
    const std::size_t prologEnd = PrologEnd(d, n);
    if (prologEnd == std::string_view::npos || prologEnd >= n)
        return {}; // the parser reports it
    const std::vector<std::string> names = DeclaredEntities(d, n, prologEnd);
    if (names.empty())
        return {};
    std::string name;
    if (const std::size_t at = FirstDeclaredEntityReference(d, n, prologEnd, names, name);
        at != std::string_view::npos)
        return {at, "引用了文档类型定义中声明的实体&" + name + ";，不能读取这样的文件"};
    return {};
}

bool CSCLService::Impl::CheckRoot(pugi::xml_node top) {
    // The parser accepts fragments; a file is one document with one root element.
    for (pugi::xml_node n = top.next_sibling(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            error = platform::StrFormat("文件(%s)有多个根元素", fileName.c_str());
            return false;
        }
    }
    std::string_view name = top ? top.name() : "";
    std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    if (!top || (!rootName.empty() && name != rootName)) {
        error = platform::StrFormat("文件(%s)的根元素<%s>不是<%s>", fileName.c_str(), top ? top.name() : "",
                                    rootName.c_str());
        return false;
    }
    return true;
}

int CSCLService::Impl::LoadSectioned(std::size_t size) {
    if (size == 0)
        return -1;
    if (const int mapped = MapFile(size); mapped != 1)
        return mapped;
    int loaded = 0;
    try {
        loaded = CutAndParse();
    } catch (...) {
        // What the check of the bytes found (or what stopped it) comes before whatever stopped
        // the later steps.
        JoinBytesCheck();
        if (bytesFault.at == std::string_view::npos && !bytesCheckFailed && !notUtf8)
            throw;
    }
    JoinBytesCheck();
    if (bytesCheckFailed) {
        // (Out of memory, told as such by the caller.)
        std::exception_ptr failed;
        std::swap(failed, bytesCheckFailed);
        std::rethrow_exception(failed);
    }
    if (notUtf8) {
        // Nothing the cut found counts: the bytes decide how the file is read first.
        notUtf8 = false;
        return kLoadAgainEncodingFirst;
    }
    if (bytesFault.at != std::string_view::npos) {
        // Refused for its bytes, as if the cut had never begun: nothing it read is kept, and the
        // file is not loaded again without leaving anything out.
        doc.reset();
        root = nullptr;
        typesLeftOut = childrenLeftOut = false;
        outOfMemory = unread = false;
        const BytesFault fault = std::move(bytesFault);
        bytesFault = {};
        return RefuseBytes(fault) ? 1 : 0;
    }
    return loaded;
}

int CSCLService::Impl::CutAndParse() {
    const char* d = map;
    const std::size_t n = mapSize;
    constexpr std::size_t npos = std::string_view::npos;

    // The root's start tag, after the declaration, comments and document type.
    std::size_t pos = 0;
    for (;;) {
        const void* lt = std::memchr(d + pos, '<', n - pos);
        if (!lt)
            return ParseError(static_cast<std::ptrdiff_t>(n), "No document element found");
        pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
        const std::size_t skip = SkipSpecial(d, n, pos);
        if (skip == npos)
            return ParseError(static_cast<std::ptrdiff_t>(pos), "Unexpected end of file");
        if (skip == pos)
            break;
        pos = skip;
    }
    const std::size_t rootStart = pos;
    const std::size_t rootTagEnd = TagEnd(d, n, rootStart);
    if (rootTagEnd == npos)
        return ParseError(static_cast<std::ptrdiff_t>(rootStart), "Unexpected end of file");

    // The root's children: those of the streamed name are indexed, the rest copied into the
    // skeleton that is parsed as the document.
    std::string skeleton(d, rootTagEnd);
    pieces.push_back({0, 0});
    if (d[rootTagEnd - 2] != '/') {
        std::size_t tail = npos; // where the root's end tag starts
        if (!FollowRootChildren(rootTagEnd, skeleton, tail))
            return 0;
        std::size_t rootEnd = npos;
        if (!CheckAfterRoot(tail, rootEnd))
            return 0;
        // With what follows the root (comments, instructions, blanks), which is judged as XML too.
        pieces.push_back({skeleton.size(), tail});
        skeleton.append(d + tail, n - tail);
    } else {
        // An empty root: what follows it is judged with it (a second root is refused).
        pieces.push_back({skeleton.size(), rootTagEnd});
        skeleton.append(d + rootTagEnd, n - rootTagEnd);
    }
    return ParseSkeleton(std::move(skeleton));
}

int CSCLService::Impl::MapFile(std::size_t size) {
    fd = platform::FileStepFails(platform::FileStep::Open, fileName)
             ? -1
             : open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Unread("文件(%s)无法打开", errno);
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED) {
        error = platform::StrFormat("文件(%s)无法读取！", fileName.c_str());
        return 0;
    }
    map = static_cast<const char*>(m);
    mapSize = size;
    madvise(m, size, MADV_SEQUENTIAL);
    const char* d = map;
    const std::size_t n = size;
    if (WideEncoding(d, n)) {
        Unmap();
        return -1;
    }
    bytesFault = {};
    bytesCheckFailed = nullptr;
    notUtf8 = false;
    if (n < kCheckApartBytes || (threads ? threads : CSCLService::WorkThreads()) == 1)
        return CheckBytes(d, n) ? 1 : 0;
    // A file declared UTF-8 is cut as UTF-8 while its bytes are checked; should they be no UTF-8,
    // it is loaded again with them judged first (they decide whether it is read as GBK).
    const bool declaredGbk = info.gbk;
    const bool encodingChecked = !declaredGbk && encodingFirst;
    if (encodingChecked && !CheckEncoding(d, n))
        return 0;
    try {
        bytesCheck = std::thread([this, d, n, declaredGbk, encodingChecked, runs = CheckRuns(n),
                                  from = encodingChecked ? referencesFrom : 0] {
            try {
                BytesFault fault;
                std::size_t referencesAt = from;
                if (declaredGbk) {
                    fault = GbkFault(d, n, runs);
                } else if (!encodingChecked) {
                    std::size_t ampersand = std::string_view::npos;
                    if (FirstInvalidUtf8InRuns(std::string_view(d, n), runs, ampersand) !=
                        std::string_view::npos) {
                        notUtf8 = true;
                        return;
                    }
                    referencesAt = std::min(ampersand, n);
                }
                bytesFault = fault.at != std::string_view::npos ? std::move(fault)
                                                                : ReferenceFault(d, n, referencesAt);
            } catch (...) {
                bytesCheckFailed = std::current_exception();
            }
        });
        return 1;
    } catch (...) {
        // No thread to be had: checked here.
    }
    if (encodingChecked)
        return RefuseBytes(ReferenceFault(d, n, referencesFrom)) ? 1 : 0;
    return CheckBytes(d, n) ? 1 : 0;
}

bool CSCLService::Impl::FollowRootChildren(std::size_t rootTagEnd, std::string& skeleton, std::size_t& tail) {
    // The tags below the root, cut on several threads for a big file, then followed in file order
    // with their depth: the root's children of the streamed name are indexed, the rest copied into
    // the skeleton.
    const char* d = map;
    const std::size_t n = mapSize;
    constexpr std::size_t npos = std::string_view::npos;
    std::vector<CutRun> runs =
        CutTagsInRuns(d, n, rootTagEnd, threads ? threads : CSCLService::WorkThreads());
    std::int64_t depth = 1; // at the start of the run
    std::size_t childStart = npos;
    bool childStreamed = false;
    std::size_t expected = rootTagEnd;
    pugi::xml_document scratch;
    const std::function<bool(std::string_view)> check = [&](std::string_view bytes) {
        return ParsesAsFragment(bytes, scratch);
    };
    // Everything below the root but the streamed children goes into the skeleton (text, comments
    // and instructions between children too, which are judged as XML with the rest): the bytes
    // from copied on are not in it yet.
    std::size_t copied = rootTagEnd;
    const auto copyTo = [&](std::size_t to) {
        if (to > copied) {
            pieces.push_back({skeleton.size(), copied});
            skeleton.append(d + copied, to - copied);
        }
        copied = std::max(copied, to);
    };
    for (std::size_t k = 0; k < runs.size() && tail == npos; ++k) {
        CutRun& run = runs[k];
        if (run.overflow || (run.first != expected && run.from != expected)) {
            // Its start lay inside a tag, comment or section that the run before ran through, or
            // it kept too many tags for want of its depth: cut again from where that one ended,
            // whose depth is known.
            CutRun again;
            again.from = expected;
            again.limit = run.limit;
            again.startDepth = depth;
            CutTags(d, n, again);
            run = std::move(again);
        }
        for (const CutTag& tag : run.tags) {
            const std::size_t pos = tag.pos;
            const std::size_t end = tag.pos + tag.length;
            const std::int64_t at = depth + tag.depth; // in the file, before the tag
            bool closes = false;
            if (tag.kind < 0) {
                if (at == 1) {
                    tail = pos;
                    break;
                }
                closes = at == 2;
            } else if (at == 1) {
                childStart = pos;
                childStreamed = LocalName(TagName(d, n, pos)) == streamedName;
                closes = tag.kind == 0;
            }
            if (closes) {
                if (childStreamed) {
                    copyTo(childStart);
                    streamed.push_back({childStart, end});
                    copied = end;
                } else {
                    const std::string_view local = LocalName(TagName(d, n, childStart));
                    const bool templates = unusedTypesLeftOut && local == "DataTypeTemplates";
                    copyTo(childStart);
                    const std::size_t tagEnd = TagEnd(d, n, childStart);
                    // The first child of a reader's name is read by it (the tree's lookups take
                    // the first of a name too).
                    int reader = -1;
                    for (std::size_t r = 0; r < childReaders.size() && reader < 0; ++r)
                        if (childReaders[r].from == npos && childReaders[r].name == local) {
                            childReaders[r].from = childStart;
                            reader = static_cast<int>(r);
                        }
                    if (!childReaders.empty() && tagEnd != npos && tagEnd <= end) {
                        // Read from its bytes by its reader, or only judged from them (by the
                        // reader's scan): only its own tags go into the skeleton.
                        if (reader >= 0)
                            childReaders[static_cast<std::size_t>(reader)].leftOut = true;
                        const std::size_t at = skeleton.size();
                        pieces.push_back({at, childStart});
                        skeleton.append(d + childStart, tagEnd - childStart);
                        if (tagEnd < end) {
                            pieces.push_back({skeleton.size(), pos});
                            skeleton.append(d + pos, end - pos);
                        }
                        childrenLeftOut = true;
                        leftOutChildren.push_back({childStart, end, reader});
                        leftOutBytes += (end - childStart) - (skeleton.size() - at);
                        copied = end;
                        continue;
                    }
                    if (skeletonRule) {
                        // Only what the reader reads goes into the skeleton; the rest is judged
                        // where it stands in the file.
                        const std::size_t at = skeleton.size();
                        pieces.push_back({at, childStart});
                        const scl::KeptChild child = skeletonRule->Child(
                            0, local, std::string_view(d + childStart, std::min(tagEnd, end) - childStart));
                        // The templates without the types the reader never reaches, in the same pass.
                        scl::CUnusedTypes unused;
                        const bool typed =
                            templates && unused.Read(d + childStart, end - childStart, NodeTypes());
                        const CTemplatesRule typedRule(*skeletonRule, unused);
                        if (scl::AppendKept(d + childStart, end - childStart,
                                            typed ? static_cast<const scl::CKeepRule&>(typedRule)
                                                  : *skeletonRule,
                                            typed ? CTemplatesRule::Templates(child.state) : child.state,
                                            check, skeleton) > 0) {
                            childrenLeftOut = true;
                            leftOutChildren.push_back({childStart, end, -1});
                            leftOutBytes += (end - childStart) - (skeleton.size() - at);
                        }
                        copied = end;
                    } else if (templates) {
                        copyTo(end);
                        LeaveOutUnusedTypes(skeleton, pieces.back().first);
                    }
                }
            }
        }
        if (tail != npos)
            break;
        depth += run.depth;
        if (run.failAt != npos)
            return ParseError(static_cast<std::ptrdiff_t>(run.failAt), "Unexpected end of file");
        expected = run.exit;
        if (expected == npos)
            return ParseError(static_cast<std::ptrdiff_t>(n), "Start-end tags mismatch");
    }
    if (tail == npos)
        return ParseError(static_cast<std::ptrdiff_t>(n), "Start-end tags mismatch");
    copyTo(tail);
    return true;
}

bool CSCLService::Impl::CheckAfterRoot(std::size_t tail, std::size_t& rootEnd) {
    const char* d = map;
    const std::size_t n = mapSize;
    constexpr std::size_t npos = std::string_view::npos;
    // Only comments and processing instructions may follow the root element.
    rootEnd = TagEnd(d, n, tail);
    if (rootEnd == npos)
        return ParseError(static_cast<std::ptrdiff_t>(tail), "Unexpected end of file");
    for (std::size_t pos = rootEnd;;) {
        const void* lt = std::memchr(d + pos, '<', n - pos);
        if (!lt)
            break;
        pos = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
        const std::size_t skip = SkipSpecial(d, n, pos);
        if (skip == pos) {
            error = platform::StrFormat("文件(%s)有多个根元素", fileName.c_str());
            return 0;
        }
        if (skip == npos)
            return ParseError(static_cast<std::ptrdiff_t>(pos), "Unexpected end of file");
        pos = skip;
    }
    return true;
}

scl::XmlFault CSCLService::Impl::ReadChild(const LeftOutChild& child) {
    using Event = scl::CXmlReader::Event;
    if (!streamedNamesRead) {
        // The names of the streamed elements, as the reader that decodes the child hands them out.
        // Those of many elements are read in runs on several threads.
        constexpr std::size_t kRunNames = 1024;
        const std::size_t count = streamed.size();
        const std::size_t runs =
            std::clamp<std::size_t>(count / kRunNames, 1, threads ? threads : WorkThreads());
        streamedNamesRead = true;
        streamedNames.assign(count, std::string());
        std::vector<char> named(runs, 1);
        WorkApart(runs, [&](std::size_t k) {
            for (std::size_t i = count * k / runs; i < count * (k + 1) / runs; ++i) {
                const auto [at, end] = streamed[i];
                scl::CXmlReader tag(std::string_view(map + at, end - at), info.gbk, rootContext);
                if (tag.Next() != Event::Start) {
                    named[k] = 0;
                    return;
                }
                if (const scl::XmlAttribute* name = tag.Attribute("name"))
                    streamedNames[i] = tag.Value(*name);
            }
        });
        streamedNamed = std::find(named.begin(), named.end(), 0) == named.end();
    }
    ChildRead& read = childReaders[static_cast<std::size_t>(child.reader)];
    scl::CXmlReader reader(std::string_view(map + child.from, child.to - child.from), info.gbk, rootContext);
    // The templates' types no reference reaches need not be held by their reader: found in a pass
    // over their bytes (and the file's "lnType" values) before it reads them. Templates of less
    // than an eighth of the file are held whole (their tables stay well below the file's size), so
    // that a station's usual templates cost no second pass.
    scl::CUnusedTypes unused;
    const std::size_t bytes = child.to - child.from;
    const bool typed = unusedTypesLeftOut && read.name == "DataTypeTemplates" && bytes >= mapSize / 8 &&
                       unused.Read(map + child.from, bytes, NodeTypes());
    typesReached = typed ? &unused : nullptr;
    Event last = read.read(reader, streamedNamed ? &streamedNames : nullptr);
    typesReached = nullptr;
    if (last != Event::Done && last != Event::Fault)
        last = reader.Finish();
    read.done = last == Event::Done;
    if (read.done)
        return {};
    scl::XmlFault fault = reader.Fault();
    fault.at += child.from;
    return fault;
}

int CSCLService::Impl::ParseSkeleton(std::string skeleton) {
    // Judged as XML before the parser, which lets some faults through, works on it in place.
    const scl::XmlFault fault = scl::CheckXmlDocument(skeleton, info.gbk, &rootContext);
    checkedBytes += skeleton.size();
    // The children some of whose content was left out, judged where they stand in the file (at a
    // file offset).
    scl::XmlFault childFault;
    for (const LeftOutChild& child : leftOutChildren) {
        if (fault || childFault)
            break;
        checkedBytes += child.to - child.from;
        if (child.reader >= 0) {
            childFault = ReadChild(child);
            continue;
        }
        childFault = scl::CheckXmlElement(std::string_view(map + child.from, child.to - child.from), info.gbk,
                                          rootContext);
        if (childFault)
            childFault.at += child.from;
    }
    // Back from the skeleton's offset to the file's.
    const auto fileOffset = [this](std::size_t at) {
        std::size_t fileAt = at;
        for (const auto& [skel, file] : pieces)
            if (skel <= at)
                fileAt = file + (at - skel);
        return fileAt;
    };
    void* buffer = pugi::get_memory_allocation_function()(skeleton.size());
    if (!buffer)
        return OutOfMemory();
    std::memcpy(buffer, skeleton.data(), skeleton.size());
    const std::size_t skeletonSize = skeleton.size();
    treeBytes = skeletonSize;
    treeMarkup = static_cast<std::uint64_t>(std::count(skeleton.begin(), skeleton.end(), '<'));
    std::string().swap(skeleton);
    pugi::xml_parse_result result =
        ParseInPlace(doc, static_cast<char*>(buffer), skeletonSize, info, pugi::encoding_auto, true);
    // The cut file is not needed any more: the elements left out are read from the file again
    // when parsed (the file stays in the page cache).
    JoinBytesCheck();
    munmap(const_cast<char*>(map), mapSize);
    map = nullptr;
    mapSize = 0;
    if (!result) {
        ParseFailed(result, static_cast<std::ptrdiff_t>(fileOffset(static_cast<std::size_t>(result.offset))));
        doc.reset();
        return 0;
    }
    if (fault || childFault) {
        if (fault)
            Malformed(fault, fileOffset(fault.at));
        else
            Malformed(childFault, childFault.at);
        doc.reset();
        return 0;
    }
    if (!CheckRoot(doc.document_element())) {
        doc.reset();
        return 0;
    }
    root = doc.document_element().internal_object();
    return 1;
}

bool CSCLService::Impl::Load() {
    const platform::PathStat stat = fileName.empty() ? platform::PathStat{} : platform::StatPath(fileName);
    if (stat.Failed())
        return Unread("文件(%s)无法读取", stat.error) != 0;
    if (!stat.file) {
        error = platform::StrFormat("文件(%s)不存在！", fileName.c_str());
        return false;
    }
    auto size = static_cast<std::size_t>(stat.size);
    if (!streamedName.empty()) {
        // The declaration is read from the start of the file before it is cut into pieces.
        char head[512];
        platform::CFileReader h;
        if (h.Open(fileName) != 0)
            return Unread("文件(%s)无法打开", h.Error()) != 0;
        const long headSize = h.Read(head, sizeof head);
        if (headSize < 0)
            return Unread("文件(%s)读取错误", h.Error()) != 0;
        info.gbk = IsGbkFamily(DeclaredEncoding(head, static_cast<std::size_t>(headSize)));
        encodingFirst = false;
        int sectioned = LoadSectioned(size);
        if (sectioned == kLoadAgainEncodingFirst) {
            const bool gbk = info.gbk;
            Reset();
            info.gbk = gbk;
            encodingFirst = true;
            sectioned = LoadSectioned(size);
        }
        if (sectioned == 0 && (typesLeftOut || childrenLeftOut)) {
            // Parsed again with everything, for the parser's own verdict on the file as it stands
            // (its error, line and column).
            const bool gbk = info.gbk;
            const bool types = unusedTypesLeftOut;
            const scl::CKeepRule* rule = skeletonRule;
            std::vector<ChildRead> readers;
            readers.swap(childReaders);
            Reset();
            info.gbk = gbk;
            unusedTypesLeftOut = false;
            skeletonRule = nullptr;
            sectioned = LoadSectioned(size);
            unusedTypesLeftOut = types;
            skeletonRule = rule;
            childReaders.swap(readers);
        }
        if (sectioned >= 0)
            return sectioned == 1;
        info.gbk = false;
    }
    platform::CFileReader f;
    if (f.Open(fileName) != 0)
        return Unread("文件(%s)无法打开", f.Error()) != 0;
    // The parser takes this buffer over and frees it with the document.
    void* buffer = pugi::get_memory_allocation_function()(size ? size : 1);
    if (!buffer)
        return OutOfMemory() != 0;
    std::size_t got = 0;
    while (got < size) {
        const long n = f.Read(static_cast<char*>(buffer) + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got != size) {
        pugi::get_memory_deallocation_function()(buffer);
        if (f.Error() != 0)
            return Unread("文件(%s)读取错误", f.Error()) != 0;
        error = platform::StrFormat("文件(%s)读取错误！", fileName.c_str());
        return false;
    }

    info.gbk = IsGbkFamily(DeclaredEncoding(static_cast<const char*>(buffer), size));
    if (!WideEncoding(static_cast<const char*>(buffer), size) &&
        !CheckBytes(static_cast<const char*>(buffer), size)) {
        pugi::get_memory_deallocation_function()(buffer);
        return false;
    }
    // Judged as XML before the parser, which lets some faults through, works on it in place (a
    // file in UTF-16 or UTF-32 is left to the parser).
    const scl::XmlFault fault =
        WideEncoding(static_cast<const char*>(buffer), size)
            ? scl::XmlFault()
            : scl::CheckXmlDocument(std::string_view(static_cast<const char*>(buffer), size), info.gbk);
    // GBK bytes never take the values of the characters that delimit XML's markup, so such a file
    // parses as bytes (its second bytes that would end a name masked) and only its texts are
    // converted (and their references expanded) when read.
    checkedBytes += size;
    treeBytes = size;
    treeMarkup = static_cast<std::uint64_t>(
        std::count(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size, '<'));
    pugi::xml_parse_result result =
        ParseInPlace(doc, static_cast<char*>(buffer), size, info, pugi::encoding_auto, true);
    if (!result) {
        ParseFailed(result, result.offset);
        doc.reset();
        return false;
    }
    if (fault) {
        Malformed(fault, fault.at);
        doc.reset();
        return false;
    }
    pugi::xml_node top = doc.document_element();
    if (!CheckRoot(top)) {
        doc.reset();
        return false;
    }
    root = top.internal_object();
    return true;
}

// Runs that hold only whole characters end where a character ends, so the decoder of the whole
// text starts a character where the run after the last of them starts: the first run with a fault
// is decoded again from its start to the end of the text, which gives the offset the check of the
// whole text gives. Each run but the first starts at a "<", never a byte of a longer GB18030
// sequence, so that a run does not start inside a character (and the run before end cut short).
std::size_t FirstInvalidGb18030InRuns(std::string_view text, std::size_t runs) {
    std::vector<std::size_t> starts{0};
    for (std::size_t k = 1; k < runs; ++k) {
        const std::size_t from = std::max(starts.back() + 1, text.size() / runs * k);
        if (from >= text.size())
            break;
        const void* lt = std::memchr(text.data() + from, '<', text.size() - from);
        if (!lt)
            break;
        starts.push_back(static_cast<std::size_t>(static_cast<const char*>(lt) - text.data()));
    }
    starts.push_back(text.size());
    const std::size_t count = starts.size() - 1;
    std::vector<std::size_t> bad(count, std::string_view::npos);
    const auto check = [&](std::size_t k) {
        bad[k] = platform::DecodeGb18030(text.substr(starts[k], starts[k + 1] - starts[k]), nullptr);
    };
    WorkApart(count, check);
    for (std::size_t k = 0; k < count; ++k)
        if (bad[k] != std::string_view::npos) {
            // (The last run was decoded to the end of the text already.)
            const std::size_t again = starts[k + 1] == text.size()
                                          ? bad[k]
                                          : platform::DecodeGb18030(text.substr(starts[k]), nullptr);
            return again == std::string_view::npos ? again : starts[k] + again;
        }
    return std::string_view::npos;
}

CSCLService::CSCLService() : impl_(std::make_unique<Impl>()) {}
CSCLService::~CSCLService() = default;

void CSCLService::SetXmlFileName(const std::string& path) {
    impl_->fileName = path;
}

void CSCLService::SetLoadMode(int mode) {
    impl_->loadMode = mode;
}
int CSCLService::GetLoadMode() const {
    return impl_->loadMode;
}

void CSCLService::SetRootName(const std::string& name) {
    impl_->rootName = name;
}

std::size_t CSCLService::WorkThreads() {
    std::size_t cores = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<std::size_t>(CPU_COUNT(&set));
    if (cores == 0)
        cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>(cores, 8);
}

void CSCLService::SetThreads(std::size_t threads) {
    impl_->threads = threads;
}

void CSCLService::SetStreamedElement(const std::string& name) {
    impl_->streamedName = name;
}

void CSCLService::SetUnusedTypesLeftOut(bool leftOut) {
    impl_->unusedTypesLeftOut = leftOut;
}

void CSCLService::SetSkeletonRule(const scl::CKeepRule* rule) {
    impl_->skeletonRule = rule;
}

void CSCLService::SetChildReader(const std::string& localName, ChildReader read) {
    std::vector<Impl::ChildRead>& readers = impl_->childReaders;
    readers.erase(std::remove_if(readers.begin(), readers.end(),
                                 [&localName](const Impl::ChildRead& r) { return r.name == localName; }),
                  readers.end());
    if (!localName.empty() && read)
        readers.push_back({localName, std::move(read)});
}

void CSCLService::ClearChildReaders() {
    impl_->childReaders.clear();
}

const scl::CUnusedTypes* CSCLService::TypesReached() const {
    return impl_->typesReached;
}

bool CSCLService::IsChildRead(const std::string& localName) const {
    if (!impl_->root)
        return false;
    for (const Impl::ChildRead& reader : impl_->childReaders)
        if (reader.name == localName)
            return reader.leftOut && reader.done;
    return false;
}

CSCLService::ReadCounts CSCLService::GetReadCounts() const {
    const Impl& m = *impl_;
    ReadCounts counts;
    counts.treeBytes = m.treeBytes;
    counts.leftOutBytes = m.leftOutBytes;
    counts.partBytes = m.partBytes;
    counts.largestPartBytes = m.largestPartBytes;
    counts.treeMarkup = m.treeMarkup;
    counts.largestPartMarkup = m.largestPartMarkup;
    counts.runBytes = m.runBytes;
    counts.checkedBytes = m.checkedBytes;
    counts.readBytes = m.readBytes;
    counts.largestReadBytes = m.largestReadBytes;
    return counts;
}

int CSCLService::GetStreamedCount() const {
    return static_cast<int>(impl_->streamed.size());
}

std::size_t CSCLService::GetStreamedBytes(int index) const {
    if (index < 0 || index >= static_cast<int>(impl_->streamed.size()))
        return 0;
    const auto [from, to] = impl_->streamed[static_cast<std::size_t>(index)];
    return to - from;
}

bool CSCLService::Impl::ReadPiece(int index, std::string& buffer, std::string& why) const {
    const std::size_t from = streamed[static_cast<std::size_t>(index)].first;
    const std::size_t to = streamed[static_cast<std::size_t>(index)].second;
    // (Out of memory throws, for the caller to tell as such.)
    if (buffer.capacity() > (std::size_t{1} << 20) && buffer.capacity() / 4 > to - from)
        std::string().swap(buffer);
    buffer.resize(to - from);
    // Positioned reads, so that threads share the descriptor; the seam is asked once a read.
    if (!platform::ReadFileAt(fd, buffer.data(), to - from, from, std::filesystem::path(fileName))) {
        why = platform::StrFormat("文件(%s)读取错误（%s）！", fileName.c_str(),
                                  platform::ErrorText(errno).c_str());
        return false;
    }
    return true;
}

bool CSCLService::Impl::ParsePiece(int index, pugi::xml_document& into, std::string& buffer, std::string& why,
                                   const std::function<bool(std::string_view)>* beforeParse,
                                   const scl::CKeepRule* keep) const {
    into.reset();
    if (!root || index < 0 || index >= static_cast<int>(streamed.size()) || fd < 0)
        return false;
    const std::size_t from = streamed[static_cast<std::size_t>(index)].first;
    if (!ReadPiece(index, buffer, why))
        return false;
    // Judged as XML (as a child of the root) before the filter and the parser change the bytes.
    const scl::XmlFault fault = scl::CheckXmlElement(buffer, info.gbk, rootContext);
    checkedBytes += buffer.size();
    bool filtered = false;
    if (keep) {
        // What is left out is parsed a run at a time and thrown away: only its errors count.
        pugi::xml_document runs;
        const std::function<bool(std::string_view)> check = [&](std::string_view bytes) {
            return ParsesAsFragment(bytes, runs);
        };
        if (const std::size_t left = scl::LeaveOutUnread(buffer.data(), buffer.size(), *keep, check);
            left != std::string_view::npos) {
            buffer.resize(left);
            filtered = true;
        }
    }
    if (beforeParse && *beforeParse && !(*beforeParse)(std::string_view(buffer)))
        return false;
    CountPart(buffer);
    pugi::xml_parse_result result =
        ParseInPlace(into, buffer.data(), buffer.size(), info, pugi::encoding_utf8, false);
    if (!result && filtered) {
        // The parser's own verdict on the bytes as they stand in the file.
        into.reset();
        if (!ReadPiece(index, buffer, why))
            return false;
        CountPart(buffer);
        result = ParseInPlace(into, buffer.data(), buffer.size(), info, pugi::encoding_utf8, false);
    }
    if (!result) {
        into.reset();
        // Out of memory is no fault of the bytes: thrown, for the caller to tell as such.
        if (result.status == pugi::status_out_of_memory)
            throw std::bad_alloc();
        why = ParseErrorText(static_cast<std::ptrdiff_t>(from) + result.offset, result.description());
        return false;
    }
    if (fault) {
        into.reset();
        why = ParseErrorText(static_cast<std::ptrdiff_t>(from + fault.at), fault.what.c_str());
        return false;
    }
    return true;
}

scl::CtBase CSCLService::LoadStreamed(int index) {
    Impl& m = *impl_;
    if (!m.ParsePiece(index, m.part, m.partBuffer, m.error))
        return {};
    return scl::CtBase(m.part.document_element().internal_object(), &m.info);
}

struct CSCLService::CPart::Impl {
    std::string buffer; // declared first: the document refers to it
    pugi::xml_document doc;
};

CSCLService::CPart::CPart() : impl_(std::make_unique<Impl>()) {}
CSCLService::CPart::~CPart() = default;

scl::CtBase CSCLService::ParseStreamed(int index, CPart& part, std::string& error) const {
    return ParseStreamed(index, part, error, {});
}

scl::CtBase CSCLService::ParseStreamed(int index, CPart& part, std::string& error,
                                       const std::function<bool(std::string_view bytes)>& beforeParse,
                                       const scl::CKeepRule* keep) const {
    if (!impl_->ParsePiece(index, part.impl_->doc, part.impl_->buffer, error, &beforeParse, keep))
        return {};
    return scl::CtBase(part.impl_->doc.document_element().internal_object(), &impl_->info);
}

bool CSCLService::ReadStreamed(int index, CPart& part, std::string& error,
                               const std::function<bool(std::string_view bytes)>& beforeRead,
                               const ElementReader& reader) const {
    const Impl& m = *impl_;
    part.impl_->doc.reset();
    if (!m.root || index < 0 || index >= static_cast<int>(m.streamed.size()) || m.fd < 0)
        return false;
    std::string& buffer = part.impl_->buffer;
    if (!m.ReadPiece(index, buffer, error))
        return false;
    if (beforeRead && !beforeRead(std::string_view(buffer)))
        return false;
    m.readBytes += buffer.size();
    Impl::CountMost(m.largestReadBytes, buffer.size());
    m.checkedBytes += buffer.size();
    scl::CXmlReader scan(buffer, m.info.gbk, m.rootContext);
    scl::CXmlReader::Event last = reader ? reader(scan) : scan.Next();
    if (last != scl::CXmlReader::Event::Done && last != scl::CXmlReader::Event::Fault)
        last = scan.Finish();
    if (last == scl::CXmlReader::Event::Done)
        return true;
    // Refused: the message is the one of the element parsed whole, the parser's verdict first.
    if (!m.ParsePiece(index, part.impl_->doc, buffer, error)) {
        part.impl_->doc.reset();
        return false;
    }
    part.impl_->doc.reset();
    error = m.ParseErrorText(
        static_cast<std::ptrdiff_t>(m.streamed[static_cast<std::size_t>(index)].first + scan.Fault().at),
        scan.Fault().what.c_str());
    return false;
}

int CSCLService::LoadFromXmlFile() {
    impl_->Reset();
    bool loaded = false;
    try {
        loaded = impl_->Load();
    } catch (const std::bad_alloc&) {
        impl_->doc.reset();
        impl_->OutOfMemory();
    }
    if (loaded)
        return 1;
    impl_->info = {};
    impl_->root = nullptr;
    impl_->streamed.clear();
    impl_->Unmap();
    return 0;
}

scl::CtBase CSCLService::GetRoot() const {
    if (!impl_->root)
        return {};
    return scl::CtBase(impl_->root, &impl_->info);
}

const std::string& CSCLService::GetErrorText() const {
    return impl_->error;
}

bool CSCLService::IsUnreadFile() const {
    return impl_->unread;
}

bool CSCLService::IsOutOfMemory() const {
    return impl_->outOfMemory;
}

bool CSCLService::IsRefusedContent() const {
    return impl_->refused;
}

bool CSCLService::IsGbk() const {
    return impl_->root && impl_->info.gbk;
}

void CSCLService::Clear() {
    impl_->Reset();
}

} // namespace scl
