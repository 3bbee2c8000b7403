#include "FolderEntry.h"

#include "movra/xml/nodewriter.h"

#include "movra/xml/ixmlbasestream.h"

#include <cstdio>

namespace {

bool inConfigurationBank(int bankNumber)
{
    return bankNumber == 2 || bankNumber == 3 || bankNumber == 4;
}

long long linkId(int bankNumber, std::uint32_t offset)
{
    return (long long)bankNumber * 65536 + offset;
}

} // namespace

FolderEntry::FolderEntry(BankMap& banks, int type, int nameIndex, int bankNumber, std::uint32_t count,
                         std::uint32_t size, int itemId)
    : count(count),
      size(size),
      itemId(itemId),
      type(type),
      nameIndex(nameIndex),
      bankNumber(bankNumber),
      bank(&banks[bankNumber]),
      offset(bank->allocate(size))
{}

FolderEntry::~FolderEntry() = default;

std::string FolderEntry::getValueString() const
{
    return std::string();
}

void FolderEntry::setValueString(const std::string&) {}

bool FolderEntry::isFolder() const
{
    return false;
}

const std::string& FolderEntry::nameIn(const std::vector<std::string>& names) const
{
    static const std::string none;
    if (nameIndex < 0 || std::size_t(nameIndex) >= names.size())
        return none;
    return names[std::size_t(nameIndex)];
}

void FolderEntry::writeStructure(movra::xml::oxmlbasestream& out, const std::vector<std::string>& names,
                                 bool valuesOnly) const
{
    movra::xml::NodeWriter w(out);
    if (valuesOnly) {
        if (inConfigurationBank(bankNumber))
            w.start("data").attribute("name", nameIn(names)).text(getValueString()).end();
        return;
    }
    char hexLinkId[16];
    std::snprintf(hexLinkId, sizeof hexLinkId, "0x%08llx", (unsigned long long)linkId(bankNumber, offset));
    w.start("data")
        .attribute("name", nameIn(names))
        .attribute("type", type)
        .attribute("bank", bankNumber)
        .attribute("size", count)
        .attribute("id", itemId)
        .attribute("linkid", hexLinkId)
        .text(getValueString())
        .end();
}

void FolderEntry::loadValues(movra::xml::ixmlbasestream& in, const std::vector<std::string>&)
{
    std::string text;
    if (in.readText(text)) {
        setValueString(text);
        requestWrite();
    } else {
        in.skipContent();
    }
}

void FolderEntry::writeLookup(movra::xml::oxmlbasestream& out, const std::string& path) const
{
    movra::xml::NodeWriter(out)
        .start("data")
        .attribute("path", path)
        .attribute("type", type)
        .attribute("bank", bankNumber)
        .attribute("size", count)
        .attribute("id", itemId)
        .attribute("linkid", linkId(bankNumber, offset))
        .text(getValueString())
        .end();
}

void FolderEntry::writeValue(movra::xml::oxmlbasestream& out) const
{
    movra::xml::NodeWriter(out).start("data").attribute("id", itemId).text(getValueString()).end();
}

void FolderEntry::requestUpdate()
{
    bank->markUpdate(offset, size);
}

void FolderEntry::requestWrite()
{
    bank->markWrite(offset, size);
}
