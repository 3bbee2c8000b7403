#include "FileDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>

#include <utility>

FileDialog::FileDialog(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    // The type list tells of the user's new choice before the dialog acts on it.
    if (auto* types = findChild<QComboBox*>("fileTypeCombo"))
        connect(types, &QComboBox::currentIndexChanged, this, [this] {
            auto* box = findChild<QLineEdit*>("fileNameEdit");
            if (isVisible() && box != nullptr)
                nameAtTypeChange = box->text();
        });
}

std::optional<QString> FileDialog::takeNameAtTypeChange()
{
    return std::exchange(nameAtTypeChange, std::nullopt);
}

bool FileDialog::hasWrittenSuffix(const QString& name) const
{
    const QString suffix = QFileInfo(name).suffix();
    return !suffix.isEmpty() && writtenSuffixes.contains(suffix, Qt::CaseInsensitive);
}

void FileDialog::accept()
{
    auto* box = findChild<QLineEdit*>("fileNameEdit");
    if (acceptMode() == QFileDialog::AcceptSave && box != nullptr && !writtenSuffixes.isEmpty()) {
        const QString name = box->text();
        // A name without a dot takes the default suffix from Qt; a folder's name is gone into.
        const bool folder = QFileInfo(QDir(directory()).absoluteFilePath(name)).isDir();
        if (!name.isEmpty() && !folder && !QFileInfo(name).suffix().isEmpty() && !hasWrittenSuffix(name) &&
            !defaultSuffix().isEmpty())
            box->setText(name + "." + defaultSuffix());
    }
    QFileDialog::accept();
}

// The dialog has taken its size by now and is not yet on the screen.
void FileDialog::showEvent(QShowEvent* event)
{
    const QRect area = screen()->availableGeometry();
    QRect frame = geometry();
    frame.setSize(frame.size().boundedTo(area.size()).expandedTo(minimumSize()));
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
    setGeometry(frame);
    QFileDialog::showEvent(event);
}
