#include "points/ScdCacheFile.h"

#include "platform/Archive.h"
#include "platform/FileFaults.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "projectmodel/DeviceTemplate.h"
#include "projectmodel/ProjectContext.h"
#include "projectmodel/ScdCacheBound.h"
#include "projectmodel/TextHelpers.h"

#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace points {

void SerializeSCDIED(platform::CArchive& ar, projectmodel::CDeviceTemplate& model) {
    // Storing reads the model only: groups shared with a device stay shared.
    if (ar.IsStoring())
        std::as_const(model).Store(ar);
    else
        model.Serialize(ar);
}

fs::path ScdCacheFilePath() {
    return projectmodel::JoinForReading(projectmodel::CProjectContext::Instance().LibraryFolder(),
                                        "UserDefine\\IEDListFromSCD.dat");
}

fs::path CScdCacheWriter::TempPath() {
    fs::path temp = ScdCacheFilePath();
    temp += ".tmp";
    return temp;
}

CScdCacheWriter::CScdCacheWriter() = default;

CScdCacheWriter::~CScdCacheWriter() {
    Discard();
}

void CScdCacheWriter::Open(std::size_t models, std::uint64_t scdBytes) {
    Discard();
    const fs::path temp = TempPath();
    platform::MakeFolders(temp.parent_path());
    out_ = std::make_unique<platform::CFileWriter>();
    out_->Open(temp); // a failure shows when the file is closed
    platform::CArchive head;
    head.WriteU8(0);
    head.WriteI32(static_cast<std::int32_t>(models));
    block_.reserve(kBlockBytes);
    block_.assign(head.Bytes());
    scdBytes_ = scdBytes;
    written_ = head.Bytes().size();
}

void CScdCacheWriter::Flush() {
    out_->Write(block_);
    block_.clear();
}

void CScdCacheWriter::Write(std::string_view bytes) {
    if (!out_)
        return;
    written_ += bytes.size();
    if (block_.size() + bytes.size() <= kBlockBytes) {
        block_.append(bytes);
        return;
    }
    Flush();
    // A piece of a block or more goes to the file as it is.
    if (bytes.size() >= kBlockBytes)
        out_->Write(bytes);
    else
        block_.append(bytes);
}

void CScdCacheWriter::WriteModel(const projectmodel::CDeviceTemplate& model) {
    if (!out_)
        return;
    // The model is stored behind the bytes gathered for the file, in their room: each full block
    // goes to the file as it stands, without being copied into the block first.
    const std::size_t gathered = block_.size();
    std::size_t handed = 0;
    platform::CArchive ar;
    ar.StoreAfter(std::move(block_));
    ar.SetSink(
        [this, &handed](std::string_view piece) {
            out_->Write(piece);
            handed += piece.size();
        },
        kBlockBytes);
    model.Store(ar);
    block_ = ar.TakeBytes();
    written_ += handed + block_.size() - gathered;
}

bool CScdCacheWriter::Commit() {
    if (!out_)
        return false;
    projectmodel::CScdCacheBound bound;
    bound.scdBytes = scdBytes_;
    bound.cacheBytes = written_;
    block_.append(bound.Trailer());
    Flush();
    std::string().swap(block_);
    bool saved = out_->Close();
    out_.reset();
    const fs::path temp = TempPath();
    if (saved)
        saved = platform::RenameFile(temp, ScdCacheFilePath());
    if (!saved)
        platform::RemoveFile(temp);
    return saved;
}

void CScdCacheWriter::Discard() {
    if (!out_)
        return;
    std::string().swap(block_);
    out_.reset();
    platform::RemoveFile(TempPath());
}

} // namespace points
