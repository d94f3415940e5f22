#pragma once
// The communication window: shows the step and progress of long transfers. Created once and kept until
// the program ends; it registers itself as the instrument link's transfer progress. The TCP client of the
// instrument server route belongs to the link (ServerRoute()); the window shows it under its own name.

#include "BlockingWait.h"
#include "ExchangeBusy.h"
#include "Localizer.h"
#include "TcpClient.h"
#include "TransferProgress.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;

class TDataAccessForm : public QDialog, public TTransferProgress {
    Q_OBJECT
public:
    explicit TDataAccessForm(QWidget* parent = nullptr);
    ~TDataAccessForm() override;

    QLabel* DataAccessLabel = nullptr;
    QProgressBar* DataLoadProgressBar = nullptr;
    QCheckBox* chkStopAfterNext = nullptr;
    FormTranslator Trans{QStringLiteral("DataAccessForm")};
    TcpClient& ZemtIdTCPClient;
    // How long each read of an instrument exchange over the route waits: the route's, under the window's
    // name (tests shorten it).
    int& TransferReadTimeout;

    // Lays the window out around its label, bar and check box.
    void InitDataAccessForm();

    // The transfer progress.
    QString TranslateStep(const QString& Text) override;
    void BeginTransfer(const QString& Step) override;
    void ShowStep(const QString& Text) override;
    void SetProgressRange(int Maximum) override;
    // While a transfer runs, the window paints what changed in it (the label, the bar, the check box) at
    // most every RepaintIntervalMs: painting them (the bar above all) takes longer than an exchange on a
    // fast line, and at the wire rate paints every 50 ms still took up to a tenth of each exchange's time
    // on a loaded machine. A change is painted once its interval is up, also while the transfer waits
    // for a reply that does not come (the window's wait hook), so that what is on the screen is never
    // older than that. The first change of a transfer is painted at once. A paint the screen asks for
    // (the window shown or uncovered) is made at once and shows the current state.
    // The label and the bar always hold the current state; the bar is set only when the part of it shown
    // filled changes (or at either end of its range).
    void ShowProgress(int Position) override;
    void Repaint() override;
    // "Stop after next value" ticked; also once the user closed the window during the transfer, which stops
    // it at once where it waits for a reply (the transfer was what the window stood for).
    bool StopRequested() override;
    void EndTransfer() override;

    static constexpr qint64 RepaintIntervalMs = 200;
    // The clock the interval between paints is measured on, in milliseconds: a steady one, unless a test
    // sets its own. Only differences of its readings count.
    std::function<qint64()> RepaintClock;

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    // Holds the window's own requests to paint while a transfer runs.
    bool event(QEvent* event) override;

private:
    void FormActivate();
    void holdPainting(bool Hold);
    void paintIfDue();
    // Paints what the window holds back now.
    void paintHeld();
    // The filled width the bar shows for Position, in pixels of the bar.
    qint64 shownWidth(int Position) const;

    int m_position = 0; // the last position asked for; the bar may show an earlier one of the same width
    bool m_held = false; // a transfer runs: what changed is painted only when a paint is due
    bool m_changed = false; // something changed since the last paint and waits for the next
    // The label's text or the bar's value changed since the last paint. A bar does not ask to be painted
    // for a change it takes for too small to see; the window paints the value all the same.
    bool m_labelChanged = false;
    bool m_barChanged = false;
    bool m_painting = false; // the window's own paint of what it held back
    bool m_repainted = false; // painted in this transfer, at m_lastRepaint
    qint64 m_lastRepaint = 0;
    // While a transfer runs: a paint that falls due while it waits for a reply is made then.
    std::unique_ptr<BlockingWait::TWaitHook> m_waitHook;
    // While a transfer runs: the window's stop is the one control the user's input reaches while the
    // transfer waits, and closing the window stops the transfer.
    std::unique_ptr<TExchangeControls> m_controls;
    std::unique_ptr<TExchangeWindow> m_transferWindow;
};

// The program's one communication window, created on first use.
TDataAccessForm& DataAccessForm();
