/*
 * Shows the converter's messages and yes/no questions as modal Qt boxes over the parent window,
 * with texts converted from the locale's encoding.
 */
#include "MessageBoxes.h"

#include "QtText.h"

#include <QMessageBox>

void MessageBoxes::tell(const std::string& text, const std::string& caption)
{
    QMessageBox::information(parent, toQt(caption), toQt(text), QMessageBox::Ok);
}

bool MessageBoxes::askYesNo(const std::string& text, const std::string& caption)
{
    // Any result but Yes, a closed box included, gives false.
    QMessageBox box(QMessageBox::Warning, toQt(caption), toQt(text), QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}
