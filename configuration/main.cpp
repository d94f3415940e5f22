// tSETUPS_V3: reads, edits and writes the configuration of an instrument module.
#include "tSETUPS_V3.h"

int main(int argc, char** argv) { return RunConfigurationProgram(argc, argv); }
