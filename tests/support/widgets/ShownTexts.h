#pragma once
// Checks of what labels show, for the window tests.

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>

struct TShownLabel {
    const QLabel* Label;
    QString Text;
};

// Every label shows its text as it stands and as plain text: a name or unit that came from a module or
// a file and looks like markup ("<b>x</b>") is shown with its brackets, not obeyed.
inline void ExpectShownAsPlainText(std::initializer_list<TShownLabel> Labels)
{
    for (const TShownLabel& l : Labels) {
        EXPECT_EQ(l.Label->text(), l.Text) << l.Label->objectName().toStdString();
        EXPECT_EQ(l.Label->textFormat(), Qt::PlainText) << l.Label->objectName().toStdString();
    }
}

// What a label showed each time it was painted: the texts a user saw, in order, each change once.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* Label) { Label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QString text = static_cast<QLabel*>(watched)->text();
            if (!text.isEmpty() && (texts.isEmpty() || texts.last() != text))
                texts << text;
        }
        return false;
    }
};
