#include "DeviceTrace.h"

#include <sstream>

namespace {

const char* const errorBanner = "********* ERROR *********";
const char* const closingLine = "*****************************";
const char* const shortClosingLine = "*************************";

} // namespace

void printExceptionBlock(std::ostream& out, const char* title, const std::string& text)
{
    out << "********* EXCEPTION *********" << std::endl;
    if (title)
        out << title << std::endl;
    out << text << std::endl << closingLine << std::endl;
}

std::string maskedBytes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ':';
        text += "**";
    }
    return text;
}

void printErrorBlock(std::ostream& out, const std::string& title, const std::string& detail)
{
    out << errorBanner << std::endl << title << std::endl << detail << std::endl << closingLine << std::endl;
}

std::string replyCodeDetail(unsigned code)
{
    std::ostringstream text;
    text << " code = 0x" << std::hex << code;
    return text.str();
}

void printNoLinkBlock(std::ostream& banner, std::ostream& message, const char* text)
{
    banner << errorBanner << std::endl;
    message << text << std::endl;
    banner << shortClosingLine << std::endl;
}

void printInitializeFinished(std::ostream& out)
{
    out << std::endl
        << std::endl
        << closingLine << std::endl
        << closingLine << std::endl
        << std::endl
        << std::endl
        << "Device::initialize() - finished" << std::endl;
}
