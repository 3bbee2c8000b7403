#pragma once

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/TCPConnection.hpp"
#include "pion/net/WebService.hpp"
#include "pion/PionException.hpp"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace pion::plugins {

// Serves static files: the request's relative resource (URL-decoded) names a file in the
// folder of option `directory`; the service's own path serves option `file`. Paths that lead
// outside the folder (through "..", an absolute path or a symbolic link) get 403, folders
// 403, missing files 404. GET and HEAD send the file with its MIME type and Last-Modified;
// If-Modified-Since not older than the file gives 304. PUT, POST and DELETE give 405 unless
// the service is writable; other methods 501.
//
// Options: `directory`, `file` (must exist), `cache` (0 none; 1 file contents kept in memory
// and re-read when the file changes; 2 kept and never re-read), `scan` (0 none; at start,
// 1 loads every file of the folder into the cache, 2 serves only the files found then, 3 both),
// `max_chunk_size` (bytes; larger files go out in chunks of that size; 0 = one piece),
// `writable` ("true" or "false": PUT replaces a file, POST appends to it, DELETE removes it).
class FileService : public net::WebService {
public:
    class DirectoryNotFoundException : public PionException {
    public:
        explicit DirectoryNotFoundException(const std::string& dir)
            : PionException("Web service directory not found: " + dir)
        {}
    };
    class NotADirectoryException : public PionException {
    public:
        explicit NotADirectoryException(const std::string& dir)
            : PionException("Web service option is not a directory: " + dir)
        {}
    };
    class FileNotFoundException : public PionException {
    public:
        explicit FileNotFoundException(const std::string& file) : PionException("Web service file not found: " + file)
        {}
    };
    class NotAFileException : public PionException {
    public:
        explicit NotAFileException(const std::string& file) : PionException("Web service option is not a file: " + file)
        {}
    };
    class InvalidCacheException : public PionException {
    public:
        explicit InvalidCacheException(const std::string& value)
            : PionException("Invalid value for cache option: " + value)
        {}
    };
    class InvalidScanException : public PionException {
    public:
        explicit InvalidScanException(const std::string& value)
            : PionException("Invalid value for scan option: " + value)
        {}
    };
    class InvalidOptionValueException : public PionException {
    public:
        InvalidOptionValueException(const std::string& name, const std::string& value)
            : PionException("Invalid value for " + name + " option: " + value)
        {}
    };

    FileService();
    ~FileService() override;

    void operator()(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn) override;
    void setOption(const std::string& name, const std::string& value) override;
    void start() override;
    void stop() override;

    // MIME type by the file name's extension; "application/octet-stream" when unknown.
    static std::string findMIMEType(const std::string& file_name);

private:
    struct CachedFile;
    enum class Lookup { Found, Missing, Directory, Outside };
    // The file of that path text, from the cache when it holds the file as it is now.
    Lookup loadFile(const std::string& name, bool confine, std::shared_ptr<const CachedFile>& result);
    // The path text of the file below the folder that `relative` (as requested, before
    // decoding) names, when the name is a plain one that needs neither decoding nor
    // normalising; empty otherwise.
    std::string plainPath(std::string_view relative) const;
    // Answers GET or HEAD with the file of that path text; `relative` is the name as the
    // request gave it.
    void readFile(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, const std::string& name, bool confine,
                  std::string_view relative);
    void sendFile(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn,
                  std::shared_ptr<const CachedFile> file);
    void refuseOutside(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, std::string_view relative);
    void refuseDirectory(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, std::string_view relative);
    void handleWrite(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, const std::filesystem::path& path,
                     const std::string& key);
    void sendForbidden(net::HTTPRequestPtr& request, net::TCPConnectionPtr& tcp_conn, const std::string& reason);

    std::filesystem::path directory_;
    std::filesystem::path file_;
    unsigned cache_setting_ = 1;
    unsigned scan_setting_ = 0;
    std::uint64_t max_chunk_size_ = 0;
    bool writable_ = false;

    // Requests only look things up, so they share it; loading, writing and stopping change.
    std::shared_mutex cache_mutex_;
    std::map<std::string, std::shared_ptr<const CachedFile>> cache_;
    std::set<std::string> scanned_;
};

} // namespace pion::plugins

pion::plugins::FileService* pion_create_FileService();
void pion_destroy_FileService(pion::plugins::FileService* service);
