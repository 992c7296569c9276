// The memory images written after the object file: NAME.BIN (or one SEGNAME.BIN for each .SEG
// file) and the CP/M program NAME.COM, made from the bytes the object file loads, with the
// refusals and overlap warnings on standard error. Called by pass two at its end.
#pragma once
#include <string>
#include <vector>

struct AssemblyState;

void WriteMemoryImages(AssemblyState& state);
// The names of the .BIN images the run will write, once pass one has declared the segments.
std::vector<std::string> MemoryImageNames(const AssemblyState& state);
