// The dependency file of --deps, as GCC's -MD -MP -MG write one: a make rule whose targets are
// the files the run wrote and whose prerequisites are the source and every file it included or
// placed with .INCBIN, found or not, each of those also an empty target, so that make goes on
// when one is deleted and assembles again once a missing one exists. Written by the assembly
// run after pass two. --deps-target names the targets instead, for a build tool that marks a
// clean assembly with a file of its own.
#pragma once
#include <string>
#include <vector>

struct AssemblyState;
struct Options;

// NAME.D beside the outputs, or the file --deps=FILE names.
std::string DependencyFileName(const Options& options);
// Why make could not read the rule with these targets (host paths) and the run's files read
// as prerequisites, one line naming the path; "" when it can.
std::string MakeRuleProblem(const AssemblyState& state, const std::vector<std::string>& outputs);
void WriteDependencyFile(AssemblyState& state);
