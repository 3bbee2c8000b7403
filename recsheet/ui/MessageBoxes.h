#pragma once

#include "recsheet/core/Interfaces.h"

class QWidget;

// Questions and messages as the application's message boxes.
class MessageBoxes : public Questions {
public:
    explicit MessageBoxes(QWidget* parent = nullptr) : parent(parent) {}

    void tell(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;

private:
    QWidget* parent;
};
