#pragma once
// What the manager window does with a whole module configuration: read it from the connected module,
// write it back, reset the module's component configuration, keep it in configuration files, and show
// and edit the module's identification and information in the window's two upper panels.
//
// The handlers plug into the window's buttons (read, write, reset, open file, save file) and change
// handlers of the configuration panel's edits. They work on the window's record ZMTConfiguration; after
// a read (also one an error ended) or a file load the panels and the component table show the new
// configuration: an information the read did not get is shown empty, and it is neither offered for
// editing nor saved nor written. A read whose module does not even answer its identification request
// changes nothing but shows the error: the record, the panels, the table and the configuration's
// buttons stay as they were (only the cycle list is forgotten, as at every read). A write names what it
// left out: the module information when it was never read, and every component of the module that it
// left as the module has it (its blocks not read from the module or not held by the loaded file, or a
// slot the read never reached); a component known by no name is named by its index. A component the
// module refused ends the write with the refusal's error, and the message names it. After a write that
// succeeded the panel shows the date of last change it gave the module.
//
// While a read lets the message loop run, input from the user is refused (the window's exchange waits),
// so that no second exchange can start in the middle of it and nothing changes the record it fills; and
// none of the three exchanges starts while another exchange of the program holds the busy flag. An
// exchange cancelled because the program is ending shows nothing more.

#include <QObject>

class TComponentTable;
class TZMT_ManagerWindow;

class TModuleConfigurationHandlers : public QObject {
    Q_OBJECT
public:
    TModuleConfigurationHandlers(TZMT_ManagerWindow& Window, TComponentTable& Table);

    // Button "Read module configuration from module".
    void RecieveConfiguration();
    // Button "Load configuration to module", after the user's confirmation.
    void TransmittConfiguration();
    // Button "Reset module configuraton", after the user's confirmation. The record is not changed.
    void ResetComponentConfiguration();

    // The identification and the information of the record in the window's panels.
    void UpdateModuleID();
    void UpdateModuleInfo();
    // Change handlers of the address and the two name fields.
    void UpdateModuleAddress();
    void UpdateModuleName();
    void UpdateConfigurationName();

    // Button "Save module configuration file": a ".zmtx" file, written whole or not at all; a file that
    // cannot be written is reported.
    void SaveConfigurationFile();
    // Button "Open module configuration file": a ".zmtx" or old ".zmt" file; its identity is reset.
    void OpenConfigurationFile();

private:
    QString translated(const char* Text) const;
    // The reason, for the write's message, why components were left as the module has them.
    QString notWrittenReason() const;
    // Shows the record's date of last change in the information panel.
    void showLastConfigurationChange();

    TZMT_ManagerWindow& m_window;
    TComponentTable& m_table;
};
