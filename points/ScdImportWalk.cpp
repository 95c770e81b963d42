// The SCD import's walk: the leaves of the LN types, shared by the walking threads, and the
// walker that reads an IED's logical nodes and builds their points.
#include "points/ScdImportWalk.h"

#include "platform/Bytes.h"
#include "platform/Gbk.h"
#include "points/ScdNames.h"

namespace points {

namespace {
// Whether every character of text is one GBK holds, told at once (false when it cannot be told so).
bool PlainlyGbk(std::string_view text);

// The words a point's description gets for its attribute path: before it the phase the path ends
// with, after it the part of a complex value its end names.
void DescWordsOf(Leaf& leaf) {
    static const struct {
        const char* tail;
        const char* text;
    } phases[] = {{"phsA", "A相"}, {"phsB", "B相"}, {"phsC", "C相"}, {"neut", "零序"}};
    const std::string_view attrPath = leaf.attrPath;
    leaf.descBefore = {};
    leaf.descAfter = {};
    for (const auto& ph : phases)
        if (EndsWith(attrPath, ph.tail)) {
            leaf.descBefore = ph.text;
            break;
        }
    if (attrPath.size() >= 10) {
        const std::string_view part = attrPath.substr(attrPath.size() - 10, 8);
        if (part == "cVal$mag")
            leaf.descAfter = "幅值";
        else if (part == "cVal$ang")
            leaf.descAfter = "相角";
    }
}
} // namespace

const TypeLeaves& CSCDImport::Shared::LeavesOf(const std::string& key, bool rdre, const Type& type) {
    TypeLeaves* entry = nullptr;
    {
        // The lock guards the map only: a type is walked outside it, so that threads walking
        // other types (or looking up walked ones) do not wait for the walk; those that need the
        // same type wait for its walk to end.
        const std::lock_guard lock(mutex_);
        auto [it, added] = leaves_.try_emplace(key);
        if (added)
            it->second = std::make_unique<TypeLeaves>();
        entry = it->second.get();
    }
    std::call_once(entry->walked, [&] { WalkType(*entry, rdre, type); });
    return *entry;
}

void CSCDImport::Shared::WalkType(TypeLeaves& walked, bool rdre, const Type& type) {
    // (From nothing: a walk that threw is walked again by the next thread that needs the type.)
    walked.leaves.clear();
    walked.tails.clear();
    walked.cuts.clear();
    walked.longestTail = 0;
    walked.type = &type;
    Budget& budget = walked.walk;
    budget.SetLimits(limits);
    budget.SetBrake(&brake);
    budget.StartFile();
    for (const CScdTypeTables::Child& d : types.ChildrenOf(CScdTypeTables::LNodeTypes, type)) {
        const Type* doType = types.Find(CScdTypeTables::DOTypes, types.TextOf(d.type));
        if (!doType)
            continue;
        const std::string name(types.TextOf(d.name));
        budget.StartObject();
        WalkDO(budget, rdre, name, name, *doType, true, 0, walked.leaves);
        if (budget.Failed())
            break;
    }
    walked.nodes = budget.NodesCounted();
    walked.pathBytes = budget.PathBytesCounted();
    budget.SetBrake(nullptr);
    if (budget.Failed()) {
        std::vector<Leaf>().swap(walked.leaves);
        return;
    }
    // What each point of a leaf repeats, read once for every node of the type.
    for (Leaf& leaf : walked.leaves) {
        leaf.pathBytes = scl::TextBytes({leaf.cdc, leaf.fc, leaf.topDo, leaf.doPath, leaf.attrPath});
        leaf.pointBytes = scl::TextBytes({leaf.topDo, SdoNameOf(leaf), leaf.fc, leaf.cdc, leaf.attrPath});
        leaf.tailAt = walked.tails.size();
        walked.tails.append(leaf.fc.View())
            .append("$")
            .append(leaf.doPath.View())
            .append("$")
            .append(leaf.attrPath.View());
        leaf.tail =
            scl::CDataSetMembers::ReadTail(std::string_view(walked.tails).substr(leaf.tailAt), walked.cuts);
        DescWordsOf(leaf);
        walked.longestTail = std::max<std::size_t>(walked.longestTail, leaf.tail.size);
    }
}

void CSCDImport::Shared::WalkDO(Budget& budget, bool rdre, const std::string& topDo,
                                const std::string& doPath, const Type& doType, bool top, int depth,
                                std::vector<Leaf>& out) const {
    if (depth > kMaxTypeDepth)
        return;
    const std::string cdc(types.Cdc(doType));
    if (!rdre && top && projectmodel::ClassifyDataAttribute(cdc) == 0)
        return;
    // A type is told by its entry in the tables.
    const Budget::Scope scope(budget, &doType, types.TextOf(doType.id));
    if (!scope)
        return;
    for (const CScdTypeTables::Child& da : types.ChildrenOf(CScdTypeTables::DOTypes, doType)) {
        const std::string name(types.TextOf(da.name));
        const std::string fc(types.TextOf(da.fc));
        // A node's path: the texts of the leaf it may become.
        if (!budget.CountNode(scl::TextBytes({cdc, fc, topDo, doPath, name})))
            return;
        const int cls = rdre ? 17 : projectmodel::ClassifyDataAttribute(fc + "$" + cdc + "$" + name);
        if (cls == 0)
            continue;
        const std::string_view bType = types.TextOf(da.bType);
        if (bType == "Struct" || bType == "ValWithTrans") {
            if (const Type* daType = types.Find(CScdTypeTables::DATypes, types.TextOf(da.type)))
                WalkDAType(budget, rdre, topDo, doPath, fc, cdc, name, *daType, depth + 1, out);
        } else if (cls != 1) {
            out.push_back({topDo, doPath, fc, cdc, name, cls, 0, 0, 0, {}, {}, {}});
        }
    }
    for (const CScdTypeTables::Child& sdo : types.SubObjects(doType)) {
        const std::string name(types.TextOf(sdo.name));
        if (!budget.CountNode(scl::TextBytes({cdc, topDo, doPath, name})))
            return;
        if (!rdre && projectmodel::ClassifyDataAttribute(cdc + "$" + name) == 0)
            continue;
        if (const Type* sdoType = types.Find(CScdTypeTables::DOTypes, types.TextOf(sdo.type)))
            WalkDO(budget, rdre, topDo, doPath + "$" + name, *sdoType, false, depth + 1, out);
    }
}

void CSCDImport::Shared::WalkDAType(Budget& budget, bool rdre, const std::string& topDo,
                                    const std::string& doPath, const std::string& fc, const std::string& cdc,
                                    const std::string& attrPath, const Type& daType, int depth,
                                    std::vector<Leaf>& out) const {
    if (depth > kMaxTypeDepth)
        return;
    const Budget::Scope scope(budget, &daType, types.TextOf(daType.id));
    if (!scope)
        return;
    for (const CScdTypeTables::Child& bda : types.ChildrenOf(CScdTypeTables::DATypes, daType)) {
        const std::string path = attrPath + "$" + std::string(types.TextOf(bda.name));
        if (!budget.CountNode(scl::TextBytes({cdc, fc, topDo, doPath, path})))
            return;
        const int cls = rdre ? 17 : projectmodel::ClassifyDataAttribute(fc + "$" + cdc + "$" + path);
        if (cls == 0)
            continue;
        const std::string_view bType = types.TextOf(bda.bType);
        if (bType == "Struct" || bType == "ValWithTrans") {
            if (const Type* sub = types.Find(CScdTypeTables::DATypes, types.TextOf(bda.type)))
                WalkDAType(budget, rdre, topDo, doPath, fc, cdc, path, *sub, depth + 1, out);
        } else if (cls != 1) {
            out.push_back({topDo, doPath, fc, cdc, path, cls, 0, 0, 0, {}, {}, {}});
        }
    }
}

scl::CXmlReader::Event CSCDImport::IedWalker::ReadRecord(scl::CXmlReader& reader) {
    // The node types whose DOIs the walk reads.
    const auto typed = [this](std::string_view lnType) { return Typed(lnType); };
    const scl::CXmlReader::Event last = record_.Read(reader, dataSet_, typed);
    CountRecordBytes();
    return last;
}

void CSCDImport::IedWalker::ReadRecord(const CtBase& ied) {
    const auto typed = [this](std::string_view lnType) { return Typed(lnType); };
    record_.Read(ied, dataSet_, typed);
    CountRecordBytes();
}

void CSCDImport::IedWalker::CollectMembers(IedResult& result) {
    // Data-set members ("ldInst/prefix lnClass lnInst$fc$doName$daName", dots turned into "$"),
    // read with the record.
    result.memberCount = dataSet_.Size();
    dataSet_.Index();
    CountMemberBytes();
}

namespace {

void CountMost(std::atomic<std::uint64_t>& most, std::uint64_t value) {
    std::uint64_t seen = most.load();
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
}

} // namespace

void CSCDImport::IedWalker::CountRecordBytes() {
    const std::uint64_t now = record_.HeldBytes();
    const std::uint64_t held = shared_.recordBytes.fetch_add(now - recordBytes_) + (now - recordBytes_);
    recordBytes_ = now;
    CountMost(shared_.mostRecordBytes, held);
    CountMost(shared_.largestRecordBytes, now);
}

void CSCDImport::IedWalker::CountMemberBytes() {
    const std::uint64_t now = dataSet_.HeldBytes();
    const std::uint64_t held = shared_.memberBytes.fetch_add(now - memberBytes_) + (now - memberBytes_);
    memberBytes_ = now;
    CountMost(shared_.mostMemberBytes, held);
}

void CSCDImport::IedWalker::Walk(IedResult& result, std::uint64_t order) {
    result_ = &result;
    records_.clear();
    budget_.SetOrder(order);
    budget_.StartFile();
    ++walks_;
    CollectMembers(result);
    const CIedRecord& ied = record_;

    result.model = std::make_unique<CInfoModel>();
    model_ = result.model.get();
    model_->m_strName = ied.Ied(CIedRecord::Name);
    budget_.StartIed(model_->m_strName);
    model_->m_strDesc = ied.Ied(CIedRecord::Desc);
    AsGbkHolds(model_->m_strDesc, [this] { return "装置(" + model_->m_strName + ")的描述"; });
    model_->m_strManufacturer = ied.Ied(CIedRecord::Manufacturer);
    model_->m_strType = ied.Ied(CIedRecord::Type);
    model_->m_strConfigVersion = ied.Ied(CIedRecord::ConfigVersion);
    if (model_->m_strType.empty())
        model_->m_strType = model_->m_strName;

    for (const CIedRecord::AccessPoint& ap : ied.AccessPoints()) {
        key_.assign(ied.Text(ap.name)).append("+").append(model_->m_strName);
        if (!shared_.goose && !shared_.accessPoints.count(key_))
            continue;
        for (std::uint32_t d = ap.firstDevice; d < ap.endDevice && !budget_.Failed(); ++d) {
            const CIedRecord::Device& ld = ied.DeviceAt(d);
            const std::string_view ldInst = ied.Text(ld.inst);
            // The data sets' reading of the device's start of references, once for its nodes.
            key_.assign(ldInst).append(1, '/');
            deviceStart_ = dataSet_.Start(key_);
            // The LN0 first, then the LNs in file order.
            for (std::uint32_t n = ld.ln0 != kNoElement ? ld.ln0 : ld.firstLn; n != kNoElement;
                 n = n == ld.ln0 ? ld.firstLn : ied.NodeAt(n).next) {
                ln_.Start(ied, n, ldInst);
                ReadLN();
                if (budget_.Failed())
                    break;
            }
        }
        if (budget_.Failed())
            break;
    }
    result.nodes = budget_.NodesCounted();
    result.points = budget_.PointsCounted();
    result.pathBytes = budget_.PathBytesCounted();
    result.textBytes = budget_.TextBytesCounted();
    if (budget_.Failed()) {
        // The IEDs after this one need not be walked: the file is refused for this one or one
        // before it.
        shared_.brake.Failed(order);
        result.failure = budget_.Reason();
        model_->Clear(); // the file is refused: its points are not held until then
    }
    model_ = nullptr;
    result_ = nullptr;
    // The members and the record of a big IED are not held on as room for the next.
    if (dataSet_.HeldBytes() > kKeptMemberBytes) {
        dataSet_ = CDataSetIndex();
        CountMemberBytes();
    }
    record_.LetBigRoomGo();
    CountRecordBytes();
}

void CSCDImport::IedWalker::ReadLN() {
    LnContext& ln = ln_;
    const CIedRecord::Node& node = record_.NodeAt(ln.node);
    const std::string_view lnType = record_.Text(node.lnType);
    if (lnType.empty())
        return;
    ln.lnClass = record_.Text(node.lnClass);
    ln.prefix = record_.Text(node.prefix);
    ln.inst = record_.Text(node.inst);
    if (EqualsLowered(ln.lnClass, "RDRE")) {
        ln.rdre = true;
        model_->m_bRecorder = 1;
    }
    if (EqualsLowered(ln.lnClass, "LLN0") && node.settingControl) {
        struct {
            const char* da;
            const char* desc;
        } const groups[] = {{"ActSG", "运行区定值区号"}, {"EditSG", "编辑区定值区号"}};
        for (const auto& g : groups) {
            auto p = std::make_unique<CSCDPoint>();
            p->m_strLNName = std::string(ln.prefix).append("LLN0").append(ln.inst);
            p->m_strLNInst = ln.inst;
            p->m_strLNClass = "LLN0";
            p->m_strPrefix = ln.prefix;
            p->m_strDOName = "SGCB";
            p->m_strFC = "SP";
            p->m_strDAName = g.da;
            p->m_strDesc = g.desc;
            p->m_strReference =
                std::string(ln.ldInst).append("/").append(ln.prefix).append("LLN0").append(ln.inst).append(
                    "$SP$SGCB$") +
                g.da;
            p->m_nClass = 14;
            if (!budget_.CountPoint({p->m_strLNName, p->m_strLNInst, p->m_strPrefix, p->m_strReference}))
                return;
            ++result_->pointCount;
            if (shared_.keepPoints) {
                model_->AddPoint(std::move(p));
                continue;
            }
            ScdPointRecord& record = records_.emplace_back();
            record.reference = p->m_strReference.View();
            record.SetDesc(p->m_strDesc);
            record.pointClass = p->m_nClass;
        }
    }
    // The node's type as the record was told it when it was read (Typed); its shared leaves are
    // looked up once a thread.
    if (node.type == kNoElement)
        return;
    KnownType& known = knownTypes_[node.type];
    const TypeLeaves*& leaves = known.leaves[ln.rdre ? 1 : 0];
    if (!leaves) {
        key_.assign(known.key);
        if (ln.rdre)
            key_ += '\1';
        leaves = &shared_.LeavesOf(key_, ln.rdre, *known.type);
    }
    const TypeLeaves& walked = *leaves;
    if (std::uint64_t& used = known.usedBy[ln.rdre ? 1 : 0]; used != walks_) {
        used = walks_;
        result_->types.push_back(&walked);
    }
    if (walked.walk.Failed()) {
        budget_.FailAs(walked.walk);
        return;
    }
    if (walked.leaves.empty())
        return;
    // The node's start of every reference, "ldInst/name$", written once for its leaves, in room for
    // the longest end of its type's leaves after it.
    const std::size_t start = ln.ldInst.size() + ln.prefix.size() + ln.lnClass.size() + ln.inst.size() + 2;
    if (referenceRoom_.size() < start + walked.longestTail)
        referenceRoom_.resize(start + walked.longestTail);
    char* out = referenceRoom_.data();
    const auto put = [&out](std::string_view text) { out = platform::PutBytes(out, text); };
    put(ln.ldInst);
    *out++ = '/';
    put(ln.prefix);
    put(ln.lnClass);
    put(ln.inst);
    *out++ = '$';
    ln.reference = std::string_view(referenceRoom_.data(), start);
    ln.name = ln.reference.substr(ln.ldInst.size() + 1, start - ln.ldInst.size() - 2);
    ln.pointBytes = ln.name.size() + ln.inst.size() + ln.lnClass.size() + ln.prefix.size();
    dataSetStart_ = dataSet_.Start(deviceStart_, ln.reference);
    // A node whose leaves could break a ceiling fails before building any of them when they would.
    if (walked.leaves.size() > budget_.PointRoom()) {
        std::uint64_t taken = 0;
        for (const Leaf& leaf : walked.leaves)
            taken += Takes(walked, leaf) ? 1 : 0;
        if (!budget_.Reserve(taken))
            return;
    }
    for (const Leaf& leaf : walked.leaves) {
        if (!budget_.CountNode(leaf.pathBytes))
            return;
        BuildPoint(walked, leaf);
    }
}

bool CSCDImport::IedWalker::Takes(const TypeLeaves& walked, const Leaf& leaf) {
    // The leaf's end after the node's start, written in the room kept from leaf to leaf (made for
    // the longest end when the node was started).
    const std::string_view tail = walked.TailOf(leaf);
    const std::size_t start = ln_.reference.size();
    platform::PutBytes(referenceRoom_.data() + start, tail);
    reference_ = std::string_view(referenceRoom_.data(), start + tail.size());
    return leaf.pointClass == 13 ||
           dataSet_.Matches(dataSetStart_, leaf.tail, walked.cuts.data(), reference_);
}

void CSCDImport::IedWalker::BuildPoint(const TypeLeaves& walked, const Leaf& leaf) {
    const std::string_view topDo = leaf.topDo;
    const std::string_view attrPath = leaf.attrPath;
    const int pointClass = leaf.pointClass;
    if (!Takes(walked, leaf))
        return;
    const std::string_view reference = reference_;
    const LnContext& ln = ln_;
    const std::string_view sdoName = SdoNameOf(leaf);

    // The DOI of the data object, searched with the rest of the path: sub-data-objects first,
    // then the attribute path.
    // (Texts of the record, or the reference; a description the walk changes is written into a
    // text of the walker's own, whose room is kept from point to point.)
    std::string_view desc, ctlModel;
    if (const std::uint32_t doi = ln_.Doi(topDo); doi != kNoElement) {
        std::string_view rest = attrPath;
        if (!sdoName.empty()) {
            rest_.assign(sdoName).append("$").append(attrPath);
            rest = rest_;
        }
        desc = DescriptionOf(doi, rest);
        if (pointClass == 13)
            ctlModel = record_.Text(record_.InstanceAt(doi).ctlModel);
    }
    if (desc.empty()) {
        desc = reference;
    } else if (!leaf.descBefore.empty() || !leaf.descAfter.empty()) {
        desc_.assign(leaf.descBefore).append(desc).append(leaf.descAfter);
        desc = desc_;
    }
    if (!PlainlyGbk(desc)) {
        if (desc.data() != desc_.data())
            desc_.assign(desc);
        AsGbkHolds(desc_, [&reference, this] {
            return "装置(" + model_->m_strName + ")的测点(" + std::string(reference) + ")的描述";
        });
        desc = desc_;
    }
    // The point, its device model's entry and the cache file hold every text of it.
    if (!budget_.CountPoint(ln.pointBytes + leaf.pointBytes + ctlModel.size() + desc.size() +
                            reference.size()))
        return;
    ++result_->pointCount;
    if (!shared_.keepPoints) {
        // Only the device model is wanted: no point nor reference record is made.
        ScdPointRecord& record = records_.emplace_back();
        record.reference = reference;
        record.cdc = leaf.cdc;
        // The controls of an IED mostly name one model: its text is shared.
        if (!ctlModel.empty()) {
            if (ctlModel != lastCtlModel_.View())
                lastCtlModel_ = ctlModel;
            record.ctlModel = lastCtlModel_;
        }
        record.SetDesc(desc);
        record.pointClass = pointClass;
        return;
    }
    auto p = std::make_unique<CSCDPoint>();
    p->m_strLNName = ln.name;
    p->m_strLNInst = ln.inst;
    p->m_strLNClass = ln.lnClass;
    p->m_strPrefix = ln.prefix;
    p->m_strDOName = topDo;
    p->m_strSDOName = sdoName;
    p->m_strFC = leaf.fc;
    p->m_strCDC = leaf.cdc;
    p->m_strDAName = attrPath;
    p->m_nClass = static_cast<std::uint8_t>(pointClass);
    p->m_strCtlModel = ctlModel;
    p->m_strDesc = desc;
    p->m_strReference = reference;
    model_->AddPoint(std::move(p));
}

namespace {

// Whether every character of text is one GBK holds, told at once for ASCII and the unified CJK
// ideographs GBK holds all of (U+4E00-U+9FA5); false when it cannot be told so.
bool PlainlyGbk(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b < 0xE4 || b > 0xE9 || i + 2 >= text.size())
            return false;
        const std::uint32_t c = ((b & 0x0Fu) << 12) |
                                ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if (c < 0x4E00 || c > 0x9FA5)
            return false;
        i += 3;
    }
    return true;
}

} // namespace

void CSCDImport::IedWalker::AsGbkHolds(std::string& desc, const std::function<std::string()>& where) {
    if (PlainlyGbk(desc))
        return;
    gbk_.clear();
    back_.clear();
    if (platform::Utf8ToGbk(desc, gbk_) && platform::GbkToUtf8(gbk_, back_) && back_ == desc)
        return;
    back_.clear();
    platform::GbkToUtf8(gbk_, back_);
    if (result_->notGbk++ == 0)
        result_->firstNotGbk = where() + "“" + desc + "”";
    desc = back_;
}

std::string_view CSCDImport::IedWalker::DescriptionOf(std::uint32_t instance, std::string_view path) {
    const CIedRecord::Instance& element = record_.InstanceAt(instance);
    std::string_view text;
    if (shared_.descFromDu)
        text = record_.Text(element.dU);
    // (An instance without SDIs has nothing below it to look for.)
    if (!path.empty() && element.firstSdi != kNoElement) {
        const std::size_t cut = path.find('$');
        const std::string_view head = path.substr(0, cut);
        const std::string_view rest =
            cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (const std::uint32_t sdi = ln_.Sdi(instance, head); sdi != kNoElement) {
            const std::string_view inner = DescriptionOf(sdi, rest);
            if (!inner.empty())
                text = inner;
        }
    }
    if (text.empty())
        text = record_.Text(element.desc);
    return text;
}

} // namespace points
