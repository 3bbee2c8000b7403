#pragma once

#include <string>
#include <vector>

namespace movra::config {

// A hierarchical key-value store of strings. A value is addressed by "section/key"; a
// section name may itself contain "/" and so forms a tree of sections.
class ConfigBackend {
public:
    virtual ~ConfigBackend() = default;

    virtual void setValue(const std::string& path, const std::string& value) = 0;
    virtual std::string getValue(const std::string& path) = 0;
    virtual bool hasValue(const std::string& path) = 0;
    virtual void createValue(const std::string& path) = 0;
    virtual void removeValue(const std::string& path) = 0;
    // Writes the store out when it has changed; a back end that cannot throws and stays changed.
    virtual void flush() = 0;
    // Whether the store holds changes that flush has not written yet.
    virtual bool changed() = 0;
    // Takes the store as the one last saved, without writing it: for a caller that has put
    // back every change made since changed() was false, so that no later flush rewrites the
    // file for changes that are gone.
    virtual void markUnchanged() = 0;
    // Names of the sections below path (without the "path/" prefix).
    virtual std::vector<std::string> listSections(const std::string& path) = 0;
    // Keys of the section named path.
    virtual std::vector<std::string> listValues(const std::string& path) = 0;
};

} // namespace movra::config
