#pragma once

#include "fakes.h"
#include "tests/support/ScratchDir.h"

#include "recsheet/core/DpSession.h"

#include <string>
#include <vector>

// Imports documents from files of a scratch folder into one converter.
struct ImportFixture {
    // Writes the document as a file and imports it; whatever is thrown goes to the caller.
    void import(const std::string& document, const std::string& name = "doc.zdat")
    {
        const std::string file = dir / name;
        writeBytes(file, document);
        t.converter.importZdatFile(file);
    }

    // The error text thrown by the import of document ("" when none is thrown).
    std::string importError(const std::string& document)
    {
        try {
            import(document);
        } catch (const std::string& error) {
            return error;
        }
        return "";
    }

    DpSession& session() { return t.converter.dpSession; }

    // The rows as "dtime:value value ..." in session order.
    std::vector<std::string> rowTexts()
    {
        std::vector<std::string> out;
        for (const auto& row : session().rows) {
            std::string line = row.first + ":";
            for (const DpEntry& entry : row.second) {
                line += line.back() == ':' ? "" : " ";
                line += entry.second;
            }
            out.push_back(line);
        }
        return out;
    }

    // The count of values under the description of path, or under its column without
    // description when no structure has described it.
    int valuesOf(const std::string& path)
    {
        DpDescription* d = session().dpByPath.at(path);
        if (d == nullptr)
            d = session().undescribedByPath.at(path);
        const auto found = session().valueCount.find(d);
        return found == session().valueCount.end() ? 0 : found->second;
    }

    ScratchDir dir;
    TestConverter t;
};
