#include "core/output/ObjectFile.h"
void EmitByte(AssemblyState&, uint8_t) {}
void NewObjectOrigin(AssemblyState&) {}
void WriteObjectRecord(AssemblyState&, bool) {}
void FlushObjectRecord(AssemblyState&) {}
void BeginObjectOutput(AssemblyState&) {}
void SwitchSegmentFile(AssemblyState&, int) {}
void FinishObjectOutput(AssemblyState&) {}
std::string SegmentFileName(const SymbolRecord&) { return {}; }
