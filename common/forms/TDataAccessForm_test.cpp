// The communication window: its layout, and what it shows of a memory card download from a simulated
// module on a pty line.
#include "TDataAccessForm.h"

#include "BlockingWait.h"
#include "DownloadProgressSteps.h"
#include "Localizer.h"
#include "ModuleLine.h"
#include "Screenshot.h"
#include "SimulatedMemoryCard.h"
#include "ZEMT_Access.h"
#include "ZEMT_ServerRoute.h"

#include <QBackingStore>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DataAccessForm, LayoutFollowsItsControls)
{
    TDataAccessForm& form = DataAccessForm();
    EXPECT_EQ(&form, &DataAccessForm());
    EXPECT_EQ(form.objectName(), QStringLiteral("DataAccessForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Communication"));
    EXPECT_EQ(form.width(), 420);

    auto* label = form.findChild<QLabel*>(QStringLiteral("DataAccessLabel"));
    auto* bar = form.findChild<QProgressBar*>(QStringLiteral("DataLoadProgressBar"));
    auto* check = form.findChild<QCheckBox*>(QStringLiteral("chkStopAfterNext"));
    ASSERT_TRUE(label && bar && check);
    EXPECT_EQ(label->pos(), QPoint(10, 10));
    EXPECT_EQ(bar->geometry(), QRect(10, label->y() + label->height() + 10, 400, 15));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(check->text(), QStringLiteral("Stop after next value"));
    EXPECT_EQ(check->y(), bar->y() + bar->height() + 10);
    EXPECT_EQ(check->x() + check->width(), bar->x() + bar->width());
    EXPECT_EQ(form.height(), check->y() + check->height() + 10);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 102));

    EXPECT_FALSE(check->isChecked());
    form.show();
    check->click();
    EXPECT_TRUE(check->isChecked());
    form.hide();
    check->setChecked(false);

    // The client of the instrument server route, under the window's name.
    EXPECT_EQ(&form.ZemtIdTCPClient, &ServerRoute().ZemtIdTCPClient);
    EXPECT_EQ(form.ZemtIdTCPClient.Port, 50000);
    EXPECT_EQ(form.ZemtIdTCPClient.ConnectTimeout, 20000);
    EXPECT_FALSE(form.ZemtIdTCPClient.connected());
    // The window is the link's transfer progress.
    EXPECT_EQ(TransferProgress(), static_cast<TTransferProgress*>(&form));
}

TEST(DataAccessForm, Screenshot)
{
    TDataAccessForm& form = DataAccessForm();
    form.BeginTransfer(QStringLiteral("Load data 1234/5000"));
    form.SetProgressRange(5000);
    form.ShowProgress(1234);
    form.EndTransfer();
    form.show();
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("DataAccessForm")).isEmpty());
    // The picture is of a download a quarter done.
    EXPECT_EQ(form.DataAccessLabel->text(), QStringLiteral("Load data 1234/5000"));
    EXPECT_EQ(form.DataLoadProgressBar->maximum(), 5000);
    EXPECT_EQ(form.DataLoadProgressBar->value(), 1234);
    form.hide();
}

// The bar takes a position only when the part of it shown filled changes, or at either end of its
// range; the last position asked for is kept and shown when the transfer ends. 400 pixels for 100000
// values: 250 values a pixel.
TEST(DataAccessForm, TheBarChangesWhereItsFilledWidthDoes)
{
    TDataAccessForm& form = DataAccessForm();
    form.BeginTransfer(QStringLiteral("step"));
    form.SetProgressRange(100000);
    const struct {
        int position;
        int shown;
    } steps[] = {{1, 0},         {249, 0},       {250, 250},          {251, 250}, {499, 250}, {500, 500},
                 {99999, 99999}, {99998, 99999}, {100000, 100000}, {0, 0},     {600, 600}, {700, 600}};
    for (const auto& s : steps) {
        form.ShowProgress(s.position);
        EXPECT_EQ(form.DataLoadProgressBar->value(), s.shown) << s.position;
    }
    form.EndTransfer();
    EXPECT_EQ(form.DataLoadProgressBar->value(), 700);
    EXPECT_FALSE(form.isVisible());
    // Every step's text is shown as it is given, at once.
    form.ShowStep(QStringLiteral("Load data 3/6"));
    EXPECT_EQ(form.DataAccessLabel->text(), QStringLiteral("Load data 3/6"));
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* Widget)
        : m_widget(Widget)
    {
        Widget->installEventFilter(this);
    }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == m_widget && Event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget* m_widget;
};

// While a transfer runs, the bar and the label are painted at the first change and then at most once in
// 200 ms of the window's clock, when something changed; in between they take every change all the same.
TEST(DataAccessForm, PaintsAtMostEveryTwoHundredMilliseconds)
{
    TDataAccessForm& form = DataAccessForm();
    const std::function<qint64()> steady = form.RepaintClock;
    qint64 now = 5000;
    form.RepaintClock = [&now] { return now; };
    form.BeginTransfer(QStringLiteral("Load data 0/1000"));
    form.SetProgressRange(1000); // 400 pixels: every position below is a bar of another width
    QCoreApplication::processEvents(); // the window's first showing
    PaintCounter bar(form.DataLoadProgressBar);
    PaintCounter label(form.DataAccessLabel);
    const struct {
        qint64 at;
        int position;   // 0: the step text changes instead
        int barPaints;  // so far
        int labelPaints; // so far
    } steps[] = {
        {5000, 10, 1, 0}, // the first change paints at once
        {5000, 0, 1, 0},  {5050, 20, 1, 0}, {5100, 30, 1, 0}, {5199, 40, 1, 0},
        {5200, 50, 2, 1}, // 200 ms on: the bar and the changed label
        {5250, 60, 2, 1}, {5399, 70, 2, 1},
        {5400, 80, 3, 1}, // the label did not change since
        {5500, 0, 3, 1},
        {5650, 0, 3, 2}, // the label alone
        {5700, 90, 3, 2}, {5849, 100, 3, 2},
        {9000, 110, 4, 2}, // after a long pause at once
    };
    for (const auto& s : steps) {
        now = s.at;
        if (s.position != 0)
            form.ShowProgress(s.position);
        else
            form.ShowStep(QStringLiteral("Load data %1/1000").arg(s.at));
        form.Repaint();
        EXPECT_EQ(bar.paints, s.barPaints) << s.at;
        EXPECT_EQ(label.paints, s.labelPaints) << s.at;
        if (s.position != 0) {
            EXPECT_EQ(form.DataLoadProgressBar->value(), s.position) << s.at;
        }
    }
    EXPECT_EQ(form.DataAccessLabel->text(), QStringLiteral("Load data 5650/1000"));
    form.EndTransfer();
    // A new transfer paints its first change at once, whatever the clock says.
    form.BeginTransfer(QStringLiteral("Load data 0/1000"));
    form.SetProgressRange(1000);
    QCoreApplication::processEvents();
    const int before = bar.paints;
    form.ShowProgress(10);
    EXPECT_EQ(bar.paints, before + 1);
    form.EndTransfer();
    form.RepaintClock = steady;
}

// Calls F on the main thread at its next turn of the message loop, which the download gives it after the
// reply to the request being answered now has been handled.
void onNextTurn(std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); }

class WindowDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFolder = QDir::currentPath();
        folder = line.env.path(QStringLiteral("downloads"));
        QDir().mkpath(folder);
        DataAccessForm();
    }
    void TearDown() override
    {
        QDir::setCurrent(savedFolder);
        DataAccessForm().hide();
    }

    SimulatedMemoryCard& useCard()
    {
        card = std::make_unique<SimulatedMemoryCard>(SimulatedMemoryCard::typicalCard());
        card->install(line.module);
        return *card;
    }

    // As the program runs it: under the busy flag of exchanges, the message loop running between the
    // frames and while a reply is awaited.
    uint8_t download()
    {
        const TExchangeWaits waits;
        const TExchangeBusy busy;
        return CmdLoadDataFromCard(folder, line.port, 0, {}, {}, errorCode);
    }

    // Replies that must come are waited for long; a case of a silent module sets the short wait itself.
    ModuleLine line{ReplyTimeOut};
    std::unique_ptr<SimulatedMemoryCard> card;
    QString folder;
    QString savedFolder;
    uint8_t errorCode = 99;
};

TEST_F(WindowDownload, WindowShowsEachStep)
{
    auto& c = useCard();
    using Seen = ProgressStep;
    std::mutex m;
    std::vector<Seen> seen;
    // What the window shows while the module answers: read at the turn of the message loop after it.
    c.setOnRequest([&](const Bytes& r) {
        onNextTurn([&, r] {
            const TDataAccessForm& w = DataAccessForm();
            std::lock_guard lock(m);
            seen.push_back({r, w.DataAccessLabel->text(), w.DataLoadProgressBar->value(),
                            w.DataLoadProgressBar->maximum(), w.isVisible()});
        });
    });
    DataAccessForm().chkStopAfterNext->setChecked(true); // a tick left from before does not count
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    QCoreApplication::processEvents();

    std::lock_guard lock(m);
    ExpectSixBlockReadOutSteps(seen);

    const TDataAccessForm& w = DataAccessForm();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.DataAccessLabel->text(), QStringLiteral("Load data 6/6"));
    EXPECT_EQ(w.DataLoadProgressBar->maximum(), 6);
    EXPECT_EQ(w.DataLoadProgressBar->value(), 6);
}

TEST_F(WindowDownload, TickingStopAfterNextValueEndsAtTheNextBlockStart)
{
    auto& c = useCard();
    // Ticked while the second block's start is handled: the download goes on through its continuation
    // and the next data header and ends after the third block's start.
    int dataRequests = 0;
    c.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{15} && ++dataRequests == 3)
            onNextTurn([] { DataAccessForm().chkStopAfterNext->click(); });
    });
    DataAccessForm().show();
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    const auto requests = line.module.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), Bytes{15}), 6);
    EXPECT_EQ(DataAccessForm().DataAccessLabel->text(), QStringLiteral("Load data 3/6"));
    EXPECT_FALSE(DataAccessForm().isVisible());
}

TEST_F(WindowDownload, AFailedDownloadHidesTheWindow)
{
    useCard();
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::Silence, 1);
    EXPECT_EQ(download(), 0);
    EXPECT_EQ(errorCode, 3);
    EXPECT_FALSE(DataAccessForm().isVisible());
}

TEST_F(WindowDownload, StepTextsPassTheSharedThenTheWindowsTranslation)
{
    const QString catalog = line.env.path(QStringLiteral("texts.i18n"));
    {
        QFile f(catalog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cultures\tde-DE\n"
                "*\tLoad module information\tModulinformation laden\n"
                "DataAccessForm\tModulinformation laden\tModul lesen\n"
                "*\tLoad data %1:d/%0:d\tDaten %1:d von %0:d (%%)\n");
    }
    Localizer& l = Localizer::createShared();
    ASSERT_TRUE(l.load(catalog));
    l.setCurrentCultureIndex(0);

    auto& c = useCard();
    QString atFirstComponent;
    c.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{19, 0})
            onNextTurn([&] { atFirstComponent = DataAccessForm().DataAccessLabel->text(); });
    });
    EXPECT_EQ(download(), 1);
    Localizer::destroyShared();
    EXPECT_EQ(atFirstComponent, QStringLiteral("Modul lesen"));
    EXPECT_EQ(DataAccessForm().DataAccessLabel->text(), QStringLiteral("Daten 6 von 6 (%)"));
}

} // namespace

namespace {

// What the label and the bar showed each time they were painted.
class PaintRecorder : public QObject {
public:
    struct Paint {
        QString label; // empty for a paint of the bar
        int bar = -1;  // -1 for a paint of the label
        bool silent;   // while the module kept the line silent
    };
    PaintRecorder(TDataAccessForm& Form, const std::atomic<bool>& Silent)
        : m_form(Form), m_silent(Silent)
    {
        Form.DataAccessLabel->installEventFilter(this);
        Form.DataLoadProgressBar->installEventFilter(this);
    }
    ~PaintRecorder() override
    {
        m_form.DataAccessLabel->removeEventFilter(this);
        m_form.DataLoadProgressBar->removeEventFilter(this);
    }
    std::vector<Paint> paints;

    bool painted(const QString& Label, bool Silent) const
    {
        return std::any_of(paints.begin(), paints.end(),
                           [&](const Paint& p) { return p.label == Label && p.silent == Silent; });
    }
    bool painted(int Bar, bool Silent) const
    {
        return std::any_of(paints.begin(), paints.end(), [&](const Paint& p) { return p.bar == Bar && p.silent == Silent; });
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            if (Watched == m_form.DataAccessLabel)
                paints.push_back({m_form.DataAccessLabel->text(), -1, m_silent});
            else
                paints.push_back({QString(), m_form.DataLoadProgressBar->value(), m_silent});
        }
        return false;
    }

private:
    TDataAccessForm& m_form;
    const std::atomic<bool>& m_silent;
};

// How many pixels of a part of the window differ from its background: what the screen shows there.
int drawnPixels(const QImage& Screen, const QRect& Part)
{
    const QRgb background = QColor(255, 255, 102).rgb();
    int n = 0;
    for (int y = Part.top(); y <= Part.bottom(); ++y)
        for (int x = Part.left(); x <= Part.right(); ++x)
            n += Screen.pixel(x, y) != background ? 1 : 0;
    return n;
}

} // namespace

// While a transfer runs, the window paints changes only when a paint is due; a paint the screen asks for
// - here the window shown again after it was hidden, as a window uncovered or restored - is made at once
// all the same, and shows the label and the bar as they are now, not an empty box around the check box.
TEST(DataAccessForm, APaintTheScreenAsksForShowsTheLabelAndTheBarAsTheyAre)
{
    TDataAccessForm& form = DataAccessForm();
    const std::function<qint64()> steady = form.RepaintClock;
    form.RepaintClock = [] { return qint64(5000); };
    form.BeginTransfer(QStringLiteral("Load module information"));
    form.SetProgressRange(6);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    form.ShowProgress(1); // the transfer's first change, painted at once
    form.ShowProgress(2);
    form.ShowStep(QStringLiteral("Load data 2/6"));

    const std::atomic<bool> never = false;
    PaintRecorder recorder(form, never);
    form.hide();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.painted(QStringLiteral("Load data 2/6"), false));
    EXPECT_TRUE(recorder.painted(2, false));
    auto* screen = dynamic_cast<QImage*>(form.backingStore()->paintDevice());
    ASSERT_NE(screen, nullptr);
    EXPECT_GT(drawnPixels(*screen, form.DataAccessLabel->geometry()), 20);
    const QRect bar = form.DataLoadProgressBar->geometry();
    EXPECT_GT(drawnPixels(*screen, bar.adjusted(0, 0, -bar.width() * 2 / 3, 0)), bar.width() / 4 * bar.height() / 2);
    form.EndTransfer();
    form.RepaintClock = steady;
}

// The module falls silent after two data blocks. While the download waits for its reply the window
// keeps the last state on the screen: the latest label and bar are painted once their interval is up
// (the window's clock is moved on as the silence begins; until then it stands, so nothing after the
// first change was due), and what the screen shows of the window - its backing store on this platform -
// holds the label's text and the bar, not an empty yellow box. Once that is seen, the wait (which would
// last a minute) is given up.
TEST_F(WindowDownload, TheLatestStateIsPaintedWhileTheModuleIsSilent)
{
    SimulatedMemoryCard::Description d = SimulatedMemoryCard::typicalCard();
    d.SilenceBeforeDataReply[4] = 3; // after two blocks (a start and a continuation each)
    card = std::make_unique<SimulatedMemoryCard>(d);
    card->install(line.module);
    line.port.ReadTotalTimeOut = 60000;

    TDataAccessForm& form = DataAccessForm();
    const std::function<qint64()> steady = form.RepaintClock;
    std::atomic<qint64> now = 5000;
    form.RepaintClock = [&now] { return now.load(); };
    std::atomic<bool> silent = false;
    std::atomic<int> dataRequests = 0;
    card->setOnRequest([&](const Bytes& r) {
        if (r != Bytes{15})
            return;
        if (++dataRequests == 5) {
            silent = true;
            now += TDataAccessForm::RepaintIntervalMs;
        }
    });
    PaintRecorder recorder(form, silent);
    // What the screen shows, looked at while the line is silent, once the latest state was painted.
    QImage screen;
    BlockingWait::TWaitHook look([&] {
        if (silent && screen.isNull() && recorder.painted(QStringLiteral("Load data 2/6"), true)) {
            if (auto* image = dynamic_cast<QImage*>(form.backingStore()->paintDevice()))
                screen = image->copy();
            BlockingWait::RequestCancel();
        }
    });

    EXPECT_EQ(download(), 1);
    BlockingWait::WithdrawCancel();
    EXPECT_EQ(errorCode, TransferCancelled);
    form.RepaintClock = steady;

    EXPECT_EQ(dataRequests, 5);
    EXPECT_TRUE(recorder.painted(QStringLiteral("Load data 2/6"), true));
    EXPECT_TRUE(recorder.painted(2, true));
    ASSERT_FALSE(screen.isNull());
    screen.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("DataAccessForm_silent_module.png")));
    EXPECT_GT(drawnPixels(screen, form.DataAccessLabel->geometry()), 20);
    // The bar a third filled: its frame and its filled part.
    const QRect bar = form.DataLoadProgressBar->geometry();
    EXPECT_GT(drawnPixels(screen, bar.adjusted(0, 0, -bar.width() * 2 / 3, 0)), bar.width() / 4 * bar.height() / 2);
}

// A fast transfer paints the label and the bar at most every 200 ms, however many frames come and turns
// of the message loop it makes: here the window's clock stands still after the first change, and from
// the window's first showing to the end of the download neither is painted again.
TEST_F(WindowDownload, AFastTransferPaintsOnlyWhenAPaintIsDue)
{
    useCard();
    TDataAccessForm& form = DataAccessForm();
    const std::function<qint64()> steady = form.RepaintClock;
    form.RepaintClock = [] { return qint64(5000); };
    std::atomic<bool> never = false;
    std::unique_ptr<PaintRecorder> recorder;
    // The window is shown at the first request and painted whole in one of the turns of the loop that
    // the components' information makes; counted from the first configuration block on.
    card->setOnRequest([&](const Bytes& r) {
        if (r == Bytes{18, 0})
            onNextTurn([&] { recorder = std::make_unique<PaintRecorder>(form, never); });
    });
    EXPECT_EQ(download(), 1);
    EXPECT_EQ(errorCode, 0);
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->paints.empty()) << recorder->paints.size() << " paints, the last of "
                                          << recorder->paints.back().label.toStdString();
    recorder.reset();
    form.RepaintClock = steady;
}
