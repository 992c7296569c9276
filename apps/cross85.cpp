// cross85: the shared assembler core bound to the 8085 back-end.
#include "backends/i8085/I8085Backend.h"
#include "shell/ProgramEntry.h"

int main(int argc, char** argv) { return Main(argc, argv, kI8085Backend); }
