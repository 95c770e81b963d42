#pragma once
// The import of an IEC 61850 SCD file into the open project: every IED becomes an information
// model with its classified data points; from each model one device model is built, merged into
// the project's device-model library and device table, and stored in the cache file
// "IEDListFromSCD.dat" that every project load reads back.
//
// The walk keeps its lookups in hash maps (type ids, data-set members, DOIs per logical node) so
// that files of hundreds of MB with thousands of IEDs are read in time linear in their size. The
// IEDs are parsed, walked and built on several threads, and taken over in file order on the
// calling thread, so that the result is the same as one thread's.
#include "points/ScdCacheFile.h"
#include "points/ScdDeviceModel.h"
#include "points/ScdMerge.h"
#include "points/ScdTypeTables.h"
#include "projectmodel/DeviceTemplate.h"
#include "projectmodel/ProjectServices.h"
#include "scl/DataSetMembers.h"
#include "scl/SCLService.h"
#include "scl/TypeWalkBudget.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {
class CArchive;
class CFileWriter;
} // namespace platform

namespace projectmodel {
class CConfigDoc;
class CDevice;
class CInfoModel;
} // namespace projectmodel

namespace points {

// The modeless progress dialog the import drives; without widgets nothing is shown.
class IScdProgress {
public:
    virtual ~IScdProgress() = default;
    virtual void Show(const std::string& caption) { (void)caption; }
    virtual void SetCaption(const std::string& caption) { (void)caption; }
    // Range 0..100.
    virtual void SetPos(int pos) { (void)pos; }
    virtual void Hide() {}
    virtual void SetWaitCursor(bool wait) { (void)wait; }
};

// The data-set members of one IED and the whole-reference test a point's reference must pass.
using CDataSetIndex = scl::CDataSetMembers;

class CSCDImport : public projectmodel::IScdImport {
public:
    CSCDImport();
    ~CSCDImport() override;

    // The whole import; 0 in every case (the caller does not use it).
    int ImportSCD(projectmodel::CConfigDoc& doc, const std::string& path) override;
    // Frees the information models and the parsed file.
    void Clear(projectmodel::CConfigDoc& doc) override;

    // 1 when the file was parsed and walked; a parse failure is reported.
    int LoadSCDFile(projectmodel::CConfigDoc& doc, const std::string& path);
    // 1 when the file has a root; fills the document's information models.
    int ReadSCDIEDs(projectmodel::CConfigDoc& doc);
    // Builds the device models, merges them into the library and the device table and writes
    // the cache file; each information model's points are freed once its device model is built.
    // 1, or 0 when the cache file could not be written (reported).
    int BuildIEDListFromSCD(projectmodel::CConfigDoc& doc);

    // When set, LoadSCDFile builds each IED's device model as soon as the IED is read and then
    // frees its points, and BuildIEDListFromSCD files these models: the points of a big file are
    // never held all at once. ImportSCD always works so.
    void SetBuildWhileReading(bool on) { buildWhileReading_ = on; }
    // Called with each IED's information model once it is read, before its points may be freed.
    void SetIedObserver(std::function<void(const projectmodel::CInfoModel&)> observer) {
        observer_ = std::move(observer);
    }

    // The points of every information model the last walk read.
    std::size_t PointsRead() const { return pointsRead_; }
    // The nodes of the types and of the IEDs' logical nodes the last walk counted against the
    // file's ceiling, up to where it stopped.
    std::uint64_t NodesWalked() const { return nodesWalked_; }

    // The ceilings of the type walk (tests set small ones).
    void SetWalkLimits(const scl::TypeWalkLimits& limits) { limits_ = limits; }
    // The weight of points the walking threads may hold at once before all but the first in file
    // order wait (scl::CWalkBrake); tests set small ones.
    void SetHeldCeiling(std::uint64_t ceiling) { heldCeiling_ = ceiling; }
    // The most the walks of the last file held at once.
    std::uint64_t MostHeld() const { return mostHeld_; }

    // What the import never reads of a file (the substation, most of the communication, privates,
    // what an IED holds beyond its points) is left out of what it holds: the skeleton keeps only
    // the root's children's own tags, the templates' types are read from their bytes into the type
    // tables, and each IED is read from its bytes into a record of what the walk reads, without a
    // tree. On by default. Off, everything is parsed as written into trees (the tables and the IEDs'
    // records read from them), as a reference that tests hold the default against.
    void SetUnreadLeftOut(bool on) { unreadLeftOut_ = on; }
    // What the last LoadSCDFile read, for bounds of its memory and work by counts: the reader's
    // counts (see CSCLService::ReadCounts), the file's size, the points read and the bytes of
    // their texts.
    struct ReadCounts {
        scl::CSCLService::ReadCounts reader;
        std::uint64_t fileBytes = 0;
        std::uint64_t points = 0;
        std::uint64_t textBytes = 0;
        // The access points of the communication held for the walk ("apName+iedName").
        std::uint64_t accessPoints = 0;
        // The most data-set members of one IED, and the most bytes the walks' indexes of members
        // held at once (their texts, ends and tables).
        std::uint64_t largestMembers = 0;
        std::uint64_t memberBytes = 0;
        // The bytes the tables of the file's data types hold (their texts, entries and indexes).
        std::uint64_t typeBytes = 0;
        // The most bytes the records of the IEDs being walked (what the walk reads of each, in place
        // of its tree) held at once, and the most one record held.
        std::uint64_t recordBytes = 0;
        std::uint64_t largestRecordBytes = 0;
    };
    const ReadCounts& LastReadCounts() const { return readCounts_; }

    // The threads a file is cut and walked on; 0 (the default) for every core the process may run
    // on, up to eight.
    void SetThreads(std::size_t threads) { threads_ = threads; }

    void SetProgress(IScdProgress* progress) { progress_ = progress ? progress : &noProgress_; }

    // The cache file in the library folder in use.
    static std::filesystem::path CacheFilePath();

private:
    struct Shared;     // what the threads walking one file share: the type indexes and leaves
    class IedWalker;   // the walk of one IED after another on one thread
    struct IedResult;  // what the walk of one IED yields
    struct Built;      // an IED's device model, its bytes in the cache file and its device
    struct IedSource;  // the IEDs of the file being read
    struct WalkState;  // what one thread walking IEDs holds
    struct FileCharge; // the file's budget charged in file order
    // The type tables, the access points and the budgets every IED walk of the file shares.
    // The types and the access points come from types_ and accessPoints_ when the templates and
    // the communication were read from their bytes, otherwise from the tree.
    void IndexFile(Shared& shared, const scl::CtBase& root);
    // IED i parsed, walked and (when asked) built on the thread of state.
    std::unique_ptr<IedResult> WalkIed(WalkState& state, std::size_t i) const;
    // Takes over the result of the next IED in file order; the message refusing the file, or empty.
    std::string FileIed(projectmodel::CConfigDoc& doc, IedResult& result, FileCharge& charge);
    void SetProgressPos(float pos);

    IScdProgress noProgress_;
    IScdProgress* progress_ = &noProgress_;
    float position_ = 0;

    scl::TypeWalkLimits limits_;
    std::uint64_t heldCeiling_ = scl::CWalkBrake::kHeldCeiling;
    std::uint64_t mostHeld_ = 0;
    std::size_t threads_ = 0;
    bool buildWhileReading_ = false;
    bool unreadLeftOut_ = true;
    ReadCounts readCounts_;
    // The communication's access points that name an IED of the file, read with the skeleton.
    std::unordered_set<std::string> accessPoints_;
    bool accessPointsRead_ = false;
    // The file's data types, read with the skeleton.
    CScdTypeTables types_;
    bool typesRead_ = false;
    std::uint64_t textBytesRead_ = 0;
    std::function<void(const projectmodel::CInfoModel&)> observer_;
    std::vector<Built> built_; // one per information model, in order
    std::size_t pointsRead_ = 0;
    // The descriptions of the IEDs imported that held characters GBK cannot hold, and the first.
    std::size_t notGbk_ = 0;
    std::string firstNotGbk_;
    std::uint64_t nodesWalked_ = 0;
    CScdCacheWriter cache_;        // written while a file is read, completed by BuildIEDListFromSCD
    std::uint64_t fileBytes_ = 0;  // the size of the file loaded, which the cache records as its bound
    bool cacheFromModels_ = false; // the cache is written by BuildIEDListFromSCD from the models built
};

} // namespace points
