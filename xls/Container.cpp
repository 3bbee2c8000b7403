/*
 * Writes one named stream into an OLE compound file on disk through libgsf, and deletes the file
 * unless close() succeeds. The constructor opens the FILE and layers a stdio sink, a compound
 * outfile and a child stream on it. write() appends to that stream. close() closes the stream, the
 * outfile and the sink, then flushes, syncs and closes the FILE. Each error goes through fail(),
 * which releases everything, unlinks the file and throws.
 */
#include "Container.h"

#include "Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <mutex>
#include <unistd.h>

namespace xls {

namespace {

void initialiseGsf()
{
    static std::once_flag once;
    // call_once runs gsf_init a single time, even when containers are created from several threads
    // at once.
    std::call_once(once, [] { gsf_init(); });
}

std::string gsfError(GsfOutput* output)
{
    const GError* error = output != nullptr ? gsf_output_error(output) : nullptr;
    return error != nullptr && error->message != nullptr ? error->message : "write failed";
}

} // namespace

Container::Container(const std::string& path, const char* streamName) : path_(path)
{
    initialiseGsf();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        throw Error("cannot create " + path + ": " + std::strerror(errno));
    // The sink leaves the FILE to us, so that it is flushed and closed with its errors seen.
    sink_ = gsf_output_stdio_new_FILE(path.c_str(), file_, TRUE);
    // From here on the file exists, so fail() both releases the FILE and removes the partly
    // created file.
    if (sink_ == nullptr)
        fail("cannot write " + path);
    outfile_ = gsf_outfile_msole_new(sink_);
    if (outfile_ == nullptr)
        fail("cannot write " + path);
    stream_ = gsf_outfile_new_child(outfile_, streamName, FALSE);
    if (stream_ == nullptr)
        fail("cannot write " + path);
}

Container::~Container()
{
    // done_ is still false only when close() never finished, so the output is incomplete and is
    // deleted.
    if (!done_) {
        release();
        ::unlink(path_.c_str());
    }
}

void Container::write(const std::uint8_t* data, std::size_t size)
{
    if (!gsf_output_write(stream_, size, data))
        fail("cannot write " + path_ + ": " + gsfError(stream_));
}

void Container::close()
{
    if (!gsf_output_close(stream_))
        fail("cannot write " + path_ + ": " + gsfError(stream_));
    if (!gsf_output_close(GSF_OUTPUT(outfile_)))
        fail("cannot write " + path_ + ": " + gsfError(GSF_OUTPUT(outfile_)));
    // Closing the compound file closes its sink too, where the library version does so.
    if (!gsf_output_is_closed(sink_) && !gsf_output_close(sink_))
        fail("cannot write " + path_ + ": " + gsfError(sink_));
    // file_ is cleared first so that a release() inside fail() cannot close this FILE a second
    // time.
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0) {
        // errno is saved because fclose may overwrite it before the message is built.
        const int error = errno;
        std::fclose(file);
        errno = error;
        fail("cannot write " + path_ + ": " + std::strerror(errno));
    }
    if (std::fclose(file) != 0)
        fail("cannot write " + path_ + ": " + std::strerror(errno));
    release();
    done_ = true;
}

void Container::release()
{
    // Innermost first: the stream, the compound file, then the file sink under both.
    for (GsfOutput* output : {stream_, outfile_ != nullptr ? GSF_OUTPUT(outfile_) : nullptr, sink_}) {
        // Null entries come from a constructor that failed part way.
        if (output == nullptr)
            continue;
        if (!gsf_output_is_closed(output))
            gsf_output_close(output);
        g_object_unref(output);
    }
    // Nulled so that a later release() from the destructor finds nothing left to free.
    stream_ = nullptr;
    outfile_ = nullptr;
    sink_ = nullptr;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void Container::fail(const std::string& what)
{
    release();
    ::unlink(path_.c_str());
    // Set so that the destructor does not release and unlink a second time.
    done_ = true;
    throw Error(what);
}

} // namespace xls
