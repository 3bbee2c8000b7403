#pragma once

#include <QFileDialog>
#include <QStringList>

#include <optional>

// Qt's own file dialog, so that it looks and behaves the same on every desktop (and can be
// driven without one), that fits the screen it comes up on: with a large font or scaled
// windows its usual size is larger than a small screen, and its buttons and type list would
// lie beyond the screen's edge.
//
// A save dialog given the extensions that the program writes (setWrittenSuffixes) gives a
// typed name whose extension is none of them the extension of the chosen type (the default
// suffix): Qt adds that only to a name without a dot, and "run.2026-12-14" would be written
// without a type.
class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit FileDialog(QWidget* parent = nullptr);

    // Extensions without their dot, compared in any case.
    void setWrittenSuffixes(const QStringList& suffixes) { writtenSuffixes = suffixes; }
    // Whether name ends in one of the written extensions.
    bool hasWrittenSuffix(const QString& name) const;

    void accept() override;

    // The name that the name box held when the user last chose another type, once: Qt has
    // replaced whatever follows its last dot with the type's extension by the time the dialog
    // says that the type changed, which would take "2026-12-14" from "run.2026-12-14".
    std::optional<QString> takeNameAtTypeChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList writtenSuffixes;
    std::optional<QString> nameAtTypeChange;
};
