// Compiled into every program that links zemt_common (and into its tests): a program with windows shows
// the application configuration's error window and setup wizard, so they are installed before main runs.
// Libraries and their tests link the layers themselves and install them where they want them.
#include "tGRAFIK_ConfigWizard.h"

namespace {
const bool configFormsInstalled = (InstallConfigForms(), true);
}
