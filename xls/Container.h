#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

typedef struct _GsfOutput GsfOutput;
typedef struct _GsfOutfile GsfOutfile;

namespace xls {

// The OLE2 compound file around the workbook stream, written by libgsf: a file at path that
// holds one stream of the given name. The file is created by the constructor; close()
// finishes it, and a container that is not closed, or whose close fails, removes its file.
class Container {
public:
    Container(const std::string& path, const char* streamName);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    void write(const std::uint8_t* data, std::size_t size);
    void close();

private:
    void release();
    [[noreturn]] void fail(const std::string& what);

    std::string path_;
    std::FILE* file_ = nullptr;
    GsfOutput* sink_ = nullptr;
    GsfOutfile* outfile_ = nullptr;
    GsfOutput* stream_ = nullptr;
    bool done_ = false;
};

} // namespace xls
