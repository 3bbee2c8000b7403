/*
 * Binds one istream and XML reader to a shared file buffer, resetting the reader per file.
 */
#include "XmlFileReader.h"

XmlFileReader::XmlFileReader() : input(&buffer), reader(input)
{
    reader.normalizeWhitespace = false;
}

bool XmlFileReader::open(const boost::filesystem::path& file)
{
    reader.reset();
    return buffer.open(file);
}

void XmlFileReader::close()
{
    reader.reset();
    buffer.close();
}
