#include "Converter.h"
#include "DpPath.h"
#include "Texts.h"
#include "ValueText.h"
#include "XmlPatterns.h"

#include "movra/xml/attributemap.h"
#include "movra/xml/ixmlbasestream.h"

std::string makeDpPath(const std::vector<std::string>& folders, const std::string& name)
{
    std::string path;
    for (const std::string& folder : folders)
        path.append(":").append(folder);
    return path.append(":").append(name);
}

// Nested folders are followed with the folder stack alone, not by recursion, so that no
// depth of nesting can exhaust the call stack.
void Converter::readStructure(movra::xml::ixmlbasestream& in, std::vector<std::string>& folders)
{
    const std::size_t depth = folders.size();
    movra::xml::attributemap attributes;
    for (;;) {
        if (in.expect(zdat::endTag)) {
            if (folders.size() == depth)
                return;
            folders.pop_back();
        } else if (in.expect(zdat::folder)) {
            in.readAttributes(attributes, true);
            folders.push_back(zdat::attribute(attributes, "name"));
        } else if (in.expect(zdat::data)) {
            in.readAttributes(attributes, true);
            const std::string& name = zdat::attribute(attributes, "name");
            std::string path = makeDpPath(folders, name);
            std::string value;
            in.readText(value);
            dropLineBreakReturns(value);
            dpSession.dpList.emplace_back(name, zdat::attribute(attributes, "type"),
                                          zdat::attribute(attributes, "bank"), zdat::attribute(attributes, "size"),
                                          zdat::attribute(attributes, "id"), zdat::attribute(attributes, "linkid"),
                                          std::move(value));
            DpDescription* description = &dpSession.dpList.back();
            dpSession.dpByPath[path] = description;
            dpSession.pathByDp[description] = std::move(path);
            in.skipContent();
            if (!in.expect(zdat::endTag))
                throw importError::dataEndExpected;
        } else {
            throw importError::unexpectedNodeInFolder;
        }
    }
}
