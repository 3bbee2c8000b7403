#pragma once

#include "DataStreamWriter.h"

// The stream as comma-separated text ("text/csv"): two head lines, "time,2008...,interval,<ms>,
// samples,<count>" and the selected paths joined by ","; then one line a row, the value
// texts joined by ",". After each row it waits the whole interval again.
class DataCSVWriter : public DataStreamWriter {
public:
    explicit DataCSVWriter(Device* device);

protected:
    void writeHead() override;
    void writeRow(const std::vector<std::string>& values, bool last) override;
    Clock::time_point nextRowTime(Clock::time_point now) override;
};
