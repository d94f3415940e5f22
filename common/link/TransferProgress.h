#pragma once
// What a long transfer of the instrument link (the memory card download) shows while it runs: the
// current step, a progress position, and whether the user asked it to stop. The communication window
// implements it and registers itself when it is created; without one a transfer shows nothing and runs
// to its end.

#include <QString>

class TTransferProgress {
public:
    virtual ~TTransferProgress() = default;

    // The shower's own translation of a step text already passed through the global translate function.
    virtual QString TranslateStep(const QString& Text) { return Text; }
    // A transfer starts: Step shown, position 0, a stop asked for earlier forgotten, the progress shown.
    virtual void BeginTransfer(const QString& Step) { (void)Step; }
    virtual void ShowStep(const QString& Text) { (void)Text; }
    virtual void SetProgressRange(int Maximum) { (void)Maximum; }
    virtual void ShowProgress(int Position) { (void)Position; }
    // After each data block start: what is shown is brought to the screen now.
    virtual void Repaint() {}
    virtual bool StopRequested() { return false; }
    // The transfer ended, whichever way: the progress is hidden.
    virtual void EndTransfer() {}
};

// The registered progress of the program's transfers; null when none is.
TTransferProgress* TransferProgress();
// Registers Progress (not owned; nullptr: none).
void SetTransferProgress(TTransferProgress* Progress);
