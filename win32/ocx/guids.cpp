// The identifiers of the control's type library, defined once.
#include <initguid.h>

#include "kw_ocr.h"
