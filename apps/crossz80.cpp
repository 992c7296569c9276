// crossz80: the shared assembler core bound to the Z80 back-end.
#include "backends/z80/Z80Backend.h"
#include "shell/ProgramEntry.h"

int main(int argc, char** argv) { return Main(argc, argv, kZ80Backend); }
