#include "TDataAccessForm.h"

#include "WindowPlacement.h"
#include "ZEMT_ServerRoute.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include <chrono>
#include <utility>

namespace {
qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TDataAccessForm::TDataAccessForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , ZemtIdTCPClient(ServerRoute().ZemtIdTCPClient)
    , TransferReadTimeout(ServerRoute().TransferReadTimeout)
    , RepaintClock(steadyMilliseconds)
{
    setObjectName(QStringLiteral("DataAccessForm"));
    setWindowTitle(Trans.translate(QStringLiteral("Communication")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102)); // 6750207
    setPalette(pal);
    setAutoFillBackground(true);

    DataAccessLabel = new QLabel(this);
    DataAccessLabel->setObjectName(QStringLiteral("DataAccessLabel"));
    DataLoadProgressBar = new QProgressBar(this);
    DataLoadProgressBar->setObjectName(QStringLiteral("DataLoadProgressBar"));
    DataLoadProgressBar->setTextVisible(false);
    chkStopAfterNext = new QCheckBox(Trans.translate(QStringLiteral("Stop after next value")), this);
    chkStopAfterNext->setObjectName(QStringLiteral("chkStopAfterNext"));

    InitDataAccessForm();
    SetTransferProgress(this);
}

TDataAccessForm::~TDataAccessForm()
{
    if (TransferProgress() == this)
        SetTransferProgress(nullptr);
}

void TDataAccessForm::InitDataAccessForm()
{
    const int clientWidth = 420;
    // The label spans the window, as wide as the bar: the texts of a transfer then never need a new
    // size, which would lay the text out again at every block.
    DataAccessLabel->adjustSize();
    DataAccessLabel->setGeometry(10, 10, clientWidth - 20, DataAccessLabel->height());
    DataLoadProgressBar->setGeometry(10, DataAccessLabel->y() + DataAccessLabel->height() + 10, clientWidth - 20, 15);
    DataLoadProgressBar->setMinimum(0);
    chkStopAfterNext->adjustSize();
    const int barRight = DataLoadProgressBar->x() + DataLoadProgressBar->width();
    chkStopAfterNext->move(barRight - chkStopAfterNext->width(),
                           DataLoadProgressBar->y() + DataLoadProgressBar->height() + 10);
    setFixedSize(clientWidth, chkStopAfterNext->y() + chkStopAfterNext->height() + 10);

    // Centred on the desktop; opened again, where the user left it.
    PlaceCentredOnScreen(this);
}

void TDataAccessForm::FormActivate() { DataLoadProgressBar->repaint(); }

void TDataAccessForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TDataAccessForm::enterEvent(QEnterEvent* event)
{
    QDialog::enterEvent(event);
    FormActivate();
}

QString TDataAccessForm::TranslateStep(const QString& Text) { return Trans.translate(Text); }

void TDataAccessForm::BeginTransfer(const QString& Step)
{
    holdPainting(false);
    ShowStep(Step);
    m_position = 0;
    DataLoadProgressBar->setValue(0);
    chkStopAfterNext->setChecked(false);
    show();
    m_controls = std::make_unique<TExchangeControls>(this, windowHandle());
    m_transferWindow = std::make_unique<TExchangeWindow>(this, [this] { chkStopAfterNext->setChecked(true); });
    // From now on what changes is painted when a paint is due, not at every change.
    holdPainting(true);
    m_repainted = false;
}

void TDataAccessForm::holdPainting(bool Hold)
{
    m_held = Hold;
    m_changed = m_labelChanged = m_barChanged = false;
    m_waitHook.reset();
    if (Hold) {
        m_waitHook = std::make_unique<BlockingWait::TWaitHook>([this] { paintIfDue(); });
    } else {
        // What was held back is painted in the next turn of the message loop, as any change would be.
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
}

bool TDataAccessForm::event(QEvent* event)
{
    // Every paint a change of the window's controls asks for, at once (a bar's new value) or later (a
    // label's new text), reaches the window as this request; the screen's own requests (the window shown
    // or uncovered) do not, and are painted as they come. The window's widgets keep updates enabled, so
    // that such a paint shows them whole.
    if (event->type() == QEvent::UpdateRequest && m_held && !m_painting) {
        m_changed = true;
        return true;
    }
    return QDialog::event(event);
}

void TDataAccessForm::paintIfDue()
{
    if (!m_held || !m_changed)
        return;
    const qint64 now = RepaintClock();
    if (m_repainted && now - m_lastRepaint < RepaintIntervalMs)
        return;
    m_repainted = true;
    m_lastRepaint = now;
    paintHeld();
}

void TDataAccessForm::paintHeld()
{
    if (m_labelChanged)
        DataAccessLabel->update();
    if (m_barChanged)
        DataLoadProgressBar->update();
    m_changed = m_labelChanged = m_barChanged = false;
    m_painting = true;
    // Paints the parts of the window that changed since the last paint, and only those.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &request);
    m_painting = false;
}

void TDataAccessForm::ShowStep(const QString& Text)
{
    DataAccessLabel->setText(Text);
    m_changed = m_labelChanged = true;
    paintIfDue();
}

void TDataAccessForm::SetProgressRange(int Maximum)
{
    DataLoadProgressBar->setMaximum(Maximum);
    // What the bar shows of the last position may have changed with the range.
    DataLoadProgressBar->setValue(std::min(m_position, Maximum));
    m_changed = m_barChanged = true;
}

qint64 TDataAccessForm::shownWidth(int Position) const
{
    const qint64 minimum = DataLoadProgressBar->minimum();
    const qint64 span = qint64(DataLoadProgressBar->maximum()) - minimum;
    if (span <= 0)
        return 0;
    return (qint64(Position) - minimum) * DataLoadProgressBar->width() / span;
}

void TDataAccessForm::ShowProgress(int Position)
{
    m_position = Position;
    const int shown = DataLoadProgressBar->value();
    if (Position == shown)
        return;
    if (Position <= DataLoadProgressBar->minimum() || Position >= DataLoadProgressBar->maximum() || shown < 0
        || shownWidth(Position) != shownWidth(shown)) {
        DataLoadProgressBar->setValue(Position);
        m_changed = m_barChanged = true;
        paintIfDue();
    }
}

void TDataAccessForm::Repaint() { paintIfDue(); }

bool TDataAccessForm::StopRequested() { return chkStopAfterNext->isChecked(); }

void TDataAccessForm::EndTransfer()
{
    m_transferWindow.reset();
    m_controls.reset();
    holdPainting(false);
    hide();
    // The bar keeps the last position exactly, for whoever looks at it after the transfer.
    if (DataLoadProgressBar->value() != m_position)
        DataLoadProgressBar->setValue(m_position);
}

TDataAccessForm& DataAccessForm()
{
    // Lives until the program ends; never destroyed after the application object.
    static TDataAccessForm* form = new TDataAccessForm;
    return *form;
}
