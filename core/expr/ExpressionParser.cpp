#include "core/expr/ExpressionParser.h"
ParsedExpression ParseExpression(AssemblyState&) { return {}; }
