#include "DeviceTrace.h"

void printExceptionBlock(std::ostream& out, const char* title, const std::string& text)
{
    out << "********* EXCEPTION *********" << std::endl;
    if (title)
        out << title << std::endl;
    out << text << std::endl << "*****************************" << std::endl;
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
