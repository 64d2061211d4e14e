// operator new and delete of kw_ocr.exe on mimalloc: under Wine the C
// runtime's heap and its lock make each allocation several times dearer than
// on Linux, and a tick of the simulated world allocates dozens of times.
// In the program itself, not in a library, so that the linker takes these
// over the C++ runtime's own.
#include <mimalloc-new-delete.h>
