/*
 * Supplies definitions that leave their arguments untouched; ReadCommandText reports at once that
 * no text was read.
 */
#include "shell/Options.h"
void SetDefaultOptions(Options&) {}
bool ReadCommandText(Options&, int, char**) { return false; }
void ScanOptionText(Options&, AssemblyState*) {}
void DeriveFileNames(Options&) {}
void QueueCommandError(Options&, uint8_t, uint8_t) {}
void PrintCommandErrors(Options&) {}
