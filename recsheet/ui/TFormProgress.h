#pragma once

#include "ElidedLabel.h"
#include "recsheet/core/Interfaces.h"

#include <QDialog>

class QFrame;
class QGroupBox;
class QProgressBar;
class QPushButton;

// The progress dialog: a non-modal window with the overall bar and task line, the detail
// bar and detail line, and an Abort button (also pressed by Escape). Abort only sets the
// flag; the work sees it at its next checkpoint.
class TFormProgress : public QDialog, public ModelProgress {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* parent = nullptr);

    void start(const std::string& caption) override;
    void finish() override;
    void processEvents() override;
    bool aborted() const override { return abortPressed; }
    // Waits with the display live, so that the user sees the full bars; only while shown.
    void pause(int milliseconds) override;

    QGroupBox* GroupBox1;
    QProgressBar* ProgressBar1; // overall, 0 to 1000
    ElidedLabel* Label1;        // task
    QFrame* Bevel1;
    QProgressBar* ProgressBar2; // detail
    ElidedLabel* Label2;        // detail text, usually a file path
    QPushButton* Button1;       // Abort

public slots:
    void Button1Click();
    // Escape and the window's close button press Abort; the dialog stays until the work ends.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void render() override;

private:
    bool abortPressed = false;
};
