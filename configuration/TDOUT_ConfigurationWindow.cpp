/*
 * Edits one switch output component through a small modal form. DOUT_ConfigurationEdit looks up
 * the component, decodes its block with the module's language into a TSwitchOutputConfiguration,
 * fills the four fields and runs the dialog; only on OK does it read the fields back and encode
 * them into the same component. The constructor only builds the widgets and layout and wires OK
 * and Cancel to accept and reject.
 */
#include "TDOUT_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "DOUT_ConfigurationUnit.h"
#include "NamedWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

TDOUT_ConfigurationWindow::TDOUT_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DOUT_ConfigurationWindow"));
    // Captions go through the form's translator by their English text.
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };

    NameEdit = named(new QLineEdit(this), "NameEdit");
    ActiveEdit = named(new QLineEdit(this), "ActiveEdit");
    InactiveEdit = named(new QLineEdit(this), "InactiveEdit");
    ResetStatusComboBox = named(new QComboBox(this), "ResetStatusComboBox");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    // OK is the default button, so Enter in a text field accepts the dialog.
    OKButton->setDefault(true);

    auto* fields = new QGridLayout;
    int row = 0;
    for (auto [caption, field] : {std::pair<const char*, QWidget*>{"Name", NameEdit},
                                  {"Text if active", ActiveEdit},
                                  {"Text if inactive", InactiveEdit},
                                  {"Reset Status", ResetStatusComboBox}}) {
        fields->addWidget(new QLabel(tr(caption), this), row, 0);
        fields->addWidget(field, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addSpacing(8);
    all->addLayout(buttons);
    setMinimumWidth(320);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TDOUT_ConfigurationWindow::~TDOUT_ConfigurationWindow() = default;

void TDOUT_ConfigurationWindow::DOUT_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT)
{
    TComponentInformation* component = ComponentAt(ZEMT, ComponentIndex);
    // A null component, from a missing record or an index past it, or a component of another type
    // leaves without showing anything.
    if (!component || component->ComponentType != ctDOUT)
        return;
    const uint8_t language = ZEMT->ZEMT_ModuleID.Language;
    setWindowTitle(ComponentDialogCaption(*ZEMT, *component));
    TSwitchOutputConfiguration config;
    DecodeSwitchOutputConfiguration(*component, config, language);

    NameEdit->setText(config.OutputName);
    ActiveEdit->setText(config.ActiveText);
    InactiveEdit->setText(config.InactiveText);
    // Cleared first, so repeated openings do not add the two entries again.
    ResetStatusComboBox->clear();
    ResetStatusComboBox->addItem(Trans.translate(QStringLiteral("INACTIVE")));
    ResetStatusComboBox->addItem(Trans.translate(QStringLiteral("ACTIVE")));
    // Any nonzero stored status selects ACTIVE; a stored 5, for example, shows ACTIVE.
    ResetStatusComboBox->setCurrentIndex(config.ResetStatus != 0 ? 1 : 0);
    NameEdit->setFocus();

    // Writing back after Cancel too would shorten a text of 17 bytes: Cancel leaves the block alone.
    if (ExecComponentDialog(this) != QDialog::Accepted)
        return;

    config.OutputName = NameEdit->text();
    config.ActiveText = ActiveEdit->text();
    config.InactiveText = InactiveEdit->text();
    // Written back as 0 or 1 only, so a stored 5 becomes 1 after OK.
    config.ResetStatus = ResetStatusComboBox->currentIndex() == 0 ? 0 : 1;
    // Encoded with the same language it was decoded with.
    EncodeSwitchOutputConfiguration(config, *component, language);
}
