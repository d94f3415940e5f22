// tGRAFIK_V3: connects an instrument, reads out its memory card and shows the data as diagrams and maps.
#include "tGRAFIK_V3.h"

int main(int argc, char** argv) { return RunVisualisationProgram(argc, argv); }
