/*
 * Serves files from one configured file and from a directory tree, and can write them when
 * "writable" is set. operator() takes a fast path for plain GET/HEAD names; other names are
 * decoded, normalised and confined by name. Reads go through readFile to loadFile, which stats the
 * file, reuses or refreshes the cache, confines symbolic links and loads small files whole, and
 * then to sendFile. Writes go to handleWrite, which drops the cache entry. cache_ and scanned_ are
 * shared between request threads under cache_mutex_. The options are set by setOption; start()
 * scans or preloads the files and stop() empties both sets.
 */
#include "pion/plugins/FileService.hpp"

#include "pion/net/ErrorPage.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/HTTPTypes.hpp"
#include "pion/PionLogger.hpp"

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pion::plugins {

namespace fs = std::filesystem;
using net::HTTPResponseWriter;
using net::HTTPResponseWriterPtr;
using net::HTTPTypes;

// Shared as a pointer to const, so a response in flight keeps its content even after the cache
// entry is replaced or erased.
struct FileService::CachedFile {
    fs::path path;
    std::shared_ptr<const std::string> content; // null when the file goes out in chunks
    // The size from stat. It is replaced by the number of bytes actually read when the content is
    // loaded.
    std::uint64_t size = 0;
    // Full nanosecond time, used to tell a stale cache entry. `modified` keeps only seconds, for
    // If-Modified-Since.
    struct timespec mtime {};
    std::string last_modified;
    std::time_t modified = 0;
    std::string mime;
    // For a file kept in the cache: the head of its 200 response, status line and headers,
    // for each minor version of HTTP/1 that a response is written in; built once, when the file
    // is loaded, by the same response object that a response built per request would use.
    std::string heads[2];
};

namespace {

const PionLogger& logger()
{
    static const PionLogger instance("pion.FileService");
    return instance;
}

// Whether `path` lies below `folder`; both are lexically normal and absolute.
bool isWithin(const fs::path& path, const fs::path& folder)
{
    // Compares element by element, not as strings. For folder "/srv/www/", path "/srv/www/a" is
    // within, "/srv/www" is not (the path must be longer), and "/srv/wwwx/a" is not.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // the trailing empty element of "dir/"
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end();
}

// A segment of a plain relative name: letters, digits and "-_.~", and not "." or "..".
bool isPlainSegment(std::string_view segment)
{
    // Anything else, such as "%" or an empty segment from "a//b", sends the request to the slow
    // path that decodes and normalises.
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    return std::all_of(segment.begin(), segment.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; });
}

unsigned parseSetting(const std::string& value, unsigned highest, bool& ok)
{
    // Exactly one digit from 0 up to `highest`. With highest 3, "2" gives 2, while "10" or "" set
    // ok false and give 0.
    ok = value.size() == 1 && value[0] >= '0' && value[0] <= static_cast<char>('0' + highest);
    return ok ? static_cast<unsigned>(value[0] - '0') : 0;
}

// Sends a file in chunks of a fixed size, reading the next chunk when the last one is out.
class DiskFileSender : public boost::enable_shared_from_this<DiskFileSender> {
public:
    // Kept alive between chunks by the shared_from_this pointer captured in each write callback.
    DiskFileSender(HTTPResponseWriterPtr writer, const fs::path& path, std::uint64_t size, std::uint64_t chunk)
        : writer_(std::move(writer)), stream_(path, std::ios::binary), remaining_(size), chunk_(chunk)
    {}

    void send()
    {
        // Each piece is min(remaining, chunk). A 2.5 MiB file with 1 MiB chunks goes out as 1, 1
        // and 0.5 MiB, then the final chunk.
        std::string piece(static_cast<std::size_t>(std::min(remaining_, chunk_)), '\0');
        if (!stream_.read(piece.data(), static_cast<std::streamsize>(piece.size()))) {
            // The file shrank or vanished while it was sent: the client sees a short body.
            writer_->getTCPConnection()->setLifecycle(net::TCPConnection::LIFECYCLE_CLOSE);
            remaining_ = 0;
            piece.resize(static_cast<std::size_t>(stream_.gcount()));
        } else {
            remaining_ -= piece.size();
        }
        writer_->write(piece);
        if (remaining_ == 0) {
            writer_->sendFinalChunk();
        } else {
            // The next piece is read only after this one is written, so at most one chunk is held
            // in memory. On a write error the connection is finished instead.
            writer_->sendChunk([self = shared_from_this()](const boost::system::error_code& ec) {
                if (ec) {
                    self->writer_->getTCPConnection()->finish();
                } else {
                    self->send();
                }
            });
        }
    }

private:
    HTTPResponseWriterPtr writer_;
    std::ifstream stream_;
    std::uint64_t remaining_;
    std::uint64_t chunk_;
};

} // namespace

FileService::FileService() = default;
FileService::~FileService() = default;

std::string FileService::findMIMEType(const std::string& file_name)
{
    static const std::map<std::string, std::string> types = {
        {"htm", "text/html"},
        {"html", "text/html"},
        {"css", "text/css"},
        {"js", "text/javascript"},
        {"json", "application/json"},
        {"xml", "text/xml"},
        {"xsl", "text/xml"},
        {"xslt", "text/xml"},
        {"txt", "text/plain"},
        {"csv", "text/csv"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"pdf", "application/pdf"},
        {"zip", "application/zip"},
        {"gz", "application/x-gzip"},
        {"swf", "application/x-shockwave-flash"},
        {"jar", "application/java-archive"},
    };
    // The extension counts only when the last dot comes after the last slash. "dir.v2/README"
    // gives application/octet-stream, "A.PNG" gives image/png and "x.tar.gz" gives
    // application/x-gzip.
    const std::string::size_type dot = file_name.rfind('.');
    const std::string::size_type slash = file_name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string extension = file_name.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto found = types.find(extension);
        if (found != types.end())
            return found->second;
    }
    return "application/octet-stream";
}

void FileService::setOption(const std::string& name, const std::string& value)
{
    bool ok = false;
    if (name == "directory") {
        std::error_code ec;
        // weakly_canonical resolves the links of the existing part, so the folder has the same
        // form as the canonical paths it is later compared with.
        const fs::path folder = fs::weakly_canonical(fs::absolute(value, ec), ec);
        if (ec || !fs::exists(folder, ec))
            throw DirectoryNotFoundException(value);
        if (!fs::is_directory(folder, ec))
            throw NotADirectoryException(value);
        directory_ = folder.lexically_normal();
    } else if (name == "file") {
        std::error_code ec;
        // Only normalised lexically: the configured file may lie anywhere and is not confined.
        const fs::path file = fs::absolute(value, ec).lexically_normal();
        if (ec || !fs::exists(file, ec))
            throw FileNotFoundException(value);
        if (fs::is_directory(file, ec))
            throw NotAFileException(value);
        file_ = file;
    } else if (name == "cache") {
        cache_setting_ = parseSetting(value, 2, ok);
        if (!ok)
            throw InvalidCacheException(value);
    } else if (name == "scan") {
        scan_setting_ = parseSetting(value, 3, ok);
        if (!ok)
            throw InvalidScanException(value);
    } else if (name == "max_chunk_size") {
        // At most 18 digits, so stoull cannot overflow. Zero means files are never sent in chunks.
        if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), ::isdigit)) {
            throw InvalidOptionValueException(name, value);
        }
        max_chunk_size_ = std::stoull(value);
    } else if (name == "writable") {
        if (value == "true") {
            writable_ = true;
        } else if (value == "false") {
            writable_ = false;
        } else {
            throw InvalidOptionValueException(name, value);
        }
    } else {
        throw UnknownOptionException(name);
    }
}

// Does nothing with scan 0. Otherwise it gathers the file option and every regular file below the
// directory, and records each name in scanned_. It also preloads each one into the cache unless
// scan is 2 or caching is off.
void FileService::start()
{
    if (scan_setting_ == 0)
        return;
    std::vector<fs::path> found;
    if (!file_.empty())
        found.push_back(file_);
    if (!directory_.empty()) {
        std::error_code ec;
        // An error ends the walk quietly; files found before it are kept.
        for (fs::recursive_directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec))
                found.push_back(it->path().lexically_normal());
        }
    }
    for (const fs::path& path : found) {
        {
            std::unique_lock<std::shared_mutex> lock(cache_mutex_);
            scanned_.insert(path.string());
        }
        std::shared_ptr<const CachedFile> ignored;
        // Only files from the directory are confined; the configured file is loaded wherever it
        // lies.
        if (scan_setting_ != 2 && cache_setting_ > 0)
            loadFile(path.native(), path != file_, ignored);
    }
}

void FileService::stop()
{
    // Both sets are emptied, so a restart scans and loads afresh.
    std::unique_lock<std::shared_mutex> lock(cache_mutex_);
    cache_.clear();
    scanned_.clear();
}

// Outcome of a name, from a single stat: Directory and Found as they say, Missing for anything
// that is not a regular file or cannot be read, and Outside for a confined path whose real
// location leaves the folder.
FileService::Lookup FileService::loadFile(const std::string& name, bool confine,
                                          std::shared_ptr<const CachedFile>& result)
{
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return Lookup::Missing;
    if (S_ISDIR(info.st_mode))
        return Lookup::Directory;
    if (!S_ISREG(info.st_mode))
        return Lookup::Missing;
    if (cache_setting_ > 0) {
        // A cached file passed the folder check when it was loaded.
        std::shared_lock<std::shared_mutex> lock(cache_mutex_);
        const auto found = cache_.find(name);
        // With cache 2 an entry is never checked again. With cache 1 it is reused only while the
        // size and the nanosecond mtime still match.
        if (found != cache_.end() &&
            (cache_setting_ == 2 || (found->second->size == static_cast<std::uint64_t>(info.st_size) &&
                                     found->second->mtime.tv_sec == info.st_mtim.tv_sec &&
                                     found->second->mtime.tv_nsec == info.st_mtim.tv_nsec))) {
            result = found->second;
            return Lookup::Found;
        }
    }
    const fs::path path(name);
    if (confine) {
        // Symbolic links may lead out of the folder.
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (ec)
            return Lookup::Missing;
        // Compared with its canonical form, so a link inside the folder that points out is
        // answered as Outside.
        if (!isWithin(real, directory_))
            return Lookup::Outside;
    }
    auto file = std::make_shared<CachedFile>();
    file->path = path;
    file->size = static_cast<std::uint64_t>(info.st_size);
    file->mtime = info.st_mtim;
    file->modified = info.st_mtim.tv_sec;
    file->last_modified = HTTPTypes::get_date_string(file->modified);
    file->mime = findMIMEType(path.filename().string());
    // Files up to max_chunk_size_ (or any file when it is 0) are read whole. With a 1 MiB limit, a
    // 3 MiB file keeps null content and is streamed by DiskFileSender.
    if (max_chunk_size_ == 0 || file->size <= max_chunk_size_) {
        std::ifstream stream(path, std::ios::binary);
        if (!stream)
            return Lookup::Missing;
        auto content =
            std::make_shared<std::string>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        // The bytes actually read set the length, so Content-Length matches the body even if the
        // file changed after stat.
        file->size = content->size();
        file->content = std::move(content);
        if (cache_setting_ > 0) {
            // Heads are built for HTTP/1.0 and 1.1 and stored under versionMinorFor, the same
            // index sendFile reads them by.
            for (unsigned minor = 0; minor < 2; ++minor) {
                net::HTTPRequest request;
                request.setVersion(1, minor);
                net::HTTPResponse response(request);
                response.addHeader(HTTPTypes::HEADER_LAST_MODIFIED, file->last_modified);
                response.setContentType(file->mime);
                response.addHeader(HTTPTypes::HEADER_CONTENT_LENGTH, std::to_string(file->size));
                file->heads[net::HTTPResponse::versionMinorFor(request)] = response.headText();
            }
            std::unique_lock<std::shared_mutex> lock(cache_mutex_);
            // Two requests for the same uncached file may both load it; the later assignment
            // replaces the earlier entry.
            cache_[name] = file;
        }
    } // else streamed from disk when it is sent, never cached
    result = std::move(file);
    return Lookup::Found;
}

void FileService::sendForbidden(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn,
                                const std::string& reason)
{
    net::createErrorPage(tcp_conn, *request, HTTPTypes::RESPONSE_CODE_FORBIDDEN, "Forbidden",
                         "The requested URL " + HTTPTypes::xml_encode(request->getResource()) + reason)
        ->send();
}

// Builds the full name for a plain relative path without decoding. "img/logo.png" becomes the
// directory plus "/img/logo.png". It returns an empty string when there is no directory, or for
// "a//b", "a%20b" or "../x", which then take the slow path.
std::string FileService::plainPath(std::string_view relative) const
{
    if (directory_.empty() || relative.empty())
        return {};
    for (std::string_view rest = relative;;) {
        const std::size_t slash = rest.find('/');
        if (!isPlainSegment(rest.substr(0, slash)))
            return {};
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::string name = directory_.native();
    // A separator is added only when the directory does not already end with one.
    if (name.back() != fs::path::preferred_separator)
        name += fs::path::preferred_separator;
    return name.append(relative);
}

void FileService::refuseOutside(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn,
                                std::string_view relative)
{
    PION_LOG_WARN(logger(), "Request for file outside of directory (" << getResource() << "): " << relative);
    sendForbidden(request, tcp_conn, " is not in the configured directory.");
}

void FileService::refuseDirectory(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn,
                                  std::string_view relative)
{
    PION_LOG_WARN(logger(), "Request for directory (" << getResource() << "): " << relative);
    sendForbidden(request, tcp_conn, " is a directory.");
}

void FileService::operator()(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn)
{
    const std::string& method = request->getMethod();
    const bool reading = method == HTTPTypes::REQUEST_METHOD_GET || method == HTTPTypes::REQUEST_METHOD_HEAD;
    const std::string& resource = request->getResource();
    if (reading && resource.size() > getResource().size()) {
        // Most requests name a file plainly: nothing to decode, normalise or confine by name.
        const std::string_view relative = std::string_view(resource).substr(getResource().size() + 1);
        const std::string name = plainPath(relative);
        if (!name.empty()) {
            // Still confined, since a plainly named file may be a symbolic link out of the folder.
            readFile(request, tcp_conn, name, true, relative);
            return;
        }
    }
    const std::string relative = getRelativeResource(resource);
    fs::path path;
    bool confine = false; // the configured file may lie anywhere, a requested one only in the folder
    if (relative.empty()) {
        if (file_.empty()) {
            PION_LOG_WARN(logger(), "No file option defined (" << getResource() << ")");
            net::sendNotFoundPage(tcp_conn, *request);
            return;
        }
        path = file_;
    } else if (directory_.empty()) {
        PION_LOG_WARN(logger(), "No directory option defined (" << getResource() << "): " << relative);
        net::sendNotFoundPage(tcp_conn, *request);
        return;
    } else {
        // Normalisation folds "..", so "../x" ends outside the folder and fails isWithin. A
        // relative of "." becomes the folder itself, which isWithin also rejects.
        path = (directory_ / relative).lexically_normal();
        if (relative.find('\0') != std::string::npos || !isWithin(path, directory_)) {
            refuseOutside(request, tcp_conn, relative);
            return;
        }
        confine = true;
    }
    if (reading) {
        readFile(request, tcp_conn, path.native(), confine, relative);
        return;
    }
    std::error_code ec;
    // For a path that exists, the canonical check catches links that lead out. A path not yet
    // created is checked only by name.
    if (confine && fs::exists(path, ec) && !isWithin(fs::canonical(path, ec), directory_)) {
        refuseOutside(request, tcp_conn, relative);
        return;
    }
    if (fs::is_directory(path, ec)) {
        refuseDirectory(request, tcp_conn, relative);
        return;
    }
    if (method == HTTPTypes::REQUEST_METHOD_POST || method == HTTPTypes::REQUEST_METHOD_PUT ||
        method == HTTPTypes::REQUEST_METHOD_DELETE) {
        if (writable_) {
            handleWrite(request, tcp_conn, path, path.native());
            return;
        }
        // Without "writable", write methods get 405 with an Allow header naming the methods that
        // are served.
        HTTPResponseWriterPtr writer = net::createErrorPage(
            tcp_conn, *request, HTTPTypes::RESPONSE_CODE_METHOD_NOT_ALLOWED, "Method Not Allowed",
            "The requested method " + HTTPTypes::xml_encode(method) + " is not allowed on this server.");
        writer->getResponse().addHeader(HTTPTypes::HEADER_ALLOW, "GET, HEAD");
        writer->send();
    } else {
        net::createErrorPage(tcp_conn, *request, HTTPTypes::RESPONSE_CODE_NOT_IMPLEMENTED, "Not Implemented",
                             "The requested method " + HTTPTypes::xml_encode(method) +
                                 " is not implemented on this server.")
            ->send();
    }
}

void FileService::readFile(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, const std::string& name,
                           bool confine, std::string_view relative)
{
    bool allowed = true;
    // With scan 2 or 3, only names recorded by start() are served. Any other name gets 404 without
    // touching the disk.
    if (scan_setting_ >= 2) {
        std::shared_lock<std::shared_mutex> lock(cache_mutex_);
        allowed = scanned_.count(name) != 0;
    }
    std::shared_ptr<const CachedFile> file;
    switch (allowed ? loadFile(name, confine, file) : Lookup::Missing) {
    case Lookup::Outside: refuseOutside(request, tcp_conn, relative); return;
    case Lookup::Directory: refuseDirectory(request, tcp_conn, relative); return;
    case Lookup::Missing: net::sendNotFoundPage(tcp_conn, *request); return;
    case Lookup::Found: sendFile(request, tcp_conn, std::move(file)); return;
    }
}

void FileService::sendFile(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn,
                           std::shared_ptr<const CachedFile> file)
{
    std::time_t since = 0;
    const std::string& if_modified = request->getHeader(HTTPTypes::HEADER_IF_MODIFIED_SINCE);
    // 304 when the header parses and the file's seconds are not later than it. Modified 1000
    // against a header time of 1000 gives 304; 1001 sends the file.
    const bool not_modified =
        !if_modified.empty() && HTTPTypes::parse_date_string(if_modified, since) && file->modified <= since;
    const std::string& head = file->heads[net::HTTPResponse::versionMinorFor(*request)];
    // A cached file that is not answered with 304 goes out with its prebuilt head, without a body
    // for HEAD. The file pointer is handed over so its content outlives the write.
    if (!not_modified && !head.empty()) {
        const bool with_body = request->getMethod() != HTTPTypes::REQUEST_METHOD_HEAD;
        const boost::asio::const_buffer body =
            with_body ? boost::asio::buffer(*file->content) : boost::asio::const_buffer();
        HTTPResponseWriter::sendPrepared(tcp_conn, head, body, std::move(file));
        return;
    }
    HTTPResponseWriterPtr writer = HTTPResponseWriter::create(tcp_conn, *request);
    net::HTTPResponse& response = writer->getResponse();
    response.addHeader(HTTPTypes::HEADER_LAST_MODIFIED, file->last_modified);
    if (not_modified) {
        response.setStatusCode(HTTPTypes::RESPONSE_CODE_NOT_MODIFIED);
        // A 304 carries no Content-Type.
        response.deleteHeader(HTTPTypes::HEADER_CONTENT_TYPE);
        writer->send();
        return;
    }
    response.setContentType(file->mime);
    if (response.isHeadRequest()) {
        // For HEAD the length is set by hand, since no body is written.
        response.changeHeader(HTTPTypes::HEADER_CONTENT_LENGTH, std::to_string(file->size));
        writer->send();
    } else if (file->content) {
        writer->writeShared(file->content);
        writer->send();
    } else {
        boost::make_shared<DiskFileSender>(writer, file->path, file->size, max_chunk_size_)->send();
    }
}

void FileService::handleWrite(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, const fs::path& path,
                              const std::string& key)
{
    {
        std::unique_lock<std::shared_mutex> lock(cache_mutex_);
        // The entry is dropped first, so the next read reloads whatever this write leaves on disk.
        cache_.erase(key);
    }
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    HTTPResponseWriterPtr writer = HTTPResponseWriter::create(tcp_conn, *request);
    if (request->getMethod() == HTTPTypes::REQUEST_METHOD_DELETE) {
        if (!existed) {
            net::sendNotFoundPage(tcp_conn, *request);
            return;
        }
        // A throw here reaches WebServer::callService and becomes a 500 page.
        if (!fs::remove(path, ec) || ec)
            throw std::runtime_error("Unable to remove the file " + request->getResource());
        writer->getResponse().setStatusCode(HTTPTypes::RESPONSE_CODE_NO_CONTENT);
        writer->send();
        return;
    }
    // A write into a folder that does not exist gets 404.
    if (!fs::is_directory(path.parent_path(), ec)) {
        net::sendNotFoundPage(tcp_conn, *request);
        return;
    }
    const auto mode =
        std::ios::binary | (request->getMethod() == HTTPTypes::REQUEST_METHOD_POST ? std::ios::app : std::ios::trunc);
    std::ofstream stream(path, mode);
    stream.write(request->getContent(), static_cast<std::streamsize>(request->getContentLength()));
    stream.close();
    if (!stream)
        throw std::runtime_error("Unable to write the file " + request->getResource());
    writer->getResponse().setStatusCode(existed ? HTTPTypes::RESPONSE_CODE_NO_CONTENT
                                                : HTTPTypes::RESPONSE_CODE_CREATED);
    writer->send();
}

} // namespace pion::plugins

// Plain entry points that make and free the service as a pair; destroy frees with delete what
// create made with new.
pion::plugins::FileService* pion_create_FileService()
{
    return new pion::plugins::FileService;
}

void pion_destroy_FileService(pion::plugins::FileService* service)
{
    delete service;
}
