/*
 * Looks up an instrument server by name through a registration server and, when the name is not
 * listed, lets the user choose one. The constructor builds a yellow dialog with an address edit, a
 * port edit and a list. GetIpAndPortFor loads the saved server settings, fills the list through
 * QueryRegistrationServer and searches it. Only when no entry matches does it show the dialog
 * modally. A double click or Return records the entry's text and accepts the dialog.
 */
#include "TDnsAccessForm.h"

#include "ItemViewKeys.h"
#include "WindowPlacement.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

TDnsAccessForm::TDnsAccessForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DnsAccessForm"));
    setWindowTitle(Trans.translate(QStringLiteral("Registration Server Access")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Trans.translate(QStringLiteral("Registration Server")), this));
    auto* form = new QFormLayout;
    AllocationServerIpEdit = new QLineEdit(this);
    AllocationServerIpEdit->setObjectName(QStringLiteral("AllocationServerIpEdit"));
    AllocationServerPortEdit = new QLineEdit(QStringLiteral("50001"), this);
    AllocationServerPortEdit->setObjectName(QStringLiteral("AllocationServerPortEdit"));
    form->addRow(Trans.translate(QStringLiteral("IP Address")), AllocationServerIpEdit);
    form->addRow(Trans.translate(QStringLiteral("Port")), AllocationServerPortEdit);
    layout->addLayout(form);
    layout->addWidget(new QLabel(Trans.translate(QStringLiteral("List of connected Instrument Servers")), this));
    AllocationListBox = new QListWidget(this);
    AllocationListBox->setObjectName(QStringLiteral("AllocationListBox"));
    layout->addWidget(AllocationListBox);
    connect(AllocationListBox, &QListWidget::itemDoubleClicked, this, &TDnsAccessForm::AllocationListBoxDblClick);
    // Return on an entry chooses it, as a double click does.
    OnItemKeys(AllocationListBox, {Qt::Key_Return},
               [this] { AllocationListBoxDblClick(AllocationListBox->currentItem()); });
}

bool TDnsAccessForm::QueryRegistrationServer()
{
    bool ok = false;
    // Text that is not a number, or lies outside 0..65535, falls back to 50001; for example,
    // "70000" becomes 50001.
    int port = AllocationServerPortEdit->text().trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        port = 50001;
    // The list is cleared before the query, so a failed lookup leaves it empty for a manual
    // choice.
    AllocationListBox->clear();
    QStringList entries;
    if (!::QueryRegistrationServer(AllocationClient, AllocationServerIpEdit->text(), quint16(port), LineReadTimeout,
                                   MaxEntries, entries))
        return false;
    AllocationListBox->addItems(entries);
    return true;
}

void TDnsAccessForm::GetIpAndPortFor(QString& ProbehostName, QString& IpAddress, QString& Port)
{
    QString address, port;
    LoadDnsSettings(address, port);
    AllocationServerIpEdit->setText(address);
    AllocationServerPortEdit->setText(port);

    if (QueryRegistrationServer()) {
        for (int i = 0; i < AllocationListBox->count(); ++i) {
            const TRegistrationEntry e = ParseRegistrationLine(AllocationListBox->item(i)->text());
            // The first entry whose name matches wins, ignoring case. The dialog is then never
            // shown.
            if (e.Name.compare(ProbehostName, Qt::CaseInsensitive) == 0) {
                IpAddress = e.Address;
                Port = e.Port;
                return;
            }
        }
    }

    // This is cleared so that a choice from an earlier showing cannot be parsed again.
    SelectedAllocationString.clear();
    if (parentWidget())
        PlaceCentredOver(this, parentWidget());
    // Only AllocationListBoxDblClick accepts the dialog. A reject keeps the three texts as they
    // were and saves the edited server settings instead.
    if (exec() == QDialog::Accepted) {
        const TRegistrationEntry e = ParseRegistrationLine(SelectedAllocationString);
        ProbehostName = e.Name;
        IpAddress = e.Address;
        Port = e.Port;
    } else {
        SaveDnsSettings(AllocationServerIpEdit->text(), AllocationServerPortEdit->text());
    }
}

void TDnsAccessForm::AllocationListBoxDblClick(QListWidgetItem* item)
{
    // The item is null when Return is pressed while the list has no current entry.
    if (!item)
        return;
    SelectedAllocationString = item->text();
    accept();
}
