#include "TreeTrace.h"

namespace {

void traceOutOfBounds(std::ostream& out, const char* what, unsigned address, unsigned count, std::size_t size)
{
    out << what << std::endl
        << "       index: " << address << " size: " << count << std::endl
        << "       data.size(): " << size << std::endl;
}

void indent(std::ostream& out, int depth)
{
    for (int i = 0; i < depth; ++i)
        out << "  ";
}

} // namespace

void traceBankWriteOutOfBounds(std::ostream& out, unsigned address, unsigned count, std::size_t size)
{
    traceOutOfBounds(out, "ERROR: Bank::writeData  -  write out of bounds", address, count, size);
}

void traceBankReadOutOfBounds(std::ostream& out, unsigned address, unsigned count, std::size_t size)
{
    traceOutOfBounds(out, "ERROR: Bank::readData  -  read out of bounds", address, count, size);
}

void traceFolderDecoded(std::ostream& out, int depth, const std::string& name)
{
    indent(out, depth);
    out << "DIR " << name << '\n';
}

void traceItemDecoded(std::ostream& out, int depth, int type, const std::string& path, unsigned count, int bankNumber)
{
    indent(out, depth);
    out << type << ' ' << path << '[' << count << "] " << bankNumber << '\n';
}

void traceArrayWriteSizeMismatch(std::ostream& out)
{
    out << "Array write size mismatch" << std::endl;
}

void traceHexWriteTooLong(std::ostream& out, std::size_t digits, std::size_t length)
{
    out << "Error hex data write: size should be " << digits << " is " << length << std::endl;
}

void traceLoadingFolder(std::ostream& out, const std::string& name)
{
    out << "loading folder " << name << std::endl;
}
