// The editor program.
#include "editor/program.h"

int main() { return editor::RunEditorProgram(); }
