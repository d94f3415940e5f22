#pragma once
// The elements of the port list offered before connecting: serial ports and the pseudo port "TCP-IP".

#include <QList>
#include <QString>

enum TElementType { ET_COM, ET_MODEM, ET_TCPIP, ET_ZEMT, ET_ZIGBEE, ET_NOTHING };

class ComPortElement {
public:
    ComPortElement() = default;
    ComPortElement(const QString& Element, TElementType ElementType, const QString& Description)
        : ElementDescription(Description), ElementType(ElementType), Element(Element)
    {
    }

    QString getDescription() const { return ElementDescription; }
    QString getElement() const { return Element; }
    TElementType getType() const { return ElementType; }
    void updateDescription(const QString& Description) { ElementDescription = Description; }
    void updateType(TElementType Type) { ElementType = Type; }

private:
    QString ElementDescription;
    TElementType ElementType = ET_NOTHING;
    QString Element;
};

using ComPortList = QList<ComPortElement>;

// The first element whose description equals Description exactly; a new ET_NOTHING element with empty
// texts when none does.
ComPortElement FindComPortElement(const ComPortList& List, const QString& Description);
