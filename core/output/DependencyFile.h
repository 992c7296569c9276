// The dependency file of --deps: a make rule whose targets are the files the run wrote and
// whose prerequisites are the source and every file it included or placed with .INCBIN,
// each of those also an empty target, so that make goes on when one is deleted. Written by
// the assembly run after pass two. --deps-target names the targets instead, for a build tool
// that marks a clean assembly with a file of its own.
#pragma once

struct AssemblyState;

void WriteDependencyFile(AssemblyState& state);
