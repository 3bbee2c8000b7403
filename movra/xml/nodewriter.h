#pragma once

#include "movra/xml/node.h"
#include "movra/xml/oxmlbasestream.h"

#include <string>

namespace movra::xml {

// Hands XML nodes one at a time to a writer, in whatever layout the writer has. The node types
// are named in full inside: the member functions of the same names hide them.
class NodeWriter {
public:
    explicit NodeWriter(oxmlbasestream& out) : out_(out) {}

    NodeWriter& start(const std::string& name)
    {
        movra::xml::tag node(name);
        out_.write(&node);
        return *this;
    }
    NodeWriter& attribute(const std::string& name, const std::string& value)
    {
        movra::xml::attribute node(name, value);
        out_.write(&node);
        return *this;
    }
    NodeWriter& attribute(const std::string& name, long long value) { return attribute(name, std::to_string(value)); }
    NodeWriter& text(const std::string& content)
    {
        movra::xml::text node(content);
        out_.write(&node);
        return *this;
    }
    NodeWriter& end()
    {
        movra::xml::endtag node;
        out_.write(&node);
        return *this;
    }

private:
    oxmlbasestream& out_;
};

} // namespace movra::xml
