#pragma once
// What the SCD import's walk shares between its files: the types' leaves, the state shared by
// the walking threads, an IED's result and the walker of one thread. Only the import includes it.
#include "platform/Archive.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "points/OrderedWork.h"
#include "points/ScdDeviceModel.h"
#include "points/ScdIedRecord.h"
#include "points/SCDImport.h"
#include "points/ScdTypeTables.h"
#include "projectmodel/ConfigDoc.h"
#include "projectmodel/Device.h"
#include "projectmodel/InfoModel.h"
#include "projectmodel/NameTables.h"
#include "projectmodel/ProjectContext.h"
#include "projectmodel/TextHelpers.h"
#include "scl/SCLService.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace points {

// The names the import's files use unqualified.
namespace fs = std::filesystem;
using projectmodel::CConfigDoc;
using projectmodel::CDevice;
using projectmodel::CDeviceTemplate;
using projectmodel::CInfoEntry;
using projectmodel::CInfoGroup;
using projectmodel::CInfoModel;
using projectmodel::CProjectContext;
using projectmodel::CSCDPoint;
using projectmodel::CSCDPointRef;
using scl::CtBase;
using scl::CtEleList;
using scl::EleID;

// The walk's own helpers and records, named so that the import's files share one definition.
namespace scdwalk {

// Nested data objects and structured attributes deeper than this are a type loop of a damaged
// file; the walk stops there instead of running out of stack.
constexpr int kMaxTypeDepth = 32;

inline std::string Lower(std::string_view text) {
    return platform::ToLowerAscii(text);
}

// The ConnectedAPs of the "8-MMS" subnetworks (the type compared without regard to case) of the
// communication the reader stands at the start of, as the keys apName + "+" + iedName of those that
// give both names; only the keys an IED of iedNames looks up with one of its access points (every
// key when null). The last event read (Done, Fault, or an End the caller finishes from).
scl::CXmlReader::Event ReadConnectedAPs(scl::CXmlReader& reader, const std::vector<std::string>* iedNames,
                                        std::unordered_set<std::string>& keys);

inline bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A leaf of an LN type's walk: what a point of every LN of that type is built from. A type of
// many leaves is held as long as the import, so its texts are compact: the short ones inside the
// word, those its leaves repeat (the data object, its class) shared.
struct Leaf {
    projectmodel::CCompactText topDo, doPath, fc, cdc, attrPath;
    int pointClass = 0;
    // The bytes of its texts, as the walk of a node counts them, and those its points hold of them
    // (the data object, the sub-data-object path, fc, cdc, the attribute path).
    std::size_t pathBytes = 0, pointBytes = 0;
    // Its points' references after their node's "ldInst/name$": "fc$doPath$attrPath", where it
    // lies among its type's tails, and what the data-set test reads of it.
    std::size_t tailAt = 0;
    scl::CDataSetMembers::Tail tail;
    // What a description of its points gets before and after it for the attribute's phase and
    // part (BuildPoint's words), told by the attribute path: empty without.
    std::string_view descBefore, descAfter;
};

// The path of a leaf's sub-data-objects below its data object (empty without any).
inline std::string_view SdoNameOf(const Leaf& leaf) {
    const std::string_view topDo = leaf.topDo, doPath = leaf.doPath;
    return doPath.size() > topDo.size() ? doPath.substr(topDo.size() + 1) : std::string_view();
}

// The leaves of one LN type (walked with or without the recorder flag), or why its walk failed.
// The walk's nodes count for the file once, for the first IED that uses the type.
struct TypeLeaves {
    std::vector<Leaf> leaves;
    std::string tails;           // the leaves' reference ends, one after another
    std::size_t longestTail = 0; // the most bytes of them one leaf has
    std::vector<scl::CDataSetMembers::Cut> cuts;
    scl::CTypeWalkBudget walk; // how the walk ended: failed or not
    std::uint64_t nodes = 0, pathBytes = 0;
    const CScdTypeTables::Type* type = nullptr;
    std::once_flag walked; // by the first thread that needs the leaves

    std::string_view TailOf(const Leaf& leaf) const {
        return std::string_view(tails).substr(leaf.tailAt, leaf.tail.size);
    }
};

// The logical node being walked.
struct LnContext {
    const CIedRecord* record = nullptr;
    std::uint32_t node = kNoElement;
    std::string_view ldInst; // (a text of the record)
    // The node's texts, viewed in the record.
    std::string_view prefix, lnClass, inst;
    // ldInst + "/" + name + "$": the start of every point's reference (in the walker's room for
    // them, once the node's leaves are known).
    std::string_view reference;
    std::string_view name;      // prefix + lnClass + inst (in reference)
    std::size_t pointBytes = 0; // what each point holds of the node's texts (name, inst, class, prefix)
    bool rdre = false;
    // The DOI asked for last, by the name it was asked with (a leaf's text, held as long as the
    // walk: viewed, not copied).
    bool lastAsked = false;
    std::string_view lastName;
    std::uint32_t lastDoi = kNoElement;
    // The node's DOIs and the SDIs of its DOIs and SDIs by name (without regard to case).
    CRecordLookup children;

    // Starts on the next logical node of the IED (device: a text of the record); the index keeps
    // its room.
    void Start(const CIedRecord& walked, std::uint32_t element, std::string_view device) {
        record = &walked;
        node = element;
        ldInst = device;
        rdre = false;
        lastAsked = false;
        children.Clear();
    }

    // The node's first DOI of the name, or kNoElement; doName stays valid while the node is walked.
    std::uint32_t Doi(std::string_view doName) {
        // The leaves of a data object follow one another: its DOI is asked for many times running.
        if (lastAsked && doName == lastName)
            return lastDoi;
        lastAsked = true;
        lastName = doName;
        const CIedRecord::Node& n = record->NodeAt(node);
        lastDoi = children.Find(*record, n.firstDoi, n.dois, doName);
        return lastDoi;
    }
    // The instance's first SDI of the name, or kNoElement.
    std::uint32_t Sdi(std::uint32_t instance, std::string_view sdiName) {
        const CIedRecord::Instance& i = record->InstanceAt(instance);
        return children.Find(*record, i.firstSdi, i.sdis, sdiName);
    }
};

} // namespace scdwalk

using namespace scdwalk;

struct CSCDImport::Shared {
    CScdTypeTables types;                         // the file's data types
    std::unordered_set<std::string> accessPoints; // apName + "+" + iedName
    scl::TypeWalkLimits limits;                   // the ceilings
    scl::CWalkBrake brake;                        // what every thread's walk has counted
    bool goose = false;
    bool descFromDu = false;
    // Whether the points are kept in the IEDs' information models; otherwise only what their
    // device models are built from while the file is read (IedWalker::Records).
    bool keepPoints = true;
    // The bytes the walkers' data-set member indexes hold now, and the most they held at once.
    std::atomic<std::uint64_t> memberBytes{0}, mostMemberBytes{0};
    // The bytes the walkers' records of IEDs hold now, the most they held at once, and the most one
    // record held.
    std::atomic<std::uint64_t> recordBytes{0}, mostRecordBytes{0}, largestRecordBytes{0};

    // The leaves of an LN type, key its lower-cased id (+ "\1" in RDRE): walked by the first
    // thread that needs them, under its own budget (a type met again below itself, the budget of
    // each data object, and for the whole type those of an IED and of the file), then shared.
    const TypeLeaves& LeavesOf(const std::string& key, bool rdre, const CScdTypeTables::Type& type);

private:
    using Budget = scl::CTypeWalkBudget;
    using Type = CScdTypeTables::Type;
    void WalkType(TypeLeaves& walked, bool rdre, const Type& type);
    void WalkDO(Budget& budget, bool rdre, const std::string& topDo, const std::string& doPath,
                const Type& doType, bool top, int depth, std::vector<Leaf>& out) const;
    void WalkDAType(Budget& budget, bool rdre, const std::string& topDo, const std::string& doPath,
                    const std::string& fc, const std::string& cdc, const std::string& attrPath,
                    const Type& daType, int depth, std::vector<Leaf>& out) const;

    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<TypeLeaves>> leaves_;
};

// An IED's device model built on the walking thread, with what filing it needs: its bytes in the
// cache file and the device made from it.
struct CSCDImport::Built {
    // filedFirst: the model is filed (its bytes written) before this thread builds another, as
    // when the IEDs are walked on the thread that files them: its bytes stay in the thread's
    // archive until then instead of being copied out.
    Built(CDeviceTemplate built, bool filedFirst)
        : model(std::move(built)), streamed(EntryCount(model) >= kStreamedEntries),
          bytes(streamed ? std::string_view() : CacheBytes(model, filedFirst ? nullptr : &owned)),
          heldBytes(streamed ? EntryCount(model) * kBytesPerEntry : bytes.size()),
          device(CDevice::CDeviceFromTemplate(model)) {}
    // A model of this many entries is stored into the cache file when it is filed, a piece at a
    // time, rather than held as bytes beside the model until then; it weighs among the results
    // waiting to be filed as its bytes would.
    static constexpr std::size_t kStreamedEntries = 16384;
    static constexpr std::size_t kBytesPerEntry = 128;
    static std::size_t EntryCount(const CDeviceTemplate& model) {
        std::size_t entries = 0;
        for (int g = 0; g < model.m_groups.GetSize(); ++g)
            entries += static_cast<std::size_t>(model.m_groups[g].m_entries.GetSize());
        return entries;
    }
    static constexpr std::size_t kKeptArchiveRoom = std::size_t{1} << 20;
    // The model's cache bytes: in the thread's archive (valid until the thread stores the next
    // model), or, given out, copied into it.
    static std::string_view CacheBytes(const CDeviceTemplate& model, std::string* out) {
        // One archive a thread, its room kept from model to model: the bytes are stored without
        // growing a buffer from empty each time.
        thread_local platform::CArchive ar;
        ar.DiscardBytes();
        model.Store(ar);
        if (!out)
            return ar.Bytes();
        // A big model's bytes are taken with the archive's room rather than copied beside it.
        if (ar.Bytes().capacity() > kKeptArchiveRoom)
            *out = ar.TakeBytes();
        else
            *out = ar.Bytes();
        return *out;
    }
    // Lets the bytes go once they are written: those of its own are handed to gone (freed with it).
    void LetBytesGo(std::string& gone) {
        gone.swap(owned);
        bytes = {};
    }
    CDeviceTemplate model;
    bool streamed;
    std::string owned;      // the bytes, when copied out of the thread's archive
    std::string_view bytes; // written to the cache file as soon as the IED is filed, then let go
    std::size_t heldBytes;
    CDevice device; // shares the model's groups
};

struct CSCDImport::IedResult {
    std::unique_ptr<CInfoModel> model;
    bool parsed = true;
    std::string failure; // why the walk failed
    // The IED's own nodes and points, and the LN types it used (in the order of their first use):
    // what the file's budget is charged with.
    std::uint64_t nodes = 0, points = 0, pathBytes = 0, textBytes = 0;
    std::vector<const TypeLeaves*> types;
    std::size_t pointCount = 0;  // the points read (kept in the information model or not)
    std::size_t memberCount = 0; // the data-set members of the IED
    std::unique_ptr<Built> built;
    std::string written; // the cache bytes once written
    // The descriptions holding characters GBK cannot hold (stored as the cache stores them, with
    // '?' in their place), and the first of them named.
    std::size_t notGbk = 0;
    std::string firstNotGbk;
};

// Walks IED after IED on one thread: the data-set members, the logical nodes and their points.
// Each IED has a budget of its own; what it used is charged to the file's in file order.
class CSCDImport::IedWalker {
public:
    explicit IedWalker(Shared& shared) : shared_(shared), budget_(shared.limits) {
        budget_.SetBrake(&shared.brake);
    }
    // The record of the IED to be walked next and its data-set members, read from its bytes (the
    // reader before its start tag): the last event read.
    scl::CXmlReader::Event ReadRecord(scl::CXmlReader& reader);
    // The same from the IED's tree.
    void ReadRecord(const CtBase& ied);
    // The name of the IED read last, and the bytes its record holds.
    std::string_view IedName() const { return record_.Ied(CIedRecord::Name); }
    std::size_t RecordBytes() const { return record_.Bytes(); }
    // Walks the IED read last. order: its place in the file, from 1.
    void Walk(IedResult& result, std::uint64_t order);
    // The points of the IED walked last, when the points are not kept (Shared::keepPoints), in the
    // order they were read.
    const std::vector<ScdPointRecord>& Records() const { return records_; }
    // Once the device model is built: the records of an IED of many points are freed, not kept
    // as room for the next IED while its model is stored.
    void LetRecordsGo() {
        if (records_.capacity() > kKeptRecords)
            std::vector<ScdPointRecord>().swap(records_);
        else
            records_.clear();
    }
    bool KeepsPoints() const { return shared_.keepPoints; }

private:
    // The data-set members of the IED, indexed for the points' test.
    void CollectMembers(IedResult& result);
    // Tells the shared count what the member index holds now.
    void CountMemberBytes();
    // Tells the shared counts what the record holds now.
    void CountRecordBytes();
    // The number in knownTypes_ of the node type lnType when the file defines it (kNoElement
    // otherwise); looked up in the file's types once a thread. The types asked for lately are
    // known by their bytes as written, without the key.
    std::uint32_t Typed(std::string_view lnType) {
        // (Placed by their size and their first and last bytes read as words; those of one place
        // are told apart by their bytes. Eight bytes or fewer are all in the first word, read
        // without a call: of four or more as two words of four, the second ending with the last.)
        std::uint64_t head = 0, tail = 0;
        const std::size_t n = lnType.size();
        const char* const bytes = lnType.data();
        if (n >= 8) {
            std::memcpy(&head, bytes, 8);
            std::memcpy(&tail, bytes + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t first, last;
            std::memcpy(&first, bytes, 4);
            std::memcpy(&last, bytes + n - 4, 4);
            head = tail = first | std::uint64_t{last} << 32;
        } else if (n != 0) {
            head = tail = static_cast<unsigned char>(bytes[0]) |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[n / 2])) << 8 |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[n - 1])) << 16;
        }
        const std::uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
        AskedType& asked = askedTypes_[(hash ^ hash >> 32) % kAskedTypes];
        // (A type of eight bytes or fewer is told by its size and its first word.)
        if (asked.asked && asked.size == lnType.size() && asked.head == head &&
            (lnType.size() <= 8 || asked.lnType == lnType))
            return asked.number;
        asked.asked = true;
        asked.size = lnType.size();
        asked.head = head;
        asked.lnType.assign(lnType);
        asked.number = NumberOf(lnType);
        return asked.number;
    }
    std::uint32_t NumberOf(std::string_view lnType) {
        typedKey_.assign(lnType);
        for (char& ch : typedKey_)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        const auto [it, added] = typeNumbers_.try_emplace(typedKey_, kNoElement);
        if (added)
            if (const CScdTypeTables::Type* type = shared_.types.Find(CScdTypeTables::LNodeTypes, lnType)) {
                it->second = static_cast<std::uint32_t>(knownTypes_.size());
                knownTypes_.push_back({type, typedKey_});
            }
        return it->second;
    }
    void ReadLN();
    // Whether the leaf of walked makes a point of the node being read (its reference in reference_).
    bool Takes(const TypeLeaves& walked, const Leaf& leaf);
    void BuildPoint(const TypeLeaves& walked, const Leaf& leaf);
    // A text of the record (valid while the record is).
    std::string_view DescriptionOf(std::uint32_t instance, std::string_view path);
    // A description as the cache file holds it: a character GBK cannot hold becomes '?'. Counted,
    // and the first named by what describes (where).
    void AsGbkHolds(std::string& desc, const std::function<std::string()>& where);

    Shared& shared_;
    scl::CTypeWalkBudget budget_;
    CDataSetIndex dataSet_;
    CDataSetIndex::Prefix deviceStart_;  // "ldInst/" of the device being read
    CDataSetIndex::Prefix dataSetStart_; // the start of the references of the node being read
    LnContext ln_;
    IedResult* result_ = nullptr;
    CInfoModel* model_ = nullptr;
    // The node types this thread has met, by the number Typed gave them: the type, its key (the
    // lower-cased id), its shared leaves without and with the recorder flag once looked up, and
    // the walk that used them last.
    struct KnownType {
        const CScdTypeTables::Type* type = nullptr;
        std::string key;
        const TypeLeaves* leaves[2] = {};
        std::uint64_t usedBy[2] = {};
    };
    std::vector<KnownType> knownTypes_;
    std::unordered_map<std::string, std::uint32_t> typeNumbers_; // by key
    struct AskedType {
        bool asked = false;
        std::size_t size = 0;
        std::uint64_t head = 0; // its first word as Typed reads it
        std::string lnType;
        std::uint32_t number = kNoElement;
    };
    static constexpr std::size_t kAskedTypes = 512;
    std::vector<AskedType> askedTypes_ = std::vector<AskedType>(kAskedTypes);
    std::uint64_t walks_ = 0; // the walks begun
    std::string key_;
    std::string rest_;           // a point's path below its DOI
    std::string referenceRoom_;  // where the references of the node's leaves are written
    std::string_view reference_; // the reference of the leaf last looked at (in referenceRoom_)
    std::string typedKey_;
    CIedRecord record_;             // of the IED to be walked
    std::uint64_t recordBytes_ = 0; // what CountRecordBytes told last
    std::vector<ScdPointRecord> records_;
    static constexpr std::size_t kKeptRecords = 4096;
    std::string desc_;                        // the description of a point the walk changes
    projectmodel::CCompactText lastCtlModel_; // the control model of the point record made last
    std::string gbk_, back_;                  // a description's round trip through GBK
    std::uint64_t memberBytes_ = 0;           // what CountMemberBytes told last
    // The room an index of members keeps for the next IED; more is let go after the walk.
    static constexpr std::size_t kKeptMemberBytes = 256 << 10;
};

} // namespace points
