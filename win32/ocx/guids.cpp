// The identifiers of the type libraries the control uses, defined once.
#include <initguid.h>

#include "err_message.h"
#include "hmi_language.h"
#include "kw_ocr.h"
#include "vsx_server.h"
