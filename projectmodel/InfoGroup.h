#pragma once
// An information group of a device model: name, category type, group number and its entries.
#include "projectmodel/InfoEntry.h"
#include "projectmodel/NameTables.h"
#include "projectmodel/RecordArray.h"

#include <string>
#include <vector>

namespace projectmodel {

class CInfoGroup {
public:
    std::string m_strName;
    int m_nType = kInfoTypeOther; // category index of InfoTypeFromName
    int m_nGroupNo = -1;          // -1: not yet known
    CInfoEntryArray m_entries;

    // Parses one entry line into the group: the entry takes the group's name; a group without a
    // number takes the entry's. FALSE for a refused line or an entry of another group number; an
    // entry number already present leaves the group unchanged and still gives TRUE.
    int AddEntryFromText(std::string_view line);
    // The same for an entry already filled (CInfoEntry::AssignPlain): it takes the group's name.
    int AddEntry(CInfoEntry&& entry);
    // The same for an entry filled in its place at the end of the group, without a move:
    // fill(entry, previous) fills the blank entry (previous: the entry before it, or null) and
    // gives false to drop it. False when fill dropped it; otherwise the entry is filed as AddEntry
    // files it.
    template <class Fill> bool AddEntryInPlace(Fill&& fill);
    int CountDisabled() const;
    // Removes the entry and numbers the later entries (sequence and entry number) one lower.
    void RemoveEntryAt(int index);

    // Number, type, name, entry count and entries, as the SCD cache holds a group. Loading drops
    // entries whose number the group already holds.
    void Serialize(platform::CArchive& ar);
    // The storing half of Serialize, which changes nothing.
    void Store(platform::CArchive& ar) const;

    bool operator==(const CInfoGroup&) const = default;

private:
    // The group's name for an entry filed after last (the group's last entry, or null).
    void GiveName(CInfoEntry& entry, const CInfoEntry* last) const;
    // Whether the entry filled behind last stays where it is: of the group's number, after last.
    // The group takes the entry's number when it has none.
    bool StaysBehind(const CInfoEntry& entry, const CInfoEntry* last);
};

template <class Fill> bool CInfoGroup::AddEntryInPlace(Fill&& fill) {
    std::vector<CInfoEntry>& items = m_entries.Items();
    CInfoEntry& entry = items.emplace_back();
    const CInfoEntry* last = items.size() > 1 ? &items[items.size() - 2] : nullptr;
    bool kept = false;
    try {
        kept = fill(entry, last);
    } catch (...) {
        // A fill that fails leaves the group as it was.
        items.pop_back();
        throw;
    }
    if (!kept) {
        items.pop_back();
        return false;
    }
    if (StaysBehind(entry, last)) {
        GiveName(entry, last);
        return true;
    }
    // Out of order or of another group: filed as any other entry.
    CInfoEntry moved = std::move(entry);
    items.pop_back();
    AddEntry(std::move(moved));
    return true;
}

// Shared between the library's model and the devices an SCD import makes from it (see
// CSharedRecordArray).
class CInfoGroupArray : public CSharedRecordArray<CInfoGroup> {
public:
    CInfoGroup* FindByGroupNo(int groupNo);
    const CInfoGroup* FindByGroupNo(int groupNo) const;
    CInfoEntry* FindEntry(int groupNo, int entryNo);
    const CInfoEntry* FindEntry(int groupNo, int entryNo) const;
};

} // namespace projectmodel
