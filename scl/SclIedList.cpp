#include "scl/SclIedList.h"

#include "platform/FileFaults.h"
#include "platform/Gbk.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scl/SclScan.h"
#include "scl/SCLService.h"
#include "scl/XmlDocument.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

namespace scl {

namespace {

void TellOutOfMemory(const std::string& file) {
    platform::MessageBox(platform::StrFormat("文件(%s)过大，内存不足", file.c_str()), "错误提示",
                         platform::Icon::Error, platform::Buttons::Ok);
}

SclIed IedOf(const CtBase& ied) {
    return {ied.GetAttrValByName("name"), ied.GetAttrValByName("type"), ied.GetAttrValByName("rScl:uri")};
}

// The prefix of an element name ("s" of "s:IED", "" without one).
std::string_view PrefixOf(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// An element of the SCL file's own namespace named `local`: the same prefix as the root ("SCL"
// or "s:SCL"), or a prefix bound to the SCL namespace on the element or the root, so a file whose
// IEDs alone carry such a prefix lists them, and another namespace's "x:IED" is not one.
bool BindsToScl(const CtBase& element, std::string_view prefix) {
    return element && element.GetAttrValByName("xmlns:" + std::string(prefix)) == kSclNamespace;
}

bool IsSclElement(const CtBase& element, const CtBase& root, std::string_view local) {
    const std::string name = element.GetEleName();
    const std::string rootName = root.GetEleName();
    const std::string_view prefix = PrefixOf(name);
    const std::string_view rest =
        prefix.empty() ? std::string_view(name) : std::string_view(name).substr(prefix.size() + 1);
    // Names compared as the import compares them: an "ied" is no IED.
    if (rest != local)
        return false;
    return prefix == PrefixOf(rootName) ||
           (!prefix.empty() && (BindsToScl(element, prefix) || BindsToScl(root, prefix)));
}

// The IEDs of an SCD file whose root is "SCL", parsed one at a time so that the tree of a file of
// hundreds of MB is never held whole, as the import reads them (the root's children named "IED";
// the data types nothing refers to are left out). Read: the list is filled; Whole: the file must
// be read whole instead (it does not load this way, or its root has another name; the whole
// reading keeps its messages); Told: the file did not fit in memory, and the user was told.
enum class OneByOne { Read, Whole, Told };

OneByOne ReadIedsOneByOne(const std::string& file, std::vector<SclIed>& list) {
    CSCLService scl;
    scl.SetRootName({});
    scl.SetStreamedElement("IED");
    scl.SetUnusedTypesLeftOut(true);
    // Only the root's and the IEDs' own attributes are read: what the root's other children and a
    // big IED hold is left out of the trees (and still parsed, a run at a time, so that a file is
    // refused as when read whole).
    static const CNameRule nothingBelow([](std::uint8_t, std::string_view) { return KeptChild{0, false}; });
    scl.SetSkeletonRule(&nothingBelow);
    scl.SetXmlFileName(file);
    if (!scl.LoadFromXmlFile()) {
        if (!scl.IsOutOfMemory())
            return OneByOne::Whole;
        TellOutOfMemory(file);
        return OneByOne::Told;
    }
    const CtBase root = scl.GetRoot();
    const std::string rootName = root.GetEleName();
    if (!IsSclElement(root, root, "SCL") || rootName.find(':') != rootName.rfind(':'))
        return OneByOne::Whole;
    CSCLService::CPart part;
    std::string error;
    try {
        for (int i = 0; i < scl.GetStreamedCount(); ++i) {
            const CtBase ied =
                scl.ParseStreamed(i, part, error, {},
                                  scl.GetStreamedBytes(i) < kFilteredElementBytes ? nullptr : &nothingBelow);
            if (!ied)
                return OneByOne::Whole;
            // Another namespace's "x:IED" is not an IED of the list.
            if (!IsSclElement(ied, root, "IED"))
                continue;
            list.push_back(IedOf(ied));
        }
    } catch (const std::bad_alloc&) {
        list.clear();
        TellOutOfMemory(file);
        return OneByOne::Told;
    }
    return OneByOne::Read;
}

// A file mapped for reading, unmapped when it goes.
struct CMapped {
    int fd = -1;
    const char* data = nullptr;
    std::size_t size = 0;
    ~CMapped() {
        if (data)
            munmap(const_cast<char*>(data), size);
        if (fd >= 0)
            close(fd);
    }
};

// The list from a single scan of the file; Undecided when the trees must decide. The file is
// opened and read as the tree reading opens and reads it, so that a file it cannot read is left
// to it.
IedListRead ScanIedList(const std::string& file, std::vector<SclIed>& ieds, XmlReadCounts* counts) {
    const platform::PathStat stat = file.empty() ? platform::PathStat{} : platform::StatPath(file);
    if (stat.Failed() || !stat.file || stat.size == 0)
        return IedListRead::Undecided;
    char head[512];
    long headSize = -1;
    {
        platform::CFileReader h;
        if (h.Open(file) != 0 || (headSize = h.Read(head, sizeof head)) < 0)
            return IedListRead::Undecided;
    }
    bool gbk = scan::IsGbkFamily(scan::DeclaredEncoding(head, static_cast<std::size_t>(headSize)));
    CMapped map;
    map.fd = platform::FileStepFails(platform::FileStep::Open, file)
                 ? -1
                 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (map.fd < 0)
        return IedListRead::Undecided;
    const auto size = static_cast<std::size_t>(stat.size);
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, map.fd, 0);
    if (m == MAP_FAILED)
        return IedListRead::Undecided;
    map.data = static_cast<const char*>(m);
    map.size = size;
    madvise(m, size, MADV_SEQUENTIAL);
    const std::string_view bytes(map.data, size);
    if (scan::WideEncoding(map.data, size))
        return IedListRead::Undecided;
    // The bytes are judged valid in the declared encoding a run at a time behind the scan, and the
    // pages passed are given back as it goes, so that a big file is never resident whole (a page
    // the scan looks back at is read again from the file). The scan reaches no conclusion before
    // every byte has been judged.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kBehind = std::size_t{4} << 20;
    std::size_t checked = 0, released = 0;
    bool valid = true;
    // to: where a character starts (after a tag's ">", a byte no GBK character holds).
    const auto checkTo = [&](std::size_t to) {
        if (!valid || to <= checked)
            return;
        const std::string_view run = bytes.substr(checked, to - checked);
        valid = (gbk ? platform::DecodeGb18030(run, nullptr) : platform::FirstInvalidUtf8(run)) ==
                std::string_view::npos;
        checked = to;
    };
    const auto progress = [&](std::size_t at) {
        checkTo(at);
        const std::size_t behind = std::min(at, checked);
        if (behind < released + 2 * kBehind)
            return;
        const std::size_t to = (behind - kBehind) / page * page;
        madvise(const_cast<char*>(map.data) + released, to - released, MADV_DONTNEED);
        released = to;
    };
    std::unique_ptr<CXmlReader> reader = std::make_unique<CXmlReader>(bytes, gbk);
    IedListRead read = ListSclIeds(*reader, ieds, progress);
    checkTo(size);
    if (!valid) {
        // A file declared UTF-8 (or nothing) whose bytes are GBK is read as GBK, as the tree
        // reading reads it; other bytes are refused by it.
        if (gbk || platform::DecodeGb18030(bytes, nullptr) != std::string_view::npos ||
            scan::MostlyUtf8(bytes))
            return IedListRead::Undecided;
        ieds.clear();
        reader = std::make_unique<CXmlReader>(bytes, true);
        read = ListSclIeds(*reader, ieds, [](std::size_t) {});
    }
    if (counts && read == IedListRead::Read)
        *counts = reader->Counts();
    return read;
}

} // namespace

bool ReadScdIedListFromTrees(const std::string& file, std::vector<SclIed>& ieds) {
    ieds.clear();
    const OneByOne read = ReadIedsOneByOne(file, ieds);
    if (read != OneByOne::Whole)
        return read == OneByOne::Read;
    ieds.clear();
    CXmlDocument xml;
    if (!xml.Load(file, "xmlRoot"))
        return false;
    CXmlDocument::NodeList roots;
    if (xml.SelectNodes("SCL", roots) != 0 || roots.empty())
        return false;
    for (const CtBase& child : roots.front().GetChildEles())
        if (IsSclElement(child, roots.front(), "IED"))
            ieds.push_back(IedOf(child));
    return true;
}

bool ReadScdIedList(const std::string& file, std::vector<SclIed>& ieds, XmlReadCounts* counts) {
    ieds.clear();
    try {
        if (ScanIedList(file, ieds, counts) == IedListRead::Read)
            return true;
    } catch (const std::bad_alloc&) {
        ieds.clear();
        TellOutOfMemory(file);
        return false;
    }
    return ReadScdIedListFromTrees(file, ieds);
}

} // namespace scl
