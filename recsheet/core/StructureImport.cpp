#include "StructureImport.h"
#include "Texts.h"
#include "XmlPatterns.h"

#include "movra/text/indent.h"
#include "movra/xml/ixmlstream.h"
#include "typecodes/TypeCodes.h"

#include <utility>

std::string makeDpPath(const std::vector<std::string>& folders, const std::string& name)
{
    std::string path;
    for (const std::string& folder : folders)
        path.append(":").append(folder);
    return path.append(":").append(name);
}

// Nested folders are followed with the folder stack alone, not by recursion, so that no
// depth of nesting can exhaust the call stack.
void readStructure(DpSession& session, movra::xml::ixmlstream& in, std::vector<std::string>& folders,
                   std::uint64_t& pathBytes)
{
    const std::size_t depth = folders.size();
    std::string name, type, bank, size, id, linkid;
    for (;;) {
        if (in.expect(zdat::endTag)) {
            if (folders.size() == depth)
                return;
            folders.pop_back();
        } else if (in.expect(zdat::folder)) {
            zdat::readAttributes(in, {{"name", &name}});
            folders.push_back(std::move(name));
        } else if (in.expect(zdat::data)) {
            zdat::readAttributes(
                in,
                {{"name", &name}, {"type", &type}, {"bank", &bank}, {"size", &size}, {"id", &id}, {"linkid", &linkid}});
            std::string path = makeDpPath(folders, name);
            pathBytes += path.size();
            if (pathBytes > devicePaths::bytesPerDocumentByte * static_cast<std::uint64_t>(in.offset()))
                throw importError::pathsTooLong;
            std::string value;
            in.readText(value);
            // Only a whole element is stored, as only whole rows are: in one that the end of
            // input cut, the value may be cut too.
            in.skipContent();
            // The start value keeps its bytes but for the line break and indentation that an
            // indented document puts before the end tag.
            value.resize(value.size() - movra::text::endIndentLength(value));
            DpDescription described(name, type, bank, size, id, linkid, std::move(value));
            if (!described.sizeFitsAnItem())
                throw importError::elementCountBeyondItem(path, described.size, typecode::maxElements(described.type));
            session.dpList.push_back(std::move(described));
            DpDescription* description = &session.dpList.back();
            session.dpByPath[path] = description;
            session.pathByDp[description] = std::move(path);
            if (!in.expect(zdat::endTag))
                throw importError::dataEndExpected;
        } else {
            throw importError::unexpectedNodeInFolder;
        }
    }
}
