#pragma once

#include <string>

namespace movra {
namespace xml {

// Type codes of the node kinds. Documents are handled as a flat sequence of these
// nodes: a start tag, its attributes, its content, then an end tag.
namespace code {
constexpr int tag = 1;
constexpr int attribute = 2;
constexpr int text = 3;
constexpr int cdata = 4;
constexpr int instruction = 7;
constexpr int comment = 8;
constexpr int document = 9;
constexpr int endtag = 20;
constexpr int enddocument = 21;
constexpr int writable = 22; // an application node that writes itself
} // namespace code

// Abstract base of every node. The type code is fixed by the subclass constructor.
class node {
public:
    virtual ~node() = 0;
    // A new heap copy with the same type code and strings; the caller owns it.
    virtual node* clone() const = 0;

    int type() const noexcept { return typeCode; }

protected:
    explicit node(int typeCode) noexcept : typeCode(typeCode) {}
    node(const node&) = default;
    node& operator=(const node&) = default;

private:
    int typeCode;
};

// A start tag `<name`; its attributes follow as separate nodes.
class tag : public node {
public:
    explicit tag(const std::string& name) : node(code::tag), name(name) {}
    tag* clone() const override;
    std::string name;
};

// One attribute of the preceding start tag; the value is unescaped text.
class attribute : public node {
public:
    attribute(const std::string& name, const std::string& value) : node(code::attribute), name(name), value(value) {}
    attribute* clone() const override;
    std::string name;
    std::string value;
};

// Character data with the entities already decoded.
class text : public node {
public:
    explicit text(const std::string& content) : node(code::text), content(content) {}
    text* clone() const override;
    std::string content;
};

// The content of a CDATA section, unchanged.
class cdata : public node {
public:
    explicit cdata(const std::string& content) : node(code::cdata), content(content) {}
    cdata* clone() const override;
    std::string content;
};

// A processing instruction `<?target data?>`.
class instruction : public node {
public:
    instruction(const std::string& target, const std::string& data)
        : node(code::instruction), target(target), data(data)
    {}
    instruction* clone() const override;
    std::string target;
    std::string data;
};

// The content of a comment.
class comment : public node {
public:
    explicit comment(const std::string& content) : node(code::comment), content(content) {}
    comment* clone() const override;
    std::string content;
};

// The XML declaration with its encoding and standalone values (empty when absent).
class document : public node {
public:
    document() : node(code::document) {}
    document(const std::string& encoding, const std::string& standalone)
        : node(code::document), encoding(encoding), standalone(standalone)
    {}
    document* clone() const override;
    std::string encoding;
    std::string standalone;
};

// The end of the innermost open element, whether written `</name>` or `/>`.
class endtag : public node {
public:
    endtag() : node(code::endtag) {}
    endtag* clone() const override;
};

// The end of the input.
class enddocument : public node {
public:
    enddocument() : node(code::enddocument) {}
    enddocument* clone() const override;
};

} // namespace xml
} // namespace movra
