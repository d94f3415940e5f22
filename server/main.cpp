// Probehost: offers the instruments on this computer's serial ports and RS485 buses to the client
// programs over TCP.
#include "Application.h"
#include "TDataAccessForm.h"
#include "TZEMT_ServerForm.h"
#include "ZEMT_Errors.h"
#include "translations.h"

int main(int argc, char** argv)
{
    ZemtApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Probehost"));

    TZEMT_ServerForm serverForm;
    DataAccessForm();
    ErrorMessageForm();
    TTL tl;

    serverForm.show();
    return app.exec();
}
