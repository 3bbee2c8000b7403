#pragma once

#include "FolderEntry.h"

#include <boost/ptr_container/ptr_vector.hpp>

// A folder of the data-point tree. It owns its children, kept in the order of the device's
// configuration; the child list refuses null pointers.
class Folder : public FolderEntry {
public:
    using FolderEntry::FolderEntry;
    ~Folder() override;

    bool isFolder() const override;
    void writeStructure(movra::xml::oxmlbasestream& out, const std::vector<std::string>& names,
                        bool valuesOnly) const override;
    void loadValues(movra::xml::ixmlbasestream& in, const std::vector<std::string>& names,
                    ValueWrites& writes) override;
    void writeLookup(movra::xml::oxmlbasestream& out, const std::string& path) const override;
    void requestUpdate() override;
    void requestWrite() override;

    // The first child whose name index is the first position of `name` in `names`; null when
    // there is none.
    FolderEntry* findChild(const std::string& name, const std::vector<std::string>& names);

    boost::ptr_vector<FolderEntry> children;
};
