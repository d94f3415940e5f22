#pragma once
// What a child test program says on its standard output: the rest of its first line that begins with Tag
// ("held: <folder>"), once the whole line has come. Empty when the child ends, or says nothing more for a
// minute, before that.

#include <QByteArray>
#include <QProcess>

inline QByteArray ChildLine(QProcess& Child, const QByteArray& Tag)
{
    QByteArray output;
    for (;;) {
        const qsizetype at = output.indexOf(Tag);
        const qsizetype end = at < 0 ? -1 : output.indexOf('\n', at);
        if (end >= 0)
            return output.mid(at + Tag.size(), end - at - Tag.size());
        if (!Child.waitForReadyRead(60000))
            return {};
        output += Child.readAllStandardOutput();
    }
}
