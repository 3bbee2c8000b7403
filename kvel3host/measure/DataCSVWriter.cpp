/*
 * Renders the data stream as CSV text: two head lines, then one comma-joined line for each row.
 * The next row is timed a full interval after the previous chunk was written.
 */
#include "DataCSVWriter.h"

namespace {

// An empty vector gives an empty string; a single text is returned unchanged.
std::string joined(const std::vector<std::string>& texts)
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0)
            line += ',';
        line += texts[i];
    }
    return line;
}

} // namespace

DataCSVWriter::DataCSVWriter(Device* device) : DataStreamWriter(device, "text/csv") {}

void DataCSVWriter::writeHead()
{
    writer->write("time,2008...,interval," + std::to_string(interval) + ",samples," + std::to_string(samples) + "\n" +
                  joined(paths) + "\n");
}

// The last flag is ignored, so the final row ends like every other.
void DataCSVWriter::writeRow(const std::vector<std::string>& values, bool)
{
    writer->write(joined(values) + "\n");
}

DataStreamWriter::Clock::time_point DataCSVWriter::nextRowTime(Clock::time_point now)
{
    return now + std::chrono::milliseconds(interval);
}
