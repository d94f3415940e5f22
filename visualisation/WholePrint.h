#pragma once
// Printing into a PDF file, whole or not at all. The print dialog lets the user print into a PDF file
// instead of on a printer; the toolkit's PDF output writes that file as it paints and does not see a
// write that fails (a full disk): it would leave a cut-short PDF that no viewer opens, without a word.
// Here the printer writes its document into memory, and only the complete document goes into the file,
// through WriteWholeFile: when it cannot be written whole, no file is left and an earlier file of that
// name stays as it was.
//
// The printer itself still makes the document, so it is the one it would have written into the file,
// with every choice of the print dialog (colour or grey, paper, margins, resolution).

#include "WholeFile.h"

#include <functional>

class QPrinter;

// Runs Print, which paints its pages on Printer. A printer whose output is a PDF file gets that file
// whole or not at all, and the result says why not; any other printer gets the pages as before (and the
// result reads written).
TWholeFileResult PrintWhole(QPrinter& Printer, const std::function<void()>& Print);

// PrintWhole, and when the file could not be written whole, the error message box says which file and
// why ("Cannot create file "…/p.pdf". No space left on device").
void PrintWholeOrShowWhy(QPrinter& Printer, const std::function<void()>& Print);
