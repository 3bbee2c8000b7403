#include "CommandLine.h"

#include "Texts.h"

// Converting needs the export side, which is not part of this build yet: the run says so
// and ends with a failure status rather than pretending to have converted anything.
int commandLineConvert(Converter& converter, const std::vector<std::string>&)
{
    converter.questions.tell(texts::conversionNotAvailable, texts::errorCaption);
    return 2;
}
